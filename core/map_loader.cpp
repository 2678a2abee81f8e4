// Terrain maps: the height and colour images of a map folder into the terrain grid, the
// objects of its object grid into slots from 1001 upward, and the switch between maps.
// Every size a map file gives is checked before anything of the grid changes.
#include "core/map_loader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/camera.h"
#include "core/files.h"
#include "core/model_loader.h"
#include "core/object_table.h"
#include "core/player.h"
#include "core/terrain_queries.h"
#include "core/texture_registry.h"

map_cell map_grid[map_grid_side * map_grid_side];
map_size_record map_size;
uint8_t map_loaded = 0;  // no map is loaded yet, so the terrain is never drawn
uint16_t cell_object_grid[map_grid_side * map_grid_side];
int32_t map_object_count = map_object_first - 1;
int32_t map_id = 0;
int32_t water_frame_slots[8];

namespace {

constexpr int path_size = map_path_size;
constexpr int object_line_max = 8189;    // characters of a grid line that are read
constexpr int model_name_max = 239;      // "..\DATA\glm\" + name + ".glm" fits 255
constexpr int height_header_size = 26;   // through the height field at offset 22
constexpr int colour_header_size = 14;   // through the data offset at offset 10

uint8_t water_frames_registered = 0;


uint32_t u32_at(const uint8_t* b, int at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The header's first `size` bytes; its data offset stands at byte 10.
int header_read(data_file* file, uint8_t* header, size_t size) { return data_file_read(file, header, size) == size; }

// The pixel block of `bytes` bytes at the data offset, or null when it is not all there.
uint8_t* pixel_block_read(data_file* file, uint32_t offset, size_t bytes) {
    if (offset > 0x7fffffffu || data_file_seek(file, offset) != 0) return nullptr;
    uint8_t* pixels = static_cast<uint8_t*>(malloc(bytes));
    if (!pixels) return nullptr;
    if (data_file_read(file, pixels, bytes) != bytes) {
        free(pixels);
        return nullptr;
    }
    return pixels;
}

void water_frames_register() {
    if (water_frames_registered) return;
    for (int k = 0; k < 8; ++k) {
        char name[16];
        snprintf(name, sizeof name, "viz_fr%d.tga", k + 1);
        water_frame_slots[k] = texture_register(name);
    }
    water_frames_registered = 1;
}

struct object_flags {
    uint8_t solid;
    uint8_t tilt;
    uint8_t ground;
};

// Flags of the digits 0..5; any other first character keeps the flags of the cell before.
constexpr object_flags digit_flags[6] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 1, 0}, {1, 1, 0}};

// One cell of the object grid at (column, row): three or more characters place the
// model named after the flag digit in the next map object slot.
void object_cell_place(const char* text, int length, int column, int row, object_flags* flags) {
    if (length < 3) return;
    if (text[0] >= '0' && text[0] <= '5') *flags = digit_flags[text[0] - '0'];
    const int name_length = length - 1;
    // A name that does not fit the model path would load a cut name: it places nothing.
    if (name_length > model_name_max) return;
    if (map_object_count >= map_object_last) return;  // the object table is full
    const int slot = ++map_object_count;
    char path[path_size];
    snprintf(path, sizeof path, "..\\DATA\\glm\\%.*s.glm", name_length, text + 1);
    glm_load(path, slot);  // a model that fails to load still takes its slot

    const float x = 4.0f * float(column), z = -4.0f * float(row);
    float y = 0.0f, slope_a = 0.0f, slope_b = 0.0f;
    if (flags->ground) terrain_height_at(x, z, &y, &slope_a, &slope_b);
    object_set_position(slot, x, y, z);
    if (column >= 1 && column <= 1022 && row >= 1 && row <= 1022)
        cell_object_grid[(column + 1) * map_grid_side + row + 1] = uint16_t(slot);
    if (flags->tilt) object_set_rotation(slot, slope_a, 0.0f, slope_b);
    if (flags->solid)
        object_set_solid(slot);
    else
        object_clear_solid(slot);
}

// Reads one line of the object grid into `line`: at most 8189 characters, the line feed
// not kept. `more` turns 0 at the end of the file, at a byte 0xFF, and after a longer
// line, whose first 8189 characters are the last ones read.
int object_line_read(data_file* file, char* line, bool* more) {
    int length = 0;
    for (;;) {
        const int c = data_file_getc(file);
        if (c == EOF || c == 0xFF) {
            *more = false;
            return length;
        }
        if (c == '\n') return length;
        if (length == object_line_max) {
            *more = false;
            return length;
        }
        line[length++] = char(c);
    }
}

