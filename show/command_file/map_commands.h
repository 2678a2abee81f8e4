// Commands of the command file that switch the terrain map, set the terrain switches and
// the draw distance, choose ground textures, build a shader program from two source files
// and start a piece of music. None of them answers.
#pragma once

#include "show/command_file/command_file.h"

int command_map_switch(const command_request* request, command_answer* answer);       // SA
int command_terrain_switches(const command_request* request, command_answer* answer);  // KC
int command_terrain_tiling(const command_request* request, command_answer* answer);    // PC
int command_ground_texture(const command_request* request, command_answer* answer);    // OC
int command_cell_texture(const command_request* request, command_answer* answer);      // QC
int command_shader_build(const command_request* request, command_answer* answer);      // IC
int command_music_play(const command_request* request, command_answer* answer);        // DA
