// Render targets and post_pass against a real context: texture sizes and formats,
// viewport and GL state after each pass, the depth copy, the picture through the
// render-target redraw (unchanged) and through the blurs (smeared).
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/engine_state.h"
#include "graphics/mesh_renderer.h"
#include "graphics/render_targets.h"
#include "graphics/shaders.h"
#include "support/test_support.h"

namespace {

// The context is this many pixels on each side, so the screen is square and the fixed 512 x 512
// reads below cover all of it.
constexpr int window_side = 512;

// What facts_of reads back about level 0 of a texture and its parameters; each test compares only
// the fields it cares about.
struct texture_facts {
    int width, height, format, min_filter, mag_filter, wrap_s;
    int colour_components;  // channels with bits
    int depth_bits;
};

// Binds the name on the current unit, reads level 0 and the parameters, then binds 0 again so that
// the query leaves nothing bound. f{} starts every field at zero, so colour_components counts up
// from 0, and a depth texture with no colour bits ends at 0.
texture_facts facts_of(GLuint name) {
    texture_facts f{};
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &f.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &f.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &f.format);
    for (GLenum channel : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE}) {
        GLint bits = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, channel, &bits);
        // The bool adds 1 for each channel with a nonzero size, so an RGBA texture gives 4.
        f.colour_components += bits > 0;
    }
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_DEPTH_SIZE, &f.depth_bits);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &f.min_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &f.mag_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &f.wrap_s);
    glBindTexture(GL_TEXTURE_2D, 0);
    return f;
}

// Reads one integer of GL state; the tests use it for the matrix stack depths.
int stack_depth(GLenum which) {
    GLint depth = 0;
    glGetIntegerv(which, &depth);
    return depth;
}

// Each test gets a fresh window_side square context and the globals that render_targets_create and
// post_pass read: T 512, effects and shadows on, GLSL on and no render target. Tests change these,
// so SetUp puts them back each time.
struct render_targets_gl : testing::Test {
    void SetUp() override {
        gl_context_open(window_side, window_side);
        screen_width = screen_height = window_side;
        copy_texture_size = 512;
        post_effects = 1;
        shadows_enabled = 1;
        HW_SH = 1;
        render_target = 0;
        // Clearing every slot record keeps a shader built in one test, such as slot 4, out of the
        // next.
        for (auto& slot : shader_slots) slot = shader_slot_record{};
    }
    void TearDown() override {
        // Any GL error a test leaves behind fails it here. HW_SH and the clear depth are put back
        // because tests change them; ShadowPassesCopyTheDepth changes the clear depth.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        HW_SH = 1;
        glClearDepth(1.0);
    }

    // Four flat quadrants and a centre square in the S x S scene area.
    void pattern_draw(int side) {
        // Sets the viewport to the side x side scene area and an ortho of 0..1, so rectangles are
        // given in fractions of the side. Texturing, depth test and blending are off so that each
        // colour lands exactly as given.
        glViewport(0, 0, side, side);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
        for (int q = 0; q < 4; ++q) {
            // q % 2 picks the column and q / 2 the row. For example, q = 2 gives x 0 and y 0.5,
            // which is the top-left quadrant, drawn in blue.
            const float x = (q % 2) * 0.5f, y = (q / 2) * 0.5f;
            glColor3fv(colours[q]);
            glRectf(x, y, x + 0.5f, y + 0.5f);
        }
        glColor3f(1, 1, 1);
        // With side 512 the white square covers pixels 192..320 in both directions.
        glRectf(0.375f, 0.375f, 0.625f, 0.625f);
    }

    // Pixels that differ by more than a tenth in any channel. The redraw quad overhangs
    // the screen by 0.1 on each side, so linear filtering mixes a few percent of the
    // neighbouring texel into the pixels along the colour edges.
    static int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        // Compares only RGB of RGBA pixels, with a threshold of 25 of 255. The break counts each
        // pixel at most once. b must be at least as long as a.
        int n = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(a[i + k]) - int(b[i + k])) > 25) {
                    ++n;
                    break;
                }
        return n;
    }
};

}  // namespace

