// Follow targets: objects sent walking to a point. Each frame a walking object turns
// toward the point by trial moves, steps forward and plays its keyframes as a walk
// cycle; on arrival it turns to an optional final heading and settles its animation.
#pragma once

#include "core/engine_state.h"

// follow_params fields, by index.
enum follow_param_kind {
    follow_target_x = 0,
    follow_target_y = 1,
    follow_target_z = 2,  // world z
    follow_final_heading = 3,  // degrees, at most 360; negative = none
    follow_speed = 4,          // units per second
    follow_turn_rate = 5,      // x 60 degrees per second
};

// Sends the object walking to world (x, y, z). A final heading above 360 is kept as 360.
// Refused (object_refused from core/object_table.h, nothing changed) for a slot outside
// the table or a non-finite value.
int follow_target_set(int object, float x, float y, float z, float speed, float turn_rate,
                      float final_heading);
// One step of one walking object; clears follow_flag when the walk ends.
void follow_target(int object);
// One step of every object whose follow_flag is set, in slot order.
void follow_targets_all();
