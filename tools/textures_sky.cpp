// The sky pictures: one per mood of the show, painted over the whole sphere of directions.
// u is the world yaw / 360 (yaw 0 looks along +z, 90 along +x, as the camera counts it),
// v is (elevation + 90) / 180, matching the sky models. The sky dome above 10 degrees
// turns in the last phases, so stars, clouds and moons keep above 14 degrees and the rows
// where the dome meets the horizon band stay the same all the way round.
#include <cmath>
#include <vector>

#include "tools/data_tree.h"
#include "tools/texture_paint.h"
#include "tools/tree_math.h"

namespace {

struct sky_moon {
    float yaw = 0, elevation = 0, radius = 0;  // degrees
    colour light, glow;
};

struct sky_look {
    colour zenith, upper, horizon, below, nadir;
    float star_count = 0, star_light = 0;
    float cloud_amount = 0, cloud_scale = 2.0f;
    colour cloud_light, cloud_shadow;
    colour glow;  // a band of light along the horizon around glow_yaw
    float glow_yaw = 0, glow_width = 40;
    int skyline = 0;  // 0 none, 1 forest, 2 hills
    float skyline_height = 4;
    colour skyline_colour;
    std::vector<sky_moon> moons;
    uint32_t seed = 1;
};

// Angle in degrees between two directions given by yaw and elevation.
float angle_between(float yaw_a, float el_a, float yaw_b, float el_b) {
    const float ya = radians_f(yaw_a), ea = radians_f(el_a), yb = radians_f(yaw_b), eb = radians_f(el_b);
    const float d = std::cos(ea) * std::cos(eb) * std::cos(ya - yb) + std::sin(ea) * std::sin(eb);
    return std::acos(clamp_f(d, -1.0f, 1.0f)) * 180.0f / pi_f;
}

float skyline_at(const sky_look& look, float yaw) {
    const float a = radians_f(yaw);
    const float rolling = noise_fractal_3d(std::cos(a) * 3.0f, std::sin(a) * 3.0f, 0.5f, 4, look.seed + 11);
    if (look.skyline == 2) return look.skyline_height * (0.45f + 0.55f * rolling);
    // A forest edge: a ragged base with the tips of firs (about 3 degrees apart) standing
    // out of it, each a little taller or shorter than its neighbours.
    const float fine = noise_fractal_3d(std::cos(a) * 40.0f, std::sin(a) * 40.0f, 1.5f, 2, look.seed + 12);
    const float slot = std::floor(yaw / 3.0f);
    const float tooth = std::fabs(yaw / 3.0f - slot - 0.5f) * 2.0f;  // 0 at a tip, 1 between
    const float tip = 1.5f + 1.5f * (0.5f + 0.5f * noise_value_2d(slot * 0.77f, 3.0f, look.seed + 13));
    return look.skyline_height * (0.5f + 0.3f * rolling + 0.15f * fine) + (1.0f - tooth) * tip;
}

image_rgb sky_paint(const sky_look& look, int size) {
    // The stars, placed once: uniform over the upper sphere.
    struct star {
        float yaw, elevation, light;
    };
    std::vector<star> stars;
    random_source r = random_seeded(look.seed);
    for (int i = 0; i < static_cast<int>(look.star_count); ++i) {
        const float el = std::asin(random_range(r, std::sin(radians_f(16.0f)), 1.0f)) * 180.0f / pi_f;
        const float light = random_unit(r);
        stars.push_back({random_range(r, 0, 360), el, light * light * light});
    }
    image_rgb image = image_paint_uv(size, [&](float u, float v) {
        const float yaw = u * 360.0f, el = v * 180.0f - 90.0f;
        colour c;
        if (el >= 0) {
            const float t = el / 90.0f;
            c = colour_mix(look.horizon, look.upper, smoothstep_f(0.0f, 0.35f, t));
            c = colour_mix(c, look.zenith, smoothstep_f(0.3f, 1.0f, t));
        } else {
            const float t = -el / 90.0f;
            c = colour_mix(look.horizon, look.below, smoothstep_f(0.0f, 0.12f, t));
            c = colour_mix(c, look.nadir, smoothstep_f(0.3f, 1.0f, t));
        }
        if (look.glow.r + look.glow.g + look.glow.b > 0) {
            const float d = angle_between(yaw, 0.0f, look.glow_yaw, 0.0f) / look.glow_width;
            const float height = std::exp(-std::fabs(el) / 14.0f);
            c = c + look.glow * (std::exp(-d * d) * height);
        }
        const float feature = smoothstep_f(14.0f, 20.0f, el);
        if (look.cloud_amount > 0 && feature > 0) {
            const float a = radians_f(yaw);
            const float s = look.cloud_scale;
            const float n =
                noise_fractal_3d(std::cos(a) * s, std::sin(a) * s, el / 90.0f * s * 1.5f, 5, look.seed + 7);
            const float cover = smoothstep_f(1.0f - look.cloud_amount - 0.15f,
                                             1.0f - look.cloud_amount + 0.25f, 0.5f + 0.5f * n);
            const float shade = 0.5f + 0.5f * noise_fractal_3d(std::cos(a) * s * 2.0f, std::sin(a) * s * 2.0f,
                                                               el / 45.0f * s, 3, look.seed + 8);
            c = colour_mix(c, colour_mix(look.cloud_shadow, look.cloud_light, shade),
                           cover * feature * 0.85f);
        }
        for (const auto& moon : look.moons) {
            const float d = angle_between(yaw, el, moon.yaw, moon.elevation);
            // The picture has under two pixels a degree: soften the rim over a degree so
            // that it stays round when the texture is magnified.
            if (d < moon.radius + 0.5f) {
                const float edge = smoothstep_f(moon.radius + 0.5f, moon.radius - 0.5f, d);
                const float a = radians_f(yaw);
                const float spots = 0.85f + 0.15f * noise_fractal_3d(std::cos(a) * 60.0f, std::sin(a) * 60.0f,
                                                                     el * 0.7f, 3, look.seed + 21);
                c = colour_mix(c, moon.light * spots, edge * feature);
            }
            if (d >= moon.radius - 0.5f) {
                const float g = std::exp(-std::max(0.0f, d - moon.radius) / (moon.radius * 1.5f));
                c = c + moon.glow * (g * feature);
            }
        }
        if (look.skyline && el < 9.0f && el > -9.0f) {
            const float top = skyline_at(look, yaw);
            const float cover = smoothstep_f(top + 0.4f, top - 0.4f, el);  // a soft edge
            if (cover > 0) {
                const float haze = 0.25f * smoothstep_f(-9.0f, top, el);
                c = colour_mix(c, colour_mix(look.skyline_colour, c, haze), cover);
            }
        }
        return c;
    });
    // Stars last: soft dots spread over the four nearest pixels, none in front of a moon.
    for (const auto& s : stars) {
        bool hidden = false;
        for (const auto& moon : look.moons)
            hidden =
                hidden || angle_between(s.yaw, s.elevation, moon.yaw, moon.elevation) < moon.radius + 1.0f;
        if (hidden) continue;
        const float fx = s.yaw / 360.0f * size - 0.5f;
        const float fy = (1.0f - (s.elevation + 90.0f) / 180.0f) * size - 0.5f;
        const int x = static_cast<int>(std::floor(fx)), y = static_cast<int>(std::floor(fy));
        const float wx = fx - x, wy = fy - y;
        const float light = look.star_light * (0.35f + 0.9f * s.light);
        const colour white = rgb(0.9f, 0.92f, 1.0f);
        image_add(image, x, y, white, light * (1 - wx) * (1 - wy));
        image_add(image, (x + 1) % size, y, white, light * wx * (1 - wy));
        image_add(image, x, y + 1, white, light * (1 - wx) * wy);
        image_add(image, (x + 1) % size, y + 1, white, light * wx * wy);
    }
    return image;
}

}  // namespace

