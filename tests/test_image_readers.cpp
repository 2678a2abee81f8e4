// The image readers over tiny byte fixtures: TGA types 2 and 10, BMP limits and short
// data, the alpha of "RGBA_" texels, and the in-place flip, shrink and brighten.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/image_readers.h"
#include "image_fixtures.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using bytes = image_bytes;

// Passes straight through to the fixture builder so each case below fits on one line; the
// arguments are image type, width, height, bits per pixel, and the bytes that follow the header.
bytes tga(uint8_t type, int width, int height, int bits, const bytes& payload) {
    return tga_file(type, width, height, bits, payload);
}

// Same for BMP: offset is where the pixel block starts. Most cases use 26; the placement tests use
// 60 to leave a gap and 5000 to point past the end of the file.
bytes bmp(int32_t width, int32_t height, uint32_t offset, const bytes& payload) {
    return bmp_file(width, height, offset, payload);
}

// Pairs the decoder's return value with the image it filled. pixels() copies width × height ×
// bytes_per_pixel bytes, for example 2 × 1 × 4 = 8. It gives an empty vector when pixels is null,
// so a refused or short image still compares cleanly.
struct decoded {
    int ok;
    image_data image;
    bytes pixels() const {
        // The cast makes the product size_t from the first factor on, so large sides are
        // multiplied without int overflow.
        const size_t n = static_cast<size_t>(image.width) * image.height * image.bytes_per_pixel;
        return image.pixels ? bytes(image.pixels, image.pixels + n) : bytes();
    }
};

// The memory source reads straight from the vector, so file must outlive the call. out starts
// zeroed, and the refusal checks compare against that width 0 and null pixels.
decoded tga_decode_bytes(const bytes& file) {
    image_source source = image_source_memory(file.data(), file.size());
    decoded out{0, image_data{}};
    out.ok = tga_decode(&source, &out.image);
    return out;
}

// The rgba flag picks the texel layout. The tests expect 3 bytes per pixel for 0 and 4 bytes for
// 1.
decoded bmp_decode_bytes(const bytes& file, int rgba) {
    image_source source = image_source_memory(file.data(), file.size());
    decoded out{0, image_data{}};
    out.ok = bmp_decode(&source, rgba, &out.image);
    return out;
}

}  // namespace

// Stored B, G, R comes out as R, G, B, and rows stay in file order. In type 10, a packet byte with
// the top bit set repeats one pixel (low seven bits + 1) times: 131 is 128 + 3, giving 4 pixels,
// which fills 2×2. A byte without it is followed by (value + 1) literal pixels: 3 gives four,
// running past the 3-wide row end.
TEST(TgaDecode, AcceptedFilesGiveRgbRowsInFileOrder) {
    const struct {
        const char* what;
        bytes file;
        int width, height, bytes_per_pixel;
        bytes pixels;
    } cases[] = {
        {"raw 24-bit swaps B and R", tga(2, 1, 1, 24, {10, 20, 30}), 1, 1, 3, {30, 20, 10}},
        {"raw 32-bit keeps alpha", tga(2, 2, 1, 32, {1, 2, 3, 4, 5, 6, 7, 8}), 2, 1, 4, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"raw, extra bytes after the pixels ignored", tga(2, 1, 1, 24, {1, 2, 3, 9, 9}), 1, 1, 3, {3, 2, 1}},
        {"repeat packet 131 fills 2x2", tga(10, 2, 2, 24, {131, 10, 20, 30}), 2, 2, 3,
         {30, 20, 10, 30, 20, 10, 30, 20, 10, 30, 20, 10}},
        {"literal packet across a row end, then a repeat",
         tga(10, 3, 2, 24, {3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 129, 50, 60, 70}), 3, 2, 3,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 70, 60, 50, 70, 60, 50}},
        {"repeat packet of 32-bit pixels", tga(10, 1, 2, 32, {129, 1, 2, 3, 200}), 1, 2, 4, {3, 2, 1, 200, 3, 2, 1, 200}},
    };
    // ASSERT on ok ends the whole test at the first refused case, so later cases are not reported.
    // Each accepted image is freed before the next case.
    for (const auto& c : cases) {
        decoded d = tga_decode_bytes(c.file);
        ASSERT_EQ(d.ok, 1) << c.what;
        EXPECT_EQ(d.image.width, c.width) << c.what;
        EXPECT_EQ(d.image.height, c.height) << c.what;
        EXPECT_EQ(d.image.bytes_per_pixel, c.bytes_per_pixel) << c.what;
        EXPECT_EQ(d.pixels(), c.pixels) << c.what;
        image_free(&d.image);
    }
}

