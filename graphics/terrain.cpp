// The terrain renderer: ground, grass with its sway, and the reflection.
#include "graphics/terrain.h"

// The grass models are not loaded yet, so there is nothing to save.
void grass_sway_save() {}
// There is no terrain to draw yet.
void draw_terrain(uint8_t) {}