// The cases are T 1024 and 512, effects and shadows both off, and effects -1. The trail and slot
// textures are 512 whatever T is, the screen copy follows T, and the shadow maps follow T as depth
// textures.
TEST_F(render_targets_gl, SizesAndFormats) {
    const struct {
        int t;
        int8_t effects;
        uint8_t shadows;
    } cases[] = {{1024, 1, 1}, {512, 1, 1}, {1024, 0, 0}, {1024, -1, 1}};
    for (const auto& c : cases) {
        copy_texture_size = c.t;
        post_effects = c.effects;
        shadows_enabled = c.shadows;
        render_targets_create();
        const render_texture_record r = render_textures;
        // With negative effects no texture is made. The record is walked as a flat array of
        // uint32_t names starting at trail[0], so the check relies on the record holding names
        // only.
        if (c.effects < 0) {
            const uint32_t* names = &r.trail[0];
            for (size_t i = 0; i < sizeof r / sizeof(uint32_t); ++i) EXPECT_EQ(names[i], 0u) << i;
            continue;
        }
        for (GLuint trail : r.trail) {
            const texture_facts f = facts_of(trail);
            EXPECT_EQ(f.width, 512);
            EXPECT_EQ(f.height, 512);
            EXPECT_EQ(f.colour_components, 4);
            EXPECT_EQ(f.min_filter, GL_LINEAR);
            EXPECT_EQ(f.mag_filter, GL_LINEAR);
        }
        texture_facts f = facts_of(r.screen_copy);
        EXPECT_EQ(f.width, c.t);
        EXPECT_EQ(f.height, c.t);
        EXPECT_EQ(f.colour_components, 4);
        EXPECT_EQ(f.min_filter, GL_LINEAR);
        for (GLuint slot : r.slot_textures) {
            f = facts_of(slot);
            EXPECT_EQ(f.width, 512);
            EXPECT_EQ(f.colour_components, 4);
        }
        // Shadow maps exist only when shadows are on; otherwise each name stays 0.
        for (GLuint map : r.shadow_maps) {
            if (!c.shadows) {
                EXPECT_EQ(map, 0u);
                continue;
            }
            f = facts_of(map);
            EXPECT_EQ(f.width, c.t);
            EXPECT_EQ(f.height, c.t);
            EXPECT_EQ(f.format, GL_DEPTH_COMPONENT);
            EXPECT_GT(f.depth_bits, 0);
            EXPECT_EQ(f.colour_components, 0);
            EXPECT_EQ(f.min_filter, GL_NEAREST);
            EXPECT_EQ(f.mag_filter, GL_NEAREST);
            EXPECT_EQ(f.wrap_s, GL_CLAMP);
        }
    }
    // Made again, the old textures go.
    post_effects = 1;
    render_targets_create();
    // The first set's screen copy is remembered so that the second call can be shown to have
    // deleted it.
    const GLuint old_copy = render_textures.screen_copy;
    render_targets_create();
    // GL may hand the freed name out again; otherwise it names no texture any more.
    const uint32_t* names = &render_textures.trail[0];
    bool reused = false;
    // Scans every name of the new record for the old one, using the same flat walk as above.
    for (size_t i = 0; i < sizeof render_textures / sizeof(uint32_t); ++i) reused = reused || names[i] == old_copy;
    // glIsTexture can prove the deletion only if the name was not handed out again.
    if (!reused) {
        EXPECT_FALSE(glIsTexture(old_copy));
    }
}

