// The mesh renderer, vertex buffers and GL state helpers against a real context: the
// blend table as GL state, the state every draw leaves, the buffers and intensity cache,
// and pictures (cel ramp on a lit sphere, outline band, culling, additive blending,
// tint, culled runs, and the immediate and buffer ways drawing the same picture).
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/deformation.h"
#include "core/engine_state.h"
#include "core/object_table.h"
#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/gl_state.h"
#include "graphics/graphics_init.h"
#include "graphics/mesh_renderer.h"
#include "graphics/vertex_buffers.h"
#include "mesh_fixtures.h"
#include "support/test_support.h"

namespace {

constexpr int side = 256;
constexpr int white_slot = 7;
constexpr int second_slot = 8;
constexpr float sphere_radius = 0.8f;  // 102.4 pixels
constexpr float object_depth = -5;

// Grey of the ramp texture at coordinate s: 32 texels, linear filter, clamped.
float ramp_at(float s) {
    const float u = s * 32 - 0.5f;
    const int i0 = static_cast<int>(std::floor(u));
    const float f = u - static_cast<float>(i0);
    // The ramp texture clamps at its edges.
    const int a = std::clamp(i0, 0, 31), b = std::clamp(i0 + 1, 0, 31);
    return (1 - f) * cel_ramp[a][0] + f * cel_ramp[b][0];
}

struct picture {
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * side + x) * 4]; }
    int grey(int x, int y) const { return at(x, y)[1]; }
};

picture picture_read() { return picture{gl_read_pixels(0, 0, side, side)}; }

// Pixels whose colour differs by more than `tolerance` in some channel.
int pictures_differ(const picture& a, const picture& b, int tolerance) {
    int n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
                ++n;
                break;
            }
    return n;
}

struct mesh_renderer_gl : testing::Test {
    test_pool pool{12000};
    int projection_depth = 0, modelview_depth = 0;

    void SetUp() override {
        gl_context_open(side, side);
        static bool resources = false;
        if (!resources) {
            sine_table_build();  // the view test of the chunk boxes reads it
            cel_ramp_fill(shading_mode, cel_ramp);
            cel_ramp_texture_create(shading_mode);
            texture_id_set(white_slot, static_cast<int32_t>(texture_make(255, 255, 255)));
            texture_id_set(second_slot, static_cast<int32_t>(texture_make(255, 128, 0)));
            resources = true;
        }
        has_multitexture = 1;
        VP = 1;
        HW_SH = 0;
        SH_A = 0;
        cel_shading_on = 1;
        cel_light_direction[0] = cel_light_direction[1] = 0;
        cel_light_direction[2] = 1;
        vertex_lighting_on = 0;
        for (double& c : camera_position) c = 0;
        for (float& a : camera_angles) a = 0;
        // Every box holds the eye: every run passes.
        for (int c = 0; c < chunk_bounds_count; ++c) {
            float* box = chunk_bounds[c];
            box[0] = box[1] = box[2] = -1000;
            box[3] = box[4] = box[5] = 1000;
        }
        cel_refresh_counter = 0;
        cel_refresh_interval = 3;
        frame_byte = 0;
        bind_cache_reset();
        draw_state_defaults();
        draw_state.primary_texture = white_slot;
        draw_state.outline_near = 1;
        draw_state.cull_origin[2] = object_depth;

        glViewport(0, 0, side, side);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, 1, 20);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        projection_depth = integer_of(GL_PROJECTION_STACK_DEPTH);
        modelview_depth = integer_of(GL_MODELVIEW_STACK_DEPTH);
    }

    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(integer_of(GL_PROJECTION_STACK_DEPTH), projection_depth);
        EXPECT_EQ(integer_of(GL_MODELVIEW_STACK_DEPTH), modelview_depth);
        for (int object : used_objects) {
            for (int m = 0; m < mesh_slot_count; ++m) mesh_buffers_delete(object, m);
            object_header[object] = object_header_entry{};
            std::memset(mesh_record[object], 0, sizeof(mesh_record[0]));
            cull_mode[object] = 0;
            cel_refresh_flag[object] = cel_refresh_parity[object] = cel_upload_stamp[object] = 0;
            clone_source[object] = 0;
            object_shader[object] = 0;
        }
    }

    std::vector<int> used_objects;

    // A sphere as mesh 1 of `object` at pool index 1 (64 slices, 32 stacks).
    int64_t sphere_object(int object, bool buffers) {
        const int64_t n = sphere_write(1, 32, 64, sphere_radius);
        object_mesh_set(object, 1, 1, n);
        used_objects.push_back(object);
        if (buffers) {
            EXPECT_EQ(build_object_vbos(object), buffers_ok);
        }
        return n;
    }

    void frame_begin(float grey) {
        glClearColor(grey, grey, grey, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
    }

    // draw_mesh of the object's mesh 1 at the object's place, the way the frame
    // renderer calls it.
    void draw(int object, float turn_degrees = 0) {
        draw_state.object = static_cast<uint32_t>(object);
        draw_state.mesh = 1;
        glPushMatrix();
        glTranslatef(0, 0, object_depth);
        if (turn_degrees != 0) glRotatef(turn_degrees, 0, 1, 0);
        draw_mesh(static_cast<uint32_t>(mesh_record[object][1].first_triangle),
                  static_cast<uint32_t>(mesh_record[object][1].last_triangle));
        glPopMatrix();
    }
};

