// libFuzzer target of the map loader: a little-endian 32-bit length of the height file,
// another of the colour file, then the height file (hma1.dat), the colour file
// (hma2.dat) and, with the rest, the object grid (hma3.dat) of the map "f". Grid cells
// that name "kavics" place a small model, so placements go through the model loader.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/engine_state.h"
#include "core/map_loader.h"
#include "core/object_table.h"
#include "core/terrain_queries.h"
#include "core/texture_registry.h"
#include "fuzz_support.h"
#include "model_fixtures.h"

namespace {

bool ready() {
    fuzz_tree_enter({"map/f", "glm", "tex", "engine"});
    pool_ready();
    VP = 0;  // no GL context
    const char model[] =
        "float mesh_coords[] = {\n0, 0, 0,\n1, 0, 0,\n0, 1, 0,\n};\n"
        "float mesh_normals[] = {\n0, 1, 0,\n0, 1, 0,\n0, 1, 0,\n};\n";
    fuzz_file_write("../DATA/glm/kavics.glm", reinterpret_cast<const uint8_t*>(model), sizeof model - 1);
    return true;
}

uint32_t length_at(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = ready();
    (void)once;
    if (size < 8) return 0;
    size_t rest = size - 8;
    const uint8_t* p = data + 8;
    const size_t heights = length_at(data) < rest ? length_at(data) : rest;
    fuzz_file_write("../DATA/map/f/hma1.dat", p, heights);
    p += heights;
    rest -= heights;
    const size_t colours = length_at(data + 4) < rest ? length_at(data + 4) : rest;
    fuzz_file_write("../DATA/map/f/hma2.dat", p, colours);
    p += colours;
    rest -= colours;
    fuzz_file_write("../DATA/map/f/hma3.dat", p, rest);

    remove_map_objects();
    models_reset(0, 0);  // map objects hold no keyframes
    texture_registry_clear();
    map_load_objects("f");

    // Heights answer anywhere once a map is there, inside or outside the grid.
    float y = 0, slope_a = 0, slope_b = 0;
    for (float x : {-8.0f, 0.0f, 6.0f, 4095.0f, 5000.0f}) terrain_height_at(x, -x, &y, &slope_a, &slope_b);
    return 0;
}
