// Probe queries (the cube of slot 7 marched along a heading), parent links, picking and
// the view switch.
#include "core/probe.h"

#include <cmath>

#include "core/collision.h"
#include "core/geometry.h"
#include "core/object_table.h"
#include "core/player.h"

pick_state_record pick_state;
int32_t pick_candidates[pick_candidate_count];
view_switch_record view_switch;

namespace {

constexpr double radians_per_degree = M_PI / 180.0;

// Stored angle of an angle: wrapped into 0..360, then 360 minus it.
float stored_of(float angle) {
    wrap_angle(&angle);
    return 360.0f - angle;
}

// The same stored angle written back in its wrapped form.
float stored_rewrap(float stored) { return stored_of(360.0f - stored); }

// Slot 0 and numbers outside the table count as unset.
bool slot_set(int object) { return object > 0 && object < object_slot_count; }

void visible_set(int object, int value) {
    if (slot_set(object)) object_header[object].visible = value;
}

struct probe_march {
    float direction[3];  // stored frame
    float half_size;
    int steps;
};

// Loads the probe cube at world (x, y, z) and moves it by the offset; false (probe
// parked) when the march could never meet anything.
bool probe_prepare(float x, float y, float z, float pitch, float yaw, float roll, float offset,
                   int steps, float half_size, probe_march* march) {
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
    float* rotation = mesh_transform[probe_object][0].rotation;
    rotation[0] = stored_of(pitch);
    rotation[1] = stored_of(yaw);
    rotation[2] = stored_of(roll);

    const double a = pitch * radians_per_degree, b = yaw * radians_per_degree;
    march->direction[0] = float(std::cos(a) * std::sin(b));
    march->direction[1] = float(std::sin(a));
    march->direction[2] = float(-std::cos(a) * std::cos(b));
    march->half_size = half_size;
    march->steps = steps < probe_step_limit ? steps : probe_step_limit;
    for (int k = 0; k < 3; ++k) p[k] += offset * march->direction[k];
    // A non-finite start, heading or size never touches anything: no march at all.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(p[k]) || !std::isfinite(march->direction[k])) return false;
    return std::isfinite(half_size) && march->steps > 0;
}

void probe_advance(const probe_march& march) {
    float* p = mesh_transform[probe_object][0].position;
    for (int k = 0; k < 3; ++k) p[k] += march.half_size * march.direction[k];
}

void probe_park() {
    object_header[probe_object].mesh_count = 0;
    float* p = mesh_transform[probe_object][0].position;
    p[0] = p[1] = p[2] = 0.0f;
    float* rotation = mesh_transform[probe_object][0].rotation;
    rotation[0] = rotation[1] = rotation[2] = 360.0f;
}

// Solid, loaded objects other than the probe, ascending; the march changes none of
// them, so the list is made once per query.
int16_t probe_targets[object_slot_count];

}  // namespace

uint8_t probe_hits_object(int object, float x, float y, float z, float pitch, float yaw,
                          float roll, float offset, int steps, float half_size) {
    probe_march march;
    uint8_t hit = 0;
    if (probe_prepare(x, y, z, pitch, yaw, roll, offset, steps, half_size, &march) &&
        object >= 0 && object < object_slot_count) {
        for (int s = 0; s < march.steps && !hit; ++s) {
            probe_advance(march);
            hit = collision_test(probe_object, object, 0, 0, 1);
        }
    }
    probe_park();
    return hit;
}

int probe_hits_any(float x, float y, float z, float pitch, float yaw, float roll, float offset,
                   int steps, float half_size) {
    probe_march march;
    int hit = 0;
    if (probe_prepare(x, y, z, pitch, yaw, roll, offset, steps, half_size, &march)) {
        int count = 0;
        for (int k = 0; k < object_slot_count; ++k)
            if (k != probe_object && solid_flag[k] && object_header[k].loaded == 1)
                probe_targets[count++] = static_cast<int16_t>(k);
        for (int s = 0; s < march.steps && !hit && count > 0; ++s) {
            probe_advance(march);
            for (int n = 0; n < count && !hit; ++n)
                hit = collision_test(probe_object, probe_targets[n], 0, 0, 1);
        }
    }
    probe_park();
    return hit;
}

void apply_object_links() {
    for (int j = 0; j < object_slot_count; ++j) {
        const int parent = parent_slot[j];
        if (parent == 0 || parent >= object_slot_count) continue;
        mesh_transform_entry& child = mesh_transform[j][0];
        const mesh_transform_entry& from = mesh_transform[parent][0];
        if (link_flags[j][link_position])
            for (int k = 0; k < 3; ++k) child.position[k] = from.position[k];
        if (link_flags[j][link_yaw]) {
            child.rotation[0] = stored_rewrap(child.rotation[0]);
            child.rotation[1] = stored_rewrap(from.rotation[1]);
            child.rotation[2] = stored_rewrap(child.rotation[2]);
        }
        if (link_flags[j][link_pitch_roll]) {
            child.rotation[0] = stored_rewrap(from.rotation[0]);
            child.rotation[1] = stored_rewrap(child.rotation[1]);
            child.rotation[2] = stored_rewrap(from.rotation[2]);
        }
    }
}

uint8_t pick_test() {
    for (int n = 0; n < pick_candidate_count && pick_candidates[n] != 0; ++n) {
        visible_set(pick_state.object, 0);
        visible_set(player_object, 1);
        if (collision_test(player_object, pick_candidates[n], 0, 0, 1)) {
            visible_set(pick_state.object, 1);
            visible_set(player_object, 0);
            pick_state.hit = 1;
            break;
        }
    }
    return pick_state.hit;
}

void follow_held_object() {
    if (!pick_state.enabled) return;
    pick_state.hit = 0;
    pick_test();
    const int held = pick_state.object;
    if (!slot_set(held) || player_object < 0 || player_object >= object_slot_count) return;
    mesh_transform_entry& pick = mesh_transform[held][0];
    const mesh_transform_entry& player = mesh_transform[player_object][0];
    for (int k = 0; k < 3; ++k) pick.position[k] = player.position[k];
    pick.rotation[0] = stored_rewrap(pick.rotation[0]);
    pick.rotation[1] = stored_rewrap(player.rotation[1]);
    pick.rotation[2] = stored_rewrap(player.rotation[2]);
}

int picking_set(uint8_t on, const int32_t* candidates, uint16_t pick_object) {
    if (pick_object >= object_slot_count) return object_refused;
    if (on && candidates)
        for (int n = 0; n < pick_candidate_count && candidates[n] != 0; ++n)
            if (!object_slot_valid(candidates[n])) return object_refused;
    pick_state.enabled = on;
    pick_state.object = pick_object;
    if (on)
        for (int n = 0; n < pick_candidate_count; ++n)
            pick_candidates[n] = candidates ? candidates[n] : 0;
    return object_ok;
}

int view_switch_arm(uint8_t armed, int object) {
    if (armed && !object_slot_valid(object)) return object_refused;
    view_switch.armed = armed;
    if (armed) view_switch.object = static_cast<uint16_t>(object);
    return object_ok;
}

void view_switch_apply() {
    if (function_key_held[0] && view_switch.armed) view_switch.mode = 1;
    if (function_key_held[1] && view_switch.armed) view_switch.mode = 0;
    if (view_switch.mode) {
        visible_set(pick_state.object, 0);
        visible_set(player_object, 0);
        visible_set(view_switch.object, 1);
        return;
    }
    visible_set(view_switch.object, 0);
    const bool held = pick_state.hit != 0;
    visible_set(pick_state.object, held ? 1 : 0);
    visible_set(player_object, held ? 0 : 1);
}
