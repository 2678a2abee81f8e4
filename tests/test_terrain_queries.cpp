// Terrain queries over small grids written straight into map_grid: the height and slopes
// under a world point (its z negated against the grid), the shaded colour, points off the
// map, the cell-number conversions and the tiling setter.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/engine_state.h"
#include "core/terrain_queries.h"

namespace {

constexpr float untouched = -999.0f;

struct terrain_queries : testing::Test {
    void SetUp() override {
        std::memset(map_grid, 0, sizeof map_grid);
        map_size = map_size_record{16, 16, 16, 16};
        map_loaded = 1;
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j <= 16; ++j) cell(i, j) = map_cell{128, 0, 0, 0};
    }
    void TearDown() override {
        std::memset(map_grid, 0, sizeof map_grid);
        map_size = map_size_record{};
        map_loaded = 0;
    }
    static map_cell& cell(int i, int j) { return map_grid[i * map_grid_side + j]; }

    struct result {
        float height = untouched, slope_a = untouched, slope_b = untouched;
        bool written() const { return height != untouched; }
    };
    static result query(float x, float z) {
        result r;
        terrain_height_at(x, z, &r.height, &r.slope_a, &r.slope_b);
        return r;
    }
};

float slope_of(int difference) { return float(atanf(difference * 0.5f) * 57.29577 / 3.14); }

TEST_F(terrain_queries, HeightAndSlopesUnderAPoint) {
    // Cell (5, 7) with its neighbours; the point lies inside that cell at fractions fx, fz.
    const struct {
        const char* what;
        int here, right, far, far_right, back, left;  // (5,7) (6,7) (5,8) (6,8) (5,6) (4,7)
        float fx, fz;
        float height, slope_a, slope_b;
    } cases[] = {
        {"water line", 128, 128, 128, 128, 128, 128, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f},
        {"below water", 100, 100, 100, 100, 100, 100, 0.3f, 0.6f, 0.0f, 0.0f, 0.0f},
        {"a drop behind", 150, 150, 150, 150, 140, 150, 0.0f, 0.0f, 11.0f, slope_of(-10), 0.0f},
        {"a rise to the left", 150, 150, 150, 150, 150, 160, 0.0f, 0.0f, 11.0f, 0.0f, slope_of(10)},
        // (135 x 0.75 + 155 x 0.25) = 140 at fx 0.5, fz 0.25.
        {"bilinear", 130, 140, 150, 160, 130, 130, 0.5f, 0.25f, 6.0f, 0.0f, 0.0f},
        {"near corner only", 200, 0, 0, 0, 200, 200, 0.0f, 0.0f, 36.0f, 0.0f, 0.0f},
        {"far corner only", 0, 0, 0, 200, 0, 0, 0.999f, 0.999f, 35.80f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SetUp();
        cell(5, 7).height = uint8_t(c.here);
        cell(6, 7).height = uint8_t(c.right);
        cell(5, 8).height = uint8_t(c.far);
        cell(6, 8).height = uint8_t(c.far_right);
        cell(5, 6).height = uint8_t(c.back);
        cell(4, 7).height = uint8_t(c.left);
        // World z is the negation of the grid's: cell row 7 lies at z -28 .. -32.
        const result r = query(4.0f * (5 + c.fx), -4.0f * (7 + c.fz));
        ASSERT_TRUE(r.written()) << c.what;
        EXPECT_NEAR(r.height, c.height, 0.01f) << c.what;
        EXPECT_FLOAT_EQ(r.slope_a, c.slope_a) << c.what;
        EXPECT_FLOAT_EQ(r.slope_b, c.slope_b) << c.what;
    }
    // The factor is 57.29577 / 3.14: 150 here and 140 behind is about -25.06, not -78.7.
    SetUp();
    cell(5, 7).height = 150;
    cell(5, 6).height = 140;
    EXPECT_NEAR(query(20.0f, -28.0f).slope_a, -25.06f, 0.01f);
}

TEST_F(terrain_queries, PointsOffTheMapWriteNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, z;
        bool written;
    } cases[] = {
        {0.0f, 0.0f, true},       {-0.01f, -8.0f, false}, {8.0f, 0.01f, false},  // positive world z
        {64.0f, -8.0f, true},     // x / 4 equal to the width is accepted
        {64.02f, -8.0f, false},   {8.0f, -64.0f, true},  {8.0f, -64.02f, false},
        {nan, -8.0f, false},      {8.0f, nan, false},    {inf, -8.0f, false},
        {8.0f, -inf, false},      {-inf, -8.0f, false},  {1e30f, -1e30f, false},
    };
    for (const auto& c : cases) {
        const result r = query(c.x, c.z);
        EXPECT_EQ(r.written(), c.written) << c.x << ", " << c.z;
        if (!c.written) {
            EXPECT_EQ(r.slope_a, untouched);
            EXPECT_EQ(r.slope_b, untouched);
        }
    }
    map_loaded = 0;
    EXPECT_FALSE(query(8.0f, -8.0f).written());
    map_loaded = 1;
    map_size = map_size_record{};
    EXPECT_FALSE(query(0.0f, 0.0f).written()) << "no map has been loaded";
}