// ---- Blend table and the state a draw leaves ----

TEST_F(mesh_renderer_gl, BlendTableAsGlState) {
    const float tint[3] = {0.2f, 0.4f, 0.6f};
    const struct {
        uint8_t mode;
        float alpha;
        uint8_t override_on;
        bool blend;
        int source, destination;
        bool depth_writes;
        int depth_function;
        float colour[4];
        bool stencil_pass;
        int front_face, stencil_op;
    } cases[] = {
        // The starting state: blend on with (GL_SRC_ALPHA, GL_ONE), depth writes on,
        // GL_GREATER, colour 0.3, lighting on, front face GL_CW.
        {0, 0.5f, 0, true, GL_SRC_ALPHA, GL_ONE, true, GL_GREATER, {1, 1, 1, 1}, false, 0, 0},
        {0, 0.5f, 1, false, GL_SRC_ALPHA, GL_ONE, true, GL_GREATER, {0.2f, 0.4f, 0.6f, 1}, false, 0, 0},
        {1, 0.5f, 0, true, GL_ONE, GL_ONE, false, GL_GREATER, {1, 1, 1, 0.5f}, false, 0, 0},
        {1, 0.98f, 0, true, GL_ONE, GL_ONE, false, GL_GREATER, {1, 1, 1, 0.98f}, false, 0, 0},
        {1, 0.99f, 0, true, GL_DST_COLOR, GL_SRC_COLOR, false, GL_GREATER, {1, 1, 1, 0.99f}, false, 0, 0},
        {2, 0.5f, 0, true, GL_DST_COLOR, GL_SRC_COLOR, true, GL_GREATER, {1, 1, 1, 0.5f}, false, 0, 0},
        {3, 0.5f, 1, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, GL_GREATER, {0.2f, 0.4f, 0.6f, 0.5f}, false, 0, 0},
        {4, 0.2f, 0, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, GL_LEQUAL, {1, 1, 1, 0.2f}, false, 0, 0},
        {5, 0.5f, 0, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, GL_GREATER, {1, 1, 1, 0.5f}, false, 0, 0},
        {6, 0.5f, 1, false, GL_SRC_ALPHA, GL_ONE, true, GL_GREATER, {0.2f, 0.4f, 0.6f, 0.5f}, false, 0, 0},
        {7, 0.5f, 0, true, GL_SRC_ALPHA, GL_ONE, false, GL_LEQUAL, {0.3f, 0.3f, 0.3f, 0.3f}, true, GL_CCW, GL_INCR},
        {8, 0.5f, 0, true, GL_SRC_ALPHA, GL_ONE, false, GL_LEQUAL, {0.3f, 0.3f, 0.3f, 0.3f}, true, GL_CW, GL_DECR},
        {9, 0.5f, 0, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, GL_GREATER, {1, 1, 1, 0.5f}, false, 0, 0},
        {10, 0.5f, 0, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, GL_GREATER, {1, 1, 1, 0.5f}, false, 0, 0},
        {11, 0.5f, 0, false, GL_SRC_ALPHA, GL_ONE, false, GL_GREATER, {1, 1, 1, 0.5f}, false, 0, 0},
        {12, 0.5f, 1, true, GL_SRC_ALPHA, GL_ONE, true, GL_GREATER, {0.3f, 0.3f, 0.3f, 0.3f}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " alpha " + std::to_string(c.alpha));
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_GREATER);
        glColor4f(0.3f, 0.3f, 0.3f, 0.3f);
        glEnable(GL_LIGHTING);
        glFrontFace(c.mode == 8 ? GL_CCW : GL_CW);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

        blend_state_apply(blend_mode_state(c.mode, c.alpha, c.override_on, tint));

        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blend);
        EXPECT_EQ(integer_of(GL_BLEND_SRC), c.source);
        EXPECT_EQ(integer_of(GL_BLEND_DST), c.destination);
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask == GL_TRUE, c.depth_writes);
        EXPECT_EQ(integer_of(GL_DEPTH_FUNC), c.depth_function);
        float colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(colour[i], c.colour[i], 1e-6) << i;
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_FALSE, c.stencil_pass);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST) == GL_TRUE, c.stencil_pass);
        GLboolean colour_mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, colour_mask);
        EXPECT_EQ(colour_mask[0] == GL_FALSE, c.stencil_pass);
        if (c.stencil_pass) {
            EXPECT_EQ(integer_of(GL_FRONT_FACE), c.front_face);
            EXPECT_EQ(integer_of(GL_STENCIL_PASS_DEPTH_PASS), c.stencil_op);
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_STENCIL_TEST);
    }
    glDisable(GL_LIGHTING);
    glFrontFace(GL_CCW);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

