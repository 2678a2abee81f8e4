// Lights in a real context: the GL lights, ambient and attenuation that lights_select
// sets for a point, what an empty table leaves, and lit objects through render_frame,
// brighter near a light and tinted only by the lights' own colours.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <cstring>
#include <vector>

#include "core/camera.h"
#include "core/deformation.h"
#include "core/object_table.h"
#include "graphics/frame_renderer.h"
#include "graphics/lights.h"
#include "graphics/shadow_stage.h"
#include "model_fixtures.h"
#include "support/test_support.h"

namespace {

constexpr int side = 128;

struct lights_gl : testing::Test {
    void SetUp() override {
        gl_context_open(side, side);
        std::memset(light_table, 0, sizeof light_table);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        std::memset(light_table, 0, sizeof light_table);
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
    }
    static std::vector<float> light_value(GLenum light, GLenum what, int n) {
        std::vector<float> v(4, -1.0f);
        glGetLightfv(light, what, v.data());
        v.resize(size_t(n));
        return v;
    }
};

TEST_F(lights_gl, SelectSetsTheChosenLightsInGl) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();  // positions then come back as given
    glEnable(GL_LIGHT5);
    light_set(0, 1, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0);  // the ambient
    light_set(2, 1, 1, 2, 3, 0.5f, 0.6f, 0.7f, 6);
    light_set(3, 1, 100, 0, 0, 1, 1, 1, 6);  // out of reach
    lights_select(1, 2, 3.5f);

    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bool(glIsEnabled(GLenum(GL_LIGHT0 + i))), i <= 1) << i;
    float ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_EQ(std::vector<float>(ambient, ambient + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
    // Light 0 carries the ambient role as GL's own light 0; light 1 is record 2 in the
    // stored frame.
    EXPECT_EQ(light_value(GL_LIGHT0, GL_DIFFUSE, 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(light_value(GL_LIGHT0, GL_AMBIENT, 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(light_value(GL_LIGHT1, GL_POSITION, 4), (std::vector<float>{1, 2, -3, 1}));
    EXPECT_EQ(light_value(GL_LIGHT1, GL_AMBIENT, 4), (std::vector<float>{0.5f, 0.6f, 0.7f, 1}));
    EXPECT_EQ(light_value(GL_LIGHT1, GL_DIFFUSE, 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(light_value(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 1), std::vector<float>{0.5f});
    EXPECT_EQ(light_value(GL_LIGHT1, GL_SPOT_CUTOFF, 1), std::vector<float>{180});
}

TEST_F(lights_gl, LightZeroAsTheAmbientGetsGlsStartValuesBackAfterAPointLight) {
    // A turned, moved modelview (as when an object is drawn) and the projection matrix
    // current: neither may reach the restored light, and both stay as they were.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, 6, 7);
    glRotatef(40, 0, 1, 0);
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    const int depth = integer_of(GL_MODELVIEW_STACK_DEPTH);
    glMatrixMode(GL_PROJECTION);

    light_set(1, 1, 1, 2, 3, 0.5f, 0.6f, 0.7f, 6);  // record 0 off: record 1 takes GL light 0
    lights_select(1, 2, 3.5f);
    ASSERT_EQ(light_value(GL_LIGHT0, GL_AMBIENT, 4), (std::vector<float>{0.5f, 0.6f, 0.7f, 1}));
    ASSERT_EQ(light_value(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 1), std::vector<float>{0.5f});

    light_set(0, 1, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0);
    light_set(1, 0, 0, 0, 0, 0, 0, 0, 0);
    lights_select(1, 2, 3.5f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    const struct {
        GLenum what;
        std::vector<float> value;
    } start_values[] = {
        {GL_AMBIENT, {0, 0, 0, 1}},        {GL_DIFFUSE, {1, 1, 1, 1}},
        {GL_SPECULAR, {1, 1, 1, 1}},       {GL_POSITION, {0, 0, 1, 0}},
        {GL_SPOT_DIRECTION, {0, 0, -1}},   {GL_SPOT_EXPONENT, {0}},
        {GL_SPOT_CUTOFF, {180}},           {GL_CONSTANT_ATTENUATION, {1}},
        {GL_LINEAR_ATTENUATION, {0}},      {GL_QUADRATIC_ATTENUATION, {0}},
    };
    for (const auto& v : start_values) {
        const std::vector<float> got = light_value(GL_LIGHT0, v.what, int(v.value.size()));
        for (size_t k = 0; k < v.value.size(); ++k) EXPECT_NEAR(got[k], v.value[k], 1e-6f) << v.what << " " << k;
    }

    EXPECT_EQ(integer_of(GL_MATRIX_MODE), GL_PROJECTION);
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(integer_of(GL_MODELVIEW_STACK_DEPTH), depth);
    float after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(std::vector<float>(after, after + 16), std::vector<float>(modelview, modelview + 16));
    glLoadIdentity();
}

TEST_F(lights_gl, EmptyTableTurnsEveryLightOffAndLeavesLightingAsItWas) {
    for (bool lighting : {true, false}) {
        for (int i = 0; i < 8; ++i) glEnable(GLenum(GL_LIGHT0 + i));
        lighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
        lights_select(0, 0, 0);
        for (int i = 0; i < 8; ++i) EXPECT_FALSE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;
        EXPECT_EQ(bool(glIsEnabled(GL_LIGHTING)), lighting);
    }
}

// Two white squares side by side through render_frame; a red light stands just before
// the left one and reaches both.
struct lit_frame_gl : lights_gl {
    int next_triangle = 1;

    void SetUp() override {
        lights_gl::SetUp();
        screen_width = screen_height = copy_texture_size = side;
        post_effects = -1;
        camera_set_position(0, 0, 0);
        camera_set_angles(0, 0, 0);
        frame_clock = frame_clock_record{30, 0, 0.0, 0.0, 25.0f, 2000.0f};
        frame_rate = step_rate = 40.0;
        colour_fade = colour_fade_record{{1, 1, 1}, {1, 1, 1}, 1};
        pool_ready();
        models_reset();
        glClearColor(0, 0, 0, 0);
    }
    void TearDown() override {
        for (int s : {300, 301}) object_clear_colour_override(s);
        models_reset();
        lights_gl::TearDown();
    }
    // A white square of side 2 facing the eye at world (x, y, z).
    void square(int slot, float x, float y, float z) {
        const int first = next_triangle;
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (int t = 0; t < 2; ++t)
            for (int v = 0; v < 3; ++v) {
                float* p = triangle_pool[first + t]->f + 8 * v;
                p[0] = p[1] = 0;
                p[2] = 0, p[3] = 0, p[4] = 1;
                p[5] = corners[3 * t + v][0], p[6] = corners[3 * t + v][1], p[7] = 0;
            }
        next_triangle += 2;
        if (triangle_count < next_triangle) triangle_count = next_triangle;
        object_header[slot].loaded = 1;
        object_header[slot].visible = 1;
        object_header[slot].mesh_count = 1;
        object_header[slot].cel_mode = 1;  // plain fill, no outline
        mesh_record[slot][1].first_triangle = first;
        mesh_record[slot][1].last_triangle = first + 1;
        object_set_position(slot, x, y, z);
        object_set_rotation(slot, 0, 0, 0);
        object_set_colour_override(slot, 1, 1, 1);
        chunk_bounds_update_object(slot);
    }
};

TEST_F(lit_frame_gl, ObjectNearTheLightIsBrighterAndOnlyItsColourTints) {
    square(300, -3, 0, 20);
    square(301, 3, 0, 20);
    // Record 0 on or off, each twice: either way a frame must not keep what the other
    // left in GL light 0 (the red point light, or the ambient's white).
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, std::vector<float>{0.1f, 0.1f, 0.1f, 1}.data());
    for (bool ambient : {false, true, false, true}) {
        if (ambient) light_set(0, 1, 0, 0, 0, 0.1f, 0.1f, 0.1f, 0);
        light_set(1, 1, -3, 0, 19, 1, 0, 0, 30);
        render_frame();
        // Each square covers about 10 x 10 pixels around its centre.
        const auto near = gl_read_pixels(side / 2 - 15, side / 2, 1, 1);
        const auto far = gl_read_pixels(side / 2 + 15, side / 2, 1, 1);
        if (ambient) {
            // Light 0 as the ambient shines white along the view onto both facing squares.
            for (const auto& p : {near, far})
                for (int k = 0; k < 3; ++k) EXPECT_GE(p[k], 250) << k;
        } else {
            EXPECT_GT(near[0], far[0] + 60);
            EXPECT_GT(far[0], far[1] + 20);  // within reach, if faintly
            // Green and blue: the grey ambient left as it was on the white surface, and
            // no light that no record gives.
            for (const auto& p : {near, far}) {
                EXPECT_NEAR(p[1], 26, 3);
                EXPECT_NEAR(p[2], 26, 3);
            }
        }
        std::memset(light_table, 0, sizeof light_table);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, std::vector<float>{0.1f, 0.1f, 0.1f, 1}.data());
    }
}

}  // namespace
