// Text-art banners of the forest scene: pictures of '1' cells on four rows, each cell
// raised as a small flame emitter.
#include "show/banners.h"

#include "core/engine_state.h"
#include "graphics/particles.h"

namespace {

// Our own words in a four-row letter face, with sparks around them; rows may differ in
// length, and a row ends at its own end.
const char* const banner_embers[banner_row_count] = {
    "     1 1 1 111 1   1 11  111 111 111 1 1 1     ",
    "     1 1 1 11  11 11 111 11  1 1 11  1 1       ",
    " 1 1111111 1   1 1 1 1 1 1   11    1 1111111 1 ",
    "       1 1 111 1   1 111 111 1 1 111 1 1       ",
};
const char* const banner_thanks[banner_row_count] = {
    "             1 1 111 1 1 111 1  1 1 1 111 1 1             ",
    "         1 1 1 1  1  111 1 1 11 1 11  11  1 1 1 1        ",
    "     1 1 1 1 1 1  1  1 1 111 1 11 1 1   1 1 1 1 1 1     ",
    "             1 1  1  1 1 1 1 1  1 1 1 111 1 1         ",
};
const char* const banner_good_night[banner_row_count] = {
    "       1 1 1 111 111 111 11     1  1 1 111 1 1 111 1 1 1        ",
    "     1 1 1 1 1   1 1 1 1 1 1    11 1 1 1   111  1  1 1 1        ",
    "   1 1 1 1 1 1 1 1 1 1 1 1 1    1 11 1 1 1 1 1  1  1 1 1 1 1    ",
    "       1 1 1 111 111 111 11     1  1 1 111 1 1  1  1 1 1        ",
};

constexpr double cell_width = 0.125;
constexpr double row_height = 0.2;
constexpr double top_row_y = 2.0;
constexpr float banner_z = 2.0f;

}  // namespace

const char* const* banner_rows(int banner) {
    switch (banner) {
    case 1: return banner_embers;
    case 2: return banner_thanks;
    case 3: return banner_good_night;
    default: return nullptr;
    }
}

float banner_left_x(int banner) { return banner == 3 ? -6.0f : -4.0f; }

int banner_flames_of(const char* const* rows, float left_x, banner_flame* out, int capacity) {
    if (!rows || !out) return 0;
    int k = 0;
    int written = 0;
    for (int r = 0; r < banner_row_count; ++r) {
        if (!rows[r]) continue;
        for (int c = 0; rows[r][c] != '\0'; ++c) {
            if (rows[r][c] != '1') continue;
            ++k;  // keeps counting past the last emitter, which stays dark
            if (k > show_emitter_last || written >= capacity) continue;
            out[written++] = {k, static_cast<float>(cell_width * c + left_x),
                              static_cast<float>(top_row_y - row_height * r), banner_z};
        }
    }
    return written;
}

void banner_raise(int banner) {
    banner_flame flames[show_emitter_last];
    const int n = banner_flames_of(banner_rows(banner), banner_left_x(banner), flames,
                                   show_emitter_last);
    for (int i = 0; i < n; ++i) {
        const banner_flame& f = flames[i];
        emitter_set_textured(f.emitter, f.x, f.y, f.z, 1, 2, 1, 1, 1, 1, 1, 2, "fust_tuzes.tga",
                             0.1f, 64);
    }
}
