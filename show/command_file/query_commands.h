// Query commands of the command file: object positions and angles, the camera,
// distances, collisions and probes, the object on a map cell, the input tables, the view
// switch, picking and the hard-landing event. Each answers in engine.out.
#pragma once

#include "show/command_file/command_file.h"

int command_query_position(const command_request* request, command_answer* answer);    // ZA
int command_query_angles(const command_request* request, command_answer* answer);      // AB
int command_query_camera(const command_request* request, command_answer* answer);      // GC
int command_query_distance(const command_request* request, command_answer* answer);    // DB
int command_query_object_distance(const command_request* request, command_answer* answer);  // EB
int command_query_collision(const command_request* request, command_answer* answer);   // TA
int command_query_touching(const command_request* request, command_answer* answer);    // UA
int command_query_probe_object(const command_request* request, command_answer* answer);  // DC
int command_query_probe_any(const command_request* request, command_answer* answer);   // CC
int command_query_map_cell(const command_request* request, command_answer* answer);    // NB
int command_query_keys(const command_request* request, command_answer* answer);        // BB
int command_query_mouse(const command_request* request, command_answer* answer);       // CB
int command_query_view(const command_request* request, command_answer* answer);        // XB
int command_query_pick(const command_request* request, command_answer* answer);        // YB
int command_query_impact(const command_request* request, command_answer* answer);      // ZB