TEST_F(mesh_renderer_gl, EveryWayLeavesTheSameState) {
    sphere_object(300, true);
    cel_refresh_flag[300] = 1;
    const struct {
        const char* name;
        uint8_t use_buffers, object_cel, two_texture, depth_lequal;
        uint8_t blend_mode;
        uint8_t cull;
    } cases[] = {
        {"immediate cel", 0, 1, 0, 0, 0, 1},
        {"immediate cel, additive, no culling", 0, 1, 0, 1, 1, 0},
        {"immediate two-texture", 0, 0, 1, 0, 5, 1},
        {"immediate plain", 0, 0, 0, 1, 6, 2},
        {"buffers cel", 1, 1, 0, 1, 0, 0},
        {"buffers cel, additive", 1, 1, 0, 0, 1, 1},
        {"buffers two-texture", 1, 0, 1, 0, 10, 1},
        {"buffers plain", 1, 0, 0, 1, 11, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame_begin(0.5f);
        glEnable(GL_BLEND);
        draw_state.use_buffers = c.use_buffers;
        draw_state.object_cel = c.object_cel;
        draw_state.two_texture = c.two_texture;
        draw_state.two_texture_outline = c.two_texture;
        draw_state.second_texture = second_slot;
        draw_state.depth_lequal = c.depth_lequal;
        draw_state.blend_mode = c.blend_mode;
        draw_state.alpha = 0.5f;
        cull_mode[300] = c.cull;
        draw(300);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(integer_of(GL_DEPTH_FUNC), GL_LESS);
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_TRUE(mask);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(integer_of(GL_CULL_FACE_MODE), GL_BACK);
        GLint modes[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], GL_FILL);
        EXPECT_EQ(modes[1], GL_FILL);
        for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
            glActiveTextureARB(unit);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D)) << unit;
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit;
        }
        EXPECT_EQ(integer_of(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
        EXPECT_EQ(integer_of(GL_CLIENT_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
        EXPECT_EQ(integer_of(GL_ARRAY_BUFFER_BINDING_ARB), 0);
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        EXPECT_EQ(integer_of(GL_MODELVIEW_STACK_DEPTH), modelview_depth);
        // Something was drawn.
        const picture p = picture_read();
        const unsigned char* centre = p.at(side / 2, side / 2);
        EXPECT_TRUE(centre[0] != 128 || centre[1] != 128 || centre[2] != 128);
    }
}

TEST_F(mesh_renderer_gl, BindCacheAndTwoTextureColour) {
    sphere_object(300, false);
    // A two-texture draw forgets unit 0's texture, so the next draw binds it again.
    draw_state.two_texture = 1;
    draw_state.second_texture = second_slot;
    draw_state.alpha = 0.3f;
    draw_state.blend_mode = 3;
    draw_state.object_cel = 0;
    draw(300);
    EXPECT_EQ(bind_cache, 0);
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (float channel : colour) EXPECT_FLOAT_EQ(channel, 1.0f);  // whatever the alpha

    glBindTexture(GL_TEXTURE_2D, 0);
    draw_state.two_texture = 0;
    draw_state.blend_mode = 0;
    draw(300);
    EXPECT_EQ(bind_cache, white_slot);
    EXPECT_EQ(integer_of(GL_TEXTURE_BINDING_2D), texture_ids[white_slot]);
    // With the cache holding the slot, a foreign bind on unit 0 goes unnoticed until
    // the cache is reset.
    glBindTexture(GL_TEXTURE_2D, 0);
    draw(300);
    EXPECT_EQ(integer_of(GL_TEXTURE_BINDING_2D), 0);
    bind_cache_reset();
    draw(300);
    EXPECT_EQ(integer_of(GL_TEXTURE_BINDING_2D), texture_ids[white_slot]);
}

TEST_F(mesh_renderer_gl, WithoutMultitextureOneUnitDrawsEverything) {
    sphere_object(301, true);
    has_multitexture = 0;
    draw_state.use_buffers = 1;
    draw_state.two_texture = 1;
    draw_state.second_texture = second_slot;
    vertex_lighting_on = 1;
    draw_state.outline_on = 0;
    frame_begin(0);
    draw(301);
    // Cleared on every call: the buffers, the two-texture material and vertex lighting.
    EXPECT_EQ(VP, 0);
    EXPECT_EQ(draw_state.two_texture, 0);
    EXPECT_EQ(vertex_lighting_on, 0);
    // The cel loop without a second unit keeps the mesh's own texture.
    EXPECT_EQ(picture_read().grey(side / 2, side / 2), 255);
    has_multitexture = 1;
    VP = 1;
}

// ---- GL state helpers ----

TEST_F(mesh_renderer_gl, CullModeGroundBindAndTruformWithoutTheExtension) {
    for (const auto& [mode, culled] : {std::pair{0, false}, std::pair{1, true}, std::pair{2, true}}) {
        cull_mode[310] = static_cast<uint8_t>(mode);
        glCullFace(GL_FRONT);
        glDisable(GL_CULL_FACE);
        cull_mode_apply(310);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, culled) << mode;
        if (culled) {
            EXPECT_EQ(integer_of(GL_CULL_FACE_MODE), GL_BACK) << mode;
        }
    }
    cull_mode[310] = 0;
    glEnable(GL_CULL_FACE);
    cull_mode_apply(object_slot_count);  // outside the table: nothing
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glCullFace(GL_BACK);

    const texture_slot saved = current_texture;
    current_texture = second_slot;
    ground_bind_cache = second_slot;  // the bind happens whatever the cache holds
    glBindTexture(GL_TEXTURE_2D, 0);
    texture_bind_current();
    EXPECT_EQ(integer_of(GL_TEXTURE_BINDING_2D), texture_ids[second_slot]);
    EXPECT_EQ(ground_bind_cache, second_slot);
    current_texture = saved;
    glBindTexture(GL_TEXTURE_2D, 0);

    // Mesa has no GL_ATI_pn_triangles: the report leaves the flag off and TruForm does
    // nothing at all (an enable of the unknown capability would raise an error).
    has_pn_triangles = GLEW_ATI_pn_triangles ? 1 : 0;
    ASSERT_EQ(has_pn_triangles, 0);
    truform_on(2);
    truform_on(-1);
    truform_off();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---- Vertex buffers ----

TEST_F(mesh_renderer_gl, OneTriangleBuffersAndTheirStreams) {
    quad_write(40, -0.5f, -0.5f, 0.5f, 0.5f, 0);
    object_mesh_set(320, 1, 40, 40);
    used_objects.push_back(320);
    ASSERT_EQ(mesh_buffers_build(320, 1), buffers_ok);
    const mesh_buffer_entry r = mesh_buffers[320][1];
    EXPECT_EQ(r.vertex_count, 3);
    EXPECT_EQ(r.intensity_valid, 0);
    const struct {
        int32_t name;
        int bytes;
        int offset;  // first float of each vertex in the pool record
        int width;
    } streams[] = {{r.position_buffer, 36, 5, 3}, {r.texcoord_buffer, 24, 0, 2}, {r.normal_buffer, 36, 2, 3}};
    for (const auto& s : streams) {
        ASSERT_TRUE(glIsBufferARB(static_cast<GLuint>(s.name)));
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(s.name));
        GLint size = 0;
        glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
        EXPECT_EQ(size, s.bytes);
        float data[9] = {};
        glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, s.bytes, data);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < s.width; ++i)
                EXPECT_EQ(data[k * s.width + i], triangle_pool[40]->f[8 * k + s.offset + i]) << s.bytes << " " << k;
    }
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

