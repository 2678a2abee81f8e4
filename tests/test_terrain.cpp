// The terrain renderer's rules without GL: the grass, ground and water windows, the
// vertex alphas, the mirrored corner, tuft placement and tint, the water animation, and
// the grass sway over a small pool (moved while drawn, put back exactly afterwards).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/engine_state.h"
#include "core/terrain_queries.h"
#include "graphics/graphics_init.h"
#include "graphics/terrain.h"
#include "mesh_fixtures.h"

namespace {

// Checks all four bounds of a window, tagging each failure with the case's label so a failing row
// of a table can be told apart.
void window_expect(const terrain_window& w, int i_first, int i_last, int j_first, int j_last, const char* what) {
    EXPECT_EQ(w.i_first, i_first) << what;
    EXPECT_EQ(w.i_last, i_last) << what;
    EXPECT_EQ(w.j_first, j_first) << what;
    EXPECT_EQ(w.j_last, j_last) << what;
}

// The map grid is stored row by row with map_grid_side cells to a row: `i` picks the row, `j` the
// cell in it.
map_cell& cell(int i, int j) { return map_grid[i * map_grid_side + j]; }

TEST(terrain_rules, GrassWindowLiesAheadOfTheEye) {
    const struct {
        const char* what;
        double x, z;
        float pitch, yaw;
        int width, height;
        int i_first, i_last, j_first, j_last;
    } cases[] = {
        // 18 ahead along -z: (100, 82) is cell (25, 20).
        {"level, yaw 0", 100, 100, 0, 0, 256, 256, 19, 30, 14, 25},
        // sin(90 x 3.14 / 180) is just below 1: 117.99 truncates to 117, cell 29.
        {"yaw 90", 100, 100, 0, 90, 256, 256, 23, 34, 18, 29},
        {"looking down", 100, 100, 90, 0, 256, 256, 19, 30, 18, 29},
        // -16 / 4 truncates toward zero to -4; the first cells stop at 1.
        {"near the origin", 2, 2, 0, 0, 256, 256, 1, 5, 1, 1},
        {"at the far edge", 124, 120, 0, 90, 32, 32, 29, 30, 23, 30},
        {"past the far edge", 1e30, 1e30, 0, 0, 256, 256, 249999994, 254, 249999994, 254},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 100, 0, 0, 256, 256, 1, 5, 14, 25},
    };
    // Each row is an independent call: the eye's x and z, its pitch and yaw, and the screen's
    // width and height, then the four expected bounds.
    for (const auto& c : cases)
        window_expect(grass_window(c.x, c.z, c.pitch, c.yaw, c.width, c.height), c.i_first, c.i_last, c.j_first,
                      c.j_last, c.what);
    // For the eye at (9.5, 17.0) the expected cell is (3, 5): each is one more than the coordinate
    // over 4 truncated (2.375 gives 2, 4.25 gives 4).
    int i = 0, j = 0;
    grass_eye_cell(9.5, 17.0, &i, &j);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(j, 5);
}

