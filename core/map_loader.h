// Terrain maps: the height and colour grid of the ground and the map objects.
#pragma once

#include <cstdint>

extern uint8_t map_loaded;  // 1 while a terrain may be drawn and queried
