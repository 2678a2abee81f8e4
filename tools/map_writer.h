// Terrain maps in the engine's three files: hma1.dat (heights) and hma2.dat (colours),
// 24-bit BMPs whose pixels the loader takes as W runs of H pixels, pixel k of run r
// landing on cell (r, H - k); and hma3.dat, a TAB-separated grid of objects to place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Cells (i, j) for i = 0..width-1 and j = 1..height (row 0 is never loaded).
struct terrain_map {
    int width = 0, height = 0;
    std::vector<uint8_t> heights, red, green, blue;
};

terrain_map terrain_map_make(int width, int height);
size_t terrain_cell_index(const terrain_map& map, int i, int j);

// The two image files: header (54 bytes) and width x height x 3 pixel bytes.
std::string terrain_height_bytes(const terrain_map& map);
std::string terrain_colour_bytes(const terrain_map& map);

// The map "mars": 256 x 256 cells of red dust, dunes, craters and ridges, with a few
// green patches where the grass grows; the meteor camera's path stays low enough for
// its eye to pass over the ground.
terrain_map terrain_mars();
std::string object_grid_mars();
