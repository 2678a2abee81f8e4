// Pictures drawn over the screen and the particles: the two loading pictures and the bar,
// the film-noise panels, the title-card backgrounds and texts, smoke and flame puffs, and
// the water frames of the map. Overlay layers add their picture twice (additive layers)
// or multiply by its square (the card background), which sets the levels used here.
#include <cmath>
#include <string>
#include <vector>

#include "tools/bitmap_font.h"
#include "tools/data_tree.h"
#include "tools/texture_paint.h"
#include "tools/tree_math.h"

namespace {

// Gives an output file name and the two lines that text_card lays out on it.
struct card_text {
    const char* name;
    const char* lines[2];
};

// Odd cards go over the lower band of "irashatter.tga", even ones over the upper band of
// "irashatter1.tga" (the show always pairs them so).
const card_text card_texts[] = {
    {"sz1.tga", {"MUZSAK ES METEOROK", "SAJAT MUSORUNK"}},
    {"sz2.tga", {"A KO SIR", "AZ ELVESZETTEKERT"}},
    {"sz3.tga", {"A MUZSAK TANCOLNAK", "A SOTETBEN"}},
    {"sz4.tga", {"HALLGASD A ZAJT", "A CSILLAGOK KOZOTT"}},
    {"sz5.tga", {"A REGI SIROK", "MEGMOZDULNAK"}},
    {"sz6.tga", {"ES FELEMELKEDNEK", "A FUSTBE"}},
    {"sz7.tga", {"MESSZE INNEN", "TUZ HULL A MARSRA"}},
    {"sz8.tga", {"EGY BOLYGO FORDUL", "EGY PALAST LENG"}},
    {"sz9.tga", {"REGGEL LESZ", "A CSENDES ERDOBEN"}},
    {"sz10.tga", {"KOSZONJUK", "A FIGYELMET"}},
};

// Heights are fractions from the top, because these pictures use image_paint_screen. band_half is
// the half height of the dark band in card_background.
constexpr float lower_band_centre = 0.76f, upper_band_centre = 0.20f, band_half = 0.1f;

// Text lines centred on a height (fraction of the picture), with a soft glow under them.
image_rgb text_card(int size, const char* const lines[2], float centre, colour ink, colour glow) {
    int scale = 5;
    for (int i = 0; i < 2; ++i)
        while (scale > 1 && font_text_width(lines[i], scale) > size * 88 / 100) --scale;
    const int line_height = font_glyph_height * scale, gap = 4 * scale;
    const int block = 2 * line_height + gap;
    // Centres the two-line block on the chosen height. At size 512 and centre 0.76, the block's
    // midpoint falls at row 389.
    int top = static_cast<int>(centre * size) - block / 2;
    image_rgb letters = image_make(size, size, colour{});
    for (int i = 0; i < 2; ++i) {
        const int width = font_text_width(lines[i], scale);
        font_text_draw(letters, (size - width) / 2, top + i * (line_height + gap), lines[i], scale,
                       rgb(1, 1, 1));
    }
    // The blur radius grows with the letter scale, so the glow stays in proportion to the text.
    const image_rgb halo = image_blurred(letters, scale + 1);
    image_rgb card = image_make(size, size, colour{});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The letters are drawn in white, so the red channel alone gives the coverage of both
            // the halo and the letters.
            const float h = image_get(halo, x, y).r, l = image_get(letters, x, y).r;
            image_put(card, x, y, glow * (h * 0.9f) + ink * l);
        }
    return card;
}

// White (no change under the multiply) with a dark band for the text and a vignette.
image_rgb card_background(int size, float band_centre, uint32_t seed) {
    return image_paint_screen(size, [&](float x, float y) {
        const float dy = std::fabs(y - band_centre);
        const float band = smoothstep_f(band_half + 0.06f, band_half - 0.03f, dy) *
                           smoothstep_f(0.0f, 0.1f, x) * smoothstep_f(1.0f, 0.9f, x);
        const float rx = x - 0.5f, ry = y - 0.5f;
        const float vignette = 1.0f - 0.45f * smoothstep_f(0.3f, 0.75f, std::sqrt(rx * rx + ry * ry));
        const float paper = 1.0f + 0.05f * noise_fractal_2d(x * 24.0f, y * 24.0f, 4, seed);
        // At full band the level is 0.36. Multiplied by its square, it leaves about 0.13 of the
        // screen behind the text. The clamp stops the paper noise from pushing the level above 1.
        const float level = clamp_f(vignette * paper * (1.0f - 0.64f * band), 0.0f, 1.0f);
        return rgb(level, level * 0.98f, level * 0.95f);
    });
}

// Film grain: mostly faint, now and then a bright speck.
image_rgb grain_noise(int size, uint32_t seed) {
    random_source r = random_seeded(seed);
    image_rgb image = image_make(size, size, colour{});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float a = random_unit(r);
            // Cubing pushes most pixels towards black; for example, a = 0.5 gives 0.056.
            float level = 0.45f * a * a * a;
            // About 0.2% of pixels become a bright 0.7 speck.
            if (random_unit(r) < 0.002f) level = 0.7f;
            image_put(image, x, y, rgb(level, level, level * 0.95f));
        }
    return image;
}

