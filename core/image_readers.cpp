// Image readers of the texture loader: TGA, plain BMP and "RGBA_" BMP, each decoded into
// one buffer and converted in place; sizes are checked before anything is allocated and
// all size arithmetic is 64-bit, so a hostile header cannot overflow a buffer.
#include "core/image_readers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/files.h"

namespace {

// The first 12 bytes of the file are compared with memcmp against this whole prefix or the next
// one, so a file that differs from both in any of these bytes is refused before its sizes are
// read.
const uint8_t tga_prefix_raw[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t tga_prefix_rle[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Enough header bytes to reach the pixel-data offset at byte 10 and the width and height at bytes
// 18 and 22.
constexpr size_t bmp_header_size = 26;
// The RGBA path converts through a stack chunk of this many pixels, which is 12288 bytes of BGR
// triples.
constexpr size_t chunk_pixels = 4096;

size_t source_read(image_source* source, void* out, size_t count) {
    if (source->file) return data_file_read(source->file, out, count);
    // A memory source can be seeked past its end, so what is left is computed as 0 there rather
    // than by subtracting.
    const size_t left = source->position < source->size ? source->size - source->position : 0;
    const size_t n = std::min(count, left);
    if (n > 0) memcpy(out, source->bytes + source->position, n);
    source->position += n;
    return n;
}

// Seeks from the start; a position past the end leaves nothing more to read.
void source_seek(image_source* source, uint32_t offset) {
    if (source->file) {
        data_file_seek(source->file, offset);
        return;
    }
    source->position = offset;
}

// Reads `count` bytes as a little-endian unsigned value by starting from the highest byte; the
// bytes 0x34, 0x12 give 0x1234.
uint32_t little_endian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int k = count - 1; k >= 0; --k) value = (value << 8) | bytes[k];
    return value;
}

// The file stores B, G, R (A); exchanging bytes 0 and 2 of each pixel gives R, G, B (A) and leaves
// alpha where it is.
void swap_red_blue(uint8_t* pixels, size_t pixel_count, int bytes_per_pixel) {
    for (size_t k = 0; k < pixel_count; ++k) std::swap(pixels[k * bytes_per_pixel], pixels[k * bytes_per_pixel + 2]);
}

// Run-length packets: h < 128 is followed by h + 1 literal pixels, h >= 128 by one
// pixel repeated h - 127 times. Packets may cross rows; none may pass the last pixel.
int tga_unpack_runs(image_source* source, uint8_t* pixels, size_t pixel_count, int bytes_per_pixel) {
    size_t done = 0;
    while (done < pixel_count) {
        uint8_t header = 0;
        if (source_read(source, &header, 1) != 1) return 0;
        // Header 5 gives a literal run of 6 pixels and header 130 a repeat of 3; the check after
        // it refuses a run longer than the pixels still missing.
        const size_t run = header < 128 ? static_cast<size_t>(header) + 1 : static_cast<size_t>(header) - 127;
        if (run > pixel_count - done) return 0;
        uint8_t* out = pixels + done * bytes_per_pixel;
        if (header < 128) {
            const size_t bytes = run * bytes_per_pixel;
            if (source_read(source, out, bytes) != bytes) return 0;
            swap_red_blue(out, run, bytes_per_pixel);
        } else {
            uint8_t pixel[4];
            if (source_read(source, pixel, bytes_per_pixel) != static_cast<size_t>(bytes_per_pixel)) return 0;
            // The repeated pixel is converted once, before it is copied; `pixel` holds four bytes,
            // enough for 32-bit data.
            std::swap(pixel[0], pixel[2]);
            for (size_t k = 0; k < run; ++k) memcpy(out + k * bytes_per_pixel, pixel, bytes_per_pixel);
        }
        done += run;
    }
    return 1;
}

// The file is closed whatever the decoder returns; `image` is written only by a decoder that
// succeeds.
int read_with_path(const char* path, int (*decode)(image_source*, int, image_data*), int option, image_data* image) {
    data_file file;
    if (!data_file_open(&file, path, "rb")) return 0;
    image_source source = image_source_file(&file);
    const int ok = decode(&source, option, image);
    data_file_close(&file);
    return ok;
}

// Adapter to the shared decoder signature; the TGA decoder takes no option.
int tga_decode_option(image_source* source, int, image_data* image) { return tga_decode(source, image); }

}  // namespace

