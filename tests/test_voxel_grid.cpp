// The voxel shadow grid without GL: cells of points at the grid's edges, the rate limit
// and the cells a ray marks, the fading of marks, the shade of receivers and the cel
// intensity hooks, and that the compiled-in switches keep the engine's grid untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/engine_state.h"
#include "core/object_table.h"
#include "graphics/graphics_init.h"
#include "graphics/voxel_grid.h"

namespace {

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

int32_t offset_of(int i, int j, int k) { return i * 4608 + j * 96 + k; }

int marked_count(const std::vector<uint8_t>& grid) {
    int n = 0;
    for (uint8_t v : grid) n += v != 0;
    return n;
}

// Shadow light 0 keeps its eye as (-x, y, -z) of a world point, which is (-x, y, z) of
// the stored-frame point (x, y, z) that the grid uses.
struct light_eye {
    float eye[3];
    light_eye(float x, float y, float z) : eye{-x, y, z} {}
};

struct voxel_grid_test : testing::Test {
    std::vector<uint8_t> grid = std::vector<uint8_t>(voxel_grid_cells, 0);
    float origin[3] = {0, 0, 0};
    static void SetUpTestSuite() { sine_table_build(); }
};

TEST_F(voxel_grid_test, CellOfAPointAtTheEdges) {
    const struct {
        float origin[3];
        float point[3];
        int32_t cell;  // -1 outside
    } cases[] = {
        {{0, 0, 0}, {1, 2, 3}, offset_of(49, 26, 51)},
        {{0, 0, 0}, {0.9f, -0.9f, 0.5f}, offset_of(48, 24, 48)},   // fractions cut toward zero
        {{0, 0, 0}, {47.9f, 23.9f, 47.9f}, offset_of(95, 47, 95)}, // the far corner
        {{0, 0, 0}, {-47.9f, -23.9f, -47.9f}, offset_of(1, 1, 1)}, // the near corner
        {{0, 0, 0}, {48, 0, 0}, -1},
        {{0, 0, 0}, {-48, 0, 0}, -1},  // index 0 is never used
        {{0, 0, 0}, {0, 24, 0}, -1},
        {{0, 0, 0}, {0, -24, 0}, -1},
        {{0, 0, 0}, {0, 0, 48}, -1},
        {{0, 0, 0}, {0, 0, -48}, -1},
        {{10.7f, -5.2f, 100.9f}, {57.5f, 18.9f, 147.1f}, offset_of(95, 47, 95)},  // both cut
        {{0, 0, 0}, {1e30f, 0, 0}, -1},
        {{0, 0, 0}, {-1e30f, 0, 0}, -1},
        {{0, 0, 0}, {nan_value, 0, 0}, -1},
        {{0, 0, 0}, {0, inf_value, 0}, -1},
        {{0, 0, 0}, {0, 0, -inf_value}, -1},
        {{nan_value, 0, 0}, {0, 0, 0}, -1},
        {{1e30f, 0, 0}, {1e30f, 0, 0}, offset_of(48, 24, 48)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(voxel_cell_of(c.origin, c.point[0], c.point[1], c.point[2]), c.cell)
            << c.point[0] << ", " << c.point[1] << ", " << c.point[2];
    }
}

TEST_F(voxel_grid_test, PointsOutsideWriteAndReadNothing) {
    const float outside[][3] = {{48, 0, 0}, {-48, 0, 0}, {0, -24, 0}, {0, 0, 48}, {nan_value, 0, 0},
                                {0, inf_value, 0}, {3e38f, -3e38f, 3e38f}};
    for (const auto& p : outside) EXPECT_EQ(voxel_cell_mark(grid.data(), origin, p[0], p[1], p[2]), 0);
    EXPECT_EQ(marked_count(grid), 0);
    // Cells on index 0 of an axis may hold anything: no point reads them.
    grid[offset_of(0, 24, 48)] = 255;
    grid[offset_of(48, 0, 48)] = 255;
    grid[offset_of(48, 24, 0)] = 255;
    EXPECT_EQ(voxel_shade_of(grid.data(), origin, -48.5f, 0, 0), 1.0f);
    EXPECT_EQ(voxel_shade_of(grid.data(), origin, 0, -24.5f, 0), 1.0f);
    EXPECT_EQ(voxel_shade_of(grid.data(), origin, 0, 0, -48.5f), 1.0f);
    EXPECT_EQ(voxel_shade_of(grid.data(), origin, nan_value, nan_value, nan_value), 1.0f);
}

TEST_F(voxel_grid_test, ShadeIsOneInAnEmptyGridAndATenthInAMarkedCell) {
    for (float x = -60; x <= 60; x += 7.5f)
        for (float y = -30; y <= 30; y += 7.5f)
            for (float z = -60; z <= 60; z += 7.5f) ASSERT_EQ(voxel_shade_of(grid.data(), origin, x, y, z), 1.0f);
    ASSERT_EQ(voxel_cell_mark(grid.data(), origin, 3.2f, -4.7f, 10.9f), 1);
    EXPECT_EQ(grid[offset_of(51, 20, 58)], 255);
    EXPECT_FLOAT_EQ(voxel_shade_of(grid.data(), origin, 3.9f, -4.1f, 10.0f), 0.1f);
    EXPECT_EQ(voxel_shade_of(grid.data(), origin, 4.0f, -4.1f, 10.0f), 1.0f);
    grid[offset_of(51, 20, 58)] = 1;  // any value but 0 shades
    EXPECT_FLOAT_EQ(voxel_shade_of(grid.data(), origin, 3.9f, -4.1f, 10.0f), 0.1f);
}

TEST_F(voxel_grid_test, OnlyEverySecondNewPointIsDueToMark) {
    float last[3] = {-99999, -99999, -99999};
    int8_t phase = 0;
    EXPECT_EQ(voxel_mark_due(last, &phase, 1.5f, 2.5f, 3.5f), 0);  // first new point
    EXPECT_EQ(last[0], 1.5f);
    EXPECT_EQ(voxel_mark_due(last, &phase, 4.5f, 2.5f, 3.5f), 1);  // second
    EXPECT_EQ(phase, 0);
    // Non-finite points are not due and leave the last point and the phase alone.
    EXPECT_EQ(voxel_mark_due(last, &phase, nan_value, 0, 0), 0);
    EXPECT_EQ(voxel_mark_due(last, &phase, 0, -inf_value, 0), 0);
    EXPECT_EQ(last[0], 4.5f);
    EXPECT_EQ(phase, 0);
    // A whole-number last point skips a point with the same whole parts, without a toggle.
    EXPECT_EQ(voxel_mark_due(last, &phase, 7, 8, 9), 0);
    EXPECT_EQ(voxel_mark_due(last, &phase, 7.25f, 8.5f, 9.75f), 0);
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(last[0], 7.0f);
    EXPECT_EQ(voxel_mark_due(last, &phase, 1.5f, 1.5f, 1.5f), 1);
    // A fractional last point never matches, so repeating it still toggles.
    EXPECT_EQ(voxel_mark_due(last, &phase, 7.25f, 8.5f, 9.75f), 0);
    EXPECT_EQ(voxel_mark_due(last, &phase, 7.25f, 8.5f, 9.75f), 1);
}

// A level ray marks the seven cells 2..8 units beyond the point, away from the light.
TEST_F(voxel_grid_test, LevelRayMarksSevenCellsBeyondThePoint) {
    const struct {
        float light[3];
        int di, dk;  // direction of the ray along x and z
    } cases[] = {{{20.5f, 5.5f, 0.5f}, 0, 1}, {{20.5f, 5.5f, 40.5f}, 0, -1},
                 {{-2.5f, 5.5f, 20.5f}, 1, 0}, {{23.5f, 5.5f, 20.5f}, -1, 0}};
    // Away from 0 on every axis: cutting toward zero makes the cells around 0 two wide.
    const float point[3] = {20.5f, 5.5f, 20.5f};
    for (const auto& c : cases) {
        std::fill(grid.begin(), grid.end(), 0);
        const light_eye light(c.light[0], c.light[1], c.light[2]);
        EXPECT_EQ(voxel_ray_mark(grid.data(), origin, light.eye, point[0], point[1], point[2]), 7);
        EXPECT_EQ(marked_count(grid), 7) << c.di << " " << c.dk;
        for (int n = 2; n <= 8; ++n) {
            const int i = 48 + int(std::trunc(point[0] + n * c.di));
            const int k = 48 + int(std::trunc(point[2] + n * c.dk));
            EXPECT_EQ(grid[offset_of(i, 29, k)], 255) << c.di << " " << c.dk << " step " << n;
        }
    }
}

// A point below the light casts its marks further down, one above it further up, and
// the camera's own pose has no say in it.
TEST_F(voxel_grid_test, RayLeavesTheLightDownwardOrUpward) {
    const float point[3] = {0.5f, 5.5f, 5.5f};
    for (float light_y : {10.5f, 0.5f}) {
        for (double look_y : {-20.0, 20.0}) {
            camera_position[1] = 0;
            camera_look_point[1] = look_y;
            std::fill(grid.begin(), grid.end(), 0);
            const light_eye light(0.5f, light_y, 0.5f);
            float step[3];
            ASSERT_EQ(voxel_ray_step(light.eye, point[0], point[1], point[2], step), 1);
            EXPECT_NEAR(std::sqrt(step[0] * step[0] + step[1] * step[1] + step[2] * step[2]), 1.0, 1e-3);
            EXPECT_NEAR(step[0], 0.0, 1e-3);
            EXPECT_GT(step[2], 0.6f);
            if (light_y > point[1])
                EXPECT_LT(step[1], -0.6f) << look_y;
            else
                EXPECT_GT(step[1], 0.6f) << look_y;
            EXPECT_EQ(voxel_ray_mark(grid.data(), origin, light.eye, point[0], point[1], point[2]), 7);
            const int n = marked_count(grid);
            EXPECT_GE(n, 4);
            for (int c = 0; c < voxel_grid_cells; ++c) {
                if (!grid[c]) continue;
                const int j = (c / 96) % 48, k = c % 96;
                EXPECT_GT(k, 48 + 5);
                if (light_y > point[1]) EXPECT_LT(j, 24 + 5); else EXPECT_GT(j, 24 + 5);
            }
        }
    }
    camera_look_point[1] = 0;
    float step[3] = {9, 9, 9};
    const light_eye bad(nan_value, 0, 0);
    EXPECT_EQ(voxel_ray_step(bad.eye, 0, 0, 0, step), 0);
    EXPECT_EQ(voxel_ray_mark(grid.data(), origin, bad.eye, 0, 0, 0), 0);
    const light_eye light(0, 10, 0);
    EXPECT_EQ(voxel_ray_mark(grid.data(), origin, light.eye, inf_value, 0, 0), 0);
}

TEST_F(voxel_grid_test, MarksFadeOverTwoDecays) {
    const struct {
        uint8_t before, after;
    } cases[] = {{255, 191}, {192, 128}, {191, 0}, {128, 0}, {64, 0}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        grid[offset_of(10, 10, 10)] = c.before;
        voxel_grid_fade(grid.data());
        EXPECT_EQ(grid[offset_of(10, 10, 10)], c.after) << int(c.before);
    }
    // Every second frame fades: a fresh mark is gone within four frames.
    std::fill(grid.begin(), grid.end(), 0);
    grid[offset_of(95, 47, 95)] = 255;
    grid[offset_of(1, 1, 1)] = 255;
    uint16_t phase = 0;
    const uint8_t expected[] = {255, 191, 191, 0};
    for (int frame = 0; frame < 4; ++frame) {
        if (voxel_decay_due(&phase)) voxel_grid_fade(grid.data());
        EXPECT_EQ(grid[offset_of(95, 47, 95)], expected[frame]) << frame;
        EXPECT_EQ(grid[offset_of(1, 1, 1)], expected[frame]) << frame;
    }
    EXPECT_EQ(marked_count(grid), 0);
}

// The receiver and self-lit flags on a vertex placed by the object's stored position.
TEST_F(voxel_grid_test, CelIntensityOfReceiversAndSelfLitObjects) {
    constexpr int object = 300;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float vertex[8] = {0, 0, 0, 0, 1, 0.5f, 0.5f, 0.5f};  // normal toward the eye
    const float saved_light[3] = {cel_light_direction[0], cel_light_direction[1], cel_light_direction[2]};
    cel_light_direction[0] = 0, cel_light_direction[1] = 0, cel_light_direction[2] = 1;
    std::memset(voxel_shadow_grid, 0, sizeof voxel_shadow_grid);
    const float saved_origin[3] = {voxel_grid_origin[0], voxel_grid_origin[1], voxel_grid_origin[2]};
    voxel_grid_origin[0] = voxel_grid_origin[1] = voxel_grid_origin[2] = 0;
    ASSERT_EQ(object_set_position(object, 10, 0, 5), 0);  // stored (10, 0, -5)
    ASSERT_EQ(voxel_cell_mark(voxel_shadow_grid, voxel_grid_origin, 10.5f, 0.5f, -4.5f), 1);

    const struct {
        uint8_t receiver, self_lit;
        float intensity;
    } cases[] = {{0, 0, 0.99f}, {1, 0, 0.099f}, {0, 1, 1.0f}, {1, 1, 0.1f}};
    for (const auto& c : cases) {
        ASSERT_EQ(object_set_flags(object, 0, 0, 0, c.receiver, c.self_lit, 0), 0);
        EXPECT_FLOAT_EQ(voxel_cel_intensity(object, identity, vertex), c.intensity)
            << int(c.receiver) << int(c.self_lit);
    }
    // Out of the marked cell the receiver is lit as usual.
    ASSERT_EQ(object_set_flags(object, 0, 0, 0, 1, 0, 0), 0);
    ASSERT_EQ(object_set_position(object, 11, 0, 5), 0);
    EXPECT_FLOAT_EQ(voxel_cel_intensity(object, identity, vertex), 0.99f);
    EXPECT_FLOAT_EQ(voxel_cel_intensity(-1, identity, vertex), 0.99f);
    EXPECT_FLOAT_EQ(voxel_cel_intensity(object_slot_count, identity, vertex), 0.99f);

    object_set_flags(object, 0, 0, 0, 0, 0, 0);
    object_set_position(object, 0, 0, 0);
    std::memset(voxel_shadow_grid, 0, sizeof voxel_shadow_grid);
    for (int i = 0; i < 3; ++i) voxel_grid_origin[i] = saved_origin[i], cel_light_direction[i] = saved_light[i];
}

// The shipped switches: the hooks reach neither the grid nor its companions.
TEST_F(voxel_grid_test, SwitchesOffLeaveTheEngineGridAlone) {
    EXPECT_EQ(voxel_shadows_on, 0);
    EXPECT_EQ(voxel_marking_on, 0);
    ASSERT_EQ(object_set_flags(300, 0, 0, 1, 1, 0, 0), 0);
    camera_position[0] = -30, camera_position[1] = 4, camera_position[2] = 12;
    const float vertex[8] = {0, 0, 0, 0, 1, 0.5f, 0.5f, 0.5f};
    for (int frame = 0; frame < 6; ++frame) {
        voxel_grid_decay();
        voxel_grid_mark_ray(1.5f + frame, 2.5f, 3.5f);
        voxel_triangle_mark(300, vertex);
    }
    for (int c = 0; c < voxel_grid_cells; ++c) ASSERT_EQ(voxel_shadow_grid[c], 0) << c;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(voxel_grid_origin[i], 0.0f);
        EXPECT_EQ(voxel_last_point[i], -99999.0f);
    }
    EXPECT_EQ(voxel_mark_phase, 0);
    EXPECT_EQ(voxel_decay_phase, 0);
    EXPECT_EQ(voxel_grid_shade(0.5f, 0.5f, 0.5f), 1.0f);
    object_set_flags(300, 0, 0, 0, 0, 0, 0);
    camera_position[0] = camera_position[1] = camera_position[2] = 0;
}

}  // namespace
