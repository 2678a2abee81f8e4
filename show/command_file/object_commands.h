// Commands of the command file that load, remove, clone, place, turn, move and show
// objects, set their per-mesh textures, shader, parent link and refresh flag, drive the
// keyframe animation and set following and physics. None of them answers.
#pragma once

#include "show/command_file/command_file.h"

int command_object_load(const command_request* request, command_answer* answer);       // BA
int command_object_remove(const command_request* request, command_answer* answer);     // CA
int command_object_clone(const command_request* request, command_answer* answer);      // MC
int command_object_position(const command_request* request, command_answer* answer);   // MA
int command_object_rotation(const command_request* request, command_answer* answer);   // RA
int command_object_forward(const command_request* request, command_answer* answer);    // FB
int command_object_visible(const command_request* request, command_answer* answer);    // TB
int command_object_parent(const command_request* request, command_answer* answer);     // NC
int command_mesh_primary(const command_request* request, command_answer* answer);      // HB
int command_mesh_second(const command_request* request, command_answer* answer);       // IB
int command_object_shader(const command_request* request, command_answer* answer);     // HC
int command_cel_refresh(const command_request* request, command_answer* answer);       // JC
int command_keyframe_speed(const command_request* request, command_answer* answer);    // PA
int command_keyframe_position(const command_request* request, command_answer* answer); // QA
int command_keyframe_clamp(const command_request* request, command_answer* answer);    // OB
int command_follow_target(const command_request* request, command_answer* answer);     // GB
int command_physics_flags(const command_request* request, command_answer* answer);     // VA
int command_impact_threshold(const command_request* request, command_answer* answer);  // AC
int command_gravity(const command_request* request, command_answer* answer);           // LC
