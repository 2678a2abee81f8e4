// Writes the seed corpus of the data-reader fuzz targets with the data generator's own
// writers: small valid models (one with an animation frame), images of every kind the
// texture loader reads, and a small terrain map with an object grid. Usage:
// fuzz_seeds FOLDER (makes FOLDER/model_reader, FOLDER/image_readers, FOLDER/map_loader).
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/glm_writer.h"
#include "tools/image_writer.h"
#include "tools/map_writer.h"
#include "tools/mesh_builder.h"

namespace {

int failures = 0;

void seed_write(const std::string& path, const std::string& bytes) {
    failures += file_bytes_write(path, bytes) != 0;
}

std::string length_bytes(size_t n) {
    std::string bytes(4, '\0');
    for (int k = 0; k < 4; ++k) bytes[k] = char((n >> (8 * k)) & 0xFF);
    return bytes;
}

glm_model model_small(float lift) {
    glm_model model;
    model.comment_lines = {"pebble seed"};
    model.keyword_lines = {"cullface"};
    glm_mesh stone;
    stone.texture = "kavics.tga";
    shape_add_sphere(stone.triangles, vec3{0, lift, 0}, vec3{1, 0.6f, 1}, 6, 4, nullptr);
    glm_mesh plate;
    plate.keyword_lines = {"alphablending2"};
    shape_add_quad(plate.triangles, vec3{-1, 0, -1}, vec3{1, 0, -1}, vec3{1, 0, 1}, vec3{-1, 0, 1}, vec3{0, 1, 0});
    model.meshes = {stone, plate};
    return model;
}

image_rgb picture(int side) {
    image_rgb image = image_make(side, side, rgb(0.2f, 0.4f, 0.8f));
    for (int k = 0; k < side; ++k) image_put(image, k, k, rgb(1, 1, 1));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string root = argv[1];
    for (const char* sub : {"", "/model_reader", "/image_readers", "/map_loader"}) mkdir((root + sub).c_str(), 0755);

    // Models: alone, and followed by a NUL and a frame file of the same shape.
    const std::string model = glm_model_text(model_small(0));
    seed_write(root + "/model_reader/model", model);
    seed_write(root + "/model_reader/animated", model + std::string(1, '\0') + glm_model_text(model_small(0.5f)));

    // Images: the selector byte picks TGA (0), BMP (1) or "RGBA_" BMP (2); 4 and 8
    // switch on brightening and the software-renderer shrink.
    const image_rgb small = picture(8), large = picture(64);
    seed_write(root + "/image_readers/tga", std::string(1, '\0') + image_tga_bytes(small, false));
    seed_write(root + "/image_readers/tga_rle", std::string(1, '\x04') + image_tga_bytes(small, true));
    seed_write(root + "/image_readers/tga_shrink", std::string(1, '\x08') + image_tga_bytes(large, true));
    seed_write(root + "/image_readers/bmp", std::string(1, '\x01') + image_bmp_bytes(small));
    seed_write(root + "/image_readers/rgba_bmp", std::string(1, '\x02') + image_rgba_bmp_bytes(small));

    // A 16 x 16 map: heights, colours and a grid that places pebbles.
    terrain_map map = terrain_map_make(16, 16);
    for (int i = 0; i < 16; ++i)
        for (int j = 1; j <= 16; ++j) map.heights[terrain_cell_index(map, i, j)] = uint8_t(8 * i + j);
    const std::string heights = terrain_height_bytes(map), colours = terrain_colour_bytes(map);
    const std::string grid = "0\t1kavics\t0\n3kavics\t0\t2kavics\r\n0\t0\t5kavics\n";
    seed_write(root + "/map_loader/map",
               length_bytes(heights.size()) + length_bytes(colours.size()) + heights + colours + grid);
    return failures ? 1 : 0;
}
