// Overlay layers and the HUD against a real context: each blend mode composited over
// the cleared frame, the placement and orientation of a layer, the HUD's texts when
// switched on, and the GL state and matrix stacks after drawing.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/files.h"
#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/hud.h"
#include "graphics/overlay_layers.h"
#include "image_fixtures.h"
#include "support/test_support.h"

namespace {

constexpr int window_width = 640;
constexpr int window_height = 480;

struct rgb {
    int r, g, b;
};

// The pixel at (x, y) counted from the top-left corner, as the layers place things.
rgb pixel_at(int x, int y_from_top) {
    // gl_read_pixels counts rows from the bottom, so the row is flipped: y_from_top 0 reads GL row
    // 479, the top row of the 480-row window.
    const std::vector<unsigned char> p = gl_read_pixels(x, window_height - 1 - y_from_top, 1, 1);
    return {p[0], p[1], p[2]};
}

// Turns a 0..1 channel into the byte the framebuffer holds, rounded to nearest: 0.2 gives 51 and
// 0.5 gives 128.
int byte_of(float value) { return static_cast<int>(std::lround(value * 255)); }

// Pixels of the rectangle (top-left origin) whose red, green and blue all lie within
// 3 of `grey`.
int grey_pixels(int left, int top, int width, int height, int grey) {
    // The rectangle's bottom GL row is window_height - top - height: top 0 and height 40 read rows
    // 440..479, the top 40 rows of the window.
    const std::vector<unsigned char> p = gl_read_pixels(left, window_height - top - height, width, height);
    int count = 0;
    // Each pixel takes four bytes. Only red, green and blue are compared, and alpha is skipped.
    for (size_t i = 0; i < p.size(); i += 4) {
        count += std::abs(p[i] - grey) <= 3 && std::abs(p[i + 1] - grey) <= 3 && std::abs(p[i + 2] - grey) <= 3;
    }
    return count;
}

int lit_pixels(int left, int top, int width, int height) {
    // Lit means any channel more than 3 above black. The tests clear to black, so this counts
    // pixels that something drew.
    return width * height - grey_pixels(left, top, width, height, 0);
}

// A texture of `rows` rows of two texels each, row 0 first, with a filter that needs
// no mipmaps; registered under a name that has no file so the slot keeps this GL name.
texture_slot texture_of_rows(const char* name, const std::vector<rgb>& rows) {
    // Each row becomes two identical opaque RGBA texels. Row 0 comes first in memory, which GL
    // places at t = 0, the bottom of the image.
    std::vector<unsigned char> texels;
    for (const rgb& row : rows) {
        for (int column = 0; column < 2; ++column) {
            texels.insert(texels.end(), {static_cast<unsigned char>(row.r), static_cast<unsigned char>(row.g),
                                         static_cast<unsigned char>(row.b), 255});
        }
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // GL's default minification filter uses mipmaps. With only level 0 uploaded, the texture would
    // be incomplete and would sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, static_cast<GLsizei>(rows.size()), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    // Unbinding means the layers must bind the texture through the registry slot themselves, not
    // inherit this binding.
    glBindTexture(GL_TEXTURE_2D, 0);
    const texture_slot slot = texture_register(name);
    texture_id_set(slot, static_cast<int32_t>(id));
    return slot;
}

// Runs each test inside a fresh temporary tree's bin directory, so the loader's relative paths
// such as ../DATA/... resolve inside that tree.
struct overlay_hud_gl : testing::Test {
    temp_tree tree;
    working_directory here{tree.bin()};
    texture_slot white = 0;
    // Stack depths captured after SetUp's matrices are in place, as the baseline that every draw
    // must return to.
    int projection_depth = 0;
    int modelview_depth = 0;

    void SetUp() override {
        gl_context_open(window_width, window_height);
        glViewport(0, 0, window_width, window_height);
        // The registry, the layers, the loading log and the HUD switches are shared globals, so
        // each test starts them from a known state.
        texture_registry_clear();
        memset(overlay_layers, 0, sizeof overlay_layers);
        memset(&loading_log, 0, sizeof loading_log);
        // The log starts fully faded in. The loader test expects 0.985 after one logged name.
        loading_log.fade = 1.0;
        hud_options = {0, 0, 1, 0};
        hud_master = hud_text = 0;
        nvidia_card = 0;
        frame_rate = 40.0;
        // Registered before every test so that any layer can name "white.tga" and be tinted purely
        // by its colour.
        white = texture_of_rows("white.tga", {{255, 255, 255}});
        // A frame's own matrices, as the camera leaves them, under what the passes push.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // With these bounds, projection element 0 is 2n/(r-l) = 1 and element 11 is -1. An
        // orthographic matrix left behind would have 0 in element 11.
        glFrustum(-1, 1, -1, 1, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Gives modelview elements 12 and 14 the values 1 and 3, so an identity left behind by a
        // pass would show.
        glTranslatef(1, 2, 3);
        // Depth testing is on here, so the later check that it is off shows what the layer pass
        // leaves, not a default.
        glEnable(GL_DEPTH_TEST);
        projection_depth = integer_of(GL_PROJECTION_STACK_DEPTH);
        modelview_depth = integer_of(GL_MODELVIEW_STACK_DEPTH);
        // Drains errors from setup so that the first glGetError in a test reports only the
        // drawing.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        texture_delete_all();
        texture_registry_clear();
        unpacked_files_delete_all();
    }

    void clear_to(float r, float g, float b) {
        glClearColor(r, g, b, 1);
        // The depth buffer is cleared as well, so the camera's depth test cannot hide a layer
        // drawn at any depth.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // What every pass over the finished frame must leave behind.
    void expect_frame_state_restored(const char* what) {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << what;
        EXPECT_EQ(integer_of(GL_PROJECTION_STACK_DEPTH), projection_depth) << what;
        EXPECT_EQ(integer_of(GL_MODELVIEW_STACK_DEPTH), modelview_depth) << what;
        // A pass that switches to the projection stack must switch back, or the caller's next
        // transforms would land on the projection.
        EXPECT_EQ(integer_of(GL_MATRIX_MODE), GL_MODELVIEW) << what;
        GLfloat projection[16], modelview[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        EXPECT_FLOAT_EQ(projection[0], 1.0f) << what;
        // Elements 0 and 11 come from the glFrustum in SetUp, and elements 12 and 14 from its
        // glTranslatef.
        EXPECT_FLOAT_EQ(projection[11], -1.0f) << what << ": still the perspective projection";
        EXPECT_FLOAT_EQ(modelview[12], 1.0f) << what;
        EXPECT_FLOAT_EQ(modelview[14], 3.0f) << what;
    }
};

}  // namespace

TEST_F(overlay_hud_gl, BlendModesCompositeTheLayerTwice) {
    struct blend_case {
        const char* what;
        int blend;
        float colour[4];
        float background[3];
        float expected[3];
    };
    // Worked alpha case: red 1 * 0.5 + 0.2 * 0.5 = 0.6, then 1 * 0.5 + 0.6 * 0.5 = 0.8. Multiply:
    // 4 * 0.75² * 0.2 = 0.45.
    const blend_case cases[] = {
        // Additive: background + 2 x colour x alpha.
        {"additive", 0, {0.25f, 0.1f, 0.5f, 1}, {0.2f, 0.1f, 0}, {0.7f, 0.3f, 1.0f}},
        {"additive, half alpha", 0, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}},
        {"additive 0.5 adds 1.0", 0, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0}, {1, 1, 1}},
        // No blending: the layer covers, its alpha aside.
        {"none", 1, {0.3f, 0.6f, 0.9f, 0.2f}, {1, 0, 1}, {0.3f, 0.6f, 0.9f}},
        // Alpha twice: d' = c a + d (1 - a).
        {"alpha", 2, {1, 0, 0.5f, 0.5f}, {0.2f, 0.4f, 0.2f}, {0.8f, 0.1f, 0.425f}},
        // Multiplying twice: d' = 2 c d, so 4 c^2 d.
        {"multiply", 3, {0.75f, 0.5f, 0.25f, 1}, {0.2f, 0.4f, 0.8f}, {0.45f, 0.4f, 0.2f}},
        {"any other value multiplies", 200, {0.75f, 0.5f, 0.25f, 1}, {0.2f, 0.4f, 0.8f}, {0.45f, 0.4f, 0.2f}},
    };
    for (const blend_case& c : cases) {
        // Layers are reset per case so that only layer 7 draws, with the blend mode under test.
        memset(overlay_layers, 0, sizeof overlay_layers);
        // Layer 7 spans x 0.25..0.75 and y 0.25..0.75 of the window, so the centre pixel is inside
        // it and (20, 20) is outside.
        ASSERT_EQ(overlay_layer_set(7, 0.25f, 0.25f, 0.5f, 0.5f, "white.tga", c.colour[0], c.colour[1], c.colour[2],
                                    c.colour[3], c.blend),
                  1);
        clear_to(c.background[0], c.background[1], c.background[2]);
        overlay_layers_draw();
        const rgb inside = pixel_at(window_width / 2, window_height / 2);
        // A tolerance of 3 allows for rounding through two blended passes.
        EXPECT_NEAR(inside.r, byte_of(c.expected[0]), 3) << c.what;
        EXPECT_NEAR(inside.g, byte_of(c.expected[1]), 3) << c.what;
        EXPECT_NEAR(inside.b, byte_of(c.expected[2]), 3) << c.what;
        const rgb outside = pixel_at(20, 20);
        // Outside the layer the cleared colour must survive exactly, so the layer touches no pixel
        // beyond its rectangle.
        EXPECT_EQ(outside.r, byte_of(c.background[0])) << c.what;
        EXPECT_EQ(outside.b, byte_of(c.background[2])) << c.what;
        expect_frame_state_restored(c.what);
    }
}

TEST_F(overlay_hud_gl, LayerSitsFromItsTopLeftCornerWithTheFirstRowAtTheBottom) {
    texture_of_rows("rows.tga", {{255, 0, 0}, {0, 0, 255}});
    // Blend 1 with a white colour shows the texture's own texels unchanged.
    ASSERT_EQ(overlay_layer_set(3, 0.25f, 0.5f, 0.5f, 0.25f, "rows.tga", 1, 1, 1, 1, 1), 1);
    clear_to(0, 0, 0);
    overlay_layers_draw();
    // The rectangle covers x 160..480 and, from the top, y 240..360.
    const rgb upper = pixel_at(320, 270);
    const rgb lower = pixel_at(320, 330);
    EXPECT_GT(upper.b, 200);
    EXPECT_LT(upper.r, 50);
    EXPECT_GT(lower.r, 200) << "texture row 0 along the bottom edge";
    EXPECT_LT(lower.b, 50);
    // Each margin stops 5 pixels short of an edge (235, 365, 155), so edge rasterisation cannot
    // fail the check.
    EXPECT_EQ(lit_pixels(0, 0, window_width, 235), 0) << "nothing above the layer";
    EXPECT_EQ(lit_pixels(0, 365, window_width, 115), 0) << "nothing below it";
    EXPECT_EQ(lit_pixels(0, 245, 155, 110), 0) << "nothing left of it";
}

TEST_F(overlay_hud_gl, LaterLayersCoverEarlierAndHiddenOnesVanish) {
    // Both layers fill the window with blend 1. Layer 11 is drawn after layer 10, so green must
    // win.
    ASSERT_EQ(overlay_layer_set(10, 0, 0, 1, 1, "white.tga", 1, 0, 0, 1, 1), 1);
    ASSERT_EQ(overlay_layer_set(11, 0, 0, 1, 1, "white.tga", 0, 1, 0, 1, 1), 1);
    clear_to(0, 0, 0);
    overlay_layers_draw();
    EXPECT_EQ(pixel_at(320, 240).g, 255);
    EXPECT_EQ(pixel_at(320, 240).r, 0);

    ASSERT_EQ(overlay_layer_hide(11), 1);
    ASSERT_EQ(overlay_layer_hide(10), 1);
    clear_to(0, 0, 0);
    overlay_layers_draw();
    // With both hidden, not a single pixel is drawn.
    EXPECT_EQ(lit_pixels(0, 0, window_width, window_height), 0);

    // Writing active = 1 brings a layer back, now additive.
    overlay_layers[10].active = 1;
    clear_to(0, 0, 0.2f);
    overlay_layers_draw();
    const rgb back = pixel_at(320, 240);
    // Red at full strength with blue still at the background's 0.2 shows the red layer did not
    // replace the background.
    EXPECT_EQ(back.r, 255);
    EXPECT_EQ(back.b, byte_of(0.2f)) << "added to the background";
}

TEST_F(overlay_hud_gl, EachDrawGlidesActiveLayersOneStepAtTheFrameRate) {
    // Layer 4 starts at x 0. The glide's target x is 0.09.
    ASSERT_EQ(overlay_layer_set(4, 0, 0, 0.1f, 0.1f, "white.tga", 1, 1, 1, 1, 1), 1);
    ASSERT_EQ(overlay_layer_glide(4, 0.09f, 0, 1.0f), 1);
    // The copy carries the same glide, so hiding is the only difference between the two layers.
    overlay_layers[5] = overlay_layers[4];
    overlay_layer_hide(5);
    frame_rate = 40;
    overlay_layers_draw();
    // One draw at frame rate 40 moves the layer by 0.025.
    EXPECT_FLOAT_EQ(overlay_layers[4].x, 0.025f);
    EXPECT_EQ(overlay_layers[5].x, 0.0f) << "a hidden layer does not glide";
    overlay_layers_draw();
    overlay_layers_draw();
    // Exact equality means the layer ends on the target value itself after the third draw.
    EXPECT_EQ(overlay_layers[4].x, 0.09f);
}

TEST_F(overlay_hud_gl, StateAfterTheLayersWithAndWithoutTheNvidiaDepthFunction) {
    ASSERT_EQ(overlay_layer_set(0, 0, 0, 1, 1, "white.tga", 1, 1, 1, 1, 2), 1);
    // Index 1023 is accepted, and a layer with an empty texture name is still drawn.
    ASSERT_EQ(overlay_layer_set(1023, 0, 0, 1, 1, "", 1, 1, 1, 1, 0), 1) << "a layer without texture";
    // Both values of nvidia_card must leave depth func, blend, texturing and depth test in the
    // same state.
    for (uint8_t card : {0, 1}) {
        nvidia_card = card;
        overlay_layers_draw();
        EXPECT_EQ(integer_of(GL_DEPTH_FUNC), GL_LESS) << int(card);
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << int(card);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << int(card);
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << int(card);
        expect_frame_state_restored("layers");
    }
}

TEST_F(overlay_hud_gl, HudTextShowsOnlyWhenSwitchedOn) {
    // The HUD's text lines come from these strings. Filling them from the live context gives the
    // HUD real text to draw.
    snprintf(gl_strings.vendor, sizeof gl_strings.vendor, "%s", reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    snprintf(gl_strings.renderer, sizeof gl_strings.renderer, "%s",
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    gl_strings.version_number = 2.1f;
    gl_strings.has_vendor = gl_strings.has_renderer = gl_strings.has_version = true;
    snprintf(mode_string, sizeof mode_string, "640x480");

    struct switch_case {
        uint8_t master, text;
        bool shown;
    };
    // All four switch pairs are tried. Text appears only when both the master and text switches
    // are 1.
    const switch_case cases[] = {{0, 0, false}, {0, 1, false}, {1, 0, false}, {1, 1, true}};
    for (const switch_case& c : cases) {
        hud_master = c.master;
        hud_text = c.text;
        clear_to(0, 0, 0);
        hud_draw();
        // Line 1 in 0.6 grey, lines 2 and 3 in 0.3, all in the top-left corner.
        const int light = grey_pixels(0, 0, 320, 40, byte_of(0.6f));
        const int dark = grey_pixels(0, 0, 320, 40, byte_of(0.3f));
        if (c.shown) {
            // The thresholds only require that some glyph pixels of each grey appear.
            EXPECT_GT(light, 40);
            EXPECT_GT(dark, 80);
        } else {
            // When either switch is off, the whole window stays black.
            EXPECT_EQ(lit_pixels(0, 0, window_width, window_height), 0) << int(c.master) << int(c.text);
        }
        EXPECT_EQ(lit_pixels(0, 60, window_width, 420), 0) << "nothing below the lines";
        expect_frame_state_restored("hud");
    }
    // gl_strings is global, so clearing it keeps this context's vendor text out of later tests.
    memset(&gl_strings, 0, sizeof gl_strings);
}

TEST_F(overlay_hud_gl, LoadingLogAndStartScreenBehindTheirSwitches) {
    hud_master = hud_text = 1;
    // This name is added while the log switch is off.
    hud_loading_log_add("tex/panel_name.tga");
    clear_to(0, 0, 0);
    hud_draw();
    EXPECT_EQ(lit_pixels(480, 0, 160, 60), 0) << "the log is off";
    EXPECT_EQ(lit_pixels(0, 60, window_width, 420), 0) << "the start screen is off";

    // Both options are switched on, and then a second name is added.
    hud_options.loading_log = 1;
    hud_options.start_screen = 1;
    hud_loading_log_add("tex/other_name.tga");
    clear_to(0, 0, 0);
    hud_draw();
    // The newest name in 0.7 grey at x 0.77, y 0.095 (46 pixels down).
    EXPECT_GT(grey_pixels(490, 30, 150, 20, byte_of(0.7f)), 30);
    // The start screen's first line at y 0.154 (74 pixels down), more below it.
    EXPECT_GT(grey_pixels(30, 62, 300, 16, byte_of(0.7f)), 50);
    // The area below y 120 is lit only by the start screen's further lines.
    EXPECT_GT(lit_pixels(0, 120, window_width, 360), 100) << "the extension list";
    expect_frame_state_restored("hud with log and start screen");
}

TEST_F(overlay_hud_gl, TextureLoaderLogsTheFoundPathThroughTheHud) {
    // A 4×4 24-bit TGA is written under DATA/tex. Loading it by its bare name must find it there.
    tree.write("DATA/tex/logged.tga", as_string(tga_file(2, 4, 4, 24, image_bytes(4 * 4 * 3, 90))));
    hud_master = hud_text = 1;
    clear_to(0, 0, 0);
    const texture_slot slot = texture_register("logged.tga");
    EXPECT_NE(texture_ids[slot], 0);
    EXPECT_STREQ(loading_log.lines[4], "../DATA/tex/logged.tga");
    // One logged name takes the fade from 1.0 to 0.985.
    EXPECT_DOUBLE_EQ(loading_log.fade, 0.985);
    // The load itself drew the HUD, with no hud_draw call in this test.
    EXPECT_GT(lit_pixels(0, 0, 320, 40), 0) << "the loader's call drew the HUD";
    expect_frame_state_restored("load");
}

TEST_F(overlay_hud_gl, LayersTextAndHudInOneFrameLeaveTheStacksWhereTheyStarted) {
    hud_master = hud_text = 1;
    hud_options = {1, 1, 1, 0};
    ASSERT_EQ(overlay_layer_set(hud_panel_layer, 0, 0, 0.4f, 0.1f, "white.tga", 0.2f, 0.2f, 0.2f, 1, 2), 1);
    ASSERT_EQ(overlay_layer_set(hud_log_panel_layer, 0.75f, 0, 0.25f, 0.12f, "white.tga", 0.2f, 0.2f, 0.2f, 1, 2), 1);
    // An unbalanced push per frame would run past GL's guaranteed minimum stack depths (32
    // modelview, 2 projection) within 40 frames, so errors or changed depths would show.
    for (int frame = 0; frame < 40; ++frame) {
        overlay_layers_draw();
        hud_draw();
    }
    expect_frame_state_restored("40 frames");
}
