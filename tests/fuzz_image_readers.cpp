// libFuzzer target of the image readers and the texture preparation: the first byte
// picks the kind (TGA, BMP, "RGBA_" BMP), the brighten and software-renderer switches
// and, now and then, the file path; the rest is the file. It is decoded from memory and
// prepared in place as the texture loader prepares it (brighten, shrink, row flip); the
// inputs that take the file path are also written out and loaded from the file, which
// must give the same image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/engine_state.h"
#include "core/image_readers.h"
#include "core/texture_registry.h"
#include "fuzz_support.h"

namespace {

// A header may ask for any square up to 4096 x 4096: 64 MB allocated, zeroed and
// brightened per run would leave time for little else, so images above this size are
// not decoded here. The readers still see every header they refuse themselves (a side
// of 0 or above 4096, BMP sides that differ), and sizes near the limit are the unit
// tests' business.
constexpr size_t decoded_budget = size_t(1) << 18;

bool ready() {
    fuzz_tree_enter({"tex"});
    return true;
}

uint32_t little_endian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int k = count - 1; k >= 0; --k) value = (value << 8) | bytes[k];
    return value;
}

// Bytes of the pixels the header asks the reader to allocate; 0 when the header is
// short or the reader refuses it before allocating.
size_t claimed_bytes(texture_kind kind, const uint8_t* file, size_t size) {
    uint32_t width = 0, height = 0, bytes_per_pixel = 4;
    if (kind == texture_kind_tga) {
        if (size < 18) return 0;
        width = little_endian(file + 12, 2);
        height = little_endian(file + 14, 2);
        if (file[16] != 24 && file[16] != 32) return 0;
        bytes_per_pixel = file[16] / 8;
    } else {
        if (size < 26) return 0;
        width = little_endian(file + 18, 4);
        height = little_endian(file + 22, 4);
        if (width != height) return 0;
        bytes_per_pixel = kind == texture_kind_rgba_bmp ? 4 : 3;
    }
    if (width < 1 || height < 1 || width > uint32_t(image_side_max) || height > uint32_t(image_side_max)) return 0;
    return size_t(width) * height * bytes_per_pixel;
}

size_t image_bytes(const image_data& image) { return size_t(image.width) * image.height * image.bytes_per_pixel; }

// A decoded image must describe exactly the pixels it holds.
void image_check(const image_data& image) {
    if (!image.pixels) __builtin_trap();
    if (image.width < 1 || image.height < 1 || image.width > 4096 || image.height > 4096) __builtin_trap();
    if (image.bytes_per_pixel != 3 && image.bytes_per_pixel != 4) __builtin_trap();
    // Touch the last byte: a short buffer shows up under AddressSanitizer.
    volatile uint8_t last = image.pixels[image_bytes(image) - 1];
    (void)last;
}

// The loader's whole path: the input as a file, found by its name, read and prepared.
// It must agree with the preparation from memory.
void file_path_check(texture_kind kind, const uint8_t* file, size_t size, const image_data* from_memory) {
    static const char* const names[] = {"i.tga", "i.bmp", "RGBA_i.bmp"};
    fuzz_file_write(names[kind], file, size);
    image_data from_file{};
    const int ok = texture_image_prepare(names[kind], kind, &from_file);
    if (ok != (from_memory != nullptr)) __builtin_trap();
    if (!ok) return;
    if (from_file.width != from_memory->width || from_file.height != from_memory->height ||
        from_file.bytes_per_pixel != from_memory->bytes_per_pixel ||
        memcmp(from_file.pixels, from_memory->pixels, image_bytes(from_file)) != 0)
        __builtin_trap();
    image_free(&from_file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = ready();
    (void)once;
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    const uint8_t* file = data + 1;
    const size_t file_size = size - 1;
    const texture_kind kind = texture_kind(selector % 3);
    static const char* const kind_names[] = {"x.tga", "x.bmp", "RGBA_x.bmp"};
    if (texture_kind_of(kind_names[kind]) != kind) __builtin_trap();
    if (claimed_bytes(kind, file, file_size) > decoded_budget) return 0;

    texture_brighten = (selector >> 2) & 1;
    software_renderer = (selector >> 3) & 1;
    image_source source = image_source_memory(file, file_size);
    image_data image{};
    const int decoded = kind == texture_kind_tga ? tga_decode(&source, &image)
                                                 : bmp_decode(&source, kind == texture_kind_rgba_bmp, &image);
    int prepared = 0;
    if (decoded) {
        image_check(image);
        prepared = texture_image_prepare_decoded(kind, &image);
        if (prepared) {
            image_check(image);
            if (image.width != image.height) __builtin_trap();
        } else if (image.pixels) {
            __builtin_trap();  // a refused image must be freed
        }
    }
    // One input in sixteen also goes through a file.
    if ((selector >> 4) == 0xF) file_path_check(kind, file, file_size, prepared ? &image : nullptr);
    image_free(&image);
    texture_brighten = 0;
    software_renderer = 0;
    return 0;
}