void image_free(image_data* image) {
    if (!image) return;
    free(image->pixels);
    *image = image_data{};
}

image_source image_source_memory(const void* bytes, size_t size) {
    // A null block is given size 0, so reads from it return nothing.
    return image_source{nullptr, static_cast<const uint8_t*>(bytes), bytes ? size : 0, 0};
}

image_source image_source_file(data_file* file) { return image_source{file, nullptr, 0, 0}; }

int tga_decode(image_source* source, image_data* image) {
    if (!source || !image) return 0;
    uint8_t prefix[12];
    if (source_read(source, prefix, sizeof prefix) != sizeof prefix) return 0;
    const bool raw = memcmp(prefix, tga_prefix_raw, sizeof prefix) == 0;
    const bool rle = memcmp(prefix, tga_prefix_rle, sizeof prefix) == 0;
    if (!raw && !rle) return 0;
    uint8_t header[6];
    if (source_read(source, header, sizeof header) != sizeof header) return 0;
    // Width and height come from bytes 12..15 of the file; the depth is byte 16, and the
    // descriptor byte after it is read but never tested.
    const int32_t width = static_cast<int32_t>(little_endian(header, 2));
    const int32_t height = static_cast<int32_t>(little_endian(header + 2, 2));
    const int bits = header[4];
    if (width <= 0 || height <= 0 || width > image_side_max || height > image_side_max) return 0;
    if (bits != 24 && bits != 32) return 0;
    const int bytes_per_pixel = bits / 8;
    const size_t pixel_count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // At most 4096 x 4096 x 4 bytes, 64 MiB, so the size cannot wrap.
    const size_t size = pixel_count * static_cast<size_t>(bytes_per_pixel);

    auto* pixels = static_cast<uint8_t*>(malloc(size));
    if (!pixels) return 0;
    int ok = 0;
    if (raw) {
        ok = source_read(source, pixels, size) == size;
        if (ok) swap_red_blue(pixels, pixel_count, bytes_per_pixel);
    } else {
        ok = tga_unpack_runs(source, pixels, pixel_count, bytes_per_pixel);
    }
    if (!ok) {
        free(pixels);
        return 0;
    }
    *image = image_data{width, height, bytes_per_pixel, pixels};
    return 1;
}

int tga_read(const char* path, image_data* image) { return read_with_path(path, tga_decode_option, 0, image); }

uint8_t rgba_alpha(int red, int green, int blue) {
    const int sum = red + green + blue;
    if (sum <= 6) return 0;
    // Sum 7 gives 256 - 21 = 235, sum 11 gives 251.8, truncated to 251, and sum 12 gives 256,
    // which the min holds at 255.
    const double alpha = std::trunc(256.0 + 4.2 * (sum - 12));
    return static_cast<uint8_t>(std::min(alpha, 255.0));
}

