// Tiny image files built byte by byte for the reader, registry and upload tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using image_bytes = std::vector<uint8_t>;

// TGA with the 12-byte prefix of `type` (2 raw, 10 run-length), then the payload.
inline image_bytes tga_file(uint8_t type, int width, int height, int bits, const image_bytes& payload) {
    image_bytes out = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.push_back(static_cast<uint8_t>(width & 0xFF));
    out.push_back(static_cast<uint8_t>(width >> 8));
    out.push_back(static_cast<uint8_t>(height & 0xFF));
    out.push_back(static_cast<uint8_t>(height >> 8));
    out.push_back(static_cast<uint8_t>(bits));
    out.push_back(0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline void put_u32(image_bytes& out, size_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

// BMP header fields as the reader takes them; the pixel block starts at `offset`.
inline image_bytes bmp_file(int32_t width, int32_t height, uint32_t offset, const image_bytes& payload) {
    image_bytes out(offset > 26 ? offset : 26, 0xEE);
    out[0] = 'B';
    out[1] = 'M';
    put_u32(out, 10, offset);
    put_u32(out, 14, 40);
    put_u32(out, 18, static_cast<uint32_t>(width));
    put_u32(out, 22, static_cast<uint32_t>(height));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Pixels of a side x side image whose texel (row, column) in file order is
// (row, column, 7) in the file's B, G, R order: blue = row, green = column.
inline image_bytes grid_pixels(int side, int bytes_per_pixel) {
    image_bytes out;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            out.push_back(static_cast<uint8_t>(r));
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(7);
            if (bytes_per_pixel == 4) out.push_back(200);
        }
    return out;
}

inline std::string as_string(const image_bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
