// The triangle pool: the memory line, growth and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/engine_state.h"
#include "core/triangle_pool.h"
#include "support/test_support.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Each call passes through to calloc while the counter is still positive, and lowers the counter
// as it goes. With the counter at 1, the first call allocates and the second returns null.
int calls_before_failure = 0;
void* failing_calloc(size_t count, size_t size) {
    if (calls_before_failure-- <= 0) return nullptr;
    return calloc(count, size);
}

const char* const ok_tail = "\033[1m\033[39m [\033[32mOK\033[1m\033[39m]\n";

}  // namespace

// The megabyte figures fit 96 bytes per record, divided by 1048576 and truncated. For example,
// 109226 × 96 = 10485696 gives 9, while 109227 × 96 = 10485792 gives 10. The bracket padding
// shrinks as the number of digits grows.
TEST(PoolMemoryLine, MegabytesAndBracketPadding) {
    const struct {
        int32_t capacity;
        int megabytes;
        const char* bracket;
    } cases[] = {
        {5600000, 512, " ["}, {1, 0, "   ["}, {109226, 9, "   ["}, {109227, 10, "  ["},
        {1092266, 99, "  ["}, {1103188, 100, "  ["}, {1114112, 102, " ["}, {11000000, 1007, "["},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pool_megabytes(c.capacity), c.megabytes) << c.capacity;
        EXPECT_STREQ(pool_bracket(c.megabytes), c.bracket) << c.megabytes;
    }
}

// One process: the reservation, then the growth rules on the reserved pool.
TEST(TrianglePool, ReserveThenGrowAtTheThreshold) {
    // The test needs the pool's starting capacity, so it must run before anything else reserves or
    // grows the pool in this process.
    ASSERT_EQ(pool_capacity, 5600000);
    CaptureStdout();
    pool_reserve();
    const std::string out = GetCapturedStdout();
    const std::string head = "\033[1m\033[39me_Int: \033[0m\033[39mMem\xF3ria (512 Mb\xE1jt) lefoglal\xE1sa.";
    ASSERT_EQ(out.substr(0, head.size()), head);
    const std::string rest = out.substr(head.size());
    // After the heading, the reservation prints 114 dots and then the OK tail.
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '.'), 114);
    EXPECT_EQ(rest, std::string(114, '.') + ok_tail);

    // Records start zeroed and are distinct.
    EXPECT_EQ(triangle_pool[0]->f[0], 0.0f);
    EXPECT_EQ(triangle_pool[5599999]->f[23], 0.0f);
    EXPECT_NE(triangle_pool[1], triangle_pool[2]);
    triangle_pool[7]->f[5] = 3.5f;

    // A count of exactly half the capacity does not grow the pool. One more record than half
    // doubles it.
    triangle_count = 2800000;
    pool_grow();
    EXPECT_EQ(pool_capacity, 5600000);

    triangle_count = 2800001;
    pool_grow();
    EXPECT_EQ(pool_capacity, 11200000);
    EXPECT_NE(triangle_pool[11199999], nullptr);
    EXPECT_EQ(triangle_pool[11199999]->f[0], 0.0f);
    EXPECT_EQ(triangle_pool[7]->f[5], 3.5f);  // old records keep their contents

    // However large the count, one call doubles once.
    triangle_count = 2000000000;
    pool_grow();
    EXPECT_EQ(pool_capacity, 22400000);
    triangle_count = 0;
}

// EXPECT_EXIT runs this block in a child process, so its capacity, allocator and count never reach
// the other tests. A count of 501 is above half of 1000, which makes the grow step allocate, and
// that allocation fails.
TEST(TrianglePoolDeathTest, FailedGrowthWritesErrorFileAndExitsZero) {
    temp_tree tree;
    working_directory here(tree.bin());
    EXPECT_EXIT(
        {
            pool_capacity = 1000;
            calls_before_failure = 1;  // the reservation's slab, then nothing
            pool_set_allocator(failing_calloc);
            pool_reserve();
            triangle_count = 501;
            pool_grow();
        },
        testing::ExitedWithCode(0), "");
    // The child wrote this file under the tree before exiting. The number in the message is twice
    // the capacity of 1000.
    EXPECT_EQ(file_read(tree.path("INFO/hibakezel.txt")), "\nMEM\xD3RIAFOGLAL\xC1S SIKERTELEN! 2000\n");
}

// The very first allocation fails here. Only the exit code of 0 is checked.
TEST(TrianglePoolDeathTest, FailedReservationPrintsFailureAndExitsZero) {
    temp_tree tree;
    working_directory here(tree.bin());
    EXPECT_EXIT(
        {
            calls_before_failure = 0;
            pool_set_allocator(failing_calloc);
            pool_reserve();
        },
        testing::ExitedWithCode(0), "");
}