// Slot 4 is built from the dof shaders; the build result is not checked. square_view and redraw
// give the expected state. For example, pass 3 with GLSL off sets the S x S view but draws no
// redraw, so texturing and the GL_ONE, GL_ZERO blend set before the pass remain.
TEST_F(render_targets_gl, ViewportAndStateAfterEachPass) {
    shader_slot_build(4, "dof.vs", "dof.ps");
    const struct {
        int pass;
        uint8_t glsl;
        int8_t effects;
        uint8_t shadows;
        bool square_view;  // the pass sets the S x S render-target view
        bool redraw;       // a redraw ran and set the closing state
    } cases[] = {
        {3, 1, 1, 1, true, true},    {3, 0, 1, 1, true, false},   {3, 1, 0, 1, true, false},
        {3, 1, -1, 1, true, false},  {4, 1, 1, 1, false, true},   {4, 0, 1, 1, false, true},
        {4, 0, 0, 1, false, false},  {5, 1, 1, 1, true, true},    {5, 1, 1, 0, false, true},
        {15, 0, 1, 1, true, false},  {15, 0, 1, 0, false, false}, {19, 1, 1, 1, true, true},
        {7, 1, 1, 1, false, true},   {7, 0, 1, 1, false, false},  {200, 1, 1, 1, false, true},
    };
    // The targets are made again for each case because effects and shadows feed
    // render_targets_create.
    for (const auto& c : cases) {
        post_effects = c.effects;
        shadows_enabled = c.shadows;
        render_targets_create();
        HW_SH = c.glsl;
        // A recognisable state before the pass, with one matrix pushed on each stack.
        glViewport(1, 2, 30, 40);
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // The depths are taken after the pushes, so post_pass must pop whatever it pushes.
        const int projection_depth = stack_depth(GL_PROJECTION_STACK_DEPTH);
        const int modelview_depth = stack_depth(GL_MODELVIEW_STACK_DEPTH);

        post_pass(c.pass);

        const std::string what = "pass " + std::to_string(c.pass) + " glsl " + std::to_string(c.glsl) +
                                 " effects " + std::to_string(c.effects) + " shadows " + std::to_string(c.shadows);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << what;
        EXPECT_EQ(stack_depth(GL_PROJECTION_STACK_DEPTH), projection_depth) << what;
        EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), modelview_depth) << what;
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        // A redraw also leaves the square view, so either flag means a viewport of 0, 0, S, S with
        // depth test on.
        const bool square = c.square_view || c.redraw;
        const int side = render_square_side();
        EXPECT_EQ(viewport[0], square ? 0 : 1) << what;
        EXPECT_EQ(viewport[1], square ? 0 : 2) << what;
        EXPECT_EQ(viewport[2], square ? side : 30) << what;
        EXPECT_EQ(viewport[3], square ? side : 40) << what;
        // After a redraw, texturing and blending are off. Otherwise the enables set before the
        // pass must survive it.
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), c.redraw ? GL_FALSE : GL_TRUE) << what;
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), square ? GL_TRUE : GL_FALSE) << what;
        EXPECT_EQ(glIsEnabled(GL_BLEND), c.redraw ? GL_FALSE : GL_TRUE) << what;
        GLint source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &destination);
        EXPECT_EQ(source, c.redraw ? GL_SRC_ALPHA : GL_ONE) << what;
        EXPECT_EQ(destination, c.redraw ? GL_ONE : GL_ZERO) << what;
        // Neither the GLSL path nor the fixed path may leave a program in use.
        EXPECT_EQ(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), 0u) << what;
        // Nothing stays bound on unit 0, matching the mesh renderer's reset cache.
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << what;
        EXPECT_EQ(bind_cache, 0) << what;
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        // The matrix mode is checked only in the cases that set the square view.
        if (square) {
            EXPECT_EQ(mode, GL_MODELVIEW) << what;
        }

        // Pops the pushes made above and turns texturing off, so the next case starts from the
        // same stack depths.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glDisable(GL_TEXTURE_2D);
    }
}

