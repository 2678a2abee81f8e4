// The head-up display with its lines, loading bar and loading log.
#pragma once

#include <cstdint>

extern uint8_t hud_master;  // HUD shown while the 0 key is held
extern uint8_t hud_text;    // HUD text switch, on after the first press of 0

// Copies a loaded file's name into the loading log, sets its fade to 1.0 and draws.
void hud_loading_log_add(const char* name);
