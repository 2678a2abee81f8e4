// Frame time of a scene of 300 cel-shaded, outlined static spheres drawn through
// draw_mesh on the buffers way, against a bare loop that draws the same triangles from
// the same buffers with glDrawArrays under the same GL state. Needs an X server:
//   tests/xvfb_run.sh build/tests/bench_draw_mesh
#include <benchmark/benchmark.h>
#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdio>
#include <vector>

#include "core/deformation.h"
#include "core/engine_state.h"
#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphics_init.h"
#include "graphics/mesh_renderer.h"
#include "graphics/vertex_buffers.h"
#include "bench_side_by_side.h"
#include "mesh_fixtures.h"
#include "support/test_support.h"

namespace {

// Both the window and the viewport use these sizes.
constexpr int width = 640, height = 480;
constexpr int columns = 20, rows = 15;
constexpr int first_object = 201;
// 2 × 24 × 15 = 720; 300 spheres give 216000 triangles a frame.
constexpr int stacks = 16, slices = 24;  // 720 triangles a sphere
constexpr int white_slot = 7;
constexpr float outline_width = 2.15f;

struct scene {
    std::vector<int> objects;
    std::vector<float> places;          // x, y, z per object
    std::vector<GLuint> intensity_ref;  // the reference's static intensities per object
};

scene scene_build() {
    scene s;
    int64_t next = 1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Objects take ids 201 to 500, row by row.
            const int object = first_object + r * columns + c;
            // sphere_write puts n triangles from index next, and object mesh 1 spans next to next
            // + n - 1; indices start at 1.
            const int64_t n = sphere_write(next, stacks, slices, 1.0f);
            object_mesh_set(object, 1, next, next + n - 1);
            cull_mode[object] = 1;
            build_object_vbos(object);
            s.objects.push_back(object);
            // Centres run from -20.9 to 20.9 in x; because rows / 2 is 7 in integer division, y
            // runs from -14.3 to 16.5; every centre is at z -32.
            s.places.insert(s.places.end(), {(c - columns / 2 + 0.5f) * 2.2f, (r - rows / 2 + 0.5f) * 2.2f, -32.0f});
            next += n;
        }
    }
    // Boxes of the runs, as the loader leaves them: every triangle's first vertex.
    for (int64_t t = 0; t < next; ++t) {
        float* box = chunk_bounds[t / triangle_run_length];
        const float* v = triangle_pool[t]->f + 5;
        // The first triangle of each run starts its box, and the rest widen it.
        if (t % triangle_run_length == 0)
            for (int i = 0; i < 3; ++i) box[i] = box[i + 3] = v[i];
        for (int i = 0; i < 3; ++i) {
            if (v[i] < box[i]) box[i] = v[i];
            if (v[i] > box[i + 3]) box[i + 3] = v[i];
        }
    }
    // The reference draws with intensities computed once, from each object's placement.
    const float placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -32, 1};
    for (int object : s.objects) {
        const int64_t first = mesh_record[object][1].first_triangle, last = mesh_record[object][1].last_triangle;
        std::vector<float> intensities;
        for (int64_t t = first; t <= last; ++t)
            for (int k = 0; k < 3; ++k) {
                const float* f = triangle_pool[t]->f + 8 * k;
                intensities.push_back(cel_intensity(placement, f[2], f[3], f[4], cel_light_direction));
            }
        GLuint name = 0;
        glGenBuffersARB(1, &name);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
        // Four bytes per float, one intensity per vertex.
        glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(intensities.size() * 4), intensities.data(),
                        GL_STATIC_DRAW_ARB);
        s.intensity_ref.push_back(name);
    }
    // Unbound so later client arrays do not read from this buffer.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return s;
}