void object_grid_read(data_file* file) {
    static char line[object_line_max + 1];
    object_flags flags = digit_flags[0];  // until a digit says otherwise: grounded, loose
    bool more = true;
    for (int row = 0; more; ++row) {
        const int length = object_line_read(file, line, &more);
        int column = 0, start = 0;
        for (int k = 0; k <= length; ++k) {
            const char c = k < length ? line[k] : '\n';
            if (c != '\t' && c != '\r' && c != '\n') continue;
            object_cell_place(line + start, k - start, column, row, &flags);
            if (c != '\t') break;  // a carriage return ends the row: the rest is skipped
            ++column;
            start = k + 1;
        }
    }
}

}  // namespace

int map_file_path(const char* name, const char* file, char* path, platform_form form) {
    if (!name) return 0;
    const char* format = form == platform_windows ? "..\\DATA\\map\\%s\\%s" : "../DATA/map/%s/%s";
    const int n = snprintf(path, map_path_size, format, name, file);
    return n > 0 && n < map_path_size;
}

void map_load_terrain(const char* name) {
    char height_path[path_size], colour_path[path_size];
    if (!map_file_path(name, "hma1.dat", height_path) || !map_file_path(name, "hma2.dat", colour_path)) return;
    data_file heights, colours;
    const int heights_open = data_file_open(&heights, height_path, "rb");
    const int colours_open = data_file_open(&colours, colour_path, "rb");
    uint8_t height_header[height_header_size], colour_header[colour_header_size];
    int32_t width = 0, height = 0;
    uint8_t* height_pixels = nullptr;
    uint8_t* colour_pixels = nullptr;
    if (heights_open && colours_open && header_read(&heights, height_header, sizeof height_header) &&
        header_read(&colours, colour_header, sizeof colour_header)) {
        // Run r fills column r and reaches cell (r, H): both must lie inside the grid.
        width = int32_t(u32_at(height_header, 18));
        height = int32_t(u32_at(height_header, 22));
        if (width >= 1 && width <= map_width_max && height >= 1 && height <= map_height_max) {
            const size_t bytes = size_t(width) * size_t(height) * 3;
            height_pixels = pixel_block_read(&heights, u32_at(height_header, 10), bytes);
            if (height_pixels) colour_pixels = pixel_block_read(&colours, u32_at(colour_header, 10), bytes);
        }
    }
    data_file_close(&heights);
    data_file_close(&colours);
    if (!height_pixels || !colour_pixels) {
        free(height_pixels);
        return;
    }

    // Pixel k of run r is cell (r, H - k): run r fills cells (r, H) down to (r, 1).
    size_t p = 0;
    for (int r = 0; r < width; ++r)
        for (int k = 0; k < height; ++k, p += 3) {
            map_cell& cell = map_grid[r * map_grid_side + height - k];
            cell.height = height_pixels[p];
            cell.blue = colour_pixels[p];
            cell.green = colour_pixels[p + 1];
            cell.red = colour_pixels[p + 2];
        }
    free(height_pixels);
    free(colour_pixels);
    map_size = map_size_record{uint16_t(width), uint16_t(height), width, height};
    map_loaded = 1;
    water_frames_register();
}

void map_load_objects(const char* name) {
    map_load_terrain(name);
    char path[path_size];
    if (!map_file_path(name, "hma3.dat", path)) return;
    data_file file;
    if (!data_file_open(&file, path, "rb")) return;
    object_grid_read(&file);
    data_file_close(&file);
}

void cell_texture_grid_clear() { memset(cell_texture_grid, 0, sizeof cell_texture_grid); }

void remove_map_objects() {
    map_loaded = 0;
    while (map_object_count >= map_object_first) {
        remove_object(map_object_count);
        --map_object_count;
    }
    cell_texture_grid_clear();
}

int map_switch(int id, const char* name, float x, float z) {
    if (!std::isfinite(x) || !std::isfinite(z)) return 0;
    remove_map_objects();
    memset(cell_object_grid, 0, sizeof cell_object_grid);
    counters_clear();
    map_id = id;
    const float cell_x = grid_to_world(x), cell_z = grid_to_world(z);
    object_set_position(player_object, cell_x, 0.0f, -cell_z);  // stored (X, 0, Z)
    // The eye 4 units above the player, looking at the point 3 units above it, snapped.
    camera_target_set(cell_x, 4.0f, -cell_z, cell_x, 3.0f, -cell_z, -1.0f, 0.0f);
    camera_follow();
    return 1;
}

void map_loaded_set(uint8_t value) { map_loaded = value; }
