// Cost of one physics step and of a probe march, the engine's against the plain scan of
// every pair (the "plain" runs), side by side: resting bodies among many solid blocks, a
// scene of about 8,000 random objects, and probes over and through a field of blocks.
//   build/tests/bench_physics
#include <benchmark/benchmark.h>

#include "box_fixtures.h"
#include "core/physics.h"
#include "core/probe.h"
#include "graphics/graphics_init.h"
#include "physics_reference.h"

namespace {

constexpr int first_block = 1001;

// A grid of solid 2 x 2 x 2 blocks on the ground, a body resting on every tenth one.
void field_build(int blocks, int bodies) {
    physics_tables_reset();
    sine_table_build();
    for (int n = 0; n < blocks; ++n) cube_object(first_block + n, 4.0f * (n % 50), 1, -4.0f * (n / 50), 1);
    for (int n = 0; n < bodies; ++n) {
        const int s = 201 + n;
        const int under = first_block + 10 * n;
        cube_object(s, mesh_transform[under][0].position[0], 2.5f, mesh_transform[under][0].position[2]);
        physics_flag[s] = gravity_flag[s] = 1;
    }
}

template <void (*step)()>
void BM_field_step(benchmark::State& state) {
    field_build(int(state.range(0)), int(state.range(0)) / 10);
    for (auto _ : state) step();
    physics_tables_reset();
}
BENCHMARK_TEMPLATE(BM_field_step, physics_step)->Name("BM_physics_step")->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_field_step, reference::physics_step)->Name("BM_physics_step_plain")->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// 7,990 boxes of half sides 0.3..2 scattered over 400 x 30 x 400, half of them moving.
// Every timed step starts again from the scene as built.
template <void (*step)()>
void BM_scene_step(benchmark::State& state) {
    sine_table_build();
    random_scene_build({5, int(state.range(0)), 400, 30, 0.3f, 2.0f, 50, false});
    static physics_tables scene;
    tables_save(&scene);
    for (auto _ : state) {
        state.PauseTiming();
        tables_load(scene);
        state.ResumeTiming();
        step();
    }
    physics_tables_reset();
}
BENCHMARK_TEMPLATE(BM_scene_step, physics_step)->Name("BM_physics_scene")->Arg(7990)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_scene_step, reference::physics_step)->Name("BM_physics_scene_plain")->Arg(7990)->Unit(benchmark::kMillisecond)->Iterations(2);

// Over the field, 100 steps; and along a gap between two rows of blocks, 400 steps.
template <int (*probe)(float, float, float, float, float, float, float, int, float)>
void BM_probe_over(benchmark::State& state) {
    field_build(int(state.range(0)), 0);
    for (auto _ : state) benchmark::DoNotOptimize(probe(2, 5, 0, 0, 45, 0, 0, 100, 0.5f));
    physics_tables_reset();
}
BENCHMARK_TEMPLATE(BM_probe_over, probe_hits_any)->Name("BM_probe_hits_any")->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_probe_over, reference::probe_hits_any)->Name("BM_probe_hits_any_plain")->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

template <int (*probe)(float, float, float, float, float, float, float, int, float)>
void BM_probe_through(benchmark::State& state) {
    field_build(int(state.range(0)), 0);
    for (auto _ : state) benchmark::DoNotOptimize(probe(-2, 1, 2, 0, 90, 0, 0, 400, 0.5f));
    physics_tables_reset();
}
BENCHMARK_TEMPLATE(BM_probe_through, probe_hits_any)->Name("BM_probe_through_field")->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_probe_through, reference::probe_hits_any)->Name("BM_probe_through_field_plain")->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