TEST_F(mesh_renderer_gl, RebuildDeleteAndRefusals) {
    sphere_object(321, true);
    EXPECT_EQ(object_header[321].buffers_valid, 1);
    // Give the mesh an intensity buffer by drawing it flagged.
    cel_refresh_flag[321] = 1;
    draw_state.use_buffers = 1;
    draw(321);
    const mesh_buffer_entry old = mesh_buffers[321][1];
    ASSERT_EQ(old.intensity_valid, 1);
    ASSERT_TRUE(glIsBufferARB(static_cast<GLuint>(old.intensity_buffer)));

    // Rebuilding deletes all four buffers first and starts without intensities.
    ASSERT_EQ(mesh_buffers_build(321, 1), buffers_ok);
    for (int32_t name : {old.position_buffer, old.texcoord_buffer, old.normal_buffer, old.intensity_buffer}) {
        bool reused = false;
        const mesh_buffer_entry& now = mesh_buffers[321][1];
        for (int32_t n : {now.position_buffer, now.texcoord_buffer, now.normal_buffer}) reused |= n == name;
        if (!reused) {
            EXPECT_FALSE(glIsBufferARB(static_cast<GLuint>(name))) << name;
        }
    }
    EXPECT_EQ(mesh_buffers[321][1].intensity_valid, 0);
    EXPECT_EQ(mesh_buffers[321][1].intensity_buffer, 0);

    // Refused requests change nothing.
    const mesh_buffer_entry built = mesh_buffers[321][1];
    const int64_t last = mesh_record[321][1].last_triangle;
    EXPECT_EQ(build_mesh_vbos(321, 1, 10, 9), buffers_refused);
    EXPECT_EQ(build_mesh_vbos(321, 1, 1, pool_capacity), buffers_refused);
    EXPECT_EQ(build_mesh_vbos(321, 1, -1, last), buffers_refused);
    EXPECT_EQ(build_mesh_vbos(321, mesh_slot_count, 1, last), buffers_refused);
    EXPECT_EQ(build_mesh_vbos(object_slot_count, 1, 1, last), buffers_refused);
    EXPECT_EQ(std::memcmp(&built, &mesh_buffers[321][1], sizeof built), 0);

    // Without VP nothing happens, not even the zeroing.
    VP = 0;
    mesh_buffers_delete(321, 1);
    EXPECT_EQ(std::memcmp(&built, &mesh_buffers[321][1], sizeof built), 0);
    EXPECT_EQ(build_mesh_vbos(321, 1, 1, last), buffers_refused);
    VP = 1;
    mesh_buffers_delete(321, 1);
    EXPECT_FALSE(glIsBufferARB(static_cast<GLuint>(built.position_buffer)));
    EXPECT_EQ(mesh_buffers[321][1].vertex_count, 0);
    // An empty record is only zeroed.
    mesh_buffers[321][2] = mesh_buffer_entry{0, 0, 0, 0, 77, 0};
    mesh_buffers_delete(321, 2);
    EXPECT_EQ(mesh_buffers[321][2].intensity_buffer, 0);
}

