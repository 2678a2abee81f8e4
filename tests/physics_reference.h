// The physics step and the probe queries as they were before the broad phase: every
// object tested against every other, every step of a march tested. The tests compare the
// engine's answers and tables with these; the benchmark times both. Also a copy of every
// table the step writes, to run both from the same place.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/collision.h"
#include "core/geometry.h"
#include "core/physics.h"
#include "core/player.h"
#include "core/probe.h"
#include "core/terrain_queries.h"
#include "graphics/shadow_stage.h"

// Every table the step writes, copied whole.
struct physics_tables {
    // One entry per object slot, which tables_save and tables_load copy as a single block; only
    // record 0 of each slot's transforms is kept, as the next field notes.
    std::vector<object_header_entry> header{object_slot_count};
    std::vector<mesh_transform_entry> transform{object_slot_count};  // record 0 of each slot
    mesh_bounds_entry slab{};
    std::vector<float> velocity = std::vector<float>(3 * object_slot_count);
    // Raw bytes the size of contact_side; tables_difference reads them as mesh_slot_count bytes
    // per slot.
    std::vector<uint8_t> sides = std::vector<uint8_t>(sizeof(contact_side));
    uint16_t hit_mesh = 0;
    uint8_t event = 0;
    colour_fade_record fade{};
};

inline void tables_save(physics_tables* t) {
    std::memcpy(t->header.data(), object_header, sizeof(object_header));
    for (int s = 0; s < object_slot_count; ++s) t->transform[s] = mesh_transform[s][0];
    // Only record 1 of the pushout_slab slot is kept; its other bounds records are neither saved
    // nor restored.
    t->slab = mesh_bounds[pushout_slab][1];
    std::memcpy(t->velocity.data(), object_velocity, sizeof(object_velocity));
    std::memcpy(t->sides.data(), contact_side, sizeof(contact_side));
    t->hit_mesh = last_hit_mesh;
    t->event = impact_event;
    t->fade = colour_fade;
}

inline void tables_load(const physics_tables& t) {
    std::memcpy(object_header, t.header.data(), sizeof(object_header));
    for (int s = 0; s < object_slot_count; ++s) mesh_transform[s][0] = t.transform[s];
    mesh_bounds[pushout_slab][1] = t.slab;
    std::memcpy(object_velocity, t.velocity.data(), sizeof(object_velocity));
    std::memcpy(contact_side, t.sides.data(), sizeof(contact_side));
    last_hit_mesh = t.hit_mesh;
    impact_event = t.event;
    colour_fade = t.fade;
}

// The first difference, bit for bit; empty when there is none.
inline std::string tables_difference(const physics_tables& a, const physics_tables& b) {
    // Slots are checked lowest first, and within a slot in the order header, place, velocity,
    // contact sides. The slab, hit mesh, event and fade are reached only when every slot matches.
    // memcmp compares bits, so 0.0f and -0.0f count as different.
    for (int s = 0; s < object_slot_count; ++s) {
        if (std::memcmp(&a.header[s], &b.header[s], sizeof(a.header[s])))
            return "header of " + std::to_string(s);
        if (std::memcmp(&a.transform[s], &b.transform[s], sizeof(a.transform[s])))
            return "place of " + std::to_string(s);
        if (std::memcmp(&a.velocity[3 * s], &b.velocity[3 * s], 3 * sizeof(float)))
            return "velocity of " + std::to_string(s);
        if (std::memcmp(&a.sides[s * mesh_slot_count], &b.sides[s * mesh_slot_count], mesh_slot_count))
            return "contact sides of " + std::to_string(s);
    }
    if (std::memcmp(&a.slab, &b.slab, sizeof(a.slab))) return "the slab";
    if (a.hit_mesh != b.hit_mesh)
        return "last_hit_mesh " + std::to_string(a.hit_mesh) + " against " + std::to_string(b.hit_mesh);
    if (a.event != b.event) return "impact_event";
    if (std::memcmp(&a.fade, &b.fade, sizeof(a.fade))) return "colour_fade";
    return "";
}

