// Model loading speed: a .glm of about one million triangles with normals and texture
// coordinates against the same mesh as Wavefront OBJ read by tinyobjloader, once with
// every triangle's vertices written out (as .glm has them) and once indexed. Reports
// triangles per second for each and the ratios.
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/model_loader.h"
#include "core/triangle_pool.h"

namespace {

constexpr int grid_side = 708;  // 2 x 707 x 707 = 999,698 triangles
constexpr int64_t triangle_total = 2LL * (grid_side - 1) * (grid_side - 1);

std::string folder;
std::string glm_path, obj_flat_path, obj_indexed_path;

struct vertex {
    float p[3], n[3], uv[2];
};

vertex grid_vertex(int i, int j) {
    vertex v;
    const float x = i * 0.05f, z = j * 0.05f;
    const float y = 0.7f * std::sin(x * 0.9f) * std::cos(z * 1.3f);
    v.p[0] = x;
    v.p[1] = y;
    v.p[2] = -z;
    const float dx = 0.7f * 0.9f * std::cos(x * 0.9f) * std::cos(z * 1.3f);
    const float dz = -0.7f * 1.3f * std::sin(x * 0.9f) * std::sin(z * 1.3f);
    const float length = std::sqrt(dx * dx + 1 + dz * dz);
    v.n[0] = -dx / length;
    v.n[1] = 1 / length;
    v.n[2] = dz / length;
    v.uv[0] = static_cast<float>(i) / (grid_side - 1);
    v.uv[1] = static_cast<float>(j) / (grid_side - 1);
    return v;
}

// Corner grid points of triangle k of cell (i, j): two triangles per cell.
void triangle_corners(int i, int j, int k, int corners[3][2]) {
    const int a[2] = {i, j}, b[2] = {i + 1, j}, c[2] = {i + 1, j + 1}, d[2] = {i, j + 1};
    const int* order[2][3] = {{a, b, c}, {a, c, d}};
    for (int v = 0; v < 3; ++v) {
        corners[v][0] = order[k][v][0];
        corners[v][1] = order[k][v][1];
    }
}

void files_write() {
    FILE* glm = fopen(glm_path.c_str(), "w");
    FILE* flat = fopen(obj_flat_path.c_str(), "w");
    FILE* indexed = fopen(obj_indexed_path.c_str(), "w");
    if (!glm || !flat || !indexed) {
        fprintf(stderr, "cannot write the benchmark files in %s\n", folder.c_str());
        exit(1);
    }
    const char* const openers[3] = {"float grid_coords[] = {\n", "float grid_normals[] = {\n",
                                    "float grid_texcoords[] = {\n"};
    for (int block = 0; block < 3; ++block) {
        fputs(openers[block], glm);
        for (int i = 0; i + 1 < grid_side; ++i)
            for (int j = 0; j + 1 < grid_side; ++j)
                for (int k = 0; k < 2; ++k) {
                    int corners[3][2];
                    triangle_corners(i, j, k, corners);
                    for (auto& c : corners) {
                        const vertex v = grid_vertex(c[0], c[1]);
                        if (block == 0) fprintf(glm, "%.6f, %.6f, %.6f,\n", v.p[0], v.p[1], v.p[2]);
                        if (block == 1) fprintf(glm, "%.6f, %.6f, %.6f,\n", v.n[0], v.n[1], v.n[2]);
                        if (block == 2) fprintf(glm, "%.6f, %.6f,\n", v.uv[0], v.uv[1]);
                    }
                }
        fputs("};\n", glm);
    }

    int64_t next = 1;
    for (int i = 0; i + 1 < grid_side; ++i)
        for (int j = 0; j + 1 < grid_side; ++j)
            for (int k = 0; k < 2; ++k) {
                int corners[3][2];
                triangle_corners(i, j, k, corners);
                for (auto& c : corners) {
                    const vertex v = grid_vertex(c[0], c[1]);
                    fprintf(flat, "v %.6f %.6f %.6f\nvn %.6f %.6f %.6f\nvt %.6f %.6f\n", v.p[0], v.p[1],
                            v.p[2], v.n[0], v.n[1], v.n[2], v.uv[0], v.uv[1]);
                }
                fprintf(flat, "f %lld/%lld/%lld %lld/%lld/%lld %lld/%lld/%lld\n",
                        (long long)next, (long long)next, (long long)next, (long long)next + 1,
                        (long long)next + 1, (long long)next + 1, (long long)next + 2,
                        (long long)next + 2, (long long)next + 2);
                next += 3;
            }

    for (int i = 0; i < grid_side; ++i)
        for (int j = 0; j < grid_side; ++j) {
            const vertex v = grid_vertex(i, j);
            fprintf(indexed, "v %.6f %.6f %.6f\nvn %.6f %.6f %.6f\nvt %.6f %.6f\n", v.p[0], v.p[1],
                    v.p[2], v.n[0], v.n[1], v.n[2], v.uv[0], v.uv[1]);
        }
    for (int i = 0; i + 1 < grid_side; ++i)
        for (int j = 0; j + 1 < grid_side; ++j)
            for (int k = 0; k < 2; ++k) {
                int corners[3][2];
                triangle_corners(i, j, k, corners);
                fputc('f', indexed);
                for (auto& c : corners) {
                    const long long n = 1LL + c[0] * grid_side + c[1];
                    fprintf(indexed, " %lld/%lld/%lld", n, n, n);
                }
                fputc('\n', indexed);
            }
    fclose(glm);
    fclose(flat);
    fclose(indexed);
}

void rate_set(benchmark::State& state) {
    state.counters["triangles_per_second"] = benchmark::Counter(
        static_cast<double>(triangle_total) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_glm_load(benchmark::State& state) {
    for (auto _ : state) {
        if (glm_load(glm_path.c_str(), 201) != 1) state.SkipWithError("the .glm did not load");
        const mesh_record_entry& r = mesh_record[201][1];
        if (r.last_triangle - r.first_triangle + 1 != triangle_total)
            state.SkipWithError("wrong triangle count");
    }
    rate_set(state);
}

void obj_load(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        tinyobj::ObjReader reader;
        tinyobj::ObjReaderConfig config;
        config.triangulate = false;
        if (!reader.ParseFromFile(path, config)) state.SkipWithError("the OBJ did not load");
        if (reader.GetShapes().empty() ||
            reader.GetShapes()[0].mesh.indices.size() != static_cast<size_t>(3 * triangle_total))
            state.SkipWithError("wrong triangle count");
        benchmark::DoNotOptimize(reader.GetAttrib().vertices.data());
    }
    rate_set(state);
}

void BM_tinyobj_flat(benchmark::State& state) { obj_load(state, obj_flat_path); }
void BM_tinyobj_indexed(benchmark::State& state) { obj_load(state, obj_indexed_path); }

BENCHMARK(BM_glm_load)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_tinyobj_flat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_tinyobj_indexed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Keeps each benchmark's rate for the closing ratios.
class rate_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("triangles_per_second");
            if (it != run.counters.end() && !run.error_occurred)
                rates[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    char pattern[] = "/tmp/bench_glm_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = pattern;
    glm_path = folder + "/grid.glm";
    obj_flat_path = folder + "/grid_flat.obj";
    obj_indexed_path = folder + "/grid_indexed.obj";
    files_write();
    pool_reserve();

    rate_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double glm = reporter.rates["BM_glm_load/iterations:3/real_time"];
    for (const char* name : {"BM_tinyobj_flat", "BM_tinyobj_indexed"}) {
        const double obj = reporter.rates[std::string(name) + "/iterations:3/real_time"];
        if (glm > 0 && obj > 0)
            printf("glm / %s triangles per second: %.2f\n", name + 3, glm / obj);
    }
    unlink(glm_path.c_str());
    unlink(obj_flat_path.c_str());
    unlink(obj_indexed_path.c_str());
    rmdir(folder.c_str());
    return 0;
}