// ---- Cel intensity cache ----

TEST_F(mesh_renderer_gl, FirstDrawWithTheGateClosedHasNoRamp) {
    sphere_object(330, true);
    draw_state.use_buffers = 1;
    draw_state.outline_on = 0;
    frame_begin(0);
    draw(330);  // counter 0, interval 3: gate closed
    EXPECT_EQ(mesh_buffers[330][1].intensity_valid, 0);
    EXPECT_EQ(picture_read().grey(side / 2, side / 2), 255);  // plain white texture

    cel_refresh_counter = 3;  // gate open; 330 + new parity 1 is odd: refresh
    frame_begin(0);
    draw(330);
    EXPECT_EQ(mesh_buffers[330][1].intensity_valid, 1);
    EXPECT_EQ(cel_refresh_parity[330], 1);
    EXPECT_NEAR(picture_read().grey(side / 2, side / 2), ramp_at(0.99f) * 255, 3);

    // Cel shading off: nothing is refreshed, but the parity of a gated object still flips.
    const int32_t buffer = mesh_buffers[330][1].intensity_buffer;
    cel_shading_on = 0;
    draw(330);
    EXPECT_EQ(cel_refresh_parity[330], 0);
    draw(330);
    EXPECT_EQ(cel_refresh_parity[330], 1);
    EXPECT_EQ(mesh_buffers[330][1].intensity_buffer, buffer);
    cel_shading_on = 1;
}