int bmp_decode(image_source* source, int rgba, image_data* image) {
    if (!source || !image) return 0;
    uint8_t header[bmp_header_size];
    if (source_read(source, header, sizeof header) != sizeof header) return 0;
    // The offset is not compared with the file size; a seek past the end leaves every texel 0.
    const uint32_t offset = little_endian(header + 10, 4);
    const int32_t width = static_cast<int32_t>(little_endian(header + 18, 4));
    const int32_t height = static_cast<int32_t>(little_endian(header + 22, 4));
    // Because the two sides must be equal and at least 1, a negative height (a top-down BMP) is
    // refused.
    if (width != height || width < 1 || width > image_side_max) return 0;
    source_seek(source, offset);

    const size_t pixel_count = static_cast<size_t>(width) * static_cast<size_t>(width);
    const int bytes_per_pixel = rgba ? 4 : 3;
    // Zeroed, so texels missing from a short file are black (and transparent).
    auto* pixels = static_cast<uint8_t*>(calloc(pixel_count, static_cast<size_t>(bytes_per_pixel)));
    if (!pixels) return 0;
    if (!rgba) {
        const size_t got = source_read(source, pixels, pixel_count * 3);
        // Only whole triples are converted; a trailing one or two bytes of a short file stay in
        // BGR order.
        swap_red_blue(pixels, got / 3, 3);
    } else {
        uint8_t chunk[chunk_pixels * 3];
        size_t done = 0;
        while (done < pixel_count) {
            const size_t want = std::min(chunk_pixels, pixel_count - done);
            // Bytes beyond the last whole triple of a chunk are dropped, and a chunk shorter than
            // asked for ends the loop.
            const size_t triples = source_read(source, chunk, want * 3) / 3;
            for (size_t k = 0; k < triples; ++k) {
                const uint8_t* in = chunk + 3 * k;
                uint8_t* out = pixels + 4 * (done + k);
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                // The alpha is taken from the channel sum of the source texel, red first.
                out[3] = rgba_alpha(in[2], in[1], in[0]);
            }
            done += triples;
            if (triples < want) break;
        }
    }
    *image = image_data{width, width, bytes_per_pixel, pixels};
    return 1;
}

int bmp_read(const char* path, int rgba, image_data* image) { return read_with_path(path, bmp_decode, rgba, image); }

void image_flip_rows(uint8_t* pixels, int width, int8_t bytes_per_pixel) {
    if (!pixels || width <= 0 || bytes_per_pixel <= 0) return;
    // Rows are exchanged byte for byte, so no scratch row is needed.
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(bytes_per_pixel);
    // An odd side leaves its middle row where it is.
    for (size_t k = 0; k < static_cast<size_t>(width) / 2; ++k) {
        uint8_t* top = pixels + k * row;
        uint8_t* bottom = pixels + (static_cast<size_t>(width) - 1 - k) * row;
        std::swap_ranges(top, top + row, bottom);
    }
}

void image_shrink_pixels(uint8_t* pixels, int a, int b, int n, int bytes_per_pixel) {
    if (!pixels || n <= 0 || n > a || n > b || bytes_per_pixel <= 0) return;
    // Every source index is at least its destination index, so the copy works in place.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Row i samples source row i*b/n of an a-wide image, and column j samples source
            // column j*a/n; with a = b = 4 and n = 2, target 3 (i = 1, j = 1) takes source pixel
            // 10.
            const double place = static_cast<double>(j) * a / n + static_cast<double>(i) * a * b / n;
            const size_t source = static_cast<size_t>(std::floor(bytes_per_pixel * place)) / bytes_per_pixel;
            const size_t target = static_cast<size_t>(i) * n + j;
            // memmove because a source and its target can be the same pixel, as at target 0.
            memmove(pixels + target * bytes_per_pixel, pixels + source * bytes_per_pixel, bytes_per_pixel);
        }
    }
}

// Always treats the pixels as 3-byte RGB.
void image_shrink(uint8_t* pixels, int a, int b, int n, int) {
    console_printf("%d\n", a);
    image_shrink_pixels(pixels, a, b, n, 3);
    console_write("ok");
}

void bytes_scale(uint8_t* bytes, size_t count, float factor) {
    if (!bytes) return;
    for (size_t k = 0; k < count; ++k) {
        const float value = std::trunc(factor * bytes[k]);
        // Factor 1.5 on byte 200 gives 300, which is held at 255; a negative or NaN product fails
        // both tests and gives 0.
        bytes[k] = value >= 255.0f ? 255 : value > 0.0f ? static_cast<uint8_t>(value) : 0;
    }
}