// A TGA header is 18 bytes, so cutting to 10 and to 15 bytes tests a short read at two points.
// id_length sets the first header byte to 1, a prefix the decoder must refuse.
TEST(TgaDecode, RefusedFilesLeaveNoImage) {
    bytes prefix_only = tga(2, 1, 1, 24, {});
    prefix_only.resize(10);
    bytes header_short = tga(2, 1, 1, 24, {});
    header_short.resize(15);
    bytes id_length = tga(2, 1, 1, 24, {1, 2, 3});
    id_length[0] = 1;
    const struct {
        const char* what;
        bytes file;
    } cases[] = {
        {"grey image type 3", tga(3, 1, 1, 24, {1, 2, 3})},
        {"colour-mapped prefix", id_length},
        {"16 bits per pixel", tga(2, 1, 1, 16, {1, 2})},
        {"width 0", tga(2, 0, 1, 24, {})},
        {"height 0", tga(2, 1, 0, 24, {})},
        {"width above 4096", tga(2, 4097, 1, 24, bytes(4097 * 3, 0))},
        {"height above 4096", tga(2, 1, 4097, 24, bytes(4097 * 3, 0))},
        // 65535 x 65535 x 4 overflows 32 bits and would ask for 17 GB: refused unread.
        {"65535 x 65535 x 32 bits", tga(2, 65535, 65535, 32, {1, 2, 3, 4})},
        {"4096 x 4096 with one pixel of data", tga(2, 4096, 4096, 24, {1, 2, 3})},
        {"prefix cut short", prefix_only},
        {"header cut short", header_short},
        {"raw data one byte short", tga(2, 2, 1, 24, {1, 2, 3, 4, 5})},
        {"repeat packet 132 overshoots 2x2", tga(10, 2, 2, 24, {132, 10, 20, 30})},
        {"literal packet overshoots", tga(10, 1, 1, 24, {1, 1, 2, 3, 4, 5, 6})},
        {"run-length data ends before a header", tga(10, 2, 1, 24, {128, 1, 2, 3})},
        {"literal pixel cut short", tga(10, 2, 1, 24, {1, 1, 2, 3, 4})},
        {"repeat pixel cut short", tga(10, 2, 1, 24, {129, 1, 2})},
        {"empty file", {}},
    };
    // Only EXPECT is used here, so every case is reported. No image_free is needed, because a
    // refusal is required to leave pixels null.
    for (const auto& c : cases) {
        decoded d = tga_decode_bytes(c.file);
        EXPECT_EQ(d.ok, 0) << c.what;
        EXPECT_EQ(d.image.pixels, nullptr) << c.what;
        EXPECT_EQ(d.image.width, 0) << c.what;
    }
}

// The fixture goes through a real file in the test temp folder. After remove, the same path must
// fail, and so must a null path. The last check expects pixels null after those failed reads.
TEST(TgaRead, ReadsFromAPathAndFailsOnAMissingOne) {
    const std::string path = testing::TempDir() + "image_readers_read.tga";
    const bytes file = tga(2, 1, 1, 24, {10, 20, 30});
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(file.data(), 1, file.size(), out);
    fclose(out);
    image_data image{};
    ASSERT_EQ(tga_read(path.c_str(), &image), 1);
    EXPECT_EQ(bytes(image.pixels, image.pixels + 3), (bytes{30, 20, 10}));
    image_free(&image);
    remove(path.c_str());
    EXPECT_EQ(tga_read(path.c_str(), &image), 0);
    EXPECT_EQ(tga_read(nullptr, &image), 0);
    EXPECT_EQ(image.pixels, nullptr);
}

// Sides must be equal and 1 to 4096, in both texel layouts. Only three payload bytes follow, so
// the accepted 4096 × 4096 case also relies on short data being allowed.
TEST(BmpDecode, SidesMustBeEqualAndOneTo4096) {
    const struct {
        int32_t width, height;
        int ok;
    } cases[] = {
        {256, 128, 0}, {128, 256, 0}, {0, 0, 0}, {-4, -4, 0}, {4097, 4097, 0}, {8192, 8192, 0},
        {1, 1, 1}, {4096, 4096, 1},
    };
    for (int rgba = 0; rgba <= 1; ++rgba) {
        for (const auto& c : cases) {
            decoded d = bmp_decode_bytes(bmp(c.width, c.height, 26, {1, 2, 3}), rgba);
            EXPECT_EQ(d.ok, c.ok) << c.width << " x " << c.height << " rgba " << rgba;
            if (d.ok) {
                EXPECT_EQ(d.image.width, c.width);
            } else {
                EXPECT_EQ(d.image.pixels, nullptr);
            }
            image_free(&d.image);
        }
    }
    // Cut to 20 bytes, the BMP header itself is incomplete, which must be refused.
    bytes header_short = bmp(2, 2, 26, {});
    header_short.resize(20);
    EXPECT_EQ(bmp_decode_bytes(header_short, 0).ok, 0);
}

