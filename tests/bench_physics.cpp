// Cost of one physics step with resting bodies among many solid blocks (the pair scan
// is quadratic in the solid objects), and of a probe march through the same field.
//   build/tests/bench_physics
#include <benchmark/benchmark.h>

#include "box_fixtures.h"
#include "core/physics.h"
#include "core/probe.h"
#include "graphics/graphics_init.h"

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

void BM_physics_step(benchmark::State& state) {
    field_build(int(state.range(0)), int(state.range(0)) / 10);
    for (auto _ : state) physics_step();
    physics_tables_reset();
}
BENCHMARK(BM_physics_step)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_probe_hits_any(benchmark::State& state) {
    field_build(int(state.range(0)), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(probe_hits_any(2, 5, 0, 0, 45, 0, 0, 100, 0.5f));
    physics_tables_reset();
}
BENCHMARK(BM_probe_hits_any)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
