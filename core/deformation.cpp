// Mesh deformation, chunk bounds and the shared scratch buffer.
#include "core/deformation.h"

#include <unistd.h>

#include <cstdlib>

#include "core/engine_state.h"

float chunk_bounds[chunk_bounds_count][6];

void chunk_bounds_ground(int object) {
    if (object < 0 || object >= object_slot_count) return;
    if (!flat_shadow_flag[object] && !shadow_caster_flag[object]) return;
    int meshes = object_header[object].mesh_count;
    if (meshes > mesh_table_width - 1) meshes = mesh_table_width - 1;
    constexpr int64_t covered = int64_t{chunk_bounds_count} * 1000;
    for (int m = 1; m <= meshes; ++m) {
        int64_t first = mesh_record[object][m].first_triangle;
        int64_t last = mesh_record[object][m].last_triangle;
        if (first < 0) first = 0;
        if (last >= covered) last = covered - 1;
        // Every box holding one of the mesh's triangles, each visited once.
        for (int64_t c = first / 1000; first <= last && c <= last / 1000; ++c) {
            float* box = chunk_bounds[c];
            if (box[1] > 0) box[1] = 0;
            if (box[4] < 0) box[4] = 0;
        }
    }
}

namespace {

float* scratch_buffer = nullptr;
int64_t scratch_capacity = 0;  // entries of six floats

}  // namespace

float* scratch_reserve(int64_t n) {
    if (n <= 0) return nullptr;
    if (scratch_capacity != 0 && scratch_capacity >= n) return scratch_buffer;
    free(scratch_buffer);
    scratch_buffer = nullptr;
    scratch_capacity = 0;
    // The renderer cannot shade without it: wait for memory, but not for ever.
    for (int attempt = 0; attempt < 10 && !scratch_buffer; ++attempt) {
        if (attempt > 0) sleep(1);
        scratch_buffer = static_cast<float*>(malloc(static_cast<size_t>(n) * 6 * sizeof(float)));
    }
    if (scratch_buffer) scratch_capacity = n;
    return scratch_buffer;
}

void scratch_buffer_free() {
    free(scratch_buffer);
    scratch_buffer = nullptr;
    scratch_capacity = 0;
}
