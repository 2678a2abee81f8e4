// Objects made of plain mesh boxes for the collision, physics, follow and probe tests,
// and the reset of everything those modules read or write.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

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

// A small generator of its own, so that a seed gives the same scene everywhere.
struct scene_random {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    float real(float low, float high) { return low + (high - low) * float(next() % 1000000) / 1000000.0f; }
    bool chance(int percent) { return int(next() % 100) < percent; }
};

struct scene_plan {
    uint32_t seed;
    int objects;           // in distinct random slots, never the reserved 6 and 7
    float width, height;   // positions: x in 0..width, y in 0..height, stored z in -width..0
    float size_min, size_max;  // half sides of the boxes
    int movers_percent;    // objects with physics_flag (most with gravity too)
    bool oddities;         // several meshes, reversed boxes, wild places, bounce mode, a held pick
};

// Solid boxes scattered at random, some of them moving; a few neither solid nor loaded.
inline void random_scene_build(const scene_plan& plan) {
    physics_tables_reset();
    scene_random rng{plan.seed * 2654435761ull + 1};
    static int slots[object_slot_count];
    int free_count = 0;
    for (int s = 0; s < object_slot_count; ++s)
        if (s != pushout_slab && s != probe_object) slots[free_count++] = s;
    const int count = plan.objects < free_count ? plan.objects : free_count;
    for (int n = 0; n < count; ++n) {
        const int pick = n + int(rng.next() % uint32_t(free_count - n));
        const int slot = slots[pick];
        slots[pick] = slots[n];
        slots[n] = slot;

        box_bounds boxes[3];
        const int meshes = plan.oddities ? 1 + int(rng.next() % 3) : 1;
        for (int m = 0; m < meshes; ++m)
            for (int k = 0; k < 3; ++k) {
                const float half = rng.real(plan.size_min, plan.size_max);
                const float centre = m == 0 ? 0.0f : rng.real(-2 * half, 2 * half);
                boxes[m].min[k] = centre - half;
                boxes[m].max[k] = centre + half;
            }
        if (plan.oddities && rng.chance(2)) std::swap(boxes[0].min[1], boxes[0].max[1]);
        float p[3] = {rng.real(0, plan.width), rng.real(0, plan.height), -rng.real(0, plan.width)};
        if (plan.oddities && rng.chance(1)) p[rng.next() % 3] = rng.chance(50) ? NAN : INFINITY;
        box_object(slot, p, boxes, meshes, !rng.chance(4));
        if (rng.chance(2)) object_header[slot].loaded = 0;
        if (plan.oddities && rng.chance(1)) object_header[slot].mesh_count = 0;
        if (slot != 0 && rng.chance(plan.movers_percent)) {
            physics_flag[slot] = 1;
            gravity_flag[slot] = rng.chance(85) ? 1 : 0;
            if (plan.oddities && rng.chance(4)) ground_follow_flag[slot] = 1;
            for (int k = 0; k < 3; ++k) object_velocity[slot][k] = rng.real(-1, 1);
        }
    }
    if (plan.oddities && physics_flag[player_object]) pick_state.hit = 1;
}