TEST(terrain_rules, GroundWindowIsTakenAheadAndKeptInsideTheMap) {
    // ground_eye_ahead reads the sine table, so it must be built before the first call.
    sine_table_build();
    // The eye at GL (400, 10, 400): stored (-400, -10, -400).
    const double camera[3] = {-400, -10, -400};
    double moved[3];
    // Pitch 0, yaw 0, range 64: the shift of 243.2 is 60.8 cells of 4 units, 0.95 of the range,
    // while the height stays as it was.
    ground_eye_ahead(camera, 0, 0, 64, moved);
    EXPECT_NEAR(moved[0], -400, 1e-3);
    EXPECT_DOUBLE_EQ(moved[1], -10);
    EXPECT_NEAR(moved[2], -400 + 243.2, 1e-4);  // 60.8 cells ahead, toward -z
    ground_eye_ahead(camera, 0, 90, 64, moved);
    EXPECT_NEAR(moved[0], -400 - 243.2, 1e-4);  // toward +x
    EXPECT_NEAR(moved[2], -400, 1e-3);
    // Looking straight down, the window is centred on the eye's own cell.
    ground_eye_ahead(camera, 90, 37, 64, moved);
    EXPECT_NEAR(moved[0], -400, 1e-4);
    EXPECT_NEAR(moved[2], -400, 1e-4);
    // An angle outside 0..360 reads the table at its wrapped value.
    double wrapped[3];
    // Pitch 390 wraps to 30 and yaw 810 to 90, so both calls must give the same point exactly.
    ground_eye_ahead(camera, 360 + 30, 90 + 720, 64, moved);
    ground_eye_ahead(camera, 30, 90, 64, wrapped);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(moved[k], wrapped[k]);

    const struct {
        const char* what;
        double x, z;
        float range;
        int width, height;
        int i_first, i_last, j_first, j_last;
    } cases[] = {
        {"128 x 128 around (100, 100)", 400, 400, 64, 256, 256, 36, 163, 36, 163},
        {"starts at 2", 40, 8, 64, 256, 256, 2, 73, 2, 65},
        {"ends two cells inside the map", 1000, 960, 64, 256, 200, 186, 253, 176, 197},
        {"no range", 400, 400, 0, 256, 256, 100, 99, 100, 99},
    };
    // A worked case: x 400 is cell 100, so range 64 spans 100 - 64 = 36 to 100 + 63 = 163; with
    // range 0 the first bound passes the last, which is an empty window.
    for (const auto& c : cases)
        window_expect(ground_window(c.x, c.z, c.range, c.width, c.height), c.i_first, c.i_last, c.j_first,
                      c.j_last, c.what);
    // An eye far off the map, or not a number, gives an empty window.
    for (double far : {-1e30, 1e30, std::numeric_limits<double>::quiet_NaN()}) {
        // An empty window is one whose first bound lies past its last on either axis.
        const terrain_window w = ground_window(far, far, 64, 256, 256);
        EXPECT_GT(w.i_first, w.i_last) << far;
        EXPECT_GT(w.j_first, w.j_last) << far;
    }
}

TEST(terrain_rules, VertexAlphas) {
    const struct {
        int height;
        float ground_on, ground_off, mirrored;
    } cases[] = {
        {0, 0.4f, 1.0f, 0.0f},     {120, 0.4f, 1.0f, 0.0f},  {121, 1.0f, 1.0f, 0.0f},
        {128, 1.0f, 1.0f, 0.0f},   {130, 1.0f, 1.0f, 0.0f},  {131, 1.0f, 1.0f, 0.85f},
        {255, 1.0f, 1.0f, 0.85f},
    };
    // Ground with transparency on is 0.4 up to height 120 and whole from 121; with it off it is
    // always whole; the mirror shows only from 131 on, at 0.85.
    for (const auto& c : cases) {
        EXPECT_EQ(ground_alpha(uint8_t(c.height), 1), c.ground_on) << c.height;
        EXPECT_EQ(ground_alpha(uint8_t(c.height), 0), c.ground_off) << c.height;
        EXPECT_EQ(reflection_alpha(uint8_t(c.height)), c.mirrored) << c.height;
    }
}

TEST(terrain_rules, MirroredCornerWobblesBelowTheWaterLine) {
    const struct {
        int a, b, height;
        float phase;
    } cases[] = {{3, 4, 148, 0}, {3, 4, 148, 90}, {10, 2, 255, 355}, {0, 0, 129, 10}};
    for (const auto& c : cases) {
        // The expected corner is recomputed here: height 148 gives y = -10, theta 16 x -10 + 0 =
        // -160 wrapped to 200, and a wobble radius m = 1.
        const float y = (c.height - 128) * -0.5f;
        double theta = 16.0 * y + c.phase;
        theta = std::fmod(theta, 360.0);
        if (theta < 0) theta += 360.0;
        const double m = -y / 10.0;
        float out[3];
        reflection_corner(c.a, c.b, uint8_t(c.height), c.phase, out);
        EXPECT_FLOAT_EQ(out[1], y);
        EXPECT_NEAR(out[0], 4.0 * c.a + m * std::sin(theta * 0.017453292519943295), 1e-5) << c.height;
        EXPECT_NEAR(out[2], 4.0 * c.b + m * std::cos(theta * 0.017453292519943295), 1e-5) << c.height;
    }
}