TEST_F(terrain_queries, EveryLoadedValueButZeroAnswers) {
    // Command KC stores any low byte in map_loaded; only 0 takes the ground away.
    cell(2, 3) = map_cell{150, 255, 0, 0};
    cell(2, 4).height = 150;
    for (int loaded : {0, 1, 2, 128, 255}) {
        map_loaded = uint8_t(loaded);
        const result r = query(8.0f, -12.0f);
        float red = untouched, green = untouched, blue = untouched;
        terrain_colour_at(9.0f, 13.0f, &red, &green, &blue);
        EXPECT_EQ(r.written(), loaded != 0) << loaded;
        EXPECT_EQ(red != untouched, loaded != 0) << loaded;
        if (loaded == 0) continue;
        EXPECT_FLOAT_EQ(r.height, 11.0f) << loaded;
        EXPECT_FLOAT_EQ(red, 0.7f) << loaded;
        EXPECT_FLOAT_EQ(blue, 0.0f) << loaded;
    }
}

TEST_F(terrain_queries, EdgesOfTheGridReadNoCellOutsideIt) {
    // A full-width map: the far edge and the first row and column ask for neighbours at
    // 1024 and -1, which take the nearest cell of the grid.
    map_size = map_size_record{1024, 1023, 1024, 1023};
    cell(1023, 1023).height = 180;
    cell(1023, 1022).height = 170;
    cell(0, 0).height = 140;
    const result far = query(4096.0f, -4092.0f);
    ASSERT_TRUE(far.written());
    EXPECT_FLOAT_EQ(far.height, 26.0f);
    EXPECT_FLOAT_EQ(far.slope_a, slope_of(-10));
    EXPECT_FLOAT_EQ(far.slope_b, 0.0f);
    const result first = query(0.0f, 0.0f);
    ASSERT_TRUE(first.written());
    EXPECT_FLOAT_EQ(first.height, 6.0f);
    EXPECT_FLOAT_EQ(first.slope_a, 0.0f);
    EXPECT_FLOAT_EQ(first.slope_b, 0.0f);
}

