// The engine's own textures in DATA/engine: the ground detail that the terrain tints with
// the map colours, the black texture of the flat shadows and the grass-tuft blades.
#include <cmath>

#include "tools/data_tree.h"
#include "tools/texture_paint.h"
#include "tools/tree_math.h"

int textures_engine_write(const data_tree_folders& folders) {
    int failures = 0;
    // Light grey grit and cracks; the map colours give the ground its hue, so this only
    // adds detail. It repeats every few cells, so it tiles.
    const image_rgb ground = image_paint_uv(256, [](float u, float v) {
        const float grit = noise_tile_2d(u * 32, v * 32, 32, 2, 51);
        const float stones = noise_tile_2d(u * 6, v * 6, 6, 4, 52);
        const float crack = std::fabs(noise_tile_2d(u * 5, v * 5, 5, 3, 53));
        float level = 0.82f + 0.08f * grit + 0.1f * stones;
        if (crack < 0.04f) level *= 0.6f + 10.0f * crack;
        return rgb(level, level * 0.97f, level * 0.93f);
    });
    failures += texture_tga_write(folders.engine, "alaptalaj.tga", ground) != 0;
    failures += texture_tga_write(folders.engine, "fekete.tga", image_make(16, 16, colour{}), true) != 0;
    // Grass-tuft blades: near white (the terrain tints each tuft with its cell's colour),
    // darker at the root, streaked along the blade.
    const image_rgb blades = image_paint_uv(64, [](float u, float v) {
        const float streak = 0.9f + 0.1f * std::sin(u * 2 * pi_f * 6);
        const float level = (0.55f + 0.45f * v) * streak;
        return rgb(level * 0.9f, level, level * 0.8f);
    });
    failures += texture_tga_write(folders.engine, "fu_szal.tga", blades) != 0;
    return failures;
}
