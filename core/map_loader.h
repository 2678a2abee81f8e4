// Terrain maps: the height and colour grid of the ground and the map objects.
#pragma once

#include <cstdint>

extern uint8_t map_loaded;  // 1 while a terrain may be drawn and queried

// Loads the height and colour images of the map folder "../DATA/map/<name>" into the
// terrain grid and sets map_loaded; a map that is not there changes nothing.
void map_load_terrain(const char* name);