int textures_sky_write(const data_tree_folders& folders) {
    int failures = 0;
    const int size = 512;

    // The engine's own sky until the show picks one: night, nearly black, many stars.
    sky_look night;
    night.zenith = rgb(0.01f, 0.01f, 0.03f);
    night.upper = rgb(0.02f, 0.02f, 0.05f);
    night.horizon = rgb(0.05f, 0.05f, 0.09f);
    night.below = rgb(0.02f, 0.02f, 0.03f);
    night.nadir = rgb(0.01f, 0.01f, 0.01f);
    night.star_count = 900;
    night.star_light = 0.7f;
    night.seed = 101;
    failures += texture_tga_write(folders.engine, "egbolt_csillag.tga", sky_paint(night, size)) != 0;

    // The opening with the dancing muses: a teal night with a moon and a forest edge.
    sky_look teal;
    teal.zenith = rgb(0.02f, 0.05f, 0.08f);
    teal.upper = rgb(0.05f, 0.11f, 0.15f);
    teal.horizon = rgb(0.17f, 0.24f, 0.26f);
    teal.below = rgb(0.04f, 0.07f, 0.07f);
    teal.nadir = rgb(0.02f, 0.03f, 0.03f);
    teal.star_count = 500;
    teal.star_light = 0.8f;
    teal.cloud_amount = 0.25f;
    teal.cloud_light = rgb(0.2f, 0.3f, 0.32f);
    teal.cloud_shadow = rgb(0.06f, 0.1f, 0.12f);
    teal.skyline = 1;
    teal.skyline_height = 4.0f;
    teal.skyline_colour = rgb(0.015f, 0.035f, 0.035f);
    teal.moons.push_back({80.0f, 24.0f, 3.5f, rgb(0.95f, 0.93f, 0.8f), rgb(0.12f, 0.14f, 0.12f)});
    teal.seed = 202;
    failures += texture_tga_write(folders.tex, "erdo_eg.tga", sky_paint(teal, size)) != 0;

    // The weeping statue and the rising graves: a violet nebula and a pale moon.
    sky_look astral;
    astral.zenith = rgb(0.03f, 0.02f, 0.08f);
    astral.upper = rgb(0.09f, 0.04f, 0.15f);
    astral.horizon = rgb(0.24f, 0.13f, 0.22f);
    astral.below = rgb(0.05f, 0.03f, 0.06f);
    astral.nadir = rgb(0.02f, 0.01f, 0.02f);
    astral.star_count = 1200;
    astral.star_light = 0.9f;
    astral.cloud_amount = 0.5f;
    astral.cloud_scale = 1.6f;
    astral.cloud_light = rgb(0.55f, 0.22f, 0.5f);
    astral.cloud_shadow = rgb(0.1f, 0.18f, 0.35f);
    astral.skyline = 2;
    astral.skyline_height = 5.0f;
    astral.skyline_colour = rgb(0.03f, 0.02f, 0.05f);
    astral.moons.push_back({15.0f, 22.0f, 5.0f, rgb(0.85f, 0.85f, 0.9f), rgb(0.15f, 0.12f, 0.2f)});
    astral.seed = 303;
    failures += texture_tga_write(folders.tex, "asztro_ec.tga", sky_paint(astral, size)) != 0;

    // Mars: a dusty butterscotch horizon under a dark sky with two small moons.
    sky_look mars;
    mars.zenith = rgb(0.09f, 0.05f, 0.07f);
    mars.upper = rgb(0.28f, 0.14f, 0.1f);
    mars.horizon = rgb(0.68f, 0.41f, 0.24f);
    mars.below = rgb(0.42f, 0.23f, 0.14f);
    mars.nadir = rgb(0.2f, 0.1f, 0.06f);
    mars.star_count = 250;
    mars.star_light = 0.5f;
    mars.cloud_amount = 0.3f;
    mars.cloud_light = rgb(0.7f, 0.45f, 0.28f);
    mars.cloud_shadow = rgb(0.35f, 0.18f, 0.12f);
    mars.skyline = 2;
    mars.skyline_height = 6.0f;
    mars.skyline_colour = rgb(0.3f, 0.15f, 0.09f);
    mars.moons.push_back({330.0f, 32.0f, 2.6f, rgb(0.75f, 0.65f, 0.55f), rgb(0.05f, 0.03f, 0.02f)});
    mars.moons.push_back({300.0f, 22.0f, 1.8f, rgb(0.7f, 0.62f, 0.55f), rgb(0.04f, 0.02f, 0.02f)});
    mars.seed = 404;
    failures += texture_tga_write(folders.tex, "asztro_3.tga", sky_paint(mars, size)) != 0;

    // The forest at dusk: an orange glow where the camera looks, a dark forest edge.
    sky_look dusk;
    dusk.zenith = rgb(0.05f, 0.07f, 0.18f);
    dusk.upper = rgb(0.16f, 0.18f, 0.36f);
    dusk.horizon = rgb(0.7f, 0.4f, 0.28f);
    dusk.below = rgb(0.1f, 0.08f, 0.06f);
    dusk.nadir = rgb(0.04f, 0.03f, 0.02f);
    dusk.glow = rgb(0.35f, 0.16f, 0.04f);
    dusk.glow_yaw = 325.0f;
    dusk.glow_width = 45.0f;
    dusk.star_count = 120;
    dusk.star_light = 0.5f;
    dusk.cloud_amount = 0.35f;
    dusk.cloud_light = rgb(0.85f, 0.5f, 0.45f);
    dusk.cloud_shadow = rgb(0.25f, 0.18f, 0.3f);
    dusk.skyline = 1;
    dusk.skyline_height = 5.0f;
    dusk.skyline_colour = rgb(0.03f, 0.04f, 0.03f);
    dusk.seed = 505;
    failures += texture_tga_write(folders.tex, "erdegbolt.tga", sky_paint(dusk, size)) != 0;

    // The end: a pale dawn with soft clouds, seen between bare branches.
    sky_look dawn;
    dawn.zenith = rgb(0.25f, 0.42f, 0.7f);
    dawn.upper = rgb(0.45f, 0.6f, 0.82f);
    dawn.horizon = rgb(0.95f, 0.8f, 0.7f);
    dawn.below = rgb(0.3f, 0.3f, 0.3f);
    dawn.nadir = rgb(0.15f, 0.15f, 0.15f);
    dawn.cloud_amount = 0.45f;
    dawn.cloud_light = rgb(1.0f, 0.92f, 0.9f);
    dawn.cloud_shadow = rgb(0.6f, 0.55f, 0.7f);
    dawn.seed = 606;
    failures += texture_tga_write(folders.tex, "egbolt4.tga", sky_paint(dawn, size)) != 0;
    return failures;
}
