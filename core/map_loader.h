// Terrain maps: the height and colour images of a map folder into the terrain grid, the
// objects of its object grid into slots from 1001 upward, and the switch between maps.
#pragma once

#include <cstdint>

#include "core/engine_state.h"
#include "core/platform_form.h"

// A map file's path: "../DATA/map/<name>/<file>" (Linux) or "..\DATA\map\<name>\<file>"
// (Windows) into `path` of map_path_size bytes; 0 when the name is missing or the path
// would not fit.
constexpr int map_path_size = 256;
int map_file_path(const char* name, const char* file, char* path, platform_form form = platform_native);

// Loads the height and colour images of the map folder "../DATA/map/<name>" into the
// terrain grid and sets map_loaded; a map that is not there changes nothing.
void map_load_terrain(const char* name);
// map_load_terrain, then the objects of the map's object grid hma3.dat: each long cell a
// flag digit and a model name, placed on its cell from slot 1001 upward.
void map_load_objects(const char* name);
// Hides the terrain, removes every map object (highest slot first) and clears the
// per-cell ground textures.
void remove_map_objects();
void cell_texture_grid_clear();
// Leaves the current map and puts the player and the camera on cell (x, z), counted
// from 1. The map named is not loaded: map_loaded stays 0 until it is set again. 1, or
// 0 with nothing changed for a cell that is not a finite number.
int map_switch(int id, const char* name, float x, float z);
// map_loaded = value (command KC): 1 shows the terrain already in the grid again.
void map_loaded_set(uint8_t value);
