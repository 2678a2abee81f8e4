// The head-up display with its lines, loading bar and loading log.
#include "graphics/hud.h"

uint8_t hud_master = 0;
uint8_t hud_text = 0;

// The loading log is not kept yet: loaders already report every file they open here.
void hud_loading_log_add(const char*) {}
