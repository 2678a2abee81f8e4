// Read-only questions about the loaded terrain: the ground height and slopes under a
// world point, the shaded ground colour, the conversions between cell numbers and
// positions, and the repeat of the ground texture.
#include "core/terrain_queries.h"

#include <cmath>
#include <limits>

int32_t terrain_tiling = 4;
float terrain_tiling_float = 4.0f;

namespace {

// 57.29577 / 3.14, not 180 / pi: a slope comes out at about a third of its angle.
float slope_angle(int difference, float scale) {
    return float(atanf(float(difference) * scale) * 57.29577 / 3.14);
}

int grid_index_clamped(int v) { return v < 0 ? 0 : (v >= map_grid_side ? map_grid_side - 1 : v); }

// trunc(v) + 1 as an int, saturated; NaN has no cell.
int cell_number_of(double v) {
    if (std::isnan(v)) return 0;
    const double t = std::trunc(v) + 1.0;
    if (t >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(t);
}

}  // namespace

const map_cell& map_cell_of(int a, int b) {
    return map_grid[grid_index_clamped(a) * map_grid_side + grid_index_clamped(b)];
}

uint8_t map_height_of(int a, int b) { return map_cell_of(a, b).height; }

// Any map_loaded other than 0 answers: command KC stores whatever low byte it is given,
// and only 0 means that there is no ground.
void terrain_height_at(float x, float z, float* height, float* slope_a, float* slope_b) {
    if (map_loaded == 0 || !std::isfinite(x) || !std::isfinite(z)) return;
    if (x < 0 || z > 0 || map_size.width == 0 || map_size.height == 0) return;
    const float cx = x * 0.25f, cz = -z * 0.25f;
    if (cx > map_size.width || cz > map_size.height) return;
    const int i = int(cx), j = int(cz);
    const float fx = cx - float(i), fz = cz - float(j);

    const int here = map_height_of(i, j);
    *slope_a = slope_angle(map_height_of(i, j - 1) - here, 0.5f);
    *slope_b = slope_angle(map_height_of(i - 1, j) - here, 0.5f);

    const double near_row = here * (1.0 - fx) + map_height_of(i + 1, j) * double(fx);
    const double far_row = map_height_of(i, j + 1) * (1.0 - fx) + map_height_of(i + 1, j + 1) * double(fx);
    const float h = float(near_row * (1.0 - fz) + far_row * fz);
    float ground = h * 0.5f - 64.0f;
    if (ground < 0) ground = 0;  // the water level is the floor
    *height = ground;
}

float terrain_shade(uint8_t here, uint8_t next) {
    // Over a cell of height 0 the ratio has no finite value: take it as level ground.
    float f = here == 0 ? 1.0f : float(next) / float(here);
    if (f < 1.0f) f = f + 20.0f * (f - 1.0f);
    if (f < 0.5f) f = 0.5f;
    if (f > 1.0f) f = 1.0f;
    return f * 0.7f;
}

void terrain_colour_at(float x, float z, float* r, float* g, float* b) {
    if (map_loaded == 0 || !std::isfinite(x) || !std::isfinite(z)) return;
    if (x < 0 || z < 0 || map_size.width == 0 || map_size.height == 0) return;
    if (x * 0.25f > map_size.width || z * 0.25f > map_size.height) return;
    const int i = int(x * 0.25f), j = int(z * 0.25f);
    if (map_height_of(i, j) == 0) return;
    float colour[3];
    terrain_cell_colour(i, j, 255.0f, colour);
    *r = colour[0];
    *g = colour[1];
    *b = colour[2];
}

void terrain_cell_colour(int a, int b, float scale, float out[3]) {
    const map_cell& c = map_cell_of(a, b);
    const float f = terrain_shade(c.height, map_height_of(a, b + 1));
    out[0] = f * c.red / scale;
    out[1] = f * c.green / scale;
    out[2] = f * c.blue / scale;
}

float grid_to_world(float cell) { return (cell - 1.0f) * 4.0f; }
float grid_to_world_negated(float cell) { return (cell - 1.0f) * -4.0f; }
int world_to_grid(float x) { return cell_number_of(double(x * 0.25f)); }
int world_to_grid_negated(float x) { return cell_number_of(double(x * -0.25f)); }

int terrain_tiling_set(int n) {
    if (n < 1) return 0;
    terrain_tiling = n;
    terrain_tiling_float = float(n);
    return 1;
}
