// The main of every test program: GoogleTest's own, except that a program whose cases
// all skipped ends with its own status, so that CTest reports it as skipped rather than
// passed. A program with a failed case fails and one with a passed case passes as before.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (status == 0 && unit.failed_test_count() == 0 && unit.successful_test_count() == 0 &&
        unit.skipped_test_count() > 0)
        return TEST_STATUS_ALL_SKIPPED;
    return status;
}
