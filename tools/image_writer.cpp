// Pictures and the TGA and BMP files made from them.
#include "tools/image_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Maps 0..1 to a byte, rounding to nearest. For example, 0.5 scales to 128.0 and gives byte 128.
// Anything at or below 0 gives 0, and anything scaling to 255 or more gives 255, so out-of-range
// colours saturate instead of wrapping.
uint8_t channel_byte(float value) {
    const float scaled = value * 255.0f + 0.5f;
    if (scaled <= 0.0f) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

// Little-endian, low byte first, and only the low 16 bits of v are written: 0x1234 becomes the
// bytes 0x34, 0x12.
void put_u16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Low half first, then high half, which together give the four bytes in little-endian order.
void put_u32(std::string& out, uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

// Both file formats store each pixel as B, G, R, while the picture keeps R, G, B.
void put_bgr(std::string& out, const uint8_t* rgb_pixel) {
    out.push_back(static_cast<char>(rgb_pixel[2]));
    out.push_back(static_cast<char>(rgb_pixel[1]));
    out.push_back(static_cast<char>(rgb_pixel[0]));
}

// Exact equality of all three bytes; the run-length coder groups only identical pixels.
bool same_pixel(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

}  // namespace

// Linear blend per channel: t 0 gives a and t 1 gives b. A t outside 0..1 extrapolates, and
// channel_byte clamps the result when it is written.
colour colour_mix(colour a, colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

image_rgb image_make(int width, int height, colour fill) {
    image_rgb image;
    image.width = width;
    image.height = height;
    // Three bytes per pixel, with the product taken in size_t rather than int.
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // The fill colour is converted once, and every pixel then receives the same three bytes.
    const uint8_t r = channel_byte(fill.r), g = channel_byte(fill.g), b = channel_byte(fill.b);
    for (size_t i = 0; i < image.pixels.size(); i += 3) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
    }
    return image;
}

void image_put(image_rgb& image, int x, int y, colour c) {
    // Writes outside the picture are dropped, so callers may draw shapes that cross the edge.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    uint8_t* p =
        &image.pixels[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) *
                      3];
    p[0] = channel_byte(c.r);
    p[1] = channel_byte(c.g);
    p[2] = channel_byte(c.b);
}

colour image_get(const image_rgb& image, int x, int y) {
    // Reads outside the picture clamp to the nearest edge pixel, so (-3, 5) reads (0, 5).
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    const uint8_t* p =
        &image.pixels[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) *
                      3];
    // The result is byte / 255, so reading back a put returns the colour quantized to steps of
    // 1/255.
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

void image_add(image_rgb& image, int x, int y, colour c, float amount) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    // The sum goes back through channel_byte, so repeated additions saturate at 255 per channel.
    image_put(image, x, y, image_get(image, x, y) + c * amount);
}

image_rgb image_blurred(const image_rgb& image, int radius) {
    // Running sums along rows, then columns; twice over for a softer fall-off.
    image_rgb a = image, b = image;
    const int w = image.width, h = image.height;
    auto at = [](image_rgb& img, int x, int y, int c) -> uint8_t& {
        return img
            .pixels[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 3 +
                    static_cast<size_t>(c)];
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < 3; ++c) {
                int sum = 0, n = 0;
                // Preloads pixels 0..radius-1. The loop below then adds x+radius and drops
                // x-radius-1, keeping the window at x-radius..x+radius, clipped at the picture's
                // edges.
                for (int x = 0; x < std::min(radius, w); ++x) sum += at(a, x, y, c), ++n;
                for (int x = 0; x < w; ++x) {
                    if (x + radius < w) sum += at(a, x + radius, y, c), ++n;
                    if (x - radius - 1 >= 0) sum -= at(a, x - radius - 1, y, c), --n;
                    // n counts only pixels inside the picture, so edge pixels average over fewer
                    // neighbours instead of darkening. With radius 2, pixel 0 averages pixels
                    // 0..2. Integer division rounds down.
                    at(b, x, y, c) = static_cast<uint8_t>(sum / n);
                }
            }
        // The same sums run down the columns, from b back into a, so after each pass a holds both
        // directions.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0, n = 0;
                for (int y = 0; y < std::min(radius, h); ++y) sum += at(b, x, y, c), ++n;
                for (int y = 0; y < h; ++y) {
                    if (y + radius < h) sum += at(b, x, y + radius, c), ++n;
                    if (y - radius - 1 >= 0) sum -= at(b, x, y - radius - 1, c), --n;
                    at(a, x, y, c) = static_cast<uint8_t>(sum / n);
                }
            }
    }
    return a;
}

