// Model loading speed: a .glm of about one million triangles with normals and texture
// coordinates against the same mesh as Wavefront OBJ read by tinyobjloader, once with
// every triangle's vertices written out (as .glm has them) and once indexed. Every float
// the .glm load gives is checked against the OBJ loads'; reports the median rates of the
// rounds and the ratios.
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/model_loader.h"
#include "core/object_table.h"
#include "core/triangle_pool.h"

namespace {

// 708 points per side make 707 cells each way; the indexed OBJ lists the 708 x 708 = 501,264
// points once each.
constexpr int grid_side = 708;  // 2 x 707 x 707 = 999,698 triangles
constexpr int64_t triangle_total = 2LL * (grid_side - 1) * (grid_side - 1);

std::string folder;
std::string glm_path, obj_flat_path, obj_indexed_path;

struct vertex {
    float p[3], n[3], uv[2];
};

// Height field y = 0.7 sin(0.9x) cos(1.3z) with x = 0.05 i and z = 0.05 j, stored with z negated.
// The normal is (-dx, 1, -dz) normalised; negating z flips its last sign to +dz. Example i = j =
// 0: dx = 0.63, dz = 0, length ≈ 1.182, n ≈ (-0.533, 0.846, 0), uv = (0, 0).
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
    // Cell corners a, b, c, d go round the cell; k = 0 gives a b c and k = 1 gives a c d, so both
    // triangles share the diagonal a-c.
    const int a[2] = {i, j}, b[2] = {i + 1, j}, c[2] = {i + 1, j + 1}, d[2] = {i, j + 1};
    const int* order[2][3] = {{a, b, c}, {a, c, d}};
    for (int v = 0; v < 3; ++v) {
        corners[v][0] = order[k][v][0];
        corners[v][1] = order[k][v][1];
    }
}

// Writes all three files in one pass over the same i, j, k order, so triangle t means the same
// cells and corners in each. Each value is printed with %.6f in every file, so both parsers read
// the same decimal text; values_compare relies on that to match floats bit for bit.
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
    // Each block walks every triangle again, so block 0 holds positions, block 1 normals and block
    // 2 texture coordinates, all in the same corner order.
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

    // OBJ indices start at 1. Each triangle writes its own three v/vn/vt lines, so triangle t uses
    // 3t+1..3t+3 for position, normal and texture alike: triangle 0 uses 1, 2, 3 and triangle 1
    // uses 4, 5, 6.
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
    // The files are closed, and so flushed, before any benchmark reads them.
    fclose(glm);
    fclose(flat);
    fclose(indexed);
}

// The loads alternate within each round (one .glm, one flat OBJ, one indexed OBJ), so
// that a busy moment of the shared machine falls on all three alike; round 0 warms the
// page cache and the pool and is left out of the medians.
constexpr int round_count = 5;
// The position here is the `load` index used by round_seconds and round_record: 0 is the .glm, 1
// the flat OBJ, 2 the indexed OBJ.
const char* const load_names[3] = {"glm_load", "tinyobj_flat", "tinyobj_indexed"};

// Seconds of each load per timed round, by load.
std::vector<double> round_seconds[3];

