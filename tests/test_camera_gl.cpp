// camera_apply and camera_apply_rt against a real context: projection, view, clearing
// and the render-target viewport.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <cmath>

#include "core/camera.h"
#include "core/engine_state.h"
#include "support/test_support.h"

namespace {

// Each test opens a 128 x 128 context and sets the shared screen size, copy-texture size and
// effects flag first, since camera_apply and camera_apply_rt read these globals; the camera starts
// at the origin, level.
struct camera_gl : testing::Test {
    void SetUp() override {
        gl_context_open(128, 128);
        screen_width = 128;
        screen_height = 128;
        copy_texture_size = 1024;
        post_effects = 1;
        camera_set_position(0, 0, 0);
        camera_set_angles(0, 0, 0);
    }
    // Any GL error a test leaves pending fails that test here.
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }
};

// The modelview matrix applied to a point.
void view_transform(const float p[3], float out[3]) {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // GL returns the matrix column-major, so output axis i takes m[i], m[i+4] and m[i+8] times the
    // point plus the translation m[i+12]; w is dropped.
    for (int i = 0; i < 3; ++i) out[i] = m[i] * p[0] + m[i + 4] * p[1] + m[i + 8] * p[2] + m[i + 12];
}

}  // namespace

TEST_F(camera_gl, ProjectionOfTheFrame) {
    screen_width = 1024;
    screen_height = 768;
    camera_apply();
    GLfloat p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // f is the cotangent of half the 65-degree vertical field of view, and p[0] divides it by the
    // aspect, 1024 / 768.
    const double f = 1.0 / std::tan(65.0 / 2 * M_PI / 180);
    // The near plane is the float 0.02 widened to double, so the expected depth terms carry the
    // float's rounding.
    const double n = double(0.02f), far = 5000.0;
    EXPECT_NEAR(p[0], f / (1024.0 / 768.0), 1e-5);
    EXPECT_NEAR(p[5], f, 1e-5);
    EXPECT_NEAR(p[10], (far + n) / (n - far), 1e-5);
    EXPECT_NEAR(p[14], 2 * far * n / (n - far), 1e-5);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);
    GLint func = 0, hint = 0, shade = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &hint);
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(func, GL_LEQUAL);
    EXPECT_EQ(hint, GL_NICEST);
    EXPECT_EQ(shade, GL_SMOOTH);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(camera_gl, ViewMovesTheEyeToTheOriginAndTurnsIt) {
    // Eye at world (1, 2, 3): GL point (1, 2, -3).
    camera_set_position(1, 2, 3);
    // The GL z is the world z negated, so the world eye (1, 2, 3) sits at (1, 2, -3).
    const float eye[3] = {1, 2, -3};
    const struct {
        float pitch, yaw;
        float offset[3];    // from the eye, GL coordinates
        float viewed[3];    // where the view puts it
    } cases[] = {
        {0, 0, {0, 0, -1}, {0, 0, -1}},   // ahead stays ahead
        {0, 90, {1, 0, 0}, {0, 0, -1}},   // yaw 90 looks toward +x
        {0, 180, {0, 0, 1}, {0, 0, -1}},  // yaw 180 looks back
        {90, 0, {0, -1, 0}, {0, 0, -1}},  // pitch 90 looks down
    };
    for (const auto& c : cases) {
        camera_set_angles(c.pitch, c.yaw, 0);
        camera_apply();
        // Each point lies one unit from the eye in the direction the angles should face, so a
        // right view maps it to (0, 0, -1), straight ahead in eye space.
        const float p[3] = {eye[0] + c.offset[0], eye[1] + c.offset[1], eye[2] + c.offset[2]};
        float out[3];
        view_transform(p, out);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.viewed[i], 1e-5) << c.pitch << "/" << c.yaw << " axis " << i;
    }
}

TEST_F(camera_gl, OnlyTheFrameClearsAndStacksStayBalanced) {
    // The stack depths are taken first so the test can show that neither call leaves a matrix
    // pushed.
    GLint projection_depth = 0, modelview_depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection_depth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview_depth);
    // The buffer is cleared blue by hand and the clear color then set to red, so the pixel shows
    // which call clears.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(1, 0, 0, 1);
    camera_apply_rt();
    EXPECT_EQ(gl_read_pixels(64, 64, 1, 1)[2], 255);  // still blue
    camera_apply();
    const auto pixel = gl_read_pixels(64, 64, 1, 1);
    EXPECT_EQ(pixel[0], 255);  // cleared red
    EXPECT_EQ(pixel[2], 0);
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, projection_depth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, modelview_depth);
    // The clear color goes back to black for later drawing in this context.
    glClearColor(0, 0, 0, 1);
}

TEST_F(camera_gl, RenderTargetViewport) {
    // With effects 0 or 1 the viewport is a square of the smaller of texture size and screen
    // height (512 against 600 gives 512); with -1 it is the whole screen.
    const struct {
        int t, width, height;
        int8_t effects;
        int vw, vh;
    } cases[] = {
        {1024, 1024, 768, 1, 768, 768}, {512, 800, 600, 1, 512, 512},    {1024, 1280, 1024, 1, 1024, 1024},
        {1024, 1024, 768, 0, 768, 768}, {1024, 800, 600, -1, 800, 600},
    };
    for (const auto& c : cases) {
        copy_texture_size = c.t;
        screen_width = c.width;
        screen_height = c.height;
        post_effects = c.effects;
        camera_apply_rt();
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], c.vw) << c.t << " " << c.width << "x" << c.height << " " << int(c.effects);
        EXPECT_EQ(viewport[3], c.vh) << c.t << " " << c.width << "x" << c.height << " " << int(c.effects);
    }
}
