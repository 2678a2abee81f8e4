// The terrain renderer: ground, grass with its sway, and the reflection.
#pragma once

#include <cstdint>

// Saves the vertex positions of the two grass objects so the sway can restore them.
void grass_sway_save();
// Draws one terrain pass: 0 grass and blended ground, 1 water, 3 grass, opaque ground
// and water, 5 the reflection.
void draw_terrain(uint8_t pass);
