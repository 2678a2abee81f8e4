// libFuzzer target of the image readers and the texture preparation: the first byte
// picks the kind (TGA, BMP, "RGBA_" BMP) and the brighten and software-renderer
// switches, the rest is the file, decoded from memory and then prepared from a file as
// the texture loader prepares it (brighten, shrink, row flip).
#include <cstddef>
#include <cstdint>

#include "core/engine_state.h"
#include "core/image_readers.h"
#include "core/texture_registry.h"
#include "fuzz_support.h"

namespace {

bool ready() {
    fuzz_tree_enter({"tex"});
    return true;
}

// A decoded image must describe exactly the pixels it holds.
void image_check(const image_data& image) {
    if (!image.pixels) __builtin_trap();
    if (image.width < 1 || image.height < 1 || image.width > 4096 || image.height > 4096) __builtin_trap();
    if (image.bytes_per_pixel != 3 && image.bytes_per_pixel != 4) __builtin_trap();
    // Touch the last byte: a short buffer shows up under AddressSanitizer.
    volatile uint8_t last = image.pixels[size_t(image.width) * image.height * image.bytes_per_pixel - 1];
    (void)last;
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

    image_source source = image_source_memory(file, file_size);
    image_data decoded{};
    const int ok = kind == texture_kind_tga ? tga_decode(&source, &decoded)
                                            : bmp_decode(&source, kind == texture_kind_rgba_bmp, &decoded);
    if (ok) {
        image_check(decoded);
        image_free(&decoded);
    }

    static const char* const names[] = {"i.tga", "i.bmp", "RGBA_i.bmp"};
    fuzz_file_write(names[kind], file, file_size);
    if (texture_kind_of(names[kind]) != kind) __builtin_trap();
    texture_brighten = (selector >> 2) & 1;
    software_renderer = (selector >> 3) & 1;
    image_data prepared{};
    if (texture_image_prepare(names[kind], kind, &prepared)) {
        image_check(prepared);
        if (prepared.width != prepared.height) __builtin_trap();
        image_free(&prepared);
    }
    texture_brighten = 0;
    software_renderer = 0;
    return 0;
}
