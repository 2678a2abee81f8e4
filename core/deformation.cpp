// Mesh deformation, chunk bounds and the shared scratch buffer.
#include "core/deformation.h"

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

void scratch_buffer_free() {}
