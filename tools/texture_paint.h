// Painting helpers shared by the texture writers: pictures filled from a colour function
// in the texture-coordinate convention of the models or in screen order.
#pragma once

#include <functional>
#include <string>

#include "tools/image_writer.h"

// v = 0 is the bottom row of the picture and v = 1 the top, as the models' texture
// coordinates address it once the engine has uploaded the TGA; u runs left to right.
image_rgb image_paint_uv(int size, const std::function<colour(float u, float v)>& paint);
// y = 0 is the top of the picture (and of the screen, for overlay layers).
image_rgb image_paint_screen(int size, const std::function<colour(float x, float y)>& paint);

// Writes a TGA under folder/name (run-length when asked); 0 or -1.
int texture_tga_write(const std::string& folder, const std::string& name, const image_rgb& image,
                      bool run_length = false);