namespace reference {

// An object blocks only when it is solid and its loaded field is exactly 1.
inline bool obstacle(int k) { return solid_flag[k] && object_header[k].loaded == 1; }

// Tests i against each other obstacle. After a first hit it keeps calling collision_test from
// last_hit_mesh + 1, up to 255 more calls, while the hit mesh stays within collision_mesh_last.
inline void pair_scan(int i) {
    int scan = 1;
    int hits = 0;
    for (int k = 0; k < object_slot_count; ++k) {
        if (k == i || !obstacle(k)) continue;
        last_hit_mesh = 0;
        if (!collision_test(i, k, 1, 0, 1)) continue;
        for (int n = 0; n < 255 && last_hit_mesh <= collision_mesh_last; ++n)
            if (!collision_test(i, k, 1, 0, last_hit_mesh + 1)) break;
        // The fifth object hit in a pass restarts the scan from slot 0, since k = -1 becomes 0 on
        // the next iteration. There are at most six passes, and the sixth returns on its fifth
        // hit.
        if (++hits > 4) {
            if (scan == 6) return;
            ++scan;
            hits = 0;
            k = -1;
        }
    }
}

inline void object_step(int i, double r) {
    float* p = mesh_transform[i][0].position;
    float* v = object_velocity[i];
    const float y0 = p[1];
    float h = 0, slope_a = 0, slope_b = 0;
    terrain_height_at(p[0], -p[2], &h, &slope_a, &slope_b);

    if (pick_state.hit && i == player_object) {
        // While pick_state.hit is set, the player's velocity is replaced by gravity times 48 / r
        // instead of accumulating. With r = 60, each step under gravity_flag adds a tenth of
        // gravity.
        for (int k = 0; k < 3; ++k) v[k] = float(gravity[k] * 48 / r);
    } else if (gravity_flag[i]) {
        for (int k = 0; k < 3; ++k) v[k] = float(v[k] + gravity[k] * 6 / r);
    }

    const bool bounce = ground_follow_flag[i] != 0;
    // Below the terrain, the object is lifted onto it. A bouncing body keeps a third of its
    // vertical speed, reversed: v[1] = -3 becomes 1.02. Each nonzero slope scales its horizontal
    // component by 1 + 0.5 × sine of the truncated slope.
    if (h > p[1]) {
        p[1] = h;
        if (bounce) {
            if (slope_a != 0) v[0] += v[0] * 0.5f * sine_of_degrees(std::trunc(slope_a));
            if (slope_b != 0) v[2] += v[2] * 0.5f * sine_of_degrees(std::trunc(slope_b));
            v[1] *= -0.34f;
        } else if (v[1] < 0) {
            // A non-bouncing landing faster than impact_threshold raises impact_event and halves
            // components 1 and 2 of colour_fade.current. Its vertical speed is then zeroed.
            if (impact_threshold > 0 && v[1] < -impact_threshold) {
                impact_event = 1;
                colour_fade.current[1] *= 0.5f;
                colour_fade.current[2] *= 0.5f;
            }
            v[1] = 0;
        }
    }

    // The position before pair_scan measures how far the scan pushed the object. z is negated to
    // world sign so each component can be compared with the velocity.
    const float before_scan[3] = {p[0], p[1], p[2]};
    pair_scan(i);
    if (bounce) {
        const float world_push[3] = {p[0] - before_scan[0], p[1] - before_scan[1], -(p[2] - before_scan[2])};
        for (int k = 0; k < 3; ++k)
            if (world_push[k] * v[k] < 0) v[k] *= -0.34f;
        p[0] = float(p[0] + v[0] * 6 / r);
        p[1] = float(p[1] + v[1] * 6 / r);
        p[2] = float(p[2] - v[2] * 6 / r);
        return;
    }
    // Without gravity_flag and without bounce, the velocity never moves the object.
    if (!gravity_flag[i]) return;
    // A fall is stopped when the terrain or the scan left the object above its starting height.
    if (p[1] > y0 && v[1] < 0) v[1] = 0;
    p[0] = float(p[0] + v[0] * 6 / r);
    p[1] = float(p[1] + v[1] * 6 / r);
    p[2] = float(p[2] - v[2] * 6 / r);
    // With no vertical speed, the object ends at the height it began the step with.
    if (v[1] == 0) p[1] = y0;
}

inline void physics_step() {
    const double r = step_rate;
    // A rate that is zero, negative, NaN or infinite makes the whole step do nothing.
    if (!(r > 0) || !std::isfinite(r)) return;
    // Slot 0 is never stepped.
    for (int i = 1; i < object_slot_count; ++i)
        if (solid_flag[i] && physics_flag[i] && object_header[i].loaded == 1) object_step(i, r);
}

// Loads the probe and moves it by the offset; the step along the heading goes to step.
inline bool probe_prepare(float x, float y, float z, float pitch, float yaw, float roll, float offset,
                          int steps, float half_size, float* step) {
    // Each probe query rewrites the probe's single box, transform and position before moving it.
    // Coordinates use the same negated z as object_step.
    object_header[probe_object].mesh_count = 1;
    mesh_bounds_entry& box = mesh_bounds[probe_object][1];
    for (int k = 0; k < 3; ++k) {
        box.max[k] = half_size;
        box.min[k] = -half_size;
    }
    float* p = mesh_transform[probe_object][0].position;
    p[0] = x;
    p[1] = y;
    p[2] = -z;
    const float angles[3] = {pitch, yaw, roll};
    for (int k = 0; k < 3; ++k) {
        float a = angles[k];
        wrap_angle(&a);
        mesh_transform[probe_object][0].rotation[k] = 360.0f - a;
    }
    // Pitch 0 and yaw 0 give direction (0, 0, -1) in stored coordinates, which is +z in world
    // terms. Each step is half_size along this direction, so successive boxes of width 2 ×
    // half_size overlap by half.
    const double a = pitch * (M_PI / 180.0), b = yaw * (M_PI / 180.0);
    const float direction[3] = {float(std::cos(a) * std::sin(b)), float(std::sin(a)),
                                float(-std::cos(a) * std::cos(b))};
    for (int k = 0; k < 3; ++k) {
        p[k] += offset * direction[k];
        step[k] = half_size * direction[k];
    }
    // Returns false for non-finite input or when steps <= 0. By then the probe is already set up,
    // so callers park it either way.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(p[k]) || !std::isfinite(direction[k])) return false;
    return std::isfinite(half_size) && steps > 0;
}

// Leaves the probe with no mesh, at the origin, with every rotation at 360.
inline void probe_park() {
    object_header[probe_object].mesh_count = 0;
    for (float& c : mesh_transform[probe_object][0].position) c = 0.0f;
    for (float& c : mesh_transform[probe_object][0].rotation) c = 360.0f;
}

inline uint8_t probe_hits_object(int object, float x, float y, float z, float pitch, float yaw, float roll,
                                 float offset, int steps, float half_size) {
    float step[3];
    uint8_t hit = 0;
    // The probe moves one step before each test. With offset 0, half_size 1 and steps 3, it is
    // tested at 1, 2 and 3 units along the heading. An out-of-range object skips the march but
    // still parks the probe.
    if (probe_prepare(x, y, z, pitch, yaw, roll, offset, steps, half_size, step) && object >= 0 &&
        object < object_slot_count) {
        float* p = mesh_transform[probe_object][0].position;
        for (int s = 0; s < steps && !hit; ++s) {
            for (int k = 0; k < 3; ++k) p[k] += step[k];
            hit = collision_test(probe_object, object, 0, 0, 1);
        }
    }
    probe_park();
    return hit;
}

inline int probe_hits_any(float x, float y, float z, float pitch, float yaw, float roll, float offset, int steps,
                          float half_size) {
    float step[3];
    int hit = 0;
    if (probe_prepare(x, y, z, pitch, yaw, roll, offset, steps, half_size, step)) {
        float* p = mesh_transform[probe_object][0].position;
        for (int s = 0; s < steps && !hit; ++s) {
            for (int k = 0; k < 3; ++k) p[k] += step[k];
            // At each position, obstacles are tried in slot order. A hit at an earlier step wins
            // over any slot, and its collision_test value is returned.
            for (int k = 0; k < object_slot_count && !hit; ++k)
                if (k != probe_object && obstacle(k)) hit = collision_test(probe_object, k, 0, 0, 1);
        }
    }
    probe_park();
    return hit;
}

}  // namespace reference