TEST(terrain_rules, TuftStandsOnTheQuadCentreTintedOver384) {
    // The grid is cleared first so that every corner not set below has height 0, and cleared again
    // at the end so later tests start from an empty map.
    std::memset(map_grid, 0, sizeof map_grid);
    cell(5, 7) = map_cell{150, 200, 255, 100};
    cell(4, 7).height = 140;
    cell(5, 6).height = 146;
    cell(4, 6).height = 132;
    cell(5, 8).height = 150;
    const tuft_placement t = tuft_place(5, 7);
    EXPECT_FLOAT_EQ(t.position[0], 18.0f);
    EXPECT_FLOAT_EQ(t.position[2], 26.0f);
    // The four corner heights over 128 are 12, 18, 4 and 22: their mean, 14, halved gives 7.
    EXPECT_FLOAT_EQ(t.position[1], ((140 - 128) + (146 - 128) + (132 - 128) + (150 - 128)) * 0.5f / 4);
    EXPECT_FLOAT_EQ(t.rotation[0], float(atanf(-2.0f) * 57.29577 / 3.14));
    EXPECT_FLOAT_EQ(t.rotation[1], float(atanf(-10.0f) * 57.29577 / 3.14));  // without the 0.5
    float tint[3];
    tuft_tint(5, 7, tint);
    // The cell's fields after its height are the three colour channels, each scaled by 0.7 over
    // 384 for the tint.
    EXPECT_FLOAT_EQ(tint[0], 0.7f * 200 / 384);
    EXPECT_FLOAT_EQ(tint[1], 0.7f * 255 / 384);
    EXPECT_FLOAT_EQ(tint[2], 0.7f * 100 / 384);
    std::memset(map_grid, 0, sizeof map_grid);
}

TEST(terrain_rules, WaterRunsItsEightFramesAndShadesByDepth) {
    float frame = 1.0f;
    std::vector<int> shown;
    // At rate 40 and 9 frames each step moves half a frame, so every frame shows twice and 8 wraps
    // back to 1.
    for (int step = 0; step < 17; ++step) {
        shown.push_back(int(frame));
        frame = water_frame_next(frame, 40.0, 9);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 1}));
    // A rate of zero or NaN leaves the frame where it is.
    EXPECT_EQ(water_frame_next(2.0f, 0.0, 9), 2.0f);
    EXPECT_EQ(water_frame_next(2.0f, std::numeric_limits<double>::quiet_NaN(), 9), 2.0f);

    const struct {
        int height;
        float rgba[4];
    } colours[] = {{0, {0.4f, 0.7f, 0.9f, 0.8f}},     {110, {0.4f, 0.7f, 0.9f, 0.8f}},
                   {111, {0.4f, 0.75f, 0.85f, 0.68f}}, {116, {0.4f, 0.8f, 0.8f, 0.63f}},
                   {121, {0.4f, 0.85f, 0.75f, 0.6f}},  {126, {0.4f, 0.9f, 0.7f, 0.4f}},
                   {131, {0.4f, 0.9f, 0.7f, 0.4f}}};
    // Depths up to 110 share one colour; each further 5 steps of height changes it, and from 126
    // it stays at the shallowest colour.
    for (const auto& c : colours) {
        float out[4];
        water_colour(uint8_t(c.height), out);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.rgba[k]) << c.height;
    }

    // The window at (100, 100) with pitch and yaw 0 is expected at rows 20 to 30 and columns 15 to
    // 25, 11 cells each way.
    const terrain_window near_window = water_window(100, 100, 0, 0);
    window_expect(near_window, 20, 30, 15, 25, "11 x 11 around cell (25, 20)");
    EXPECT_TRUE(water_cell_near(20, 25, near_window, 100, 100, 0, 0));
    EXPECT_TRUE(water_cell_near(25, 5, near_window, 100, 100, 0, 0));    // far ahead
    EXPECT_TRUE(water_cell_near(60, 22, near_window, 100, 100, 0, 0));   // well to the side
    // Cells outside the window still count as near ahead or to the side, but not behind the eye.
    EXPECT_FALSE(water_cell_near(25, 60, near_window, 100, 100, 0, 0));  // behind the eye
}