// Film damage on black: long vertical scratches, dust blots and a few hairs.
image_rgb scratch_noise(int size, uint32_t seed) {
    random_source r = random_seeded(seed);
    image_rgb image = image_make(size, size, colour{});
    for (int k = 0; k < 14; ++k) {
        const float x0 = random_range(r, 0, static_cast<float>(size));
        // Each of the 14 scratches starts in the top half and ends in the bottom half, so each one
        // covers a long stretch of rows.
        const int y0 = random_int(r, 0, size / 2), y1 = random_int(r, size / 2, size - 1);
        const float light = random_range(r, 0.25f, 0.7f), drift = random_range(r, -0.02f, 0.02f);
        for (int y = y0; y <= y1; ++y) {
            // The drift slants the scratch by at most 0.02 pixel per row.
            const float x = x0 + drift * static_cast<float>(y - y0);
            const float flicker = 0.6f + 0.4f * noise_value_2d(static_cast<float>(y) * 0.05f, k * 3.0f, seed);
            image_add(image, static_cast<int>(x), y, rgb(1, 1, 1), light * flicker);
        }
    }
    for (int k = 0; k < 70; ++k) {
        const int cx = random_int(r, 0, size - 1), cy = random_int(r, 0, size - 1);
        const float radius = random_range(r, 0.8f, 3.5f), light = random_range(r, 0.3f, 0.8f);
        // Each dust blot is tested over a 9×9 window. This holds the largest radius of 3.5, and
        // the noise term roughens its outline.
        for (int y = -4; y <= 4; ++y)
            for (int x = -4; x <= 4; ++x) {
                const float d =
                    std::sqrt(static_cast<float>(x * x + y * y)) +
                    noise_value_2d(static_cast<float>(cx + x), static_cast<float>(cy + y), seed) * 0.8f;
                if (d < radius) image_add(image, cx + x, cy + y, rgb(1, 1, 0.95f), light);
            }
    }
    for (int k = 0; k < 4; ++k) {
        float x = random_range(r, 0, static_cast<float>(size)),
              y = random_range(r, 0, static_cast<float>(size));
        float heading = random_range(r, 0, 2 * pi_f);
        // Each of the 4 hairs is a random walk of 90 unit steps; its heading turns by at most 0.25
        // radian at each step.
        for (int step = 0; step < 90; ++step) {
            heading += random_range(r, -0.25f, 0.25f);
            x += std::cos(heading);
            y += std::sin(heading);
            image_add(image, static_cast<int>(x), static_cast<int>(y), rgb(1, 1, 1), 0.5f);
        }
    }
    return image;
}

// A soft round puff for an additive particle: black at the rim.
image_rgb puff(int size, uint32_t seed, colour core, colour middle, colour rim) {
    return image_paint_screen(size, [&](float x, float y) {
        const float dx = x - 0.5f, dy = y - 0.5f;
        // d is 1 at the middle of each edge, so the density is zero there and in the corners,
        // giving a black rim.
        const float d = std::sqrt(dx * dx + dy * dy) * 2.0f;
        const float wisp = 0.75f + 0.25f * noise_fractal_2d(x * 6.0f, y * 6.0f, 3, seed);
        const float fall = clamp_f(1.0f - d, 0.0f, 1.0f);
        const float density = fall * fall * wisp;
        const colour tone = d < 0.4f ? colour_mix(core, middle, d / 0.4f)
                                     : colour_mix(middle, rim, clamp_f((d - 0.4f) / 0.6f, 0, 1));
        return tone * density;
    });
}

// A loading picture: a night backdrop, a planet rising, the show's name and a word.
image_rgb loading_picture(int size, colour sky_top, colour sky_bottom, colour planet_light, const char* word,
                          colour ink, uint32_t seed) {
    random_source r = random_seeded(seed);
    image_rgb image = image_paint_screen(size, [&](float x, float y) {
        colour c = colour_mix(sky_top, sky_bottom, y);
        const float dx = x - 0.5f, dy = y - 0.98f;
        const float d = std::sqrt(dx * dx + dy * dy);
        // The planet is a disc centred near the bottom, at x 0.5 and y 0.98, with radius 0.42, so
        // its top reaches y 0.56.
        if (d < 0.42f) {
            // Light rises from 0.55 at the centre row to 1 at the top of the disc.
            const float light = 0.55f + 0.45f * clamp_f((0.98f - y) / 0.42f, 0, 1);
            const float bands = 0.85f + 0.15f * noise_fractal_2d(x * 3.0f, y * 40.0f, 3, seed);
            c = planet_light * (light * bands);
        } else {
            // Outside the disc a glow decays exponentially: 0.05 beyond the rim it is about half
            // of its 0.25 peak.
            c = c + planet_light * (0.25f * std::exp(-(d - 0.42f) * 14.0f));
        }
        return c;
    });
    for (int k = 0; k < 260; ++k) {
        // Stars are placed only in the upper 60% of rows (up to row 307 at size 512), above the
        // planet.
        const int x = random_int(r, 0, size - 1), y = random_int(r, 0, size * 6 / 10);
        image_add(image, x, y, rgb(0.9f, 0.9f, 1.0f), random_range(r, 0.05f, 0.35f));
    }
    const char* const lines[2] = {"MUZSAK ES METEOROK", word};
    const image_rgb text = text_card(size, lines, 0.32f, ink, ink * 0.35f);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<uint8_t>(std::min(255, image.pixels[i] + text.pixels[i]));
    return image;
}

