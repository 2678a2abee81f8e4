// Pictures of an X screen: the root window read back with XGetImage and written as PNG,
// so that a show played under Xvfb can be looked at afterwards.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

struct screen_picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
};

// Reads the default screen's root window. False when it cannot be read.
bool screen_capture(Display* display, screen_picture* picture);
// Writes the picture as an 8-bit RGB PNG. False when the file cannot be written.
bool png_write(const std::string& path, const screen_picture& picture);
