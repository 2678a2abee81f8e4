// Camera, player and input setting commands. Every real that lands in a table must be
// finite and every object number must lie in the object table: a request that fails a
// check changes nothing.
#include "show/command_file/player_commands.h"

#include "core/camera.h"
#include "core/object_table.h"
#include "core/player.h"
#include "core/probe.h"

namespace {

int result_of(int setter_result) { return setter_result == object_ok ? command_done : command_refused; }

uint8_t low_byte(const char* line) { return static_cast<uint8_t>(parameter_int(line) & 0xFF); }
uint16_t low_half(const char* line) { return static_cast<uint16_t>(parameter_int(line) & 0xFFFF); }

constexpr int view_candidate_first_line = 5;  // L6..L37
constexpr int view_candidate_lines = 32;

}  // namespace

int command_camera_pose(const command_request* request, command_answer*) {
    float v[6];
    if (parameter_reals(request, 0, 6, v) != 0) return command_refused;
    camera_set_position(v[0], v[1], v[2]);
    camera_set_angles(v[3], v[4], v[5]);
    return command_done;
}

int command_camera_target(const command_request* request, command_answer*) {
    float v[8];
    if (parameter_reals(request, 0, 8, v) != 0) return command_refused;
    camera_target_set(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    return command_done;
}

int command_player_object(const command_request* request, command_answer*) {
    return result_of(player_object_set(parameter_int(request->lines[0])));
}

int command_mouse_look_mode(const command_request* request, command_answer*) {
    mouse_look_mode_set(low_byte(request->lines[0]));
    return command_done;
}

int command_mouse_look_view(const command_request* request, command_answer*) {
    mouse_look_view_set(low_byte(request->lines[0]));
    return command_done;
}

int command_movement_model(const command_request* request, command_answer*) {
    movement_model_set(parameter_flag(request->lines[0]));
    return command_done;
}

int command_player_move_switch(const command_request* request, command_answer*) {
    player_move_switch_set(parameter_flag(request->lines[0]));
    return command_done;
}

int command_walk_speed(const command_request* request, command_answer*) {
    return result_of(walk_speed_factor_set(parameter_real(request->lines[0])));
}

int command_walk_anim(const command_request* request, command_answer*) {
    return result_of(walk_anim_factor_set(parameter_real(request->lines[0])));
}

int command_turn_speed(const command_request* request, command_answer*) {
    return result_of(turn_speed_factor_set(parameter_real(request->lines[0])));
}

int command_movement_option(const command_request* request, command_answer*) {
    return result_of(movement_option_set(parameter_flag(request->lines[0]), parameter_real(request->lines[1])));
}

int command_view_and_picking(const command_request* request, command_answer*) {
    const int32_t object_a = parameter_int(request->lines[0]);
    const uint8_t armed = parameter_flag(request->lines[1]);
    const uint8_t view_mode = parameter_flag(request->lines[2]);
    const uint16_t pick_object = low_half(request->lines[3]);
    const uint8_t picking_on = parameter_flag(request->lines[4]);
    int32_t candidates[pick_candidate_count] = {};
    for (int n = 0; n < view_candidate_lines; ++n)
        candidates[n] = parameter_int(request->lines[view_candidate_first_line + n]);
    // Every number is checked before anything changes, so that a refused request does
    // not leave the view switch armed with the picking still off. Object A counts by
    // its low 16 bits, as the view switch keeps it.
    const int32_t slot_a = object_a & 0xFFFF;
    if (armed && !object_slot_valid(slot_a)) return command_refused;
    if (pick_object >= object_slot_count) return command_refused;
    if (picking_on)
        for (int n = 0; n < pick_candidate_count && candidates[n] != 0; ++n)
            if (!object_slot_valid(candidates[n])) return command_refused;
    view_switch_arm(armed, slot_a);
    view_switch.mode = view_mode;
    picking_set(picking_on, candidates, pick_object);
    return command_done;
}
