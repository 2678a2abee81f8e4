// Stand-ins for the map switch and the terrain switches until the map loader and the
// terrain renderer with their setters are part of this tree: the declarations are theirs,
// and the weak bodies give way to their definitions. Remove this file when they arrive.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/map_loader.h"
#include "core/object_table.h"
#include "core/player_deps.h"
#include "core/terrain_queries.h"
#include "graphics/terrain.h"

extern int32_t map_id;
extern int32_t terrain_tiling;
extern float terrain_tiling_float;
extern float terrain_range;
extern uint8_t ground_transparency_on;
extern uint8_t terrain_reflection_on;

int map_switch(int id, const char* name, float x, float z);
void map_loaded_set(uint8_t value);
int terrain_tiling_set(int n);
int terrain_range_set(float range);
void ground_transparency_set(uint8_t on);
void terrain_reflection_set(uint8_t on);

__attribute__((weak)) int32_t map_id = 0;
__attribute__((weak)) int32_t terrain_tiling = 4;
__attribute__((weak)) float terrain_tiling_float = 4.0f;
__attribute__((weak)) float terrain_range = 64.0f;
__attribute__((weak)) uint8_t ground_transparency_on = 1;
__attribute__((weak)) uint8_t terrain_reflection_on = 1;

__attribute__((weak)) int map_switch(int id, const char*, float x, float z) {
    if (!std::isfinite(x) || !std::isfinite(z)) return 0;
    map_loaded = 0;
    map_id = id;
    object_set_position(player_object, (x - 1) * 4.0f, 0.0f, -(z - 1) * 4.0f);
    return 1;
}
__attribute__((weak)) void map_loaded_set(uint8_t value) { map_loaded = value; }
__attribute__((weak)) int terrain_tiling_set(int n) {
    if (n < 1) return 0;
    terrain_tiling = n;
    terrain_tiling_float = static_cast<float>(n);
    return 1;
}
__attribute__((weak)) int terrain_range_set(float range) {
    if (!std::isfinite(range) || range < 0) return 0;
    terrain_range = range;
    return 1;
}
__attribute__((weak)) void ground_transparency_set(uint8_t on) { ground_transparency_on = on; }
__attribute__((weak)) void terrain_reflection_set(uint8_t on) { terrain_reflection_on = on; }
