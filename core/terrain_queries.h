// Read-only questions about the loaded terrain: the ground height and slopes under a
// world point, the shaded ground colour, the conversions between cell numbers and
// positions, and the repeat of the ground texture.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

// Height byte of cell (a, b); a cell outside the 1024 x 1024 grid reads as the nearest
// cell of the grid, so the neighbours of an edge cell never leave the table.
uint8_t map_height_of(int a, int b);
const map_cell& map_cell_of(int a, int b);

// Height and the two slope angles of the ground under world (x, z). Writes its outputs
// only when the point lies on the loaded map; otherwise the caller's values stay.
void terrain_height_at(float x, float z, float* height, float* slope_a, float* slope_b);
// Shaded colour (0..1) of the ground under (x, z), z taken in the stored sense (0 or
// more). Writes nothing off the map or on a cell of height byte 0.
void terrain_colour_at(float x, float z, float* r, float* g, float* b);
// Shaded colour of cell (a, b) (read as map_cell_of reads it) over `scale`: the shade
// factor times each colour byte, divided by it.
void terrain_cell_colour(int a, int b, float scale, float out[3]);
// Shade factor of a ground vertex from its own height byte and that of the next cell in
// j: a drop toward the next cell darkens quickly; always 0.35..0.7.
float terrain_shade(uint8_t here, uint8_t next);

// Cell number (from 1) to position: (i - 1) x 4, and its negated form (i - 1) x -4.
float grid_to_world(float cell);
float grid_to_world_negated(float cell);
// Position to cell number: trunc(x x 0.25) + 1 (truncation toward zero), and the negated
// form trunc(x x -0.25) + 1. Saturates at the int range; a NaN gives 0, no cell.
int world_to_grid(float x);
int world_to_grid_negated(float x);

// terrain_tiling = n and its float copy (command PC). 1, or 0 with nothing changed for
// n below 1: the renderer divides the cell index by it.
int terrain_tiling_set(int n);
