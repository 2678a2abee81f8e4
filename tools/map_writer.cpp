// The terrain map files and the map "mars". Cell (i, j) lies at world x = 4i and
// z = -4j; its ground height is 0.5 x height byte - 64, so byte 128 is the water line.
#include "tools/map_writer.h"

#include <algorithm>
#include <cmath>

#include "tools/data_tree.h"
#include "tools/image_writer.h"
#include "tools/tree_math.h"

namespace {

std::string terrain_bytes(const terrain_map& map, bool colours) {
    const uint32_t size = static_cast<uint32_t>(map.width) * static_cast<uint32_t>(map.height) * 3u;
    std::string out = bmp_header_bytes(map.width, map.height, size);
    out.reserve(out.size() + size);
    for (int r = 0; r < map.width; ++r)
        for (int k = 0; k < map.height; ++k) {
            const size_t cell = terrain_cell_index(map, r, map.height - k);
            if (colours) {
                out.push_back(static_cast<char>(map.blue[cell]));
                out.push_back(static_cast<char>(map.green[cell]));
                out.push_back(static_cast<char>(map.red[cell]));
            } else {
                const char h = static_cast<char>(map.heights[cell]);
                out.append(3, h);  // the loader keeps the first byte
            }
        }
    return out;
}

// Distance from a point to a segment, in cells.
float segment_distance(float x, float y, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float t = clamp_f(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float px = ax + t * dx - x, py = ay + t * dy - y;
    return std::sqrt(px * px + py * py);
}

}  // namespace

terrain_map terrain_map_make(int width, int height) {
    terrain_map map;
    map.width = width;
    map.height = height;
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    map.heights.assign(cells, 128);
    map.red.assign(cells, 0);
    map.green.assign(cells, 0);
    map.blue.assign(cells, 0);
    return map;
}

size_t terrain_cell_index(const terrain_map& map, int i, int j) {
    return static_cast<size_t>(i) * static_cast<size_t>(map.height) + static_cast<size_t>(j - 1);
}

std::string terrain_height_bytes(const terrain_map& map) { return terrain_bytes(map, false); }
std::string terrain_colour_bytes(const terrain_map& map) { return terrain_bytes(map, true); }

terrain_map terrain_mars() {
    const int size = 256;
    terrain_map map = terrain_map_make(size, size);
    // The meteor camera flies from world (600, -700) to (800, -260): cells (150, 175)
    // to (200, 65). Near that line the ground stays below height byte 180 (y 26), under
    // its eye at y 30; ridges rise only away from it.
    struct crater {
        float i, j, radius;
    };
    std::vector<crater> craters;
    random_source r = random_seeded(311);
    for (int k = 0; k < 28; ++k)
        craters.push_back({random_range(r, 5, 250), random_range(r, 5, 250), random_range(r, 3, 14)});
    struct patch {
        float i, j, radius;
    };
    std::vector<patch> lichen;
    for (int k = 0; k < 7; ++k)
        lichen.push_back({random_range(r, 30, 230), random_range(r, 30, 230), random_range(r, 2, 5)});
    lichen.push_back({162, 150, 4});  // one within sight of the camera's first stretch

    for (int i = 0; i < size; ++i)
        for (int j = 1; j <= size; ++j) {
            const float fi = static_cast<float>(i), fj = static_cast<float>(j);
            float h = 150.0f + 18.0f * noise_fractal_2d(fi / 45.0f, fj / 45.0f, 5, 321);
            h += 4.0f * std::sin(fi * 0.35f + 2.0f * noise_value_2d(fi / 20, fj / 20, 322));  // dunes
            const float away = smoothstep_f(25.0f, 75.0f, segment_distance(fi, fj, 150, 175, 200, 65));
            const float ridge = 1.0f - std::fabs(noise_fractal_2d(fi / 60.0f, fj / 60.0f, 4, 323));
            h += away * 85.0f * ridge * ridge * ridge;
            // The meteors fall to height 1 over x 340..940 near the map's z = 0 edge: a low,
            // flat plain there, pitted by the craters, takes them.
            const float plain = smoothstep_f(70.0f, 45.0f, fj) * smoothstep_f(70.0f, 95.0f, fi) *
                                smoothstep_f(245.0f, 225.0f, fi);
            h = lerp_f(h, 134.0f + 3.0f * noise_fractal_2d(fi / 10.0f, fj / 10.0f, 3, 326), plain);
            float floor_darkness = 0.0f;
            for (const auto& c : craters) {
                const float d = std::sqrt((fi - c.i) * (fi - c.i) + (fj - c.j) * (fj - c.j)) / c.radius;
                if (d < 1.0f) {
                    h -= 16.0f * (1.0f - d * d);
                    floor_darkness = std::max(floor_darkness, 1.0f - d);
                } else if (d < 1.6f) {
                    h += 7.0f * std::sin((d - 1.0f) / 0.6f * pi_f);
                }
            }
            const float near_path =
                1.0f - smoothstep_f(10.0f, 30.0f, segment_distance(fi, fj, 150, 175, 200, 65));
            h = std::min(h, lerp_f(252.0f, 178.0f, near_path));
            h = std::max(h, 131.0f);
            const size_t cell = terrain_cell_index(map, i, j);
            map.heights[cell] = static_cast<uint8_t>(h);

            const float tone = noise_fractal_2d(fi / 12.0f, fj / 12.0f, 3, 324);
            const float lift = clamp_f((h - 150.0f) / 80.0f, 0.0f, 1.0f);
            float red = 185 + 25 * tone + 30 * lift, green = 92 + 15 * tone + 40 * lift,
                  blue = 52 + 10 * tone + 30 * lift;
            const float basalt = smoothstep_f(0.35f, 0.6f, noise_fractal_2d(fi / 25.0f, fj / 25.0f, 3, 325));
            red = lerp_f(red, 95, basalt * 0.6f);
            green = lerp_f(green, 58, basalt * 0.6f);
            blue = lerp_f(blue, 48, basalt * 0.6f);
            red *= 1.0f - 0.35f * floor_darkness;
            green *= 1.0f - 0.35f * floor_darkness;
            blue *= 1.0f - 0.3f * floor_darkness;
            for (const auto& p : lichen) {
                const float d = std::sqrt((fi - p.i) * (fi - p.i) + (fj - p.j) * (fj - p.j));
                if (d < p.radius) {
                    // Green above red + blue: the terrain sets a grass tuft on the cell.
                    red = 55;
                    green = 135 + 20 * tone;
                    blue = 50;
                }
            }
            map.red[cell] = static_cast<uint8_t>(clamp_f(red, 0, 255));
            map.green[cell] = static_cast<uint8_t>(clamp_f(green, 0, 255));
            map.blue[cell] = static_cast<uint8_t>(clamp_f(blue, 0, 255));
        }
    return map;
}

std::string object_grid_mars() {
    // Fallen meteors and pebble fields, each cell a flag digit and a model name; short
    // cells place nothing but count as columns.
    const int rows = 48, columns = 48;
    struct spot {
        int row, column;
        const char* cell;
    };
    const spot spots[] = {{6, 10, "1meteor"},    {12, 30, "0kavicsok"}, {20, 18, "1meteor"},
                          {28, 40, "2meteor"},   {33, 7, "0kavicsok"},  {40, 25, "1meteor"},
                          {44, 44, "0kavicsok"}, {17, 45, "3meteor"}};
    std::string text;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (column) text += '\t';
            const char* cell = "0";
            for (const auto& s : spots)
                if (s.row == row && s.column == column) cell = s.cell;
            text += cell;
        }
        text += '\n';
    }
    return text;
}

int map_mars_write(const data_tree_folders& folders) {
    const terrain_map map = terrain_mars();
    int failures = 0;
    failures += tree_file_write(folders.map + "/hma1.dat", terrain_height_bytes(map)) != 0;
    failures += tree_file_write(folders.map + "/hma2.dat", terrain_colour_bytes(map)) != 0;
    failures += tree_file_write(folders.map + "/hma3.dat", object_grid_mars()) != 0;
    return failures;
}
