// The voxel shadow grid through whole frames: with the shipped switches off, drawing
// cel-shaded casters and receivers leaves the grid, its origin and its toggles as they
// were, and the frames end without a GL error.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <cstring>

#include "core/camera.h"
#include "core/deformation.h"
#include "core/engine_state.h"
#include "core/object_table.h"
#include "graphics/frame_renderer.h"
#include "graphics/voxel_grid.h"
#include "model_fixtures.h"
#include "mesh_fixtures.h"
#include "support/test_support.h"

namespace {

constexpr int side = 128;

struct voxel_frame_gl : testing::Test {
    int next_triangle = 1;  // pool index 0 stays unused, as the loader leaves it
    uint8_t saved_cel = 0;

    void SetUp() override {
        gl_context_open(side, side);
        screen_width = side;
        screen_height = side;
        copy_texture_size = side;
        post_effects = -1;
        camera_set_position(0, 0, 0);
        camera_set_angles(0, 0, 0);
        frame_rate = step_rate = 40.0;
        colour_fade = colour_fade_record{{1, 1, 1}, {1, 1, 1}, 1};
        pool_ready();
        models_reset();
        saved_cel = cel_shading_on;
        cel_shading_on = 1;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        for (int s : {300, 301}) object_set_flags(s, 0, 0, 0, 0, 0, 0);
        models_reset();
        cel_shading_on = saved_cel;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // A cel-shaded square of side 2 h facing the eye at world (x, y, z).
    void square(int slot, float x, float y, float z, float h) {
        const int first = next_triangle;
        quad_write(first, -h, -h, h, h, 0);
        next_triangle += 2;
        if (triangle_count < next_triangle) triangle_count = next_triangle;
        object_mesh_set(slot, 1, first, first + 1);
        object_header[slot].cel_mode = 0;
        object_set_position(slot, x, y, z);
        object_set_rotation(slot, 0, 0, 0);
        chunk_bounds_update_object(slot);
    }
};

TEST_F(voxel_frame_gl, SwitchesOffLeaveTheGridEmptyThroughFrames) {
    square(300, -2, 0, 10, 1.5f);
    square(301, 2, 0, 12, 1.5f);
    ASSERT_EQ(object_set_flags(300, 0, 0, 1, 1, 0, 0), object_ok);  // caster and receiver
    ASSERT_EQ(object_set_flags(301, 0, 0, 1, 0, 1, 0), object_ok);  // caster, self-lit
    shadow_lights[0].eye[0] = 0, shadow_lights[0].eye[1] = 20, shadow_lights[0].eye[2] = 0;
    for (int frame = 0; frame < 6; ++frame) {
        camera_set_position(0, 0, 0.5f * frame);  // a moving eye would move the origin
        render_frame();
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << frame;
    }
    // Both squares were drawn (cel-shaded, so not the black of the cleared screen).
    const auto left = gl_read_pixels(side / 2 - side / 8, side / 2, 1, 1);
    EXPECT_GT(int(left[0]) + left[1] + left[2], 0);
    for (int c = 0; c < voxel_grid_cells; ++c) ASSERT_EQ(voxel_shadow_grid[c], 0) << c;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(voxel_grid_origin[i], 0.0f);
        EXPECT_EQ(voxel_last_point[i], -99999.0f);
    }
    EXPECT_EQ(voxel_mark_phase, 0);
    EXPECT_EQ(voxel_decay_phase, 0);
}

}  // namespace