void view_set() {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 60° field at 640 / 480 and depth from 0.5 to 200, which holds the grid at z -32.
    gluPerspective(60, static_cast<double>(width) / height, 0.5, 200);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.6f, 0.7f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// One frame the way the frame renderer draws it: the cel-refresh cadence, the bind
// cache reset, and per object the draw state, the placement and draw_mesh.
void engine_frame(const scene& s) {
    // Cycles through 0..254, wrapping to 0 instead of reaching 255.
    frame_byte = frame_byte + 1 == 255 ? 0 : static_cast<uint8_t>(frame_byte + 1);
    bind_cache_reset();
    cel_refresh_interval = 3;
    // With the interval at 3 the counter runs 0, 1, 2, 3 and back to 0.
    cel_refresh_counter = cel_refresh_counter + 1 > static_cast<uint32_t>(cel_refresh_interval) ? 0 : cel_refresh_counter + 1;
    view_set();
    for (size_t i = 0; i < s.objects.size(); ++i) {
        const int object = s.objects[i];
        const float* p = &s.places[3 * i];
        draw_state.object = static_cast<uint32_t>(object);
        draw_state.mesh = 1;
        draw_state.blend_mode = 0;
        draw_state.alpha = 1.0f;
        draw_state.object_cel = 1;
        draw_state.outline_on = 1;
        draw_state.outline_near = 1;
        draw_state.outline_width = outline_width;
        draw_state.primary_texture = white_slot;
        // Follows whether the object's buffers are marked valid.
        draw_state.use_buffers = static_cast<uint8_t>(object_header[object].buffers_valid);
        for (int k = 0; k < 3; ++k) draw_state.cull_origin[k] = p[k];
        glPushMatrix();
        glTranslatef(p[0], p[1], p[2]);
        draw_mesh(static_cast<uint32_t>(mesh_record[object][1].first_triangle),
                  static_cast<uint32_t>(mesh_record[object][1].last_triangle));
        glPopMatrix();
    }
    // glFinish waits for the GPU, so the timing covers the drawing itself and not only the
    // submission.
    glFinish();
}

// The same triangles with the fewest GL calls: the fill state once, every fill, the
// outline state once, every outline.
void reference_frame(const scene& s) {
    view_set();
    // Set once for the whole fill pass, not per object.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_LINE_SMOOTH);
    glColor3f(1, 1, 1);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_ids[white_slot]));
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_1D);
    glBindTexture(GL_TEXTURE_1D, cel_ramp_texture);
    glEnableClientState(GL_VERTEX_ARRAY);
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (size_t i = 0; i < s.objects.size(); ++i) {
        const mesh_buffer_entry& r = mesh_buffers[s.objects[i]][1];
        const float* p = &s.places[3 * i];
        glPushMatrix();
        glTranslatef(p[0], p[1], p[2]);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(r.texcoord_buffer));
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        glClientActiveTextureARB(GL_TEXTURE1_ARB);
        // Intensities come from the buffers computed once in scene_build.
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, s.intensity_ref[i]);
        glTexCoordPointer(1, GL_FLOAT, 0, nullptr);
        glClientActiveTextureARB(GL_TEXTURE0_ARB);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(r.position_buffer));
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glDrawArrays(GL_TRIANGLES, 0, r.vertex_count);
        glPopMatrix();
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_1D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);

    // The second pass draws each sphere as black lines; LEQUAL lets lines at the depth of the fill
    // still pass.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(outline_width);
    glDepthFunc(GL_LEQUAL);
    glColor3f(0, 0, 0);
    for (size_t i = 0; i < s.objects.size(); ++i) {
        const mesh_buffer_entry& r = mesh_buffers[s.objects[i]][1];
        const float* p = &s.places[3 * i];
        glPushMatrix();
        glTranslatef(p[0], p[1], p[2]);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(r.position_buffer));
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glDrawArrays(GL_TRIANGLES, 0, r.vertex_count);
        glPopMatrix();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    // Restores fill mode and the default depth test, so the next frame of either path starts from
    // the same state.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDepthFunc(GL_LESS);
    glFinish();
}

void BM_cel_outlined_scene(benchmark::State& state) {
    // Sized for every triangle; the extra 2 cover index 0, since triangles start at 1. Made before
    // the scene, which writes into it.
    static test_pool pool(columns * rows * 2 * slices * (stacks - 1) + 2);
    // Built once and shared by every repetition of the benchmark.
    static const scene s = scene_build();
    frames_side_by_side(
        state, [] { engine_frame(s); }, [] { reference_frame(s); }, "reference", width, height, 204,
        "the scene is not on the screen");
    state.counters["triangles_per_frame"] = static_cast<double>(columns * rows * 2 * slices * (stacks - 1));
}
// Reported in milliseconds, running for at least 3 s.
BENCHMARK(BM_cel_outlined_scene)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // A context must exist before any GL or GLEW call below.
    gl_context_open(width, height);
    // What graphics initialisation and the capability report leave.
    sine_table_build();
    has_multitexture = 1;
    VP = GLEW_ARB_vertex_buffer_object ? 1 : 0;
    // Both paths draw from vertex buffer objects, so the benchmark stops with status 1 without
    // them.
    if (!VP) {
        std::fprintf(stderr, "bench_draw_mesh: no vertex buffer objects\n");
        return 1;
    }
    cel_shading_on = 1;
    cel_light_direction[2] = 1;
    cel_ramp_fill(shading_mode, cel_ramp);
    cel_ramp_texture_create(shading_mode);
    const unsigned char white[4] = {255, 255, 255, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter uses mipmaps, and a texture without them would be incomplete;
    // linear filtering avoids that.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // Slot 7 is the texture both paths bind.
    texture_id_set(white_slot, static_cast<int32_t>(texture));
    draw_state_defaults();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
