// Commands of the command file that switch the terrain map, set the terrain switches and
// the draw distance, choose ground textures, build a shader program from two source files
// and start a piece of music. None of them answers.
#pragma once

#include "core/platform_form.h"
#include "show/command_file/command_file.h"

int command_map_switch(const command_request* request, command_answer* answer);       // SA
int command_terrain_switches(const command_request* request, command_answer* answer);  // KC
int command_terrain_tiling(const command_request* request, command_answer* answer);    // PC
int command_ground_texture(const command_request* request, command_answer* answer);    // OC
int command_cell_texture(const command_request* request, command_answer* answer);      // QC
int command_shader_build(const command_request* request, command_answer* answer);      // IC
int command_music_play(const command_request* request, command_answer* answer);        // DA

// The name and slot that "DA" hands to the music player: the low 8 bits of L2 for the
// slot and the name of L1. The Linux program turns '\' into '/' and has 64 music
// handles; the Windows program passes the name as written and takes any slot byte,
// which becomes the alias of its MCI device. Returns 0, or 1 (nothing written) when the
// slot names no handle.
int music_command_prepare(const command_request* request, platform_form form, char name[command_line_size],
                          int32_t* slot);