// Intensity buffer contents of the owner's mesh 1.
std::vector<float> intensities_of(int object) {
    const mesh_buffer_entry& r = mesh_buffers[object][1];
    std::vector<float> out(static_cast<size_t>(r.vertex_count));
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(r.intensity_buffer));
    glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, static_cast<GLsizeiptrARB>(out.size() * 4), out.data());
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return out;
}

TEST_F(mesh_renderer_gl, ClonesShareOneUploadPerFrameAndNeverAStaleName) {
    sphere_object(1200, true);
    draw_state.use_buffers = 1;
    for (int k = 0; k < 10; ++k) {
        ASSERT_EQ(object_clone(1200, 1301 + k), object_ok);
        used_objects.push_back(1301 + k);
        cel_refresh_flag[1301 + k] = 1;  // due on every draw
    }
    frame_byte = 10;
    cel_upload_stamp[1200] = 9;
    // The first clone turned by 90 degrees, the other nine not: the source's
    // intensities are the first clone's, computed once.
    draw(1301, 90);
    const std::vector<float> turned = intensities_of(1200);
    for (int k = 1; k < 10; ++k) draw(1301 + k);
    EXPECT_EQ(intensities_of(1200), turned);
    EXPECT_EQ(cel_upload_stamp[1200], 10);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(mesh_buffers[1301 + k][1].intensity_buffer, mesh_buffers[1200][1].intensity_buffer);

    // Next frame the source refreshes itself; a clone whose own copy names a buffer
    // that no longer exists still draws with the source's current one.
    frame_byte = 11;
    cel_refresh_flag[1200] = 1;
    frame_begin(0);
    draw(1200);
    const picture source_picture = picture_read();
    cel_refresh_flag[1302] = 0;  // gate closed for the clone: no refresh, no copy
    mesh_buffers[1302][1].intensity_buffer = 987654;
    mesh_buffers[1302][1].position_buffer = 987655;
    frame_begin(0);
    draw(1302);
    EXPECT_EQ(pictures_differ(picture_read(), source_picture, 0), 0);
}

TEST_F(mesh_renderer_gl, MissingBuffersFallBackToImmediateDrawing) {
    sphere_object(331, false);
    object_header[331].buffers_valid = 1;  // says valid, but nothing was built
    draw_state.use_buffers = 1;
    draw_state.outline_on = 0;
    frame_begin(0);
    draw(331);
    EXPECT_NEAR(picture_read().grey(side / 2, side / 2), ramp_at(0.99f) * 255, 3);
    // Buffers of another range are not trusted either.
    ASSERT_EQ(build_mesh_vbos(331, 1, 1, 100), buffers_ok);
    frame_begin(0);
    draw(331);
    EXPECT_NEAR(picture_read().grey(side / 2, side / 2), ramp_at(0.99f) * 255, 3);
}

TEST_F(mesh_renderer_gl, ObjectShaderOutsideTheSlotsIsIgnored) {
    sphere_object(332, true);
    HW_SH = GLEW_ARB_shader_objects ? 1 : 0;
    draw_state.use_buffers = 1;
    for (int32_t shader : {200, 128, -3, 5}) {
        object_shader[332] = shader;
        draw(332);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << shader;
        if (HW_SH) {
            EXPECT_EQ(integer_of(GL_CURRENT_PROGRAM), 0) << shader;
        }
    }
    HW_SH = 0;
}

TEST_F(mesh_renderer_gl, ChunksPastTheTableAreDrawn) {
    // A pool reaching past the 7,000,000 indices the chunk table covers; every pointer
    // names one of two records.
    std::vector<triangle_record> records(2);
    const int32_t capacity = chunk_bounds_count * triangle_run_length + 10;
    std::vector<triangle_record*> pointers(static_cast<size_t>(capacity), &records[0]);
    const int64_t first = int64_t{chunk_bounds_count} * triangle_run_length;
    pointers[first + 1] = &records[1];
    triangle_record** saved = triangle_pool;
    const int32_t saved_capacity = pool_capacity;
    triangle_pool = pointers.data();
    pool_capacity = capacity;
    quad_write(first, -0.5f, -0.5f, 0.5f, 0.5f, 0);
    object_mesh_set(333, 1, first, first + 1);
    used_objects.push_back(333);
    draw_state.outline_on = 0;
    draw_state.object_cel = 0;
    for (uint8_t buffers : {0, 1}) {
        if (buffers) {
            ASSERT_EQ(mesh_buffers_build(333, 1), buffers_ok);
        }
        draw_state.use_buffers = buffers;
        frame_begin(0);
        draw(333);
        EXPECT_EQ(picture_read().grey(side / 2, side / 2), 255) << int{buffers};
    }
    mesh_buffers_delete(333, 1);
    triangle_pool = saved;
    pool_capacity = saved_capacity;
}