// Passes 5 and 15 copy the depth buffer into shadow_maps[0] and [1]. They are cleared to different
// depths, 0.25 and 0.75, so a copy into the wrong map would show.
TEST_F(render_targets_gl, ShadowPassesCopyTheDepth) {
    render_targets_create();
    for (int pass : {5, 15}) {
        const float depth = pass == 5 ? 0.25f : 0.75f;
        glViewport(0, 0, window_side, window_side);
        glClearDepth(depth);
        glClear(GL_DEPTH_BUFFER_BIT);
        post_pass(pass);
        std::vector<float> texels(512 * 512);
        glBindTexture(GL_TEXTURE_2D, render_textures.shadow_maps[pass == 15 ? 1 : 0]);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_NEAR(texels[0], depth, 1e-3) << pass;
        // 511 * 512 + 511 = 262143 is the last texel of the 512 x 512 map that T 512 from SetUp
        // gives.
        EXPECT_NEAR(texels[511 * 512 + 511], depth, 1e-3) << pass;
    }
}

TEST_F(render_targets_gl, CaptureIntoTheRenderTargetSlot) {
    // Slot 4 is a 512 x 512 render target; with T = 1024 the copy is cut to its size.
    copy_texture_size = 1024;
    render_targets_create();
    pattern_draw(render_square_side());
    // The frame read before the pass is the reference the slot texture must match.
    const auto frame = gl_read_pixels(0, 0, 512, 512);
    render_target = 4;
    post_pass(19);
    // render_target goes back to 0 straight after the pass, so later passes do not capture.
    render_target = 0;
    std::vector<unsigned char> texels(512 * 512 * 4);
    glBindTexture(GL_TEXTURE_2D, render_textures.slot_textures[0]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(differing(frame, texels), 0);
}

// Slot 3 must build from the data tree's h2o shaders, or the test stops. For each T, pass 3 must
// leave the S x S picture unchanged within the threshold.
TEST_F(render_targets_gl, RenderTargetRedrawLeavesThePictureAsItWas) {
    // The shadow passes send the whole frame through slot 3: our h2o program.
    const std::string data = ENGINE_SOURCE_DIR "/data/";
    ASSERT_EQ(shader_slot_build(3, (data + "h2o.vs").c_str(), (data + "h2o.ps").c_str()), 1);
    for (int t : {512, 1024}) {  // S = T, and S below T
        copy_texture_size = t;
        render_targets_create();
        const int side = render_square_side();
        pattern_draw(side);
        const auto before = gl_read_pixels(0, 0, side, side);
        post_pass(3);
        const auto after = gl_read_pixels(0, 0, side, side);
        EXPECT_EQ(differing(before, after), 0) << "T " << t;
    }
}

// Pass 4 runs with GLSL on and then off. For side 512, changed pixels must be more than 1000 and
// fewer than 512 * 512 / 8 = 32768.
TEST_F(render_targets_gl, BlursSmearTheEdgesOnly) {
    shader_slot_build(4, "dof.vs", "dof.ps");
    for (uint8_t glsl : {1, 0}) {
        HW_SH = glsl;
        render_targets_create();
        const int side = render_square_side();
        pattern_draw(side);
        const auto before = gl_read_pixels(0, 0, side, side);
        post_pass(4);
        const auto after = gl_read_pixels(0, 0, side, side);
        const int changed = differing(before, after);
        // The colour edges run about 4 x 512 pixels long; a blur touches a few pixels
        // on each side of them and leaves the flat areas alone.
        EXPECT_GT(changed, 1000) << "glsl " << int(glsl);
        EXPECT_LT(changed, side * side / 8) << "glsl " << int(glsl);
        // Pixel (128, 128) is the middle of the red quadrant, (128 * 512 + 128) * 4 = 262656 bytes
        // in. A blur must leave it pure red.
        const size_t centre_of_red = (128 * side + 128) * 4;
        EXPECT_EQ(after[centre_of_red], 255);
        EXPECT_EQ(after[centre_of_red + 1], 0);
    }
    // Without GLSL no other pass draws anything.
    HW_SH = 0;
    pattern_draw(render_square_side());
    // 512 matches window_side and so the whole square area.
    const auto before = gl_read_pixels(0, 0, 512, 512);
    post_pass(3);
    EXPECT_EQ(differing(before, gl_read_pixels(0, 0, 512, 512)), 0);
}