// Every float of every loaded triangle vertex against tinyobjloader's value for the same
// corner: texture coordinates, normal and position, bit for bit. Empty when all agree.
std::string values_compare(const tinyobj::ObjReader& obj) {
    // Slot 201, mesh 1 is where BM_glm_load puts the model. The expected array gives the pool
    // layout compared against: 8 floats per vertex (2 texture, 3 normal, 3 position), 24 per
    // triangle.
    const mesh_record_entry& r = mesh_record[201][1];
    const tinyobj::attrib_t& attrib = obj.GetAttrib();
    const std::vector<tinyobj::index_t>& indices = obj.GetShapes()[0].mesh.indices;
    int64_t differing = 0;
    std::string first;
    for (int64_t t = 0; t < triangle_total; ++t) {
        // Triangle t of the .glm is at pool index first_triangle + t and OBJ entries 3t..3t+2,
        // because all files follow the same triangle order.
        const float* f = triangle_pool[r.first_triangle + t]->f;
        for (int v = 0; v < 3; ++v) {
            const tinyobj::index_t& index = indices[3 * t + v];
            const float expected[8] = {
                attrib.texcoords[2 * index.texcoord_index], attrib.texcoords[2 * index.texcoord_index + 1],
                attrib.normals[3 * index.normal_index], attrib.normals[3 * index.normal_index + 1],
                attrib.normals[3 * index.normal_index + 2], attrib.vertices[3 * index.vertex_index],
                attrib.vertices[3 * index.vertex_index + 1], attrib.vertices[3 * index.vertex_index + 2]};
            for (int k = 0; k < 8; ++k) {
                // Bit patterns are compared rather than ==, so 0.0 against -0.0 counts as a
                // difference.
                if (std::memcmp(&f[8 * v + k], &expected[k], sizeof(float)) == 0) continue;
                // Every differing float is counted, but only the first is described; %a prints
                // both values exactly in hex.
                if (differing++ == 0) {
                    char text[160];
                    snprintf(text, sizeof text, "triangle %lld vertex %d value %d: %a, OBJ %a",
                             static_cast<long long>(t), v, k, f[8 * v + k], expected[k]);
                    first = text;
                }
            }
        }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " values differ, first " + first;
}

// The OBJ readers of the last round, kept for the comparison with the .glm load.
tinyobj::ObjReader* obj_readers[2];
// The round whose .glm load slot 201 holds (-1: none), and the OBJ loads checked against it.
int glm_round = -1;
int loads_checked = 0;

// Round 0 is the warm-up and is never pushed. The counter is still set for every round; for
// example, 0.5 s gives 999,698 / 0.5 ≈ 2.0 M triangles per second.
void round_record(benchmark::State& state, int load, int round, double seconds) {
    if (round > 0) round_seconds[load].push_back(seconds);
    state.counters["triangles_per_second"] = triangle_total / seconds;
}

void BM_glm_load(benchmark::State& state, int round) {
    // The previous model is given back before the clock runs: only the reading is timed.
    if (object_header[201].loaded) remove_object(201);
    // Cleared before the load, so a failed .glm load leaves the OBJ loads of this round unchecked.
    glm_round = -1;
    double seconds = 0;
    int loaded = 0;
    // Iterations(1) makes this body run once. The time is set by hand, so only the glm_load call
    // counts.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        loaded = glm_load(glm_path.c_str(), 201);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    const mesh_record_entry& r = mesh_record[201][1];
    if (loaded != 1) {
        state.SkipWithError("the .glm did not load");
        return;
    }
    // Triangle ranges are inclusive, hence the + 1.
    if (object_header[201].mesh_count != 1 || r.last_triangle - r.first_triangle + 1 != triangle_total) {
        state.SkipWithError("wrong triangle count");
        return;
    }
    glm_round = round;
    round_record(state, 0, round, seconds);
}

// form 0 reads the flat OBJ and form 1 the indexed one. The reader is kept after the run for
// values_compare and is freed at the next round or in main.
void BM_tinyobj(benchmark::State& state, int round, int form) {
    const std::string& path = form == 0 ? obj_flat_path : obj_indexed_path;
    delete obj_readers[form];
    obj_readers[form] = new tinyobj::ObjReader;
    tinyobj::ObjReaderConfig config;
    // Every face already has three corners, so the indices must come to exactly 3 per triangle, as
    // checked below.
    config.triangulate = false;
    double seconds = 0;
    bool ok = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ok = obj_readers[form]->ParseFromFile(path, config);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    const tinyobj::ObjReader& obj = *obj_readers[form];
    if (!ok) {
        state.SkipWithError("the OBJ did not load");
        return;
    }
    if (obj.GetShapes().empty() ||
        obj.GetShapes()[0].mesh.indices.size() != static_cast<size_t>(3 * triangle_total)) {
        state.SkipWithError("wrong triangle count");
        return;
    }
    // The .glm of this round was loaded just before: its values must be the OBJ's.
    if (glm_round == round) {
        const std::string difference = values_compare(obj);
        if (!difference.empty()) {
            state.SkipWithError(("the .glm and the OBJ differ: " + difference).c_str());
            return;
        }
        ++loads_checked;
    }
    round_record(state, 1 + form, round, seconds);
}

// Rounds 0..round_count make 6 rounds. Within each round the registration order is .glm, flat,
// indexed, and the benchmarks run in that order.
void benchmarks_register() {
    for (int round = 0; round <= round_count; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark((load_names[0] + suffix).c_str(), BM_glm_load, round)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        for (int form = 0; form < 2; ++form)
            benchmark::RegisterBenchmark((load_names[1 + form] + suffix).c_str(), BM_tinyobj, round,
                                         form)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
}

// Takes a copy, so sorting leaves round_seconds unchanged. Five values give the one at index 2;
// four give the mean of indices 1 and 2. An empty list gives 0, which main uses to skip printing.
double median_of(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // mkdtemp replaces the XXXXXX in place and returns null on failure.
    char pattern[] = "/tmp/bench_glm_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = pattern;
    glm_path = folder + "/grid.glm";
    obj_flat_path = folder + "/grid_flat.obj";
    obj_indexed_path = folder + "/grid_indexed.obj";
    files_write();
    pool_reserve();

    benchmarks_register();
    benchmark::RunSpecifiedBenchmarks();
    const double glm = median_of(round_seconds[0]);
    printf("medians of %d rounds after one warm-up round; the .glm values equal the OBJ values "
           "to the bit in %d of %d OBJ loads:\n",
           round_count, loads_checked, 2 * (round_count + 1));
    for (int load = 0; load < 3; ++load) {
        const double seconds = median_of(round_seconds[load]);
        if (seconds > 0)
            printf("  %-16s %8.1f ms  %6.2f M triangles per second\n", load_names[load], 1e3 * seconds,
                   triangle_total / seconds / 1e6);
    }
    for (int form = 1; form <= 2; ++form) {
        const double obj = median_of(round_seconds[form]);
        // Printed only when both loads kept the same number of rounds. The time ratio obj/glm
        // equals the rate ratio glm/obj; for example, 1.0 s against 0.2 s prints 5.00.
        if (glm > 0 && obj > 0 && round_seconds[0].size() == round_seconds[form].size())
            printf("glm / %s triangles per second: %.2f\n", load_names[form], obj / glm);
    }
    for (tinyobj::ObjReader*& reader : obj_readers) {
        delete reader;
        reader = nullptr;
    }
    unlink(glm_path.c_str());
    unlink(obj_flat_path.c_str());
    unlink(obj_indexed_path.c_str());
    // rmdir succeeds only after all three files have been unlinked.
    rmdir(folder.c_str());
    return 0;
}
