// The shadow stage and the screen effects in whole frames under Xvfb: a caster's shadow
// on a receiver, the light's view toward its target, the eye camera afterwards, the
// trail and glow captures with the stacks and GL errors, and the fade of the picture.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/camera.h"
#include "core/deformation.h"
#include "core/engine_state.h"
#include "core/object_table.h"
#include "graphics/frame_renderer.h"
#include "graphics/gl_caps.h"
#include "graphics/render_targets.h"
#include "graphics/shadow_stage.h"
#include "model_fixtures.h"
#include "mesh_fixtures.h"
#include "support/test_support.h"

namespace {

constexpr int side = 512;

GLint depth_of(GLenum which) {
    GLint depth = 0;
    glGetIntegerv(which, &depth);
    return depth;
}

std::vector<unsigned char> pixel_at(int x, int y) { return gl_read_pixels(x, y, 1, 1); }

struct shadow_gl : testing::Test {
    int next_triangle = 1;
    int saved_units = 0;

    void SetUp() override {
        gl_context_open(side, side);
        gl_caps_report();
        ASSERT_EQ(shadows_enabled, 1) << "the test driver offers depth textures and shadow compare";
        saved_units = texture_units;
        screen_width = screen_height = side;
        copy_texture_size = side;
        post_effects = 1;
        HW_SH = 0;
        if (render_textures.screen_copy == 0) render_targets_create();
        // As graphics initialisation leaves it: the shadowed part of a lit draw is cut.
        glAlphaFunc(GL_GREATER, 0.01f);
        glEnable(GL_ALPHA_TEST);
        glClearColor(0, 0, 0, 0);
        pool_ready();
        models_reset();
        for (auto& flag : shadow_receiver_flag) flag = 0;
        camera_set_position(0, 0, 0);
        camera_set_angles(0, 0, 0);
        for (double& c : camera_look_point) c = 0;
        frame_rate = step_rate = 40.0;
        // No measurement of the frame rate within a test: the trail steps stay per 40 Hz.
        frame_clock = frame_clock_record{1000000, 0, 0.0, 0.0, 25.0f, 2000.0f};
        colour_fade = colour_fade_record{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 0};
        for (float& t : post_tint) t = 0;
        motion_trail = motion_trail_record{0.9f, 0.9f, 0.0f, 1, {0, 0, 0, 0, 0, 0}, 0, 0};
        capture_size = 512;
        glow_state.copy_format = 1;
        shadow_second_light = 0;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (int s = 300; s <= 303; ++s) object_clear_colour_override(s);
        models_reset();
        for (auto& flag : shadow_receiver_flag) flag = 0;
        texture_units = saved_units;
        shadow_second_light = 0;
        post_effects = -1;
    }

    // A square of side 2 h facing +z at stored position (x, y, z), colour (r, g, b).
    void square(int slot, float x, float y, float z, float h, float r, float g, float b) {
        const int first = next_triangle;
        quad_write(first, -h, -h, h, h, 0);
        next_triangle += 2;
        if (triangle_count < next_triangle) triangle_count = next_triangle;
        object_mesh_set(slot, 1, first, first + 1);
        object_header[slot].cel_mode = 1;
        object_set_position(slot, x, y, -z);
        object_set_rotation(slot, 0, 0, 0);
        object_set_colour_override(slot, r, g, b);
        chunk_bounds_update_object(slot);
    }

