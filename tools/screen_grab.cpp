// Pictures of an X screen read back with XGetImage and written as PNG.
#include "tools/screen_grab.h"

#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>

namespace {

// Position of a colour channel in a pixel value, from its mask (0xFF0000 gives 16).
int mask_shift(unsigned long mask) {
    // Counts the zero bits below the lowest set bit, so 0x00FF00 gives 8; a zero mask stops the
    // loop at once and gives 0.
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

bool screen_capture(Display* display, screen_picture* picture) {
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes)) return false;
    // Reads the whole root window from its corner as one ZPixmap with every plane, so XGetPixel
    // can address each pixel by x and y.
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return false;
    picture->width = attributes.width;
    picture->height = attributes.height;
    // The width is cast to size_t before multiplying, so a large screen's byte count is not worked
    // out in int; an earlier false return leaves the picture untouched.
    picture->rgb.resize(static_cast<size_t>(picture->width) * picture->height * 3);
    const int shifts[3] = {mask_shift(image->red_mask), mask_shift(image->green_mask), mask_shift(image->blue_mask)};
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = &picture->rgb[(static_cast<size_t>(y) * picture->width + x) * 3];
            // Each channel is the masked bits moved down to bit 0: with a red mask of 0xFF0000,
            // the pixel 0x336699 gives red 0x33, green 0x66 and blue 0x99.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((pixel & masks[c]) >> shifts[c]);
        }
    // The image is freed only after every pixel has been copied out. The early false returns come
    // before XGetImage succeeds, so they have nothing to free.
    XDestroyImage(image);
    return true;
}

bool png_write(const std::string& path, const screen_picture& picture) {
    // An empty picture is refused before fopen, so no empty file is created for it.
    if (picture.width <= 0 || picture.height <= 0) return false;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // libpng reports errors by longjmp; nothing here owns memory across it.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < picture.height; ++y)
            png_write_row(png, &picture.rgb[static_cast<size_t>(y) * picture.width * 3]);
        png_write_end(png, nullptr);
        written = true;
    }
    // Passes null in place of any struct that was never created, so this cleanup serves every
    // path, including failed creation.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // The file is closed on every path. The result is true only when all rows were written and
    // fclose, which flushes buffered bytes, also succeeds.
    return fclose(file) == 0 && written;
}
