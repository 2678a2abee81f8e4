// Player movement, fly camera and mouse look. Object angles are read in the user's sense
// (360 minus the stored value, wrapped) and stored back the same way; positions stay in
// the stored frame, where forward at heading 0 lowers z.
#include "core/player.h"

#include <cfloat>
#include <cmath>

#include "core/camera.h"
#include "core/collision.h"
#include "core/geometry.h"
#include "core/object_table.h"
#include "core/physics.h"
#include "core/probe.h"
#include "core/terrain_queries.h"

// The slot moved by the player controls. player_object_set accepts only 100 up to the last slot
// and leaves it unchanged otherwise.
int32_t player_object = 200;
uint8_t movement_model = 0;
// 1 means camera_follow with no new targets, 2 means the rig placement, and any other value leaves
// the camera alone after the mouse turning.
uint8_t mouse_look_mode = 2;
// 0 places no rig, 1..9 pick a row of placements in camera_rig_targets, and 10 or more keeps
// following the targets already set. 3 and 4 also shorten the backing-off march.
uint8_t mouse_look_view = 0;
float walk_speed_factor = 1.4f;
float walk_anim_factor = 1.0f;
float turn_speed_factor = 1.0f;
uint8_t player_move_switch = 1;
// Gates both jumping and crouching in jump_and_crouch; player_move_switch only gates the crouch
// key.
uint8_t jump_enabled = 0;
float jump_strength = 1.0f;
const uint8_t strafe_on = 0;
const uint8_t walk_back_on = 0;
const uint8_t look_height_on = 1;
const uint8_t mouse_turn_on = 1;
const uint8_t player_ground_follow_on = 1;

// Kept within phase_low..phase_high and below the model's keyframe count minus 0.001; leaving that
// range snaps it back to phase_low, so the cycle loops.
double player_walk_phase = 0.0;
// Set to 100 on a jump and lowered by 75/r per frame. Jumping and crouching are allowed only while
// it is below 1; at r = 60 it drops 1.25 a frame, so a jump blocks the next for 80 frames.
float jump_timer = 0.0f;
// Moves 10/f per frame between half of standing_eye_height and standing_eye_height, f being
// crouch_rate.
float eye_height = 3.0f;
float standing_eye_height = 3.0f;
uint8_t crouching = 0;
// Grows by dy/42 in mouse_look and is clamped to -3..3 there. It raises the rig's look point and
// can lower the player when a held object stops touching.
float look_height_offset = 0.0f;
// Set while the mouse turns faster than 0.8 per frame; it stops the idle settling of the walk
// cycle.
uint8_t mouse_turning = 0;
// Used unchanged as the eye of placements 5..7, which take no rig point.
float camera_fixed_eye[3] = {0.0f, 0.0f, 0.0f};

