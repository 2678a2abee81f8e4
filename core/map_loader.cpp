// Terrain maps: the height and colour grid of the ground and the map objects.
#include "core/map_loader.h"

// No map is loaded yet, so the terrain is never drawn.
uint8_t map_loaded = 0;

// The map reader is not written yet: every map is taken as missing.
void map_load_terrain(const char*) {}
