// Emptying an object slot: its triangles go back to the pool (the tail is simply cut,
// a range in the middle is closed by moving every later record down and renumbering
// the other objects' meshes), its buffers, keyframes and options are released, and
// clones that draw its triangles are emptied with it.
#include <cstring>

#include "core/deformation.h"
#include "core/keyframes.h"
#include "core/object_table.h"
#include "graphics/vertex_buffers.h"

namespace {

// The clone way: the slot stops drawing, the triangles stay with their owner.
void clone_empty(int slot) {
    colour_override[slot] = colour_override_entry{};
    object_header[slot].loaded = 0;
    object_header[slot].mesh_count = 0;
    clone_source[slot] = 0;
    // Its buffer names are its source's: never delete them from here.
    std::memset(mesh_buffers[slot], 0, sizeof(mesh_buffers[0]));
}

// Empties the clones (direct or of clones) whose meshes lie in first..last, which are
// about to be given back, and returns one past the last triangle any other loaded
// object holds.
int64_t others_scan(int owner, int64_t first, int64_t last) {
    int64_t end = 0;
    for (int s = 0; s < object_slot_count; ++s) {
        if (s == owner || object_header[s].loaded < 1) continue;
        int meshes = object_header[s].mesh_count;
        if (meshes > mesh_table_width - 1) meshes = mesh_table_width - 1;
        bool inside = false;
        int64_t top = 0;
        for (int m = 1; m <= meshes; ++m) {
            const mesh_record_entry& r = mesh_record[s][m];
            if (r.last_triangle >= first && r.first_triangle <= last) inside = true;
            if (r.last_triangle + 1 > top) top = r.last_triangle + 1;
        }
        if (inside && clone_source[s] != 0)
            clone_empty(s);
        else if (top > end)
            end = top;
    }
    return end;
}

// What every removal resets besides the header.
void options_clear(int a) {
    keyframe_free(a);
    if (a < model_slot_count) keyframe_counts[a] = 0;
    object_header[a].loaded = 0;
    keyframe_clamp[a] = 0;
    bump_texture[a] = bump_texture_entry{};
    std::memset(occluder_list[a], 0, sizeof(int32_t) * 8);
    occlusion_params[a] = occlusion_params_entry{};
    object_shader[a] = 0;
    truform_mode[a] = 0;
    dof_flag[a] = 0;
    dof_range[a][0] = dof_range[a][1] = 0;
    flat_shadow_flag[a] = 0;
    shadow_caster_flag[a] = 0;
    cel_refresh_flag[a] = 0;
    cull_mode[a] = 0;
    shadow_receiver_flag[a] = 0;
    occlusion_flag[a] = 0;
    occlusion_skip[a] = 0;
}

// Moves the records after the removed range, up to the end of the used pool, down to
// `first` and renumbers the meshes of every other loaded object above the range.
void pool_compact(int a, int64_t first, int64_t last, int64_t others_end) {
    const int64_t removed = last - first + 1;
    int64_t end = pool_used_end > others_end ? pool_used_end : others_end;
    if (end > pool_capacity) end = pool_capacity;
    if (triangle_pool)
        for (int64_t t = last + 1; t < end; ++t) *triangle_pool[t - removed] = *triangle_pool[t];
    for (int s = 0; s < object_slot_count; ++s) {
        if (s == a || object_header[s].loaded < 1) continue;
        int meshes = object_header[s].mesh_count;
        if (meshes > mesh_table_width - 1) meshes = mesh_table_width - 1;
        for (int m = 1; m <= meshes; ++m) {
            mesh_record_entry& r = mesh_record[s][m];
            if (r.first_triangle > last) {
                r.first_triangle -= removed;
                r.last_triangle -= removed;
            }
        }
    }
    // One less than the removed count, as the loader's numbering expects; never below 0.
    const int64_t count = int64_t{triangle_count} - (last - first);
    triangle_count = static_cast<int32_t>(count < 0 ? 0 : count);
    pool_used_end = static_cast<int32_t>(end - removed);
}

}  // namespace

void remove_object(int a) {
    if (!object_slot_valid(a)) return;
    colour_override[a] = colour_override_entry{};
    if (clone_source[a] != 0) {
        clone_empty(a);
        return;
    }
    if (object_header[a].loaded < 1) return;

    int meshes = object_header[a].mesh_count;
    if (meshes > mesh_table_width - 1) meshes = mesh_table_width - 1;
    const int64_t first = meshes >= 1 ? mesh_record[a][1].first_triangle : 0;
    int64_t last = -1;
    for (int m = 1; m <= meshes; ++m) {
        mesh_bounds[a][m] = mesh_bounds_entry{};
        if (VP) mesh_buffers_delete(a, m);
        if (mesh_record[a][m].last_triangle > last) last = mesh_record[a][m].last_triangle;
    }
    solid_flag[a] = 0;

    // A range that is not a run of pool triangles gives nothing back; the slot is
    // emptied all the same.
    if (meshes < 1 || first < 0 || first > last || last >= pool_capacity) {
        options_clear(a);
        return;
    }
    const int64_t others_end = others_scan(a, first, last);
    if (others_end <= first) {
        // Nothing lies above: the tail of the used pool (always so for the scratch slot)
        // is simply cut off. The loader starts its next mesh previous_mesh_last + 1 past
        // triangle_count, so the rest of this model's last mesh is given back as well:
        // the next load lands on `first` again instead of creeping up the pool with every
        // reload of the same slot.
        triangle_count = static_cast<int32_t>(first >= 1 ? first - 1 : 0);
        previous_mesh_last = 0;
        pool_used_end = static_cast<int32_t>(others_end);
        options_clear(a);
        return;
    }
    pool_compact(a, first, last, others_end);
    options_clear(a);
    chunk_bounds_update();
    for (int s = 0; s < object_slot_count; ++s)
        if (object_header[s].loaded == 1 && (shadow_caster_flag[s] || flat_shadow_flag[s]))
            chunk_bounds_ground(s);
}
