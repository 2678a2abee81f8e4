// Follow targets: steering by three trial moves (straight on, 3 degrees left and right),
// the step forward, the arrival turn and the walk cycle of the object's keyframes.
#include "core/follow.h"

#include <cmath>

#include "core/geometry.h"
#include "core/object_table.h"
#include "core/physics.h"

uint8_t step_up_flag[object_slot_count];

namespace {

constexpr float probe_turn = 3.0f;      // degrees of the side trials
constexpr float phase_first = 1.001f;   // the walk cycle's first frame
constexpr float phase_margin = 0.001f;  // below the last keyframe

float angle_of_stored(float stored) {
    float a = 360.0f - stored;
    wrap_angle(&a);
    return a;
}

// Direction of yaw a in stored coordinates (the stored z falls as world z grows); a
// pitched object walks shorter steps.
void heading_direction(float ax, float a, float* d) {
    const float c = cosine_of_degrees(ax);
    d[0] = c * sine_of_degrees(a);
    d[1] = 0.0f;
    d[2] = -c * cosine_of_degrees(a);
}

float distance_after(const float* p, const float* target, float ax, float a, float q) {
    float d[3];
    heading_direction(ax, a, d);
    float sum = 0;
    for (int k = 0; k < 3; ++k) {
        const float e = p[k] + q * d[k] - target[k];
        sum += e * e;
    }
    return std::sqrt(sum);
}

// Stores the yaw and rewraps the other two stored angles.
void yaw_store(float* rotation, float ay) {
    wrap_angle(&ay);
    rotation[0] = 360.0f - angle_of_stored(rotation[0]);
    rotation[1] = 360.0f - ay;
    rotation[2] = 360.0f - angle_of_stored(rotation[2]);
}

// +1 turns toward ay + 3, -1 toward ay - 3, 0 when neither side trial beats d1.
int turn_choice(float d1, float d2, float d3) {
    if (d1 >= d2) return 1;
    if (d1 >= d3) return -1;
    return 0;
}

// Keeps the cycle within the model's keyframes and shows exactly that phase.
void walk_cycle_store(int o) {
    float& phase = walk_phase[o];
    const int count = keyframe_counts[o];
    if (!(phase >= phase_first)) phase = phase_first;  // NaN as well
    if (phase > count - phase_margin) phase = phase_first;
    anim_state[o].position = phase;
    anim_state[o].speed = 0.001;
}

}  // namespace

int follow_target_set(int object, float x, float y, float z, float speed, float turn_rate,
                      float final_heading) {
    if (!object_slot_valid(object)) return object_refused;
    const float values[6] = {x, y, z, final_heading, speed, turn_rate};
    for (float v : values)
        if (!std::isfinite(v)) return object_refused;
    float* params = follow_params[object];
    for (int k = 0; k < 6; ++k) params[k] = values[k];
    if (params[follow_final_heading] > 360.0f) params[follow_final_heading] = 360.0f;
    follow_flag[object] = 1;
    return object_ok;
}

void follow_target(int o) {
    if (!object_slot_valid(o)) return;
    const double r = step_rate;
    if (!(r > 0) || !std::isfinite(r)) return;  // a broken clock moves nothing
    float* p = mesh_transform[o][0].position;
    float* rotation = mesh_transform[o][0].rotation;
    const float* params = follow_params[o];
    const float target[3] = {params[follow_target_x], params[follow_target_y],
                             -params[follow_target_z]};
    const float speed = params[follow_speed];
    const float turn_rate = params[follow_turn_rate];
    const float heading = params[follow_final_heading];
    const float turn_step = float(60.0 * turn_rate / r);

    float dist_sq = 0;
    for (int k = 0; k < 3; ++k) dist_sq += (p[k] - target[k]) * (p[k] - target[k]);
    const float distance = std::sqrt(dist_sq);
    const float radius = float(speed / 3.0f * (25.0 / r));
    const float ax = angle_of_stored(rotation[0]);
    float ay = angle_of_stored(rotation[1]);
    const float q = distance / 4.0f;
    const bool cycle = o < model_slot_count;
    bool ends = false;

    if (radius <= distance) {
        const float d1 = distance_after(p, target, ax, ay, q);
        const float d2 = distance_after(p, target, ax, ay + probe_turn, q);
        const float d3 = distance_after(p, target, ax, ay - probe_turn, q);
        ay += float(turn_choice(d1, d2, d3)) * turn_step;
        wrap_angle(&ay);
        yaw_store(rotation, ay);
        float d[3];
        heading_direction(ax, ay, d);
        const float step = float(speed / r);
        for (int k = 0; k < 3; ++k) p[k] += step * d[k];
        if (cycle) walk_phase[o] = float(walk_phase[o] + 3.0 / r);
    } else {
        if (!(heading >= 0)) {
            ends = true;
        } else {
            const float diff = heading - ay;
            const float reach = 3.0f * turn_rate;
            if ((diff >= -reach && diff <= reach) || diff >= 360.0f - reach ||
                diff <= reach - 360.0f) {
                yaw_store(rotation, heading);
                ends = true;
            } else {
                const float d1 = distance_after(p, target, ax, heading, q);
                const float d2 = distance_after(p, target, ax, ay + probe_turn, q);
                const float d3 = distance_after(p, target, ax, ay - probe_turn, q);
                if (step_up_flag[o]) collision_step_up(o);
                const int turn = turn_choice(d1, d2, d3);
                if (turn == 0) {
                    ends = true;
                } else {
                    yaw_store(rotation, ay + float(turn) * turn_step);
                }
            }
        }
        if (cycle) {
            const double settle = 2.0 / r;
            float& phase = walk_phase[o];
            phase = float(phase >= keyframe_counts[o] / 2 ? phase + settle : phase - settle);
        }
    }
    if (cycle) walk_cycle_store(o);
    if (ends) follow_flag[o] = 0;
}

void follow_targets_all() {
    for (int o = 0; o < object_slot_count; ++o)
        if (follow_flag[o]) follow_target(o);
}
