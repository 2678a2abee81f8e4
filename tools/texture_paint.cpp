// Painting helpers shared by the texture writers.
#include "tools/texture_paint.h"

#include "tools/data_tree.h"

// Samples at pixel centres and flips v. With size 4, column 0 gets u 0.125 and row 0 gets v 0.875,
// so the top row carries the largest v.
image_rgb image_paint_uv(int size, const std::function<colour(float u, float v)>& paint) {
    image_rgb image = image_make(size, size, colour{});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image_put(image, x, y,
                      paint((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                            1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(size)));
    return image;
}

// Uses the same pixel-centre sampling, but y is not flipped, so row 0 gets y 0.125 when size is 4.
image_rgb image_paint_screen(int size, const std::function<colour(float x, float y)>& paint) {
    image_rgb image = image_make(size, size, colour{});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image_put(image, x, y,
                      paint((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                            (static_cast<float>(y) + 0.5f) / static_cast<float>(size)));
    return image;
}

int texture_tga_write(const std::string& folder, const std::string& name, const image_rgb& image,
                      bool run_length) {
    // Joins folder and name with a slash and passes on whatever tree_file_write returns.
    return tree_file_write(folder + "/" + name, image_tga_bytes(image, run_length));
}