// ---- Pictures ----

TEST_F(mesh_renderer_gl, CelRampBandsOnALitSphere) {
    sphere_object(340, false);
    draw_state.outline_on = 0;
    frame_begin(0);
    draw(340);
    const picture p = picture_read();
    // Along the middle row, which runs on the sphere's equator ring of vertices: the
    // grey of the ramp at the intensity interpolated between neighbouring vertices,
    // each vertex's the clamped eye-facing part of its normal. Brightest in the middle,
    // darkening toward the rim.
    const int y = side / 2;
    const double step = 2 * M_PI / 64;
    for (int x = side / 2; x < side / 2 + 100; x += 3) {
        const double wx = (x + 0.5) / (side / 2) - 1;
        const int j = static_cast<int>(std::floor(std::asin(wx / sphere_radius) / step));
        const double x0 = sphere_radius * std::sin(j * step), x1 = sphere_radius * std::sin((j + 1) * step);
        auto clamped = [](double nz) { return std::min(std::max(nz, 0.05), 0.99); };
        const double f = (wx - x0) / (x1 - x0);
        const double s = (1 - f) * clamped(std::cos(j * step)) + f * clamped(std::cos((j + 1) * step));
        EXPECT_NEAR(p.grey(x, y), ramp_at(static_cast<float>(s)) * 255, 6) << "x " << x << " s " << s;
    }
    // The bright band of the two top ramp steps and the dark rim.
    EXPECT_GT(p.grey(side / 2, y), 165);
    EXPECT_LT(p.grey(side / 2 + 100, y), 64);
    EXPECT_EQ(p.grey(side / 2 + 110, y), 0);  // outside
}

TEST_F(mesh_renderer_gl, OutlineBandOnTheSilhouette) {
    sphere_object(341, false);
    draw_state.outline_width = 3;
    const int radius_pixels = static_cast<int>(sphere_radius * side / 2);  // 102
    for (uint8_t outline : {1, 0}) {
        draw_state.outline_on = outline;
        frame_begin(1);
        draw(341);
        const picture p = picture_read();
        const int c = side / 2;
        // Just outside the filled disc, to the right, left, top and bottom.
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const int x = c + dx * (radius_pixels + 1) - (dx < 0), y = c + dy * (radius_pixels + 1) - (dy < 0);
            if (outline)
                EXPECT_LT(p.grey(x, y), 64) << dx << " " << dy;
            else
                EXPECT_EQ(p.grey(x, y), 255) << dx << " " << dy;
            // A few pixels farther out the background is untouched.
            EXPECT_EQ(p.grey(x + 5 * dx, y + 5 * dy), 255) << dx << " " << dy;
        }
    }
}

TEST_F(mesh_renderer_gl, CullModes) {
    quad_write(2, -0.5f, -0.5f, 0.0f, 0.5f, 0, false);  // left half faces the eye
    quad_write(4, 0.0f, -0.5f, 0.5f, 0.5f, 0, true);    // right half faces away
    object_mesh_set(342, 1, 2, 5);
    used_objects.push_back(342);
    ASSERT_EQ(build_object_vbos(342), buffers_ok);
    draw_state.object_cel = 0;
    draw_state.outline_on = 0;
    for (uint8_t buffers : {0, 1}) {
        for (const auto& [mode, back_drawn] : {std::pair{0, true}, std::pair{1, false}, std::pair{2, false}}) {
            cull_mode[342] = static_cast<uint8_t>(mode);
            draw_state.use_buffers = buffers;
            frame_begin(0);
            draw(342);
            const picture p = picture_read();
            EXPECT_EQ(p.grey(side / 2 - 32, side / 2), 255) << "mode " << mode << " buffers " << int{buffers};
            EXPECT_EQ(p.grey(side / 2 + 32, side / 2), back_drawn ? 255 : 0)
                << "mode " << mode << " buffers " << int{buffers};
        }
    }
}

