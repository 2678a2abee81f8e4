// Pictures of the generator and the three image files the engine reads: TGA (plain and
// run-length), 24-bit BMP, and the "RGBA_" BMP whose alpha the engine derives from the
// brightness of each pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct colour {
    float r = 0, g = 0, b = 0;  // 0..1; written clamped
};

inline colour rgb(float r, float g, float b) { return colour{r, g, b}; }
inline colour operator+(colour a, colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline colour operator*(colour a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline colour operator*(colour a, colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
colour colour_mix(colour a, colour b, float t);

// Rows run from the top of the picture down; three bytes per pixel, R, G, B.
struct image_rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

image_rgb image_make(int width, int height, colour fill);
void image_put(image_rgb& image, int x, int y, colour c);
colour image_get(const image_rgb& image, int x, int y);
// Adds the colour times `amount` to the pixel (clamped); outside the picture nothing.
void image_add(image_rgb& image, int x, int y, colour c, float amount);
// Box blur of the given radius, run twice (close to a soft Gaussian).
image_rgb image_blurred(const image_rgb& image, int radius);

// The TGA bytes: 18-byte header (true colour, 24 bits, top-left origin) and pixels B, G,
// R in picture order, so the engine, which flips the rows after reading, puts the top
// of the picture at texture coordinate 1. Run-length packets when asked.
std::string image_tga_bytes(const image_rgb& image, bool run_length);
// A 24-bit BMP: 54-byte header and rows bottom-up without padding, so the width must
// be a multiple of 4; the engine uploads the first stored row at texture coordinate 0.
std::string image_bmp_bytes(const image_rgb& image);
// The little-endian header of a 24-bit BMP whose pixels follow at offset 54.
std::string bmp_header_bytes(int width, int height, uint32_t pixel_bytes);

// The engine's alpha of an "RGBA_" pixel: 0 up to a sum of 6, then the low byte of
// 256 + 4.2 x (sum - 12). Pixels that are meant to show are nudged (by at most a few
// steps of one channel) until that alpha is clearly above the alpha test.
uint8_t rgba_bmp_alpha(int r, int g, int b);
void rgba_bmp_make_opaque(uint8_t& r, uint8_t& g, uint8_t& b);
// Pixels with a sum of 6 or less become pure black (transparent); every other pixel is
// nudged to a safe opaque value.
std::string image_rgba_bmp_bytes(const image_rgb& image);

// Writes bytes to a file; 0 on success, -1 on failure.
int file_bytes_write(const std::string& path, const std::string& bytes);