std::string image_tga_bytes(const image_rgb& image, bool run_length) {
    std::string out;
    // 18 header bytes plus one byte per channel, which is exactly the size of the uncompressed
    // output.
    out.reserve(18 + image.pixels.size());
    out.push_back(0);  // no image id
    out.push_back(0);  // no colour map
    // In the TGA format, image type 10 is run-length true colour and type 2 is uncompressed true
    // colour.
    out.push_back(static_cast<char>(run_length ? 10 : 2));
    out.append(9, '\0');  // colour map fields and origin
    put_u16(out, static_cast<uint32_t>(image.width));
    put_u16(out, static_cast<uint32_t>(image.height));
    // 24 bits per pixel.
    out.push_back(24);
    out.push_back(0x20);  // rows stored top first
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    const uint8_t* px = image.pixels.data();
    if (!run_length) {
        for (size_t i = 0; i < count; ++i) put_bgr(out, px + i * 3);
        return out;
    }
    // Packets of at most 128 pixels: a run of equal pixels, or a row of differing ones.
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && same_pixel(px + (i + run) * 3, px + i * 3)) ++run;
        if (run >= 2) {
            // The high bit marks a run packet, its low seven bits hold run - 1, and one pixel
            // follows. For the pixels A A A B C D D, the first packet is header 0x82 and then A.
            out.push_back(static_cast<char>(0x80 | (run - 1)));
            put_bgr(out, px + i * 3);
            i += run;
            continue;
        }
        size_t literal = 1;
        while (i + literal < count && literal < 128) {
            const uint8_t* next = px + (i + literal) * 3;
            // A literal stops before any pixel that equals its successor, so that pair starts the
            // next run. In the example, B and C form one literal with header 1, then D D becomes a
            // run with header 0x81.
            if (i + literal + 1 < count && same_pixel(next, next + 3)) break;
            ++literal;
        }
        // A literal header has no high bit: it holds literal - 1, followed by that many pixels.
        out.push_back(static_cast<char>(literal - 1));
        for (size_t k = 0; k < literal; ++k) put_bgr(out, px + (i + k) * 3);
        i += literal;
    }
    return out;
}

std::string bmp_header_bytes(int width, int height, uint32_t pixel_bytes) {
    std::string out;
    out += "BM";
    // The 14-byte file header plus the 40-byte info header make 54. The total file size comes
    // first, then a reserved zero.
    put_u32(out, 54 + pixel_bytes);
    put_u32(out, 0);
    put_u32(out, 54);  // pixel data offset
    put_u32(out, 40);  // info header size
    put_u32(out, static_cast<uint32_t>(width));
    // A positive height tells a BMP reader that rows are stored bottom-up.
    put_u32(out, static_cast<uint32_t>(height));
    put_u16(out, 1);   // planes
    put_u16(out, 24);  // bits per pixel
    put_u32(out, 0);   // no compression
    put_u32(out, pixel_bytes);
    put_u32(out, 2835);  // 72 dpi
    put_u32(out, 2835);
    // Colours used and important colours are both zero for a true-colour image.
    put_u32(out, 0);
    put_u32(out, 0);
    return out;
}

std::string image_bmp_bytes(const image_rgb& image) {
    // The pixel byte count is taken straight from pixels, which holds width x height x 3 bytes,
    // because rows are written without padding.
    const uint32_t size = static_cast<uint32_t>(image.pixels.size());
    std::string out = bmp_header_bytes(image.width, image.height, size);
    // Rows go last to first, so the bottom row of the picture is stored first.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x)
            put_bgr(out, &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3]);
    return out;
}

uint8_t rgba_bmp_alpha(int r, int g, int b) {
    const int sum = r + g + b;
    // Example: a sum of 30 gives 256 + 75.6, truncated to 331, whose low byte is 75. A sum of 12
    // gives 256, whose low byte is 0.
    if (sum <= 6) return 0;
    const int value = static_cast<int>(256.0 + 4.2 * (sum - 12));
    return static_cast<uint8_t>(value & 0xFF);
}

void rgba_bmp_make_opaque(uint8_t& r, uint8_t& g, uint8_t& b) {
    // Brighten the strongest channel (or darken it at the top of its range) until the
    // alpha is well clear of the test; the low byte wraps every 61 steps of the sum, so a
    // few steps always suffice.
    uint8_t* strongest = &r;
    if (g > *strongest) strongest = &g;
    if (b > *strongest) strongest = &b;
    // On ties r is chosen first, then g.
    const int step = *strongest > 235 ? -1 : 1;
    // The loop ends once alpha reaches 24 or after 40 steps. Example: r = g = b = 4 (sum 12, alpha
    // 0) raises r; a sum of 17 gives low byte 21 and a sum of 18 gives 25, so r stops at 10.
    for (int guard = 0; guard < 40 && rgba_bmp_alpha(r, g, b) < 24; ++guard)
        *strongest = static_cast<uint8_t>(*strongest + step);
}

std::string image_rgba_bmp_bytes(const image_rgb& image) {
    // The copy is nudged, so the caller's picture keeps its colours.
    image_rgb safe = image;
    for (size_t i = 0; i < safe.pixels.size(); i += 3) {
        uint8_t& r = safe.pixels[i];
        uint8_t& g = safe.pixels[i + 1];
        uint8_t& b = safe.pixels[i + 2];
        // The engine drops pixels this dark anyway; make them plainly black.
        if (r + g + b <= 6) {
            r = g = b = 0;
            continue;
        }
        // The remaining pixels, those with sum 7 or more, have their alpha lifted to at least 24
        // where the 40-step limit allows.
        rgba_bmp_make_opaque(r, g, b);
    }
    return image_bmp_bytes(safe);
}

int file_bytes_write(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    // Returns -1 when the file cannot be opened.
    if (!file) return -1;
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    // fclose is checked as well, since buffered bytes can fail only when they are flushed at
    // close. The file is closed even after a short write.
    const int closed = std::fclose(file);
    return (written == bytes.size() && closed == 0) ? 0 : -1;
}
