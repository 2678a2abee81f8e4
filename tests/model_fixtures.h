// Small .glm texts for the loader, removal, keyframe and deformation tests, a small
// triangle pool that the loads grow, and the reset of the slots between tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "core/deformation.h"
#include "core/engine_state.h"
#include "core/keyframes.h"
#include "core/triangle_pool.h"

// A pool of 4096 records, so that loads of a few thousand triangles make it grow.
inline void pool_ready() {
    if (triangle_pool) return;
    pool_capacity = 4096;
    pool_reserve();
}

// Empties every slot that holds anything, as at start, and the loader's numbering; the
// keyframes of models keyframe_first..keyframe_end-1 (all of them unless asked).
inline void models_reset(int keyframe_first = 0, int keyframe_end = model_slot_count) {
    for (int s = 0; s < object_slot_count; ++s) {
        if (object_header[s].loaded == 0 && object_header[s].mesh_count == 0 && clone_source[s] == 0)
            continue;
        object_header[s] = {};
        std::memset(mesh_record[s], 0, sizeof(mesh_record[0]));
        std::memset(mesh_transform[s], 0, sizeof(mesh_transform[0]));
        std::memset(mesh_bounds[s], 0, sizeof(mesh_bounds[0]));
        clone_source[s] = 0;
        flat_shadow_flag[s] = shadow_caster_flag[s] = 0;
    }
    for (int m = keyframe_first; m < keyframe_end; ++m) {
        keyframe_free(m);
        keyframe_counts[m] = 0;
        anim_state[m] = {};
        keyframe_clamp[m] = 0;
    }
    triangle_count = 0;
    previous_mesh_last = 0;
    pool_used_end = 0;
}

// Vertex v of triangle t of a mesh tagged `tag`: (tag, t, v + 0.5); its normal
// (0, 1, tag) and texture coordinates (t, v).
inline std::string glm_vertex(float tag, int t, int v) {
    char line[96];
    snprintf(line, sizeof line, "%g, %d, %g,\n", tag, t, v + 0.5);
    return line;
}

enum glm_parts { glm_coords_only = 0, glm_with_normals = 1, glm_with_texcoords = 2, glm_with_all = 3 };

// One mesh: its coordinate block and, as asked, its normal and texture-coordinate blocks.
inline std::string glm_mesh(int triangles, float tag, int parts = glm_with_all) {
    std::string text = "float mesh_coords[] = {\n";
    for (int t = 0; t < triangles; ++t)
        for (int v = 0; v < 3; ++v) text += glm_vertex(tag, t, v);
    text += "};\n";
    if (parts & glm_with_normals) {
        text += "float mesh_normals[] = {\n";
        char line[64];
        for (int t = 0; t < triangles; ++t)
            for (int v = 0; v < 3; ++v) {
                snprintf(line, sizeof line, "0, 1, %g,\n", tag);
                text += line;
            }
        text += "};\n";
    }
    if (parts & glm_with_texcoords) {
        text += "float mesh_texcoords[] = {\n";
        char line[64];
        for (int t = 0; t < triangles; ++t)
            for (int v = 0; v < 3; ++v) {
                snprintf(line, sizeof line, "%d, %d,\n", t, v);
                text += line;
            }
        text += "};\n";
    }
    return text;
}

// The triangles of the mesh hold the shape glm_mesh wrote with that tag.
inline bool mesh_holds(int slot, int mesh, float tag, int triangles) {
    const mesh_record_entry& r = mesh_record[slot][mesh];
    if (r.last_triangle - r.first_triangle + 1 != triangles) return false;
    for (int t = 0; t < triangles; ++t) {
        const float* f = triangle_pool[r.first_triangle + t]->f;
        for (int v = 0; v < 3; ++v) {
            const float* p = f + 8 * v + 5;
            if (p[0] != tag || p[1] != static_cast<float>(t) || p[2] != v + 0.5f) return false;
        }
    }
    return true;
}
