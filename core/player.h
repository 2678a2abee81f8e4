// The interactive controllers: the free fly camera, keyboard and joystick walking of the
// player object, and mouse look with the camera rig or the first-person view. Their
// settings live in the Player section of core/engine_state.h.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

// Setters of the settings. Those with a result return object_ok, or object_refused
// (nothing changed) for an object outside 100..7999 or a value that is not finite.
int player_object_set(int object);
void mouse_look_mode_set(uint8_t mode);
void mouse_look_view_set(uint8_t view);
void movement_model_set(uint8_t on);
void player_move_switch_set(uint8_t on);
int walk_speed_factor_set(float factor);
int walk_anim_factor_set(float factor);
int turn_speed_factor_set(float factor);
// Jumping and crouching on or off, and the jump's strength.
int movement_option_set(uint8_t flag, float value);

// W, A, S, D move the camera 0.2 per call along its view; the angles are wrapped first.
void fly_camera_step();
// One frame of walking, turning, the walk cycle, carrying, jumping, crouching and
// standing on the ground, scaled by step_rate.
void player_move();
// One frame of mouse turning and camera placement: first-person from the view-switch
// object in the view mode, otherwise the camera rig behind the player.
void mouse_look();