// Two grass objects written into a small pool: each triangle has corners at heights
// 0.05, 0.2 and 0.5, so that the three sway bands all occur.
struct grass_sway_test : testing::Test {
    // A pool of 64 triangles; positions() reads every one of them, so anything written outside the
    // models also shows up.
    test_pool pool{64};
    void SetUp() override {
        // Each test starts from empty headers for objects 1 and 2 and from a known sway phase,
        // step and amplitude, so the expected offsets do not depend on test order.
        for (int k = 1; k <= 2; ++k) object_header[k] = object_header_entry{};
        grass_write(1, 1, 10);
        grass_write(2, 20, 5);
        terrain_animation.sway_phase = 0;
        terrain_animation.sway_step = 0.005;
        terrain_animation.sway_amplitude = 0.01;
    }
    void TearDown() override {
        // Headers and mesh records are cleared so later tests do not find these grass models.
        for (int k = 1; k <= 2; ++k) {
            object_header[k] = object_header_entry{};
            std::memset(mesh_record[k], 0, sizeof(mesh_record[0]));
        }
    }
    // Object k: mesh 1 holds the first half of the triangles, mesh 2 the rest.
    static void grass_write(int k, int first, int count) {
        // Triangle t of object k sits at x = 10k + t, so object 1's triangles start at x 10 and
        // object 2's at x 20.
        for (int t = 0; t < count; ++t) {
            const float n[3] = {0, 1, 0};
            const float x = float(10 * k + t);
            const float a[3] = {x, 0.05f, 0}, b[3] = {x + 1, 0.2f, 0}, c[3] = {x, 0.5f, 1};
            vertex_write(triangle_pool[first + t], 0, 0, 0, n, a);
            vertex_write(triangle_pool[first + t], 1, 1, 0, n, b);
            vertex_write(triangle_pool[first + t], 2, 0, 1, n, c);
        }
        // With 10 triangles from 1, mesh 1 takes 1 to 5 and mesh 2 takes 6 to 10; with 5 from 20,
        // 20 to 21 and 22 to 24.
        object_header[k].mesh_count = 0;
        object_mesh_set(k, 1, first, first + count / 2 - 1);
        object_mesh_set(k, 2, first + count / 2, first + count - 1);
    }
    // Floats 5 to 7 of each 8-float vertex are its position; all three vertices of all 64
    // triangles are gathered in pool order.
    static std::vector<float> positions() {
        std::vector<float> out;
        for (int t = 0; t < 64; ++t)
            for (int v = 0; v < 3; ++v)
                for (int c = 0; c < 3; ++c) out.push_back(triangle_pool[t]->f[8 * v + 5 + c]);
        return out;
    }
};