    // A receiving wall 20 ahead of the eye and a caster halfway between it and the light
    // at (6, 8, 0): the caster's shadow falls on the middle of the picture, the caster
    // itself is seen up and to the right.
    void shadow_scene() {
        square(300, 0, 0, -20, 30, 0.8f, 0.8f, 0.8f);
        shadow_receiver_flag[300] = 1;
        square(301, 3, 4, -10, 1.5f, 1, 0, 0);
        shadow_caster_flag[301] = 1;
        shadow_light_place(6, 8, 0);
        shadow_lights[0].target[0] = 0, shadow_lights[0].target[1] = 0, shadow_lights[0].target[2] = -20;
    }
};

TEST_F(shadow_gl, CasterShadowDarkensTheReceiver) {
    shadow_scene();
    const struct {
        uint8_t shadows;
        int texture_size;  // 1024: the picture fills only half of the shadow map's side
        uint8_t glsl;      // the render-target passes redraw the picture through a shader
        bool dark;
    } cases[] = {{1, side, 0, true},      {0, side, 0, false},     {1, 2 * side, 0, true},
                 {0, 2 * side, 0, false}, {1, side, 1, true},      {0, side, 1, false}};
    for (const auto& c : cases) {
        shadows_enabled = c.shadows;
        HW_SH = c.glsl;
        copy_texture_size = c.texture_size;
        render_targets_create();
        for (int frame = 0; frame < 2; ++frame) render_frame();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const auto middle = pixel_at(side / 2, side / 2);   // in the shadow
        const auto aside = pixel_at(side / 5, side / 5);     // on the lit wall
        const auto caster = pixel_at(376, 416);              // the caster itself
        EXPECT_GT(aside[0], 180) << int(c.shadows) << " " << c.texture_size << " " << int(c.glsl);
        if (c.dark) {
            EXPECT_LT(middle[0], aside[0] - 80) << "no shadow on the receiver at " << c.texture_size;
            EXPECT_GT(middle[0], 30) << "the dark pass is grey, not black";
            // The shadow is the caster's size (60 pixels each way): around it the wall is lit.
            const int around[4][2] = {{-100, 0}, {100, 0}, {0, -100}, {0, 100}};
            for (const auto& a : around) {
                const auto lit = pixel_at(side / 2 + a[0], side / 2 + a[1]);
                EXPECT_NEAR(lit[0], aside[0], 8) << a[0] << ", " << a[1] << " at " << c.texture_size;
            }
        } else {
            EXPECT_NEAR(middle[0], aside[0], 8) << "a shadow without the shadow stage";
        }
        EXPECT_GT(caster[0], 180) << "the caster is drawn normally too";
        EXPECT_LT(caster[1], 40);
    }
    shadows_enabled = 1;
    HW_SH = 0;
    copy_texture_size = side;
    render_targets_create();
}

TEST_F(shadow_gl, AReceiverThatAlsoCastsIsLitEvenlyOutsideTheShadow) {
    // The wall in the depth map too: without an offset its own depth shades it in stripes.
    shadow_scene();
    shadow_caster_flag[300] = 1;
    for (int frame = 0; frame < 2; ++frame) render_frame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto reference = pixel_at(side / 5, side / 5);
    EXPECT_GT(reference[0], 180);
    int striped = 0;
    for (int y = 8; y < side / 3; y += 6)
        for (int x = 8; x < side / 3; x += 6)
            if (std::abs(int(pixel_at(x, y)[0]) - int(reference[0])) > 20) ++striped;
    EXPECT_EQ(striped, 0);
    EXPECT_LT(pixel_at(side / 2, side / 2)[0], reference[0] - 80);  // the real shadow stays
    shadow_caster_flag[300] = 0;
}

TEST_F(shadow_gl, LightViewLooksAtItsTargetAndTheEyeComesBack) {
    shadow_scene();
    const struct {
        float light[3];   // world point given to shadow_light_place
        float target[3];  // stored (-x, y, -z)
    } cases[] = {
        {{-12, 14, 18}, {0, 0, 0}},
        {{6, 8, 0}, {0, 0, -20}},
        {{2, -5, -3}, {4, 3, 9}},  // below its target
        {{1, 9, 2}, {-1, 0, -2}},  // straight above
    };
    for (const auto& c : cases) {
        shadow_light_place(c.light[0], c.light[1], c.light[2]);
        for (int i = 0; i < 3; ++i) shadow_lights[0].target[i] = c.target[i];
        // The eye looks somewhere else entirely, with values a float cannot hold.
        camera_position[0] = 0.1, camera_position[1] = -0.3, camera_position[2] = 1e-9;
        camera_angles[0] = 5, camera_angles[1] = 10, camera_angles[2] = 15;
        camera_look_point[1] = -50;
        render_frame();
        EXPECT_EQ(camera_position[0], 0.1);
        EXPECT_EQ(camera_position[1], -0.3);
        EXPECT_EQ(camera_position[2], 1e-9);
        EXPECT_EQ(camera_angles[2], 15.0f);

        const float* v = shadow_light_matrices.modelview;
        auto eye_space = [v](float x, float y, float z, float out[3]) {
            for (int r = 0; r < 3; ++r) out[r] = v[r] * x + v[4 + r] * y + v[8 + r] * z + v[12 + r];
        };
        float light[3], target[3];
        eye_space(c.light[0], c.light[1], -c.light[2], light);
        eye_space(-c.target[0], c.target[1], c.target[2], target);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(light[i], 0.0f, 1e-3) << c.light[0];
        // On the axis within the 180 / 3.14 that every view angle carries.
        EXPECT_LT(target[2], -1.0f) << c.light[0] << ": the target is behind the light";
        EXPECT_NEAR(target[0], 0.0f, -target[2] * 2e-3f) << c.light[0];
        EXPECT_NEAR(target[1], 0.0f, -target[2] * 2e-3f) << c.light[0];
    }
    camera_look_point[1] = 0;
}

TEST_F(shadow_gl, SecondLightDrawsTheWalkTwiceOrGoesOffWithoutUnits) {
    ASSERT_GE(texture_units, 4);
    shadow_scene();
    shadow_receiver_flag[300] = 2;
    shadow_lights[1] = shadow_lights[0];
    shadow_second_light = 1;
    const GLint modelview = depth_of(GL_MODELVIEW_STACK_DEPTH);
    const GLint projection = depth_of(GL_PROJECTION_STACK_DEPTH);
    for (int frame = 0; frame < 2; ++frame) render_frame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(depth_of(GL_MODELVIEW_STACK_DEPTH), modelview);
    EXPECT_EQ(depth_of(GL_PROJECTION_STACK_DEPTH), projection);
    EXPECT_LT(pixel_at(side / 2, side / 2)[0], pixel_at(side / 5, side / 5)[0] - 80);
    EXPECT_EQ(shadow_second_light, 1);

    texture_units = 3;
    render_frame();
    EXPECT_EQ(shadow_second_light, 0);
    EXPECT_LT(pixel_at(side / 2, side / 2)[0], pixel_at(side / 5, side / 5)[0] - 80);
}

// ---- Screen effects ----------------------------------------------------------------------

struct ring_facts {
    GLint width, format;
};
ring_facts ring_texture(int index) {
    ring_facts f{};
    glBindTexture(GL_TEXTURE_2D, render_textures.trail[index]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &f.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &f.format);
    glBindTexture(GL_TEXTURE_2D, 0);
    return f;
}

TEST_F(shadow_gl, TrailAndGlowLeaveNoErrorAndBalancedStacks) {
    square(300, 0, 0, -20, 30, 0.6f, 0.6f, 0.6f);
    for (float& t : post_tint) t = 0.45f;
    const struct {
        float step;      // camera x per frame
        int capture;     // capture size given
        uint8_t format;  // copy format byte
        int width;       // ring texture width after the frames
        GLint internal;
    } cases[] = {
        {0.0f, 64, 1, 64, GL_RGB},
        {0.5f, 64, 1, 512, GL_RGB},  // a moving camera captures at 512
        {0.0f, 128, 0, 128, GL_INTENSITY},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(post_effect_set(0.5f, 0.5f, 0.5f, -1, 0.45f, 0.45f, 0.45f, 0.45f, c.capture, 1), 0);
        glow_state.copy_format = c.format;
        const GLint modelview = depth_of(GL_MODELVIEW_STACK_DEPTH);
        const GLint projection = depth_of(GL_PROJECTION_STACK_DEPTH);
        render_frame();
        const float strength = motion_trail.strength, offset = motion_trail.offset;
        int ring = motion_trail.ring_index;
        for (int frame = 0; frame < 12; ++frame) {
            camera_position[0] += c.step;
            render_frame();
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            EXPECT_EQ(depth_of(GL_MODELVIEW_STACK_DEPTH), modelview);
            EXPECT_EQ(depth_of(GL_PROJECTION_STACK_DEPTH), projection);
            const ring_facts written = ring_texture(motion_trail.ring_index);
            EXPECT_EQ(written.width, c.width) << c.capture;
            EXPECT_EQ(written.format, c.internal) << c.capture;
            EXPECT_EQ(motion_trail.ring_index, (ring + 1) % 5) << "one ring step per frame";
            ring = motion_trail.ring_index;
        }
        if (c.step > 0) {
            EXPECT_NEAR(motion_trail.offset, std::max(0.0f, offset - 12 * 2.0f / 40), 1e-5);
            EXPECT_NEAR(motion_trail.strength, strength + 12 * 0.3f / 40, 1e-5);
        }
        // The screen effects on their own keep the stacks and the matrix mode too.
        screen_effects_draw();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(depth_of(GL_MODELVIEW_STACK_DEPTH), modelview);
        EXPECT_EQ(depth_of(GL_PROJECTION_STACK_DEPTH), projection);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);

    }
}