TEST_F(terrain_queries, ShadeDarkensADropQuickly) {
    const struct {
        int here, next;
        float shade;
    } cases[] = {
        {100, 100, 0.7f},   {100, 200, 0.7f},   // twice as high: 2, clamped to 1
        {100, 99, 0.553f},  // 0.99 - 0.2 = 0.79
        {100, 96, 0.35f},   // 0.96 - 0.8 = 0.16, clamped to 0.5
        {100, 0, 0.35f},    {0, 50, 0.7f},      // a ratio without a finite value: level
        {0, 0, 0.7f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(terrain_shade(uint8_t(c.here), uint8_t(c.next)), c.shade, 1e-5f) << c.here << "/" << c.next;
}

TEST_F(terrain_queries, ColourUnderAPointInTheStoredSense) {
    cell(3, 5) = map_cell{100, 255, 102, 51};
    cell(3, 6).height = 200;
    float rgb[3] = {untouched, untouched, untouched};
    // z in the stored sense: cell row 5 lies at z 20 .. 24.
    terrain_colour_at(13.0f, 21.0f, &rgb[0], &rgb[1], &rgb[2]);
    EXPECT_FLOAT_EQ(rgb[0], 0.7f);
    EXPECT_FLOAT_EQ(rgb[1], 0.7f * 102 / 255);
    EXPECT_FLOAT_EQ(rgb[2], 0.7f * 51 / 255);

    cell(3, 6).height = 96;  // a drop: darkest shade
    terrain_colour_at(13.0f, 21.0f, &rgb[0], &rgb[1], &rgb[2]);
    EXPECT_FLOAT_EQ(rgb[0], 0.35f);

    const struct {
        float x, z;
    } nothing[] = {{13.0f, -21.0f}, {-1.0f, 21.0f}, {64.5f, 21.0f}, {13.0f, 64.5f},
                   {std::numeric_limits<float>::quiet_NaN(), 21.0f}, {1.0f, 1.0f} /* row 0: height 0 */};
    cell(0, 0).height = 0;
    for (const auto& c : nothing) {
        float r = untouched, g = untouched, b = untouched;
        terrain_colour_at(c.x, c.z, &r, &g, &b);
        EXPECT_EQ(r, untouched) << c.x << ", " << c.z;
        EXPECT_EQ(g, untouched);
        EXPECT_EQ(b, untouched);
    }
    // The far corner of a full-width map reads its next cell inside the grid.
    map_size = map_size_record{1024, 1023, 1024, 1023};
    cell(1023, 1023) = map_cell{150, 255, 255, 255};
    float r = untouched, g = untouched, b = untouched;
    terrain_colour_at(4096.0f, 4092.0f, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.7f);
}

TEST_F(terrain_queries, CellNumbersCountFromOne) {
    const struct {
        float cell, world, world_negated;
    } positions[] = {{1, 0, 0}, {2, 4, -4}, {0, -4, 4}, {1.5f, 2, -2}, {257, 1024, -1024}};
    for (const auto& p : positions) {
        EXPECT_FLOAT_EQ(grid_to_world(p.cell), p.world) << p.cell;
        EXPECT_FLOAT_EQ(grid_to_world_negated(p.cell), p.world_negated) << p.cell;
    }
    const struct {
        float x;
        int cell, cell_negated;
    } cells[] = {
        {0.0f, 1, 1},  {3.99f, 1, 1}, {4.0f, 2, 0},  {-3.9f, 1, 1},  // toward zero, not floor
        {-4.0f, 0, 2}, {-8.5f, -1, 3}, {1e30f, INT_MAX, INT_MIN},
        {-std::numeric_limits<float>::infinity(), INT_MIN, INT_MAX},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(world_to_grid(c.x), c.cell) << c.x;
        EXPECT_EQ(world_to_grid_negated(c.x), c.cell_negated) << c.x;
    }
}

TEST_F(terrain_queries, TilingRefusesCountsBelowOne) {
    EXPECT_EQ(terrain_tiling, 4);
    EXPECT_EQ(terrain_tiling_float, 4.0f);
    EXPECT_EQ(terrain_tiling_set(8), 1);
    EXPECT_EQ(terrain_tiling, 8);
    EXPECT_EQ(terrain_tiling_float, 8.0f);
    for (int n : {0, -3, INT_MIN}) {
        EXPECT_EQ(terrain_tiling_set(n), 0) << n;
        EXPECT_EQ(terrain_tiling, 8);
        EXPECT_EQ(terrain_tiling_float, 8.0f);
    }
    EXPECT_EQ(terrain_tiling_set(4), 1);
}

}  // namespace
