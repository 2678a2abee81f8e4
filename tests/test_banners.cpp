// The text-art banners: the three pictures' rows and flame counts, the flames' numbers
// and places, rows of their own lengths, and pictures past the last emitter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "show/banners.h"

namespace {

TEST(Banners, PicturesHaveTheirRowLengthsAndFlameCounts) {
    const struct {
        int banner;
        int lengths[4];
        int flames[4];
        float left_x;
    } cases[] = {
        {1, {47, 47, 47, 47}, {22, 20, 26, 20}, -4},
        {2, {58, 57, 56, 54}, {19, 21, 23, 16}, -4},
        {3, {64, 64, 64, 64}, {28, 23, 27, 26}, -6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.banner);
        const char* const* rows = banner_rows(c.banner);
        ASSERT_NE(rows, nullptr);
        int total = 0;
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(static_cast<int>(std::strlen(rows[r])), c.lengths[r]) << r;
            int ones = 0;
            for (const char* ch = rows[r]; *ch; ++ch) {
                EXPECT_TRUE(*ch == '1' || *ch == ' ');
                ones += *ch == '1';
            }
            EXPECT_EQ(ones, c.flames[r]) << r;
            total += ones;
        }
        banner_flame flames[127];
        EXPECT_EQ(banner_flames_of(rows, banner_left_x(c.banner), flames, 127), total);
        EXPECT_EQ(banner_left_x(c.banner), c.left_x);
    }
    EXPECT_EQ(banner_rows(0), nullptr);
    EXPECT_EQ(banner_rows(4), nullptr);
}

// Flames are numbered row by row, left to right, from 1; each stands at its cell.
TEST(Banners, FlamesNumberedInReadingOrderAtTheirCells) {
    const char* const rows[4] = {"1 1", "", "   1", "1"};  // rows of their own lengths
    banner_flame flames[8];
    ASSERT_EQ(banner_flames_of(rows, -4, flames, 8), 4);
    const banner_flame expected[] = {
        {1, -4, 2.0f, 2}, {2, -3.75f, 2.0f, 2}, {3, -3.625f, 1.6f, 2}, {4, -4, 1.4f, 2}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(flames[i].emitter, expected[i].emitter);
        EXPECT_EQ(flames[i].x, expected[i].x);
        EXPECT_EQ(flames[i].y, expected[i].y);
        EXPECT_EQ(flames[i].z, expected[i].z);
    }
}

// A picture of more than 127 cells lights emitters 1..127; the cells after stay dark.
TEST(Banners, CellsPastTheLastEmitterStayDark) {
    const std::string full(64, '1');
    const char* const rows[4] = {full.c_str(), full.c_str(), full.c_str(), full.c_str()};
    banner_flame flames[256];
    ASSERT_EQ(banner_flames_of(rows, -6, flames, 256), 127);
    EXPECT_EQ(flames[126].emitter, 127);
    EXPECT_EQ(flames[126].x, 0.125f * 62 - 6);  // cell 127 is row 1, column 62
    EXPECT_FLOAT_EQ(flames[126].y, 1.8f);
    // The caller's room bounds what is written.
    EXPECT_EQ(banner_flames_of(rows, -6, flames, 10), 10);
}

}  // namespace