namespace {

constexpr int player_first = 100;
constexpr int player_last = object_slot_count - 1;
constexpr double phase_low = 1.001;
constexpr double phase_high = 4.999;
constexpr double degrees_to_radians = 3.14159265358979323846 / 180.0;

bool slot_ok(int object) { return object >= 0 && object < object_slot_count; }

// The user's angle from a stored one, wrapped into 0..360.
float angle_read(float stored) {
    float a = 360.0f - stored;
    wrap_angle(&a);
    return a;
}

// Inverse of angle_read. angle_store(-30) wraps to 330 and stores 30, and angle_read(30) gives 330
// back.
float angle_store(float angle) {
    wrap_angle(&angle);
    return 360.0f - angle;
}

// Heading in stored coordinates from the sine tables.
void heading_table(float pitch, float yaw, float* dir) {
    // At pitch 0 and yaw 0 this gives (0, 0, -1): forward lowers z in the stored frame.
    const float cp = cosine_of_degrees(pitch);
    dir[0] = cp * sine_of_degrees(yaw);
    dir[1] = sine_of_degrees(pitch);
    dir[2] = -cp * cosine_of_degrees(yaw);
}

// x and z of the player move by d along the heading; y stays.
void walk_along(float* position, float pitch, float yaw, double d) {
    float dir[3];
    heading_table(pitch, yaw, dir);
    position[0] = static_cast<float>(position[0] + d * dir[0]);
    position[2] = static_cast<float>(position[2] + d * dir[2]);
}

// A digit key and a letter key serve as alternatives for one direction.
bool key_held(unsigned char a, unsigned char b) { return key_state[a] || key_state[b]; }

// The unclamped frame rate for the crouch; before the first measurement (or after a
// broken one) the clamped step rate stands in, so the eye never jumps or turns NaN.
double crouch_rate() {
    return std::isfinite(frame_rate) && frame_rate > 0.0 ? frame_rate : step_rate;
}

// Walking and turning by keys and joystick; returns whether the player moved.
bool walk_keys(mesh_transform_entry& player, double r) {
    const bool view = view_switch.mode != 0;
    const float pitch = angle_read(player.rotation[0]);
    float yaw = angle_read(player.rotation[1]);
    // Distance per frame: 2 × 1.4 / 60 ≈ 0.047 at the defaults and r = 60.
    const double step = 2.0 * walk_speed_factor / r;
    bool moving = false;
    // Walking back needs walk_back_on or the view mode; otherwise the back key does nothing.
    if ((key_held('2', 's') || joystick_directions[3] || arrow_keys[3]) && (walk_back_on || view)) {
        walk_along(player.position, pitch, yaw, -step);
        moving = true;
    }
    if (key_held('8', 'w') || joystick_directions[2] || arrow_keys[2]) {
        walk_along(player.position, pitch, yaw, step);
        // The step-up runs after the forward move, so it tests the new place.
        if (step_up_flag[player_object] || pick_state.hit) collision_step_up(player_object);
        moving = true;
    }
    if (key_held('4', 'a') || joystick_directions[0] || arrow_keys[0]) {
        // In the view mode or with strafing the side keys step sideways. Otherwise they turn by 86
        // × turn_speed_factor / r degrees, about 1.43 at r = 60.
        if (view || strafe_on)
            walk_along(player.position, pitch, yaw - 90.0f, step);
        else
            yaw = static_cast<float>(yaw - 86.0 * turn_speed_factor / r);
        moving = true;
    }
    if (key_held('6', 'd') || joystick_directions[1] || arrow_keys[1]) {
        if (view || strafe_on)
            walk_along(player.position, pitch, yaw + 90.0f, step);
        else
            yaw = static_cast<float>(yaw + 86.0 * turn_speed_factor / r);
        moving = true;
    }
    // Written back on every call, so the stored yaw is rewrapped even when no key was held.
    player.rotation[1] = angle_store(yaw);
    return moving;
}

void walk_cycle(mesh_transform_entry& player, bool moving, double r) {
    const float pitch = angle_read(player.rotation[0]);
    const float yaw = angle_read(player.rotation[1]);
    if (moving) {
        player_walk_phase += 3.0 * walk_anim_factor / r;
    } else if (!mouse_turning) {
        // Idle settling: the cycle runs on to the nearer rest pose, the feet keeping
        // their place on the ground.
        if (player_walk_phase < 3.0) {
            // Below phase 3 the phase runs back and the player steps back 0.3 × factor / r,
            // stopping once the phase is at or below 1.1. From 3 up it runs forward to the wrap
            // and steps forward.
            if (player_walk_phase > 1.1) {
                walk_along(player.position, pitch, yaw, -0.3 * walk_speed_factor / r);
                player_walk_phase -= 2.0 * walk_anim_factor / r;
            }
        } else {
            player_walk_phase += 2.0 * walk_anim_factor / r;
            walk_along(player.position, pitch, yaw, 0.3 * walk_speed_factor / r);
        }
    }
    const int frames = keyframe_count(player_object);
    // The negated test also catches NaN, which becomes phase_low.
    if (!(player_walk_phase >= phase_low)) player_walk_phase = phase_low;
    if (player_walk_phase > frames - 0.001 || player_walk_phase > phase_high) player_walk_phase = phase_low;
    // Only slots below model_slot_count have keyframes set here.
    if (player_object < model_slot_count) {
        keyframe_set_position(player_object, static_cast<float>(player_walk_phase));
        keyframe_set_speed(player_object, 0.001f);
    }
}

void carry_picked(mesh_transform_entry& player, bool moving, double r) {
    const int held = pick_state.object;
    if (!pick_state.enabled || !slot_ok(held)) return;
    // While a hit is held, the pick is tested again with the player 1.5 higher. If that misses and
    // the look offset is negative, the player sinks by offset / r.
    if (pick_state.hit) {
        pick_state.hit = 0;
        player.position[1] += 1.5f;
        pick_test();
        player.position[1] -= 1.5f;
        pick_state.previous_hit = pick_state.hit;
        if (!pick_state.hit && look_height_offset < 0.0f)
            player.position[1] = static_cast<float>(player.position[1] + look_height_offset / r);
    }
    pick_state.hit = 0;
    // The held object is moved onto the player and tested against the candidates; pick_test sets
    // pick_state.hit on contact.
    mesh_transform_entry& pick = mesh_transform[held][0];
    for (int k = 0; k < 3; ++k) pick.position[k] = player.position[k];
    pick_test();
    // Touching nothing, the held object simply turns with the player.
    if (!pick_state.hit) {
        for (int k = 0; k < 3; ++k) pick.rotation[k] = player.rotation[k];
        return;
    }
    const mesh_transform_entry& viewer = mesh_transform[slot_ok(view_switch.object) ? view_switch.object : 0][0];
    if (view_switch.mode) {
        for (int k = 0; k < 3; ++k) pick.rotation[k] = viewer.rotation[k];
    } else {
        // Mouse tilt at 16/r degrees per unit of the last vertical delta.
        float pitch = static_cast<float>(angle_read(pick.rotation[0]) +
                                         16.0 / r * mouse_last_delta[1] * turn_speed_factor);
        // The held object tilts within 128..180 or 315..359: never through the player.
        if (pitch > 180.0f && pitch < 315.0f) pitch = 315.0f;
        const int whole = static_cast<int>(pitch);
        if (pitch < 128.0f || whole == 359 || whole == 360) pitch = 359.0f;
        pick.rotation[0] = angle_store(pitch);
        pick.rotation[1] = viewer.rotation[1];
        pick.rotation[2] = viewer.rotation[2];
    }
    // The player climbs or sinks with the held object's tilt. Pitch 330 (sine -0.5), factor 1.4
    // and r = 60 lift it 0.07 per frame.
    if (moving) {
        const double pitch = angle_read(pick.rotation[0]);
        player.position[1] = static_cast<float>(player.position[1] +
                                                std::sin(pitch * degrees_to_radians) * (-6.0 * walk_speed_factor) / r);
    }
}

void jump_and_crouch(double r) {
    if (jump_enabled) {
        if ((key_held('E', 'e') || joystick_buttons[0] || key_state[' ']) && jump_timer < 1.0f) {
            float& vy = object_velocity[player_object][1];
            // A jump starts only near vertical rest (|vy| < 0.07), but the timer is set either
            // way, so a held key cannot retry in mid-air.
            if (vy > -0.07f && vy < 0.07f) vy = 0.7f * jump_strength;
            jump_timer = 100.0f;
        }
        const double f = crouch_rate();
        if (player_move_switch && key_state['c']) {
            if (jump_timer < 1.0f) {
                crouching = 1;
                eye_height = static_cast<float>(eye_height - 10.0 / f);
                if (eye_height < standing_eye_height * 0.5f) eye_height = standing_eye_height * 0.5f;
            }
        } else {
            eye_height = static_cast<float>(eye_height + 10.0 / f);
            if (eye_height > standing_eye_height) {
                eye_height = standing_eye_height;
                crouching = 0;
            }
        }
    }
    // The timer decays even with jumping off.
    jump_timer = static_cast<float>(jump_timer - 75.0 / r);
    if (jump_timer < 0.0f) jump_timer = 0.0f;
}

// Pushes the player out of every solid object it touches, mesh after mesh; returns the
// number of objects touched.
int rig_push_out() {
    // A single pass in slot order, unlike the physics pair scan. Each push-out moves the player
    // before the next object is tested.
    int hits = 0;
    for (int j = 0; j < object_slot_count; ++j) {
        if (j == player_object || !solid_flag[j] || object_header[j].loaded != 1) continue;
        last_hit_mesh = 0;
        if (!collision_test(player_object, j, 1, 0, 1)) continue;
        ++hits;
        // Repeats on further meshes of the same object, at most 255 times.
        for (int n = 0; n < 255 && last_hit_mesh <= collision_mesh_last; ++n)
            if (!collision_test(player_object, j, 1, 0, last_hit_mesh + 1)) break;
    }
    return hits;
}

// The rig point: the player's place after backing away along its heading, stopped by
// solid objects. The player is put back where it stood.
void rig_point(mesh_transform_entry& player, float* q) {
    float saved[3];
    for (int k = 0; k < 3; ++k) saved[k] = player.position[k];
    const double pitch = angle_read(player.rotation[0]) * degrees_to_radians;
    const double yaw = angle_read(player.rotation[1]) * degrees_to_radians;
    // The back vector is the heading reversed, computed with std::sin and std::cos rather than the
    // tables.
    const double back[3] = {-std::cos(pitch) * std::sin(yaw), -std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    // Steps of 0.1: 2 units for view 4, 4 for view 3, 6 for the rest.
    const int steps = mouse_look_view == 4 ? 20 : mouse_look_view == 3 ? 40 : 60;
    for (int s = 0; s < steps; ++s) {
        for (int k = 0; k < 3; ++k) player.position[k] = static_cast<float>(player.position[k] + 0.1 * back[k]);
        // More than four objects touched in one step ends the march. The push-outs have already
        // moved the player, and that place becomes the rig point.
        if (rig_push_out() > 4) break;
    }
    // The player is restored here, so the march never moves it for good.
    for (int k = 0; k < 3; ++k) {
        q[k] = player.position[k];
        player.position[k] = saved[k];
    }
}

// World points from stored ones (z negated back), raised by dy.
void camera_rig_targets(const float* q, const float* p) {
    struct placement {
        int eye;       // 0 rig point, 1 fixed eye
        float eye_up;
        int look;      // 0 player, 1 rig point
        float look_up;
        bool offset;   // the mouse's look height counts
        float speed;
    };
    // Rows are indexed by mouse_look_view. Rows 5..7 look from camera_fixed_eye, and rows 8 and 9
    // look at the rig point instead of the player.
    static const placement placements[10] = {
        {0, 0, 0, 0, false, 0},        {0, 7, 0, 5.6f, true, 0.18f}, {0, 8, 0, 6.6f, true, 0.18f},
        {0, 6, 0, 4.6f, true, 0.1f},   {0, 3, 0, 2.6f, true, 0.18f}, {1, 0, 0, 0, false, 0.1f},
        {1, 0, 0, 2, false, 0.1f},     {1, 0, 0, 3, false, 0.1f},    {0, 2, 1, 0, false, 0.08f},
        {0, 4, 1, 0, false, 0.08f},
    };
    // mouse_look calls this only for views below 10, the size of the table.
    const placement& v = placements[mouse_look_view];
    float eye[3], look[3];
    // The fixed eye is already in world coordinates; only rig and player points get z negated.
    if (v.eye == 1) {
        for (int k = 0; k < 3; ++k) eye[k] = camera_fixed_eye[k];
    } else {
        eye[0] = q[0];
        eye[1] = q[1] + v.eye_up;
        eye[2] = -q[2];
    }
    const float* from = v.look == 1 ? q : p;
    look[0] = from[0];
    look[1] = from[1] + v.look_up + (v.offset ? look_height_offset : 0.0f);
    look[2] = -from[2];
    camera_target_set(eye[0], eye[1], eye[2], look[0], look[1], look[2], v.speed, 0.9f);
}

// Puts the view-switch object at the player plus the eye height, turns it by the mouse, and writes
// the camera from it.
void first_person(mesh_transform_entry& player, float dx, float dy, double r) {
    const int a_slot = view_switch.object;
    if (!slot_ok(a_slot)) return;
    mesh_transform_entry& a = mesh_transform[a_slot][0];
    for (int k = 0; k < 3; ++k) a.position[k] = player.position[k];
    a.position[1] += crouching ? eye_height : standing_eye_height;
    float pitch = angle_read(a.rotation[0]);
    // -24/r degrees per unit of delta: dy = 1 at r = 60 tilts by -0.4.
    pitch = static_cast<float>(pitch + -24.0 / r * dy * turn_speed_factor);
    wrap_angle(&pitch);
    // Never past straight up or straight down.
    if (pitch > 90.0f && pitch <= 180.0f) pitch = 90.0f;
    if (pitch > 180.0f && pitch < 270.0f) pitch = 270.0f;
    a.rotation[0] = angle_store(pitch);
    float yaw = static_cast<float>(angle_read(player.rotation[1]) + (-24.0 / r) * dx * turn_speed_factor);
    wrap_angle(&yaw);
    // Player and view object share the yaw, and the player takes the view object's roll.
    player.rotation[1] = angle_store(yaw);
    a.rotation[1] = player.rotation[1];
    player.rotation[2] = a.rotation[2];
    // camera_position holds the negated eye position.
    camera_position[0] = -a.position[0];
    camera_position[1] = -a.position[1];
    camera_position[2] = -a.position[2];
    camera_angles[0] = pitch;
    camera_angles[1] = yaw;
    camera_angles[2] = angle_read(a.rotation[2]);
}

}  // namespace

int player_object_set(int object) {
    // Refused slots leave player_object as it was.
    if (object < player_first || object > player_last) return object_refused;
    player_object = object;
    return object_ok;
}

void mouse_look_mode_set(uint8_t mode) { mouse_look_mode = mode; }
void mouse_look_view_set(uint8_t view) { mouse_look_view = view; }
void movement_model_set(uint8_t on) { movement_model = on; }
void player_move_switch_set(uint8_t on) { player_move_switch = on; }

namespace {
int factor_set(float* factor, float value) {
    // Only NaN and infinities are refused; zero and negative factors are accepted.
    if (!std::isfinite(value)) return object_refused;
    *factor = value;
    return object_ok;
}
}  // namespace

int walk_speed_factor_set(float factor) { return factor_set(&walk_speed_factor, factor); }
int walk_anim_factor_set(float factor) { return factor_set(&walk_anim_factor, factor); }
int turn_speed_factor_set(float factor) { return factor_set(&turn_speed_factor, factor); }

int movement_option_set(uint8_t flag, float value) {
    if (!std::isfinite(value)) return object_refused;
    // Flag and strength are set together or, for a non-finite strength, not at all.
    jump_enabled = flag;
    jump_strength = value;
    return object_ok;
}

void fly_camera_step() {
    // The angles are wrapped in place, so the wrapped values persist.
    for (float& a : camera_angles) wrap_angle(&a);
    const double p = camera_angles[0] / 180.0 * 3.14;
    const double y = camera_angles[1] / 180.0 * 3.14;
    const double quarter = 90.0 / 180.0 * 3.14;
    double* c = camera_position;
    if (key_held('W', 'w')) {
        c[0] -= 0.2 * std::sin(y) * std::cos(p);
        c[1] += 0.2 * std::sin(p);
        c[2] += 0.2 * std::cos(y) * std::cos(p);
    }
    // A and D move along the yaw turned by a quarter turn each way, keeping the height.
    if (key_held('A', 'a')) {
        c[0] -= 0.2 * std::sin(y - quarter);
        c[2] += 0.2 * std::cos(y - quarter);
    }
    if (key_held('S', 's')) {
        c[0] += 0.2 * std::sin(y) * std::cos(p);
        c[1] -= 0.2 * std::sin(p);
        c[2] -= 0.2 * std::cos(y) * std::cos(p);
    }
    if (key_held('D', 'd')) {
        c[0] -= 0.2 * std::sin(y + quarter);
        c[2] += 0.2 * std::cos(y + quarter);
    }
}

void player_move() {
    if (!slot_ok(player_object)) return;
    const double r = step_rate;
    mesh_transform_entry& player = mesh_transform[player_object][0];
    // The order matters: carry_picked needs whether the player moved, the view object follows the
    // position after carrying, and the ground check comes last.
    const bool moving = walk_keys(player, r);
    walk_cycle(player, moving, r);
    carry_picked(player, moving, r);
    if (view_switch.mode && slot_ok(view_switch.object))
        for (int k = 0; k < 3; ++k) mesh_transform[view_switch.object][0].position[k] = player.position[k];
    jump_and_crouch(r);
    if (player_ground_follow_on) {
        // Off the map the query leaves h alone and the player keeps its height.
        float h = -FLT_MAX, slope_a = 0.0f, slope_b = 0.0f;
        terrain_height_at(player.position[0], -player.position[2], &h, &slope_a, &slope_b);
        // The ground only lifts, never lowers. Landing 0.01 below the surface makes the same test
        // lift again on the next frame.
        if (h > player.position[1]) player.position[1] = h - 0.01f;
    }
}

void mouse_look() {
    // Halved on every call, before any early return, so a delta that is not replaced decays: 8
    // becomes 4, 2, 1.
    mouse_last_delta[0] *= 0.5f;
    mouse_last_delta[1] *= 0.5f;
    const float dx = mouse_last_delta[0];
    const float dy = mouse_last_delta[1];
    if (!slot_ok(player_object)) return;
    const double r = step_rate;
    mesh_transform_entry& player = mesh_transform[player_object][0];
    if (view_switch.mode) {
        first_person(player, dx, dy, r);
        return;
    }
    if (movement_model) {
        if (look_height_on) look_height_offset += dy / 42.0f;
        if (mouse_turn_on && dx != 0.0f) {
            // 8 × dx × factor / r degrees: dx = 3 at r = 60 turns 0.4.
            const float yaw = static_cast<float>(angle_read(player.rotation[1]) - 8.0 * dx * turn_speed_factor / r);
            player.rotation[1] = angle_store(yaw);
            mouse_turning = std::fabs(dx) > 0.8f ? 1 : 0;
        } else if (dx == 0.0f) {
            mouse_turning = 0;
        }
    }
    // The negated test also turns NaN into -3.
    if (!(look_height_offset >= -3.0f)) look_height_offset = -3.0f;
    if (look_height_offset > 3.0f) look_height_offset = 3.0f;
    // Halved on every frame in which a held object touches.
    if (pick_state.hit && pick_state.enabled) look_height_offset *= 0.5f;
    if (mouse_look_mode == 1) {
        camera_follow();
        return;
    }
    if (mouse_look_mode != 2 || mouse_look_view == 0) return;
    float p[3], q[3];
    for (int k = 0; k < 3; ++k) p[k] = player.position[k];
    // rig_point moves the player and puts it back, so p is copied first.
    rig_point(player, q);
    // Views of 10 or more keep the targets set earlier.
    if (mouse_look_view < 10) camera_rig_targets(q, p);
    camera_follow();
}