TEST_F(grass_sway_test, GrassIsBentWhileDrawnAndPutBackExactly) {
    const std::vector<float> loaded = positions();
    grass_sway_save();
    grass_sway();
    // The expected values use 3.14 for pi; object 1 bends at the phase 0.64 and object 2 at 1.28.
    const double s1 = std::sin(0.64 * 3.14 / 180), s2 = std::sin(1.28 * 3.14 / 180);
    EXPECT_DOUBLE_EQ(terrain_animation.sway_phase, 1.28);
    // Object 1: triangles 1..9 of 1..10 (|last - first| of them); object 2 one phase on.
    for (int t = 1; t <= 10; ++t) {
        const float* f = triangle_pool[t]->f;
        const float base = float(10 + t - 1);
        const bool swayed = t <= 9;
        EXPECT_FLOAT_EQ(f[5], base) << t;  // y 0.05: stays
        EXPECT_NEAR(f[8 + 5], base + 1 + (swayed ? 0.04 * s1 : 0), 1e-5) << t;
        EXPECT_NEAR(f[16 + 5], base + (swayed ? 0.14 * s1 : 0), 1e-5) << t;
    }
    EXPECT_NEAR(triangle_pool[20]->f[16 + 5], 20 + 0.14 * s2, 1e-5);
    EXPECT_FLOAT_EQ(triangle_pool[24]->f[16 + 5], 24.0f);  // the last triangle is not swayed
    grass_sway_restore();
    EXPECT_EQ(positions(), loaded);

    // Each restore puts back the saved positions, so a thousand rounds leave no drift even as the
    // phase keeps advancing.
    for (int frame = 0; frame < 1000; ++frame) {
        grass_sway();
        grass_sway_restore();
    }
    EXPECT_EQ(positions(), loaded);
    // Two sways before one restore still come back to the loaded positions.
    grass_sway();
    grass_sway();
    grass_sway_restore();
    EXPECT_EQ(positions(), loaded);
    EXPECT_GE(terrain_animation.sway_phase, 0.0);
    EXPECT_LE(terrain_animation.sway_phase, 360.0);
}

TEST_F(grass_sway_test, AModelChangedSinceStartIsNotOverwritten) {
    // The save is taken before the models change, so the restore must leave the changed triangles
    // as they now are rather than write the saved ones over them.
    grass_sway_save();
    // Another grass model loaded into object 1 over the same triangles, and one loaded
    // into object 2 at another place in the pool.
    for (int t = 1; t <= 10; ++t) triangle_pool[t]->f[8 + 5] += 100;
    grass_write(2, 30, 12);
    const std::vector<float> now = positions();
    grass_sway();
    EXPECT_NE(positions(), now);
    grass_sway_restore();
    EXPECT_EQ(positions(), now);
}

TEST_F(grass_sway_test, TinyOrMissingModelsAreLeftAlone) {
    // Two triangles split into meshes of one triangle each.
    grass_write(1, 1, 2);  // |last - first| is 1: nothing to sway
    object_header[2] = object_header_entry{};
    const std::vector<float> before = positions();
    grass_sway_save();
    grass_sway();
    EXPECT_EQ(positions(), before);
    grass_sway_restore();
    EXPECT_EQ(positions(), before);
    // A range outside the pool is not touched either.
    grass_write(1, 1, 10);
    // Mesh 2 of object 1 now ends far past the 64 triangles of the pool.
    mesh_record[1][2].last_triangle = 5000;
    const std::vector<float> written = positions();
    grass_sway();
    EXPECT_EQ(positions(), written);
    grass_sway_restore();
    EXPECT_EQ(positions(), written);
}

TEST(terrain_rules, RangeSetterRefusesNegativeAndNonFinite) {
    // The range is expected at 64 when this test starts, and is set back to 64 at its end for the
    // tests that follow.
    EXPECT_EQ(terrain_range, 64.0f);
    EXPECT_EQ(terrain_range_set(16), 1);
    EXPECT_EQ(terrain_range, 16.0f);
    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // A refused value returns 0 and leaves the range at its last accepted value.
        EXPECT_EQ(terrain_range_set(bad), 0);
        EXPECT_EQ(terrain_range, 16.0f);
    }
    EXPECT_EQ(terrain_range_set(64), 1);
}

}  // namespace
