// Whole frames through render_frame in a real context: GL errors and matrix stacks after
// a frame, the once-per-frame work (command-file poll, unpacked file, fade, clock, sky)
// and, with the mesh renderer, which objects reach the picture and in which order.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/deformation.h"
#include "core/engine_state.h"
#include "core/object_table.h"
#include "graphics/frame_renderer.h"
#include "graphics/hud.h"
#include "graphics/mesh_renderer.h"
#include "graphics/overlay_layers.h"
#include "model_fixtures.h"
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
    unpacked_file_list.count = 0;
    unpacked_list_add("old1.dat");
    unpacked_list_add("old2.dat");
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


// ---- Objects through the mesh renderer ------------------------------------------------

// Flat squares facing the eye, each one mesh of two triangles in the pool, coloured by
// the colour override and drawn without cel shading or outline.
struct frame_objects_gl : frame_gl {
    int next_triangle = 1;  // pool index 0 stays unused, as the loader leaves it
    float saved_distance = 0;

    void SetUp() override {
        frame_gl::SetUp();
        pool_ready();
        models_reset();
        saved_distance = draw_distance;
        glClearColor(0, 0, 0, 0);
    }
    void TearDown() override {
        for (int s : {150, 300, 301, 302}) object_clear_colour_override(s);
        models_reset();
        draw_distance = saved_distance;
        frame_gl::TearDown();
    }
    // A square of side 2 h at stored position (x, y, z), colour (r, g, b), mesh alpha a.
    void square(int slot, float x, float y, float z, float h, float r, float g, float b, float a) {
        const int first = next_triangle;
        const float corners[6][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, -h}, {h, h}, {-h, h}};
        for (int t = 0; t < 2; ++t) {
            float* f = triangle_pool[first + t]->f;
            for (int v = 0; v < 3; ++v) {
                float* p = f + 8 * v;
                p[0] = p[1] = 0;                           // u, v
                p[2] = 0, p[3] = 0, p[4] = 1;              // normal toward the eye
                p[5] = corners[3 * t + v][0], p[6] = corners[3 * t + v][1], p[7] = 0;
            }
        }
        next_triangle += 2;
        if (triangle_count < next_triangle) triangle_count = next_triangle;
        object_header[slot].loaded = 1;
        object_header[slot].visible = 1;
        object_header[slot].mesh_count = 1;
        object_header[slot].cel_mode = 1;  // plain fill, no outline
        mesh_record[slot][1].first_triangle = first;
        mesh_record[slot][1].last_triangle = first + 1;
        mesh_transform[slot][1].alpha = a;
        object_set_position(slot, x, y, -z);  // stored z is the negated world z
        object_set_rotation(slot, 0, 0, 0);
        object_set_colour_override(slot, r, g, b);
        chunk_bounds_update_object(slot);
    }
    static std::vector<unsigned char> centre() { return frame_pixels(side / 2, side / 2, 1, 1); }
};

TEST_F(frame_objects_gl, BlendedOverOpaqueWhateverTheDistance) {
    draw_distance = 8000;
    // The opaque square lies far beyond 1732 units, the blended one just before the eye:
    // the blended one must still be added onto the opaque one.
    square(300, 0, 0, -2000, 2500, 1, 0, 0, 0.0f);
    square(301, 0, 0, -5, 10, 0, 1, 0, 0.5f);
    render_frame();
    const auto p = centre();
    EXPECT_GT(p[0], 200) << "opaque square missing";
    EXPECT_GT(p[1], 200) << "blended square not added on top";
    EXPECT_LT(p[2], 50);
}

TEST_F(frame_objects_gl, ObjectsAtOrBeyondTheDrawDistanceAreNotDrawn) {
    const struct {
        int slot;
        float distance;
        bool drawn;
    } cases[] = {{300, 100.0f, false}, {300, 99.5f, true}, {300, 150.0f, false},
                 {150, 150.0f, true}};  // slots below 200 are never culled
    draw_distance = 100;
    for (const auto& c : cases) {
        models_reset();
        next_triangle = 1;
        square(c.slot, 0, 0, -c.distance, 200, 1, 1, 1, 0.0f);
        render_frame();
        EXPECT_EQ(centre()[0] > 200, c.drawn) << c.slot << " at " << c.distance;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(frame_objects_gl, NoErrorAndStacksBackWithObjectsDrawn) {
    draw_distance = 8000;
    square(300, -3, 0, -20, 2, 1, 0, 0, 0.0f);
    square(301, 3, 0, -20, 2, 0, 1, 0, 0.6f);
    square(150, 0, 0, -30, 2, 0, 0, 1, 0.0f);
    const GLint modelview = depth_of(GL_MODELVIEW_STACK_DEPTH);
    const GLint projection = depth_of(GL_PROJECTION_STACK_DEPTH);
    for (int8_t effects : {int8_t(-1), int8_t(1)}) {
        post_effects = effects;
        for (int frame = 0; frame < 3; ++frame) render_frame();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << int(effects);
        EXPECT_EQ(depth_of(GL_MODELVIEW_STACK_DEPTH), modelview);
        EXPECT_EQ(depth_of(GL_PROJECTION_STACK_DEPTH), projection);
    }
    EXPECT_EQ(bind_cache, 0);
}

}  // namespace
