// The head-up display with its lines, loading bar and loading log.
#include "graphics/hud.h"

uint8_t hud_master = 0;
uint8_t hud_text = 0;
