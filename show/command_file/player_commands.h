// Commands of the command file that place the camera or give it a target, choose the
// player object, set mouse look and player movement, and arm the view switch and the
// picking. None of them answers.
#pragma once

#include "show/command_file/command_file.h"

int command_camera_pose(const command_request* request, command_answer* answer);       // FC
int command_camera_target(const command_request* request, command_answer* answer);     // OA
int command_player_object(const command_request* request, command_answer* answer);     // WA
int command_mouse_look_mode(const command_request* request, command_answer* answer);   // NA
int command_mouse_look_view(const command_request* request, command_answer* answer);   // EC
int command_movement_model(const command_request* request, command_answer* answer);    // JB
int command_player_move_switch(const command_request* request, command_answer* answer);// BC
int command_walk_speed(const command_request* request, command_answer* answer);        // KB
int command_walk_anim(const command_request* request, command_answer* answer);         // LB
int command_turn_speed(const command_request* request, command_answer* answer);        // MB
int command_movement_option(const command_request* request, command_answer* answer);   // QB
int command_view_and_picking(const command_request* request, command_answer* answer);  // WB
