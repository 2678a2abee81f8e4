// Image readers of the texture loader: TGA (true colour, raw or run-length), plain
// 24-bit BMP and "RGBA_" BMP with alpha from brightness, and the in-place operations
// applied before upload. Pure: bytes in, image out; no GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int32_t image_side_max = 4096;  // larger images are refused before allocating

// A decoded image. The pixels are R, G, B (A) bytes, rows in file order, and belong to
// the caller after a successful read (image_free).
struct image_data {
    int32_t width;
    int32_t height;
    int32_t bytes_per_pixel;  // 3 or 4
    uint8_t* pixels;
};
void image_free(image_data* image);

struct data_file;

// Where a reader takes its bytes from: an open data file or a block of memory.
struct image_source {
    data_file* file;
    const uint8_t* bytes;
    size_t size;
    size_t position;
};
image_source image_source_memory(const void* bytes, size_t size);
image_source image_source_file(data_file* file);

// TGA image types 2 and 10 with 24 or 32 bits per pixel. 1 on success; 0 leaves `image`
// untouched and allocates nothing: a wrong prefix or depth, a side of 0 or above 4096,
// truncated data or a run-length packet that overshoots the image.
int tga_decode(image_source* source, image_data* image);
int tga_read(const char* path, image_data* image);

// BMP with square sides of 1..4096 and 24-bit rows stored without padding, rows kept
// bottom-up. Plain: R, G, B; rgba: R, G, B and the alpha of rgba_alpha. A short pixel
// block is accepted; the texels it lacks stay 0. 1 on success, 0 otherwise.
int bmp_decode(image_source* source, int rgba, image_data* image);
int bmp_read(const char* path, int rgba, image_data* image);

// Alpha of an "RGBA_" texel from its channel sum: dark texels (sum 6 or less) are
// transparent, the rest ramp from 235 up and stay opaque at 255 from sum 12 on.
uint8_t rgba_alpha(int red, int green, int blue);

// Reverses the rows of a square image in place; nothing for a width of 0 or less, a
// null buffer or bytes per pixel of 0 or less.
void image_flip_rows(uint8_t* pixels, int width, int8_t bytes_per_pixel);

// Shrinks an RGB image of a x b in place to n x n by point sampling; prints the old
// width ("%d\n") and "ok". The fifth argument is not read (callers pass n).
void image_shrink(uint8_t* pixels, int a, int b, int n, int new_height);
// The same sampling for any pixel size, printing nothing; nothing unless 0 < n <= a, b.
void image_shrink_pixels(uint8_t* pixels, int a, int b, int n, int bytes_per_pixel);

// Each byte = factor x byte, truncated and kept to 0..255.
void bytes_scale(uint8_t* bytes, size_t count, float factor);