// Ripples on blue water, frame k of 8 of a loop.
image_rgb water_frame(int size, int k) {
    // Frame k is offset by k/8 of a turn. k runs 0 to 7, so the frame after the last would repeat
    // frame 0 and the loop closes.
    const float phase = 2.0f * pi_f * static_cast<float>(k) / 8.0f;
    return image_paint_uv(size, [&](float u, float v) {
        // Whole-number multipliers on u and v keep the ripples tiling. The two waves move in
        // opposite directions with the phase.
        const float a = std::sin(2 * pi_f * (u * 3 + v * 2) + phase);
        const float b = std::sin(2 * pi_f * (u * -2 + v * 4) - phase);
        const float n = noise_tile_2d(u * 8, v * 8, 8, 2, 91);
        const float w = 0.5f + 0.25f * a + 0.2f * b + 0.1f * n;
        return rgb(0.15f + 0.25f * w, 0.35f + 0.3f * w, 0.55f + 0.3f * w);
    });
}

}  // namespace

int textures_screen_write(const data_tree_folders& folders) {
    int failures = 0;
    const std::string& tex = folders.tex;

    // The loading screen fades from the cold picture to the warm one.
    failures += texture_tga_write(
                    tex, "ilm.tga",
                    loading_picture(512, rgb(0.01f, 0.02f, 0.08f), rgb(0.06f, 0.08f, 0.2f),
                                    rgb(0.18f, 0.26f, 0.42f), "TOLTES", rgb(0.5f, 0.55f, 0.62f), 11)) != 0;
    failures += texture_tga_write(tex, "iln.tga",
                                  loading_picture(512, rgb(0.06f, 0.02f, 0.04f), rgb(0.25f, 0.09f, 0.05f),
                                                  rgb(0.48f, 0.28f, 0.14f), "MINDJART KESZ",
                                                  rgb(0.6f, 0.52f, 0.4f), 12)) != 0;
    failures += texture_tga_write(tex, "feher.tga", image_make(32, 32, rgb(1, 1, 1)), true) != 0;

    failures += texture_tga_write(tex, "zaj1.tga", grain_noise(512, 21)) != 0;
    failures += texture_tga_write(tex, "zaj3.tga", scratch_noise(512, 22)) != 0;

    failures += texture_tga_write(tex, "irashatter.tga", card_background(512, lower_band_centre, 31)) != 0;
    failures += texture_tga_write(tex, "irashatter1.tga", card_background(512, upper_band_centre, 32)) != 0;
    for (size_t i = 0; i < sizeof card_texts / sizeof card_texts[0]; ++i) {
        // Even indexes are sz1, sz3 and so on, the odd-numbered cards. They go to the lower band
        // of irashatter.tga, matching the pairing noted above.
        const bool lower = i % 2 == 0;
        const colour ink = lower ? rgb(1.0f, 0.93f, 0.8f) : rgb(0.85f, 0.93f, 1.0f);
        const image_rgb card =
            text_card(512, card_texts[i].lines, lower ? lower_band_centre : upper_band_centre, ink,
                      ink * rgb(0.5f, 0.3f, 0.2f));
        failures += texture_tga_write(tex, card_texts[i].name, card, true) != 0;
    }

    failures += texture_tga_write(tex, "fust_vilagos.tga",
                                  puff(64, 41, rgb(0.9f, 0.9f, 0.9f), rgb(0.6f, 0.6f, 0.62f),
                                       rgb(0.25f, 0.25f, 0.28f))) != 0;
    failures += texture_tga_write(
                    tex, "fust_tuzes.tga",
                    puff(64, 42, rgb(1.0f, 0.95f, 0.7f), rgb(1.0f, 0.6f, 0.2f), rgb(0.5f, 0.1f, 0.02f))) != 0;
    // Frames are named viz_fr1 to viz_fr8 and receive phases k − 1, from 0 to 7.
    for (int k = 1; k <= 8; ++k)
        failures +=
            texture_tga_write(tex, "viz_fr" + std::to_string(k) + ".tga", water_frame(64, k - 1)) != 0;
    return failures;
}