TEST(BmpDecode, PlainTexelsAreRgbFromTheOffsetAndShortDataLeavesZeros) {
    // 2 x 2 with the pixel block at 60 (garbage between header and pixels): rows stay
    // bottom-up as stored, each B, G, R triple turns into R, G, B.
    decoded d = bmp_decode_bytes(bmp(2, 2, 60, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 0);
    // Rows come out in the stored order and are not flipped. Each texel's bytes are reversed: 1,
    // 2, 3 becomes 3, 2, 1.
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.image.bytes_per_pixel, 3);
    EXPECT_EQ(d.pixels(), (bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
    image_free(&d.image);

    // Only one and a half texels in the file: the rest of the image is black.
    d = bmp_decode_bytes(bmp(2, 2, 26, {1, 2, 3, 4, 5}), 0);
    ASSERT_EQ(d.ok, 1);
    // Five bytes give one whole texel and two bytes of the second. The second texel is left
    // unchecked; texels 3 and 4 (bytes 6 to 11) must be zero.
    const bytes p = d.pixels();
    EXPECT_EQ(bytes(p.begin(), p.begin() + 3), (bytes{3, 2, 1}));
    EXPECT_EQ(bytes(p.begin() + 6, p.end()), bytes(6, 0));
    image_free(&d.image);

    // A pixel offset beyond the end of the file: the whole image is black.
    d = bmp_decode_bytes(bmp(2, 2, 5000, {}), 0);
    // An offset past the end is still a success, with an all-zero image rather than a refusal.
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.pixels(), bytes(12, 0));
    image_free(&d.image);
}

// In this table alpha follows r + g + b. A sum of 6 or less gives 0. From 7 to 12 it rises by 4
// per unit (7 gives 235, 12 gives 255). Above 12 it stays at 255.
TEST(RgbaAlpha, DarkTexelsTransparentBrightOnesClampedOpaque) {
    const struct {
        int r, g, b, alpha;
    } cases[] = {
        {0, 0, 0, 0}, {2, 2, 2, 0}, {6, 0, 0, 0}, {2, 2, 3, 235}, {3, 3, 2, 239}, {3, 3, 3, 243},
        {4, 3, 3, 247}, {4, 4, 3, 251}, {4, 4, 4, 255}, {10, 10, 10, 255},
        // The unclamped formula wraps here to 90 and 4: bright texels must stay opaque.
        {255, 255, 255, 255}, {100, 100, 100, 255},
    };
    for (const auto& c : cases) EXPECT_EQ(rgba_alpha(c.r, c.g, c.b), c.alpha) << c.r << "," << c.g << "," << c.b;
}

// In RGBA mode each B, G, R triple becomes R, G, B plus rgba_alpha. Stored 2, 2, 3 is R 3, G 2, B
// 2, sum 7, alpha 235. The fifth triple would be texel 5 of a 4-texel image, so it is dropped.
TEST(BmpDecode, RgbaTexelsGetAlphaAndStopAtTheImageSize) {
    // Four B, G, R triples and one more that lies beyond the 2 x 2 image.
    decoded d = bmp_decode_bytes(bmp(2, 2, 26, {2, 2, 2, 2, 2, 3, 30, 20, 10, 255, 255, 255, 9, 9, 9}), 1);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.image.bytes_per_pixel, 4);
    EXPECT_EQ(d.pixels(), (bytes{2, 2, 2, 0, 3, 2, 2, 235, 10, 20, 30, 255, 255, 255, 255, 255}));
    image_free(&d.image);

    // A short block: missing texels are black and transparent.
    d = bmp_decode_bytes(bmp(2, 2, 26, {30, 20, 10, 1}), 1);
    // The four bytes give one full texel with sum 60, hence alpha 255. The single leftover byte is
    // not enough for a second texel, so that texel stays all zero, alpha included.
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.pixels(), (bytes{10, 20, 30, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    image_free(&d.image);
}

// The calls pass the side of a square image and the bytes per pixel, so each row is side ×
// bytes_per_pixel long.
TEST(ImageFlipRows, ReversesRowsOfSquareImages) {
    bytes two = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    image_flip_rows(two.data(), 2, 3);
    EXPECT_EQ(two, (bytes{3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}));

    bytes three = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // one byte per pixel: the middle row stays
    image_flip_rows(three.data(), 3, 1);
    EXPECT_EQ(three, (bytes{7, 8, 9, 4, 5, 6, 1, 2, 3}));

    bytes rgba = {1, 1, 1, 1, 2, 2, 2, 2};
    image_flip_rows(rgba.data(), 1, 4);  // a single row
    EXPECT_EQ(rgba, (bytes{1, 1, 1, 1, 2, 2, 2, 2}));

    // A side or pixel size of zero or less, or a null buffer, must leave memory untouched.
    bytes kept = {1, 2, 3, 4};
    image_flip_rows(kept.data(), 0, 1);
    image_flip_rows(kept.data(), -2, 1);
    image_flip_rows(kept.data(), 2, 0);
    image_flip_rows(kept.data(), 2, -1);
    image_flip_rows(nullptr, 2, 1);
    EXPECT_EQ(kept, (bytes{1, 2, 3, 4}));
}

TEST(ImageShrink, PointSamplesInPlaceAndPrintsTheOldWidth) {
    // 64 x 64 RGB with texel (row, column) = (row, column, 7): 32 x 32 takes every
    // second texel of every second row.
    bytes image(64 * 64 * 3);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            uint8_t* p = &image[(r * 64 + c) * 3];
            p[0] = static_cast<uint8_t>(r);
            p[1] = static_cast<uint8_t>(c);
            p[2] = 7;
        }
    // The shrink prints the old width, then a newline, then "ok" with no trailing newline. The
    // captured text is compared exactly.
    CaptureStdout();
    image_shrink(image.data(), 64, 64, 32, 32);
    EXPECT_EQ(GetCapturedStdout(), "64\nok");
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) {
            const uint8_t* p = &image[(i * 32 + j) * 3];
            ASSERT_EQ(p[0], 2 * i) << i << "," << j;
            ASSERT_EQ(p[1], 2 * j) << i << "," << j;
            ASSERT_EQ(p[2], 7);
        }

    // 48 x 48 to 32: source index floor(1.5 j + 72 i), i.e. texel (i, j) of the
    // result comes from flat index 72 i + floor(1.5 j).
    bytes flat(48 * 48 * 3);
    // Bytes 0 and 1 hold the low and high bytes of the texel's flat index k. 2304 texels need more
    // than one byte, and this lets each result texel say where it came from.
    for (size_t k = 0; k < 48 * 48; ++k) {
        flat[3 * k] = static_cast<uint8_t>(k & 0xFF);
        flat[3 * k + 1] = static_cast<uint8_t>(k >> 8);
    }
    image_shrink_pixels(flat.data(), 48, 48, 32, 3);
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) {
            // 72 is 1.5 × 48. For i = 1, j = 3: 72 + 4 = 76, so result texel (1, 3) holds source
            // index 76.
            const size_t expected = static_cast<size_t>(72 * i + (3 * j) / 2);
            const uint8_t* p = &flat[(i * 32 + j) * 3];
            ASSERT_EQ(p[0] | (p[1] << 8), static_cast<int>(expected)) << i << "," << j;
        }

    // Four bytes per texel: the whole texel moves.
    bytes four(4 * 4 * 4);
    for (size_t k = 0; k < four.size(); ++k) four[k] = static_cast<uint8_t>(k);
    // From 4×4 down to 2 picks texels 0, 2, 8 and 10, which are at byte offsets 0, 8, 32 and 40.
    // All four bytes of each texel move together.
    image_shrink_pixels(four.data(), 4, 4, 2, 4);
    EXPECT_EQ(bytes(four.begin(), four.begin() + 16), (bytes{0, 1, 2, 3, 8, 9, 10, 11, 32, 33, 34, 35, 40, 41, 42, 43}));

    // Growing or empty targets change nothing.
    bytes small = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const bytes before = small;
    // A larger target (3), a zero target, and a 2 × 1 source taken to 2 must all leave the bytes
    // as they were.
    image_shrink_pixels(small.data(), 2, 2, 3, 3);
    image_shrink_pixels(small.data(), 2, 2, 0, 3);
    image_shrink_pixels(small.data(), 2, 1, 2, 3);
    EXPECT_EQ(small, before);
}

// Products are truncated toward zero, capped at 255, and floored at 0. For example, 127 × 2 = 254,
// 1.5 × 3 = 4.5 → 4, 0.5 × 255 = 127.5 → 127, and −50 → 0.
TEST(BytesScale, TruncatesAndCapsAt255) {
    const struct {
        float factor;
        uint8_t in, out;
    } cases[] = {
        {2.0f, 100, 200}, {2.0f, 200, 255}, {2.0f, 127, 254}, {2.0f, 128, 255}, {2.0f, 0, 0},
        {0.5f, 255, 127}, {1.5f, 3, 4}, {-1.0f, 50, 0},
    };
    for (const auto& c : cases) {
        uint8_t value = c.in;
        bytes_scale(&value, 1, c.factor);
        EXPECT_EQ(value, c.out) << c.factor << " x " << int(c.in);
    }
    bytes several = {1, 2, 3, 4};
    // The count is 3, so only the first three bytes double and the fourth stays 4.
    bytes_scale(several.data(), 3, 2.0f);
    EXPECT_EQ(several, (bytes{2, 4, 6, 4}));
}
