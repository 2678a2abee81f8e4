// Objects made of plain mesh boxes for the collision, physics, follow and probe tests,
// and the reset of everything those modules read or write.
#pragma once

#include <cstring>

#include "core/engine_state.h"
#include "core/player.h"
#include "graphics/shadow_stage.h"

struct box_bounds {
    float min[3];
    float max[3];
};

// A loaded object at stored position p whose meshes 1..count are the given boxes.
inline void box_object(int slot, const float* p, const box_bounds* boxes, int count,
                       bool solid = true) {
    object_header[slot] = {};
    object_header[slot].loaded = 1;
    object_header[slot].mesh_count = count;
    object_header[slot].visible = 1;
    std::memset(mesh_transform[slot], 0, sizeof(mesh_transform[0]));
    std::memset(mesh_bounds[slot], 0, sizeof(mesh_bounds[0]));
    for (int k = 0; k < 3; ++k) mesh_transform[slot][0].position[k] = p[k];
    for (int k = 0; k < 3; ++k) mesh_transform[slot][0].rotation[k] = 360.0f;
    for (int m = 1; m <= count; ++m)
        for (int k = 0; k < 3; ++k) {
            mesh_bounds[slot][m].min[k] = boxes[m - 1].min[k];
            mesh_bounds[slot][m].max[k] = boxes[m - 1].max[k];
        }
    solid_flag[slot] = solid ? 1 : 0;
}

// One box of half side h around the object's position.
inline void cube_object(int slot, float x, float y, float z, float h = 0.5f, bool solid = true) {
    const float p[3] = {x, y, z};
    const box_bounds box = {{-h, -h, -h}, {h, h, h}};
    box_object(slot, p, &box, 1, solid);
}

// Every slot and table these modules touch back to its state at start.
inline void physics_tables_reset() {
    std::memset(object_header, 0, sizeof(object_header));
    for (int s = 0; s < object_slot_count; ++s) {
        std::memset(&mesh_transform[s][0], 0, sizeof(mesh_transform[0][0]));
        std::memset(&mesh_bounds[s][0], 0, 2 * sizeof(mesh_bounds[0][0]));
    }
    std::memset(solid_flag, 0, sizeof(solid_flag));
    std::memset(physics_flag, 0, sizeof(physics_flag));
    std::memset(gravity_flag, 0, sizeof(gravity_flag));
    std::memset(ground_follow_flag, 0, sizeof(ground_follow_flag));
    std::memset(contact_side, 0, sizeof(contact_side));
    std::memset(object_velocity, 0, sizeof(object_velocity));
    std::memset(follow_flag, 0, sizeof(follow_flag));
    std::memset(follow_params, 0, sizeof(follow_params));
    std::memset(step_up_flag, 0, sizeof(step_up_flag));
    std::memset(parent_slot, 0, sizeof(parent_slot));
    std::memset(link_flags, 0, sizeof(link_flags));
    std::memset(walk_phase, 0, sizeof(walk_phase));
    std::memset(keyframe_counts, 0, sizeof(keyframe_counts));
    std::memset(anim_state, 0, sizeof(anim_state));
    std::memset(pick_candidates, 0, sizeof(pick_candidates));
    std::memset(function_key_held, 0, sizeof(function_key_held));
    pick_state = {};
    view_switch = {};
    last_hit_mesh = 0;
    impact_event = 0;
    impact_threshold = 2.3f;
    gravity[0] = 0.0f;
    gravity[1] = -0.3f;
    gravity[2] = 0.0f;
    colour_fade = colour_fade_record{{1, 1, 1}, {1, 1, 1}, 1};
    player_object = 200;
    step_rate = 40.0;
}
