// Commands of the command file that put screen panels and screen text on and off, move
// panels, start and stop textured particle emitters, set lights and drive the screen
// colour and the trail settings. None of them answers.
#pragma once

#include "show/command_file/command_file.h"

int command_layer_set(const command_request* request, command_answer* answer);      // EA
int command_layer_jump(const command_request* request, command_answer* answer);     // HA
int command_layer_glide(const command_request* request, command_answer* answer);    // JA
int command_layer_hide(const command_request* request, command_answer* answer);     // IA
int command_text_set(const command_request* request, command_answer* answer);       // GA
int command_text_hide(const command_request* request, command_answer* answer);      // FA
int command_emitter_set(const command_request* request, command_answer* answer);    // RB
int command_emitter_remove(const command_request* request, command_answer* answer); // SB
int command_light_set(const command_request* request, command_answer* answer);      // VB
int command_colour_fade(const command_request* request, command_answer* answer);    // PB
int command_post_effect(const command_request* request, command_answer* answer);    // UB
