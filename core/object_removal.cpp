// Emptying an object slot. This first form clears the slot's header and the fields that
// removal always resets; giving the triangles back to the pool (compaction, GL buffer and
// keyframe release, chunk box rebuild) comes with the model loader work.
#include "core/object_table.h"

void remove_object(int slot) {
    if (!object_slot_valid(slot)) return;
    colour_override[slot] = colour_override_entry{};
    if (clone_source[slot] != 0) {
        // The shared triangles and buffers belong to the source.
        object_header[slot].loaded = 0;
        object_header[slot].mesh_count = 0;
        clone_source[slot] = 0;
        return;
    }
    if (object_header[slot].loaded == 0) return;
    int meshes = object_header[slot].mesh_count;
    if (meshes > mesh_table_width - 1) meshes = mesh_table_width - 1;
    for (int m = 1; m <= meshes; ++m) mesh_bounds[slot][m] = mesh_bounds_entry{};
    solid_flag[slot] = 0;
    if (slot < model_slot_count) keyframe_counts[slot] = 0;
    keyframe_clamp[slot] = 0;
    bump_texture[slot] = bump_texture_entry{};
    object_header[slot].loaded = 0;
}