TEST_F(shadow_gl, TrailLaysTheEarlierFramesOverThePicture) {
    square(300, 0, 0, -20, 30, 0.6f, 0.6f, 0.6f);
    const struct {
        float tint;
        bool ghost;
    } cases[] = {{0.0f, false}, {1.0f, true}};
    for (const auto& c : cases) {
        for (float& t : post_tint) t = c.tint;
        object_header[300].visible = 1;
        for (int frame = 0; frame < 6; ++frame) render_frame();
        object_header[300].visible = 0;
        render_frame();
        const auto p = pixel_at(side / 2, side / 2);
        if (c.ghost)
            EXPECT_GT(p[0], 40) << "no trail of the wall that was just there";
        else
            EXPECT_LT(p[0], 4) << "the picture should be empty";
    }
}

TEST_F(shadow_gl, ColourFadeMultipliesTheFinalPicture) {
    square(300, 0, 0, -20, 30, 0.4f, 0.4f, 0.4f);
    colour_fade = colour_fade_record{{1, 1, 1}, {1, 1, 1}, 0};
    render_frame();
    const auto full = pixel_at(side / 2, side / 2);
    ASSERT_GT(full[0], 150);
    const struct {
        float fade[3];
    } cases[] = {{{0.5f, 0.25f, 1.0f}}, {{0.0f, 0.0f, 0.0f}}, {{0.75f, 1.0f, 0.1f}}};
    for (const auto& c : cases) {
        colour_fade = colour_fade_record{{c.fade[0], c.fade[1], c.fade[2]}, {c.fade[0], c.fade[1], c.fade[2]}, 0};
        render_frame();
        const auto p = pixel_at(side / 2, side / 2);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(p[ch], c.fade[ch] * full[ch], 3) << ch;
    }
    // Without screen effects the picture is the plain render, whatever the fade.
    post_effects = -1;
    colour_fade = colour_fade_record{{0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}, 0};
    render_frame();
    EXPECT_NEAR(pixel_at(side / 2, side / 2)[0], 102, 3);
}

}  // namespace
