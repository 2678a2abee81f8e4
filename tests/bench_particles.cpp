// Frame time of drawing all 128 emitters full (2048 textured billboards each) through
// particles_draw, against a bare floor: the same corners, prepared once, sent by one
// glDrawArrays under the same GL state with no work per particle. Needs an X server:
//   tests/xvfb_run.sh build/tests/bench_particles
#include <benchmark/benchmark.h>
#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/camera.h"
#include "core/engine_state.h"
#include "core/texture_registry.h"
#include "graphics/particles.h"
#include "bench_side_by_side.h"
#include "support/test_support.h"

namespace {

constexpr int width = 640, height = 480;
// main fills this slot with a white texture before the benchmark runs.
constexpr int white_slot = 7;
constexpr float half_size = 0.04f;
constexpr float lifetime = 10;
// glClearColor's blue 0.2 x 255 = 51; pixels with this blue count as uncovered.
constexpr unsigned char clear_blue = 51;

// Every emitter full, additive, one texture; particles in a box in front of the eye.
void emitters_fill() {
    // A fixed seed gives the same particles on every run. `within` steps by (high - low) / 10000
    // and never reaches high.
    std::srand(5);
    auto within = [](float low, float high) { return low + (high - low) * float(std::rand() % 10000) / 10000; };
    for (int k = 0; k < emitter_count; ++k) {
        particle_emitter_record& e = particle_emitters[k];
        e = particle_emitter_record{};
        e.kind = emitter_billboards;
        e.texture = white_slot;
        e.values.half_size = half_size;
        e.values.lifetime = lifetime;
        e.values.count = float(particles_per_emitter);
        for (particle_record& p : particles[k])
            p = particle_record{within(-6, 6), within(-4, 4), within(-20, -8), within(0, 0.1f), within(0, 0.1f),
                                within(0, 0.1f), within(0, lifetime), 0, 0, 0};
    }
}

// The corners particles_draw sends, worked out once: each pair of particles turned as
// the first of the pair faces the eye.
std::vector<particle_vertex> floor_corners() {
    // One run of billboard_vertex_count corners per particle, for every particle of every emitter.
    std::vector<particle_vertex> corners(size_t(emitter_count) * particles_per_emitter * billboard_vertex_count);
    particle_vertex* out = corners.data();
    for (int k = 0; k < emitter_count; ++k) {
        float pitch = 0, yaw = 0, third = 0;
        for (int i = 0; i < particles_per_emitter; ++i, out += billboard_vertex_count) {
            const particle_record& p = particles[k][i];
            // Angles are worked out for particles 0 and 1 and then each even index, so from 3 on
            // each odd particle reuses the angles of the one before it.
            if (i < 2 || i % 2 == 0) {
                yaw = third = 0;
                // yaw and third are zeroed before each call but pitch is not. The particle's y and
                // z are passed negated.
                look_angles(float(camera_position[0]), float(camera_position[1]), float(camera_position[2]), p.x,
                            -p.y, -p.z, &pitch, &yaw, &third);
            }
            billboard_corners(p, yaw, third, half_size, lifetime, out);
        }
    }
    return corners;
}

void view_set() {
    glClearColor(0.1f, 0.1f, 0.2f, 1);
    camera_apply();
}

void engine_frame() {
    view_set();
    particles_draw();
    glFinish();
}

void floor_frame(const std::vector<particle_vertex>& corners) {
    view_set();
    // The same state as the additive emitters: no depth writes, no culling or lighting, blending
    // ONE, ONE, and the white texture.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture_ids[white_slot]));
    constexpr GLsizei stride = sizeof(particle_vertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, &corners[0].x);
    glColorPointer(4, GL_FLOAT, stride, &corners[0].r);
    glTexCoordPointer(2, GL_FLOAT, stride, &corners[0].s);
    // All particles in one draw, with no work per particle.
    glDrawArrays(GL_QUADS, 0, GLsizei(corners.size()));
    // Restored, so the engine frame that follows starts from the same state.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // glFinish keeps the GPU work inside the timed frame.
    glFinish();
}

void BM_full_emitters(benchmark::State& state) {
    emitters_fill();
    const std::vector<particle_vertex> corners = floor_corners();
    frames_side_by_side(
        state, [] { engine_frame(); }, [&] { floor_frame(corners); }, "floor", width, height, clear_blue,
        "the particles are not on the screen");
    state.counters["particles_per_frame"] = double(emitter_count) * particles_per_emitter;
}
BENCHMARK(BM_full_emitters)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The context must exist before texture_make and any other GL call.
    gl_context_open(width, height);
    screen_width = width;
    screen_height = height;
    // What the capability report leaves.
    has_multitexture = GLEW_ARB_multitexture ? 1 : 0;
    VP = GLEW_ARB_vertex_buffer_object ? 1 : 0;
    camera_set_position(0, 0, 0);
    camera_set_angles(0, 0, 0);
    // Registered before the run, since both frames bind texture_ids[white_slot].
    texture_id_set(white_slot, int32_t(texture_make(255, 255, 255)));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
