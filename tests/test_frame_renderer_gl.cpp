// Whole frames through render_frame in a real context: GL errors and matrix stacks after
// a frame, the once-per-frame work (command-file poll, unpacked file, fade, clock, sky)
// and, with the mesh renderer, which objects reach the picture and in which order.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/engine_state.h"
#include "graphics/frame_renderer.h"
#include "graphics/hud.h"
#include "graphics/overlay_layers.h"
#include "support/test_support.h"

namespace {

constexpr int side = 128;

struct frame_gl : testing::Test {
    void SetUp() override {
        gl_context_open(side, side);
        screen_width = side;
        screen_height = side;
        copy_texture_size = side;
        post_effects = -1;
        camera_set_position(0, 0, 0);
        camera_set_angles(0, 0, 0);
        frame_clock = frame_clock_record{30, 0, 0.0, 0.0, 25.0f, 2000.0f};
        frame_rate = step_rate = 40.0;
        colour_fade = colour_fade_record{{1, 1, 1}, {1, 1, 1}, 1};
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    static GLint depth_of(GLenum which) {
        GLint depth = 0;
        glGetIntegerv(which, &depth);
        return depth;
    }
};

TEST_F(frame_gl, NoErrorAndMatrixStacksWhereTheyStarted) {
    const struct {
        int8_t effects;
        int modelview_pushes, projection_pushes;  // what the caller holds pushed
    } cases[] = {{-1, 0, 0}, {1, 0, 0}, {1, 2, 1}, {-1, 1, 3}};
    for (const auto& c : cases) {
        post_effects = c.effects;
        glMatrixMode(GL_PROJECTION);
        for (int i = 0; i < c.projection_pushes; ++i) glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        for (int i = 0; i < c.modelview_pushes; ++i) glPushMatrix();
        const GLint modelview = depth_of(GL_MODELVIEW_STACK_DEPTH);
        const GLint projection = depth_of(GL_PROJECTION_STACK_DEPTH);
        for (int frame = 0; frame < 3; ++frame) render_frame();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << int(c.effects);
        EXPECT_EQ(depth_of(GL_MODELVIEW_STACK_DEPTH), modelview) << int(c.effects);
        EXPECT_EQ(depth_of(GL_PROJECTION_STACK_DEPTH), projection) << int(c.effects);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        glMatrixMode(GL_MODELVIEW);
        for (int i = 0; i < c.modelview_pushes; ++i) glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        for (int i = 0; i < c.projection_pushes; ++i) glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
}

// The frame's last picture. Mesa's software swap copies the back buffer to the window
// and leaves it as it was, so the picture can still be read there after the swap.
std::vector<unsigned char> frame_pixels(int x, int y, int width, int height) {
    return gl_read_pixels(x, y, width, height);
}

TEST_F(frame_gl, OverlayAndHudOverThePictureLeaveTheStacksBalanced) {
    post_effects = 1;
    ASSERT_EQ(overlay_layer_set(10, 0.0f, 0.0f, 0.5f, 1.0f, "", 1, 0, 0, 1, overlay_blend_none), 1);
    hud_master = 1;
    hud_text = 1;
    const GLint modelview = depth_of(GL_MODELVIEW_STACK_DEPTH);
    const GLint projection = depth_of(GL_PROJECTION_STACK_DEPTH);
    render_frame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(depth_of(GL_MODELVIEW_STACK_DEPTH), modelview);
    EXPECT_EQ(depth_of(GL_PROJECTION_STACK_DEPTH), projection);
    // The layer covers the left half of the window, on top of the cleared picture.
    const auto left = frame_pixels(side / 4, side / 2, 1, 1);
    const auto right = frame_pixels(3 * side / 4, side / 2, 1, 1);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[1], 50);
    EXPECT_LT(right[0], 50);
    overlay_layer_hide(10);
    hud_master = 0;
    hud_text = 0;
}

TEST_F(frame_gl, EachFramePollsTheCommandFileAndDropsOneUnpackedFile) {
    temp_tree tree;
    working_directory here(tree.bin());
    tree.write("bin/old1.dat", "x");
    tree.write("bin/old2.dat", "x");
    unpacked_file_list.count = 2;
    std::strcpy(unpacked_file_list.names[1], "old1.dat");
    std::strcpy(unpacked_file_list.names[2], "old2.dat");
    for (int frame = 1; frame <= 2; ++frame) {
        tree.write("bin/engine.in", "AA\n");
        render_frame();
        EXPECT_FALSE(tree.exists("bin/engine.in")) << frame;  // one request taken per frame
        EXPECT_EQ(unpacked_file_list.count, 2 - frame);
    }
    EXPECT_FALSE(tree.exists("bin/old1.dat"));
    EXPECT_FALSE(tree.exists("bin/old2.dat"));
}

TEST_F(frame_gl, ClockMeasuresOnTheThirtyFirstFrame) {
    const uint8_t byte_before = frame_byte;
    for (int frame = 1; frame <= 30; ++frame) render_frame();
    EXPECT_EQ(frame_rate, 40.0);
    EXPECT_EQ(step_rate, 40.0);
    render_frame();
    // The first window counts as 0.2 s: 31 frames in it make 155 per second (the
    // difference of two wall times near 1.7e9 s carries some rounding).
    EXPECT_NEAR(frame_rate, 155.0, 1e-3);
    EXPECT_NEAR(step_rate, 155.0, 1e-3);
    EXPECT_EQ(cel_refresh_interval, 10);
    EXPECT_EQ(frame_byte, (byte_before + 31) % 255);
}

TEST_F(frame_gl, FadeStepsAndSkyFollowsTheEye) {
    colour_fade = colour_fade_record{{0.5f, 0.5f, 0.5f}, {1, 1, 1}, 40.0f};  // d = 0.2
    camera_set_position(12, 3, -40);
    camera_set_angles(10, 75, 0);
    render_frame();
    EXPECT_NEAR(colour_fade.current[0], 0.7f, 1e-6);
    float sky[3];
    sky_position_of(camera_position, camera_angles, sky);
    for (int slot = 3; slot <= 5; ++slot) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh_transform[slot][0].position[i], sky[i]) << slot;
    }
    EXPECT_NEAR(sky[0], 12.0f, 0.2f);
    EXPECT_NEAR(sky[2], 40.0f, 1.0f);
}

}  // namespace