TEST_F(mesh_renderer_gl, AdditiveBlendingAndTheOverrideTint) {
    quad_write(2, -0.5f, -0.5f, 0.5f, 0.5f, 0);
    object_mesh_set(343, 1, 2, 3);
    used_objects.push_back(343);
    ASSERT_EQ(build_object_vbos(343), buffers_ok);
    draw_state.outline_on = 0;
    const float top = ramp_at(0.99f);
    const struct {
        const char* name;
        uint8_t mode;
        float alpha;
        uint8_t override_on, cel;
        float background;
        float expected[3];
    } cases[] = {
        {"additive tint", 1, 0.5f, 1, 0, 0.25f, {0.5f, 0.75f, 0.375f}},
        {"additive cel", 1, 0.5f, 0, 1, 0.25f, {0.25f + top, 0.25f + top, 0.25f + top}},
        {"alpha above 0.98 doubles the background", 1, 0.99f, 0, 0, 0.25f, {0.5f, 0.5f, 0.5f}},
        {"opaque tint", 0, 1, 1, 0, 0.9f, {0.25f, 0.5f, 0.125f}},
        {"opaque tint on the ramp", 0, 1, 1, 1, 0.9f, {0.25f * top, 0.5f * top, 0.125f * top}},
    };
    for (uint8_t buffers : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (buffers ? " (buffers)" : " (immediate)"));
            draw_state.use_buffers = buffers;
            cel_refresh_flag[343] = 1;
            draw_state.blend_mode = c.mode;
            draw_state.alpha = c.alpha;
            draw_state.override_on = c.override_on;
            draw_state.override_colour[0] = 0.25f;
            draw_state.override_colour[1] = 0.5f;
            draw_state.override_colour[2] = 0.125f;
            draw_state.object_cel = c.cel;
            frame_begin(c.background);
            draw(343);
            const picture p = picture_read();
            const unsigned char* px = p.at(side / 2, side / 2);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], std::min(c.expected[i], 1.0f) * 255, 2.5) << i;
        }
    }
}

TEST_F(mesh_renderer_gl, HiddenRunsAreNeitherFilledNorOutlined) {
    // Pool 1000..2999: a quad on the left at 1000, one on the right at 2000, the rest
    // degenerate. The left chunk's box lies behind the eye.
    quad_write(1000, -0.8f, -0.3f, -0.2f, 0.3f, 0);
    quad_write(2000, 0.2f, -0.3f, 0.8f, 0.3f, 0);
    object_mesh_set(344, 1, 1000, 2999);
    used_objects.push_back(344);
    const float behind[6] = {-1, -1, 10, 1, 1, 12};  // z beyond the eye, object-local
    std::memcpy(chunk_bounds[1], behind, sizeof behind);
    draw_state.outline_width = 3;
    frame_begin(1);
    draw(344);
    const picture p = picture_read();
    // Sample points off the quads' diagonals, which the outline draws as well.
    auto px = [](float world) { return static_cast<int>((1 + world) * side / 2); };
    EXPECT_EQ(p.grey(px(-0.4f), px(-0.2f)), 255);
    EXPECT_EQ(p.grey(px(-0.8f), px(0)), 255);  // where the left outline would be
    EXPECT_NEAR(p.grey(px(0.6f), px(-0.2f)), ramp_at(0.99f) * 255, 3);
    EXPECT_LT(p.grey(px(0.8f), px(0)), 64);
    // The run was tested and stored as skipped.
    EXPECT_EQ(run_verdict_list[2], 0);
    EXPECT_EQ(run_extent_list[2].begin, 1000);
}

TEST_F(mesh_renderer_gl, ImmediateAndBufferWaysDrawTheSamePicture) {
    sphere_object(345, true);
    cel_refresh_flag[345] = 1;
    for (const auto& [name, cel, outline, two] :
         {std::tuple{"cel and outline", 1, 1, 0}, std::tuple{"plain", 0, 0, 0}, std::tuple{"two-texture", 0, 1, 1}}) {
        SCOPED_TRACE(name);
        draw_state.object_cel = static_cast<uint8_t>(cel);
        draw_state.outline_on = static_cast<uint8_t>(outline);
        draw_state.two_texture = static_cast<uint8_t>(two);
        draw_state.two_texture_outline = static_cast<uint8_t>(two);
        draw_state.second_texture = second_slot;
        draw_state.use_buffers = 0;
        frame_begin(0.5f);
        draw(345, 30);
        const picture immediate = picture_read();
        draw_state.use_buffers = 1;
        frame_begin(0.5f);
        draw(345, 30);
        const picture buffered = picture_read();
        EXPECT_EQ(pictures_differ(immediate, buffered, 1), 0);
        EXPECT_GT(pictures_differ(immediate, picture{std::vector<unsigned char>(immediate.rgba.size(), 128)}, 8), 10000);
    }
}

}  // namespace
