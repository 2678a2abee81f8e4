// The textures of the show's models, in DATA/tex. Each is painted for the way its model
// lays out texture coordinates (noted per picture); tiling ones repeat seamlessly.
#include <cmath>
#include <string>

#include "tools/data_tree.h"
#include "tools/image_writer.h"
#include "tools/texture_paint.h"
#include "tools/tree_math.h"

namespace {

// Marble: pale stone with dark veins winding through it (tiles).
colour marble(float u, float v, uint32_t seed, colour base, float streak_along_v) {
    const float warp = noise_tile_2d(u * 4, v * 4, 4, 4, seed);
    // Veins lie where the sine crosses zero. The u and v factors are whole numbers (3 and 2, or 3
    // and 8 when streak_along_v is 1), so the pattern meets itself across both edges; a fractional
    // streak_along_v would break the tiling.
    const float vein = std::fabs(std::sin((u * 3 + v * (2 + streak_along_v * 6) + warp * 1.6f) * pi_f * 2));
    const float fine = 0.94f + 0.06f * noise_tile_2d(u * 32, v * 32, 32, 2, seed + 1);
    // The level is 0.82·fine at the vein centre and rises to the full fine value once vein reaches
    // 0.25.
    float level = fine * (0.82f + 0.18f * smoothstep_f(0.0f, 0.25f, vein));
    return base * level;
}

// Earth: dark brown lumps, with a few pale roots when asked (tiles).
colour earth(float u, float v, uint32_t seed, bool roots = true) {
    const float lumps = noise_tile_2d(u * 8, v * 8, 8, 4, seed);
    const float root = std::fabs(noise_tile_2d(u * 3, v * 3, 3, 3, seed + 2));
    colour c = rgb(0.32f, 0.22f, 0.14f) * (0.75f + 0.25f * lumps);
    // Roots are thin lines where the noise nears zero. The blend weight 1 − root/0.03 gives full
    // pale root at 0, half at 0.015, and none from 0.03 up.
    if (roots && root < 0.03f) c = colour_mix(c, rgb(0.55f, 0.45f, 0.32f), 1.0f - root / 0.03f);
    return c;
}

// Bark: brown with deep vertical furrows (tiles).
colour bark(float u, float v, uint32_t seed) {
    const float furrow = noise_tile_2d(u * 10, v * 2, 10, 3, seed);
    // The ridge makes ten whole sine turns across u, so the furrows line up at the u seam; the
    // noise bends them sideways.
    const float ridge = 0.5f + 0.5f * std::sin(u * 2 * pi_f * 10 + furrow * 3);
    const float grain = noise_tile_2d(u * 40, v * 8, 40, 2, seed + 1);
    const float level = 0.45f + 0.4f * ridge + 0.1f * grain;
    // Adds a dark green-brown tint that grows as the ridge nears 0, deepening the bottom of each
    // furrow.
    return rgb(0.42f, 0.3f, 0.2f) * level + rgb(0.05f, 0.07f, 0.03f) * smoothstep_f(0.3f, 0.0f, ridge);
}

// Leaves of the forest, four to a picture on black (black turns transparent).
image_rgb leaf_atlas(int size) {
    const colour tones[4] = {rgb(0.25f, 0.55f, 0.18f), rgb(0.35f, 0.62f, 0.2f), rgb(0.18f, 0.45f, 0.16f),
                             rgb(0.75f, 0.5f, 0.12f)};
    return image_paint_uv(size, [&](float u, float v) {
        // Picks the cell by quadrant: the right half adds 1 and v ≥ 0.5 adds 2. For example, u 0.7
        // and v 0.2 give cell 1, which is the lower right, since v = 0 is the bottom row.
        const int cell = (u < 0.5f ? 0 : 1) + (v < 0.5f ? 0 : 2);
        // Maps each quadrant to local coordinates from −0.5 to 0.5. For example, u 0.7 gives fmod
        // 0.2, doubled to 0.4, then x −0.1.
        const float x = std::fmod(u, 0.5f) * 2 - 0.5f, y = std::fmod(v, 0.5f) * 2 - 0.5f;
        // A pointed oval along y with a short stalk at the bottom.
        const float along = y + 0.5f;
        // The half width follows a sine arch. It is zero for along ≤ 0.08 and for along ≥ 0.98,
        // and peaks at 0.32 near along 0.53.
        const float half_width = 0.32f * std::sin(pi_f * clamp_f((along - 0.08f) / 0.9f, 0, 1));
        // The stalk covers only along < 0.1, where the blade has no width or almost none, so it
        // sticks out below the leaf.
        const bool stalk = along < 0.1f && std::fabs(x) < 0.025f;
        // Everything outside the leaf and stalk stays black, which marks it as transparent.
        if (std::fabs(x) > half_width && !stalk) return colour{};
        const float rib = std::fabs(x) < 0.02f ? 1.25f : 1.0f;
        const float vein = 1.0f + 0.12f * std::sin((along * 14 + std::fabs(x) * 10) * pi_f);
        // Shading falls from 1 on the midrib to 0.8 at the edge. The +0.01 keeps the division
        // finite on stalk pixels, where half_width is 0.
        const float shade = 0.8f + 0.2f * (1.0f - std::fabs(x) / (half_width + 0.01f));
        return tones[cell] * (rib * vein * shade);
    });
}

}  // namespace

int textures_models_write(const data_tree_folders& folders) {
    const std::string& tex = folders.tex;
    int failures = 0;
    // texture_tga_write returns 0 or −1, so each failed write adds exactly 1 to failures and the
    // other writes still go ahead.
    auto write = [&](const char* name, const image_rgb& image) {
        failures += texture_tga_write(tex, name, image) != 0;
    };

    // The muses: dress (u around, v hem to shoulders), veil, skin, heads, glowing ring.
    write("muzs_ruha.tga", image_paint_uv(256, [](float u, float v) {
              // Twelve whole turns around u keep the folds continuous where the dress closes at u
              // 0 and 1.
              const float fold = 0.85f + 0.15f * std::sin(u * 2 * pi_f * 12 + std::sin(v * 6) * 0.8f);
              colour c = rgb(0.78f, 0.7f, 0.95f) * fold;
              // Two gold bands near the hem, where v is small: v below 0.06, and v from 0.1 to
              // 0.13.
              if (v < 0.06f || (v > 0.1f && v < 0.13f)) c = rgb(0.95f, 0.78f, 0.35f) * fold;
              // Only the peaks of a 48-turn sine pass 0.6, which leaves a row of short gold dots
              // just above the second band.
              if (v > 0.135f && v < 0.16f && std::sin(u * 2 * pi_f * 48) > 0.6f) c = rgb(0.95f, 0.8f, 0.4f);
              return c;
          }));
    write("muzs_fatyol.tga", image_paint_uv(128, [](float u, float v) {
              const float shimmer = 0.8f + 0.2f * std::sin((u * 9 + v * 3) * 2 * pi_f);
              const float glints = noise_tile_2d(u * 16, v * 16, 16, 1, 61) > 0.75f ? 1.3f : 1.0f;
              return rgb(0.7f, 0.92f, 0.98f) * (shimmer * glints);
          }));
    write("muzs_bor.tga", image_paint_uv(64, [](float u, float v) {
              return rgb(0.98f, 0.82f, 0.72f) * (0.95f + 0.05f * noise_tile_2d(u * 8, v * 8, 8, 2, 62));
          }));
    // Head: u around with the face at u = 0.5, v from the chin (0) to the crown (1).
    write("muzs_fej.tga", image_paint_uv(128, [](float u, float v) {
              const colour skin = rgb(0.98f, 0.82f, 0.72f), hair = rgb(0.45f, 0.2f, 0.1f);
              const float from_face = std::fabs(u - 0.5f);
              // Hair covers everything above v 0.68, and also anything more than 0.17 from the
              // face line once v passes 0.22, which frames the face.
              const bool is_hair = v > 0.68f || (from_face > 0.17f && v > 0.22f);
              if (is_hair) return hair * (0.8f + 0.2f * std::sin(u * 2 * pi_f * 30 + v * 4));
              const float ex = from_face - 0.045f, ey = v - 0.55f;
              // Two eyes, each a circle of radius 0.02 (0.02² = 0.0004), at u 0.455 and 0.545 and
              // v 0.55. They are mirrored because from_face is a distance from u 0.5.
              if (ex * ex + ey * ey < 0.0004f) return rgb(0.1f, 0.08f, 0.12f);
              const float mx = from_face / 0.05f, my = (v - 0.38f) / 0.018f;
              // The mouth is an ellipse 0.05 wide to each side and 0.018 high to each side,
              // centred on u 0.5 and v 0.38.
              if (mx * mx + my * my < 1.0f) return rgb(0.75f, 0.3f, 0.3f);
              return skin;
          }));
    // The ring under the dancers: light along the middle of the band (additive).
    write("muzs_fenykor.tga", image_paint_uv(128, [](float u, float v) {
              // A Gaussian across the band: 1 at v 0.5 and e⁻¹ ≈ 0.37 at v 0.3 and 0.7.
              const float across = std::exp(-std::pow((v - 0.5f) / 0.2f, 2.0f));
              const float pulse = 0.75f + 0.25f * std::sin(u * 2 * pi_f * 16);
              return rgb(0.9f, 0.7f, 0.3f) * (across * pulse * 0.8f);
          }));

    // The weeping statue and the graves.
    write("sir_marvany.tga", image_paint_uv(256, [](float u, float v) {
              return marble(u, v, 71, rgb(0.93f, 0.92f, 0.9f), 0.0f);
          }));
    write("sir_haj.tga", image_paint_uv(256, [](float u, float v) {
              const float strands = 0.85f + 0.15f * std::sin(u * 2 * pi_f * 40 + v * 3);
              // Uses the same marble with streak_along_v 1, so the veins run steeper along v, and
              // adds 40 strand turns around u.
              return marble(u, v, 72, rgb(0.85f, 0.83f, 0.8f), 1.0f) * strands;
          }));
    // Gravestone: u across the face, v up it (the ground line near v 0.2); a cross and
    // lines cut into the front half (u 0.5 .. 1), plain stone in the other half.
    write("sir_ko.tga", image_paint_uv(256, [](float u, float v) {
              const float speck = noise_tile_2d(u * 48, v * 48, 48, 2, 73);
              const float cloud = noise_tile_2d(u * 5, v * 5, 5, 3, 74);
              colour c = rgb(0.58f, 0.57f, 0.6f) * (0.8f + 0.1f * speck + 0.12f * cloud);
              if (u > 0.5f) {
                  // Maps the front half to x from −1 to 1, so u 0.5, 0.75 and 1 give x −1, 0 and
                  // 1.
                  const float x = (u - 0.75f) * 4.0f, y = v;  // x -1..1 across the face
                  const bool upright = std::fabs(x) < 0.07f && y > 0.55f && y < 0.9f;
                  const bool beam = std::fabs(y - 0.79f) < 0.035f && std::fabs(x) < 0.3f;
                  // Three carved lines at v 0.32, 0.39 and 0.46. They shorten away from 0.39: the
                  // middle line reaches ±0.5, the outer two ±0.416.
                  const bool line = (std::fabs(y - 0.46f) < 0.012f || std::fabs(y - 0.39f) < 0.012f ||
                                     std::fabs(y - 0.32f) < 0.012f) &&
                                    std::fabs(x) < 0.5f - std::fabs(y - 0.39f) * 1.2f;
                  // Cut marks darken the stone to 45% of its colour; the moss blend below is
                  // applied on top of them.
                  if (upright || beam || line) c = c * 0.45f;
              }
              // Moss is meant to be thickest at the ground line and to fade out by v 0.16, scaled
              // by the cloud noise.
              const float moss = smoothstep_f(0.16f, 0.02f, v) * (0.6f + 0.4f * cloud);
              return colour_mix(c, rgb(0.2f, 0.35f, 0.12f), moss);
          }));
    write("sir_fold.tga", image_paint_uv(128, [](float u, float v) { return earth(u, v, 75); }));
    write("temeto_talaj.tga", image_paint_uv(256, [](float u, float v) {
              const float patches = noise_tile_2d(u * 4, v * 4, 4, 4, 76);
              const float blades = noise_tile_2d(u * 64, v * 16, 64, 1, 77);
              const colour grass = rgb(0.55f, 0.75f, 0.45f) * (0.8f + 0.2f * blades);
              // Earth without roots is brightened 2.2× and turns into grass where the patch noise
              // rises from −0.2 towards 0.3.
              return colour_mix(earth(u, v, 78, false) * 2.2f, grass, smoothstep_f(-0.2f, 0.3f, patches));
          }));

    // Space: meteor rock and tail, the planet and its ring, the mantle, the wind.
    write("meteor_ko.tga", image_paint_uv(256, [](float u, float v) {
              const float rock = noise_tile_2d(u * 8, v * 4, 8, 4, 81);
              const float crack = std::fabs(noise_tile_2d(u * 6, v * 3, 6, 3, 82));
              colour c = rgb(0.3f, 0.25f, 0.22f) * (0.7f + 0.3f * rock);
              if (crack < 0.06f)
                  c = colour_mix(rgb(1.0f, 0.85f, 0.3f), rgb(0.9f, 0.3f, 0.05f), crack / 0.06f);
              return c;
          }));
    write("meteor_lang.tga", image_paint_uv(128, [](float u, float v) {
              const float streak = 0.7f + 0.3f * noise_tile_2d(u * 24, v * 2, 24, 2, 83);
              const colour head = rgb(1.0f, 0.9f, 0.5f), mid = rgb(0.9f, 0.35f, 0.08f);
              // From the head to v 0.3 the colour blends to orange. After that, orange fades
              // linearly to black at v 1; for example, v 0.65 gives half strength.
              const colour c = v < 0.3f ? colour_mix(head, mid, v / 0.3f) : mid * (1.0f - (v - 0.3f) / 0.7f);
              return c * streak;
          }));
    write("bolygo_felszin.tga", image_paint_uv(256, [](float u, float v) {
              const float swirl = noise_tile_2d(u * 6, v * 6, 6, 4, 84);
              // Shifting the latitude by the swirl noise makes the bands wave instead of running
              // straight.
              const float lat = v + 0.05f * swirl;
              const float band = 0.5f + 0.5f * std::sin(lat * 2 * pi_f * 7);
              const float band2 = 0.5f + 0.5f * std::sin(lat * 2 * pi_f * 17 + 1.3f);
              colour c = colour_mix(rgb(0.2f, 0.45f, 0.5f), rgb(0.85f, 0.7f, 0.45f), band);
              c = colour_mix(c, rgb(0.95f, 0.9f, 0.8f), 0.3f * band2);
              const float sx = (u - 0.3f) * 3.0f, sy = (v - 0.4f) * 8.0f;  // a great storm
              if (sx * sx + sy * sy < 1.0f)
                  c = colour_mix(c, rgb(0.8f, 0.35f, 0.2f), 1.0f - sx * sx - sy * sy);
              return c;
          }));
    // Ring: u from the inner edge (0) to the outer (1); dark gaps between bright bands.
    write("bolygo_gyuru.tga", image_paint_uv(128, [](float u, float v) {
              const float bands = 0.5f + 0.5f * std::sin(u * 2 * pi_f * 9 + std::sin(u * 20) * 0.5f);
              // A gap at u 0.62 ± 0.04 dims the bands to 10%.
              const float gap = std::fabs(u - 0.62f) < 0.04f ? 0.1f : 1.0f;
              // The ring fades in over u 0 to 0.08 and is meant to fade out over the last tenth,
              // so neither edge ends sharply.
              const float edge = smoothstep_f(0.0f, 0.08f, u) * smoothstep_f(1.0f, 0.9f, u);
              return rgb(0.8f, 0.7f, 0.55f) * (bands * gap * edge * 0.7f);
          }));
    // Mantle: velvet with gold stars, a gold hem at the bottom (v 0) and down both edges.
    write("palast_barsony.tga", image_paint_uv(256, [](float u, float v) {
              const float sheen = 0.75f + 0.25f * noise_tile_2d(u * 6, v * 6, 6, 3, 85);
              colour c = rgb(0.55f, 0.08f, 0.25f) * sheen;
              const float su = std::fmod(u * 8, 1.0f) - 0.5f,
                          sv = std::fmod(v * 8 + 0.5f * std::floor(u * 8), 1.0f) - 0.5f;
              // The 12·|su·sv| term pinches the diagonals into a four-pointed star. Under the 0.18
              // threshold a point reaches 0.18 along the axes but only about 0.065 along the
              // diagonal.
              const float star = std::fabs(su) + std::fabs(sv) + 2.0f * std::fabs(su * sv) * 6;
              if (star < 0.18f) c = rgb(0.95f, 0.78f, 0.3f);
              // Runs after the star test, so the hem and the side borders cover any star that
              // falls on them.
              if (v < 0.06f || u < 0.03f || u > 0.97f) c = rgb(0.95f, 0.75f, 0.3f) * (0.8f + 0.2f * sheen);
              return c;
          }));
    write("palast_arany.tga", image_paint_uv(64, [](float u, float v) {
              return rgb(1.0f, 0.8f, 0.35f) * (0.7f + 0.3f * std::sin((u + v) * 2 * pi_f * 2));
          }));
    // Wind streak: u along the streak, v across it; dark edges vanish in the additive blend.
    write("szel_csik.tga", image_paint_uv(256, [](float u, float v) {
              const float across = std::exp(-std::pow((v - 0.5f) / 0.22f, 2.0f));
              // The streak fades in over the first 15% of u and fades out over the last 20%.
              const float along = smoothstep_f(0.0f, 0.15f, u) * smoothstep_f(1.0f, 0.8f, u);
              const float threads = 0.5f + 0.5f * noise_tile_2d(u * 12, v * 24, 12, 3, 86);
              return rgb(0.55f, 0.5f, 0.45f) * (across * along * threads);
          }));

    // The forest.
    write("fa_kereg.tga", image_paint_uv(256, [](float u, float v) { return bark(u, v, 91); }));
    // The leaf atlas goes out as an RGBA BMP instead of a TGA, so it bypasses the write helper but
    // is counted the same way.
    failures += tree_file_write(tex + "/RGBA_level.bmp", image_rgba_bmp_bytes(leaf_atlas(128))) != 0;
    // Mushroom cap: u around, v from the rim (0) to the top (1); white spots on red.
    write("gomba_kalap.tga", image_paint_uv(128, [](float u, float v) {
              colour c = colour_mix(rgb(0.9f, 0.25f, 0.12f), rgb(0.7f, 0.06f, 0.04f), v);
              // Spots sit on a 10×5 grid; each row along v is shifted 0.35 of a cell in u.
              const float su = std::fmod(u * 10 + 0.35f * std::floor(v * 5), 1.0f) - 0.5f;
              const float sv = std::fmod(v * 5, 1.0f) - 0.5f;
              const float jitter = 0.1f * noise_value_2d(u * 10, v * 5, 92);
              // A spot is a circle about 0.22 of a cell in radius (√0.05), enlarged or shrunk by
              // the noise jitter.
              if (su * su + sv * sv < 0.05f + jitter * 0.2f) c = rgb(0.96f, 0.94f, 0.86f);
              return c;
          }));
    write("gomba_tonk.tga", image_paint_uv(64, [](float u, float v) {
              const float fibre =
                  0.9f + 0.1f * std::sin(u * 2 * pi_f * 14 + noise_value_2d(u * 8, v * 3, 93));
              return rgb(0.95f, 0.92f, 0.82f) * fibre;
          }));
    write("gomba_lemez.tga", image_paint_uv(64, [](float u, float v) {
              const float gill = 0.5f + 0.5f * std::sin(u * 2 * pi_f * 24);
              // The gill blend weight scales with v: at v 0 the gills are plain pale, and the dark
              // lines strengthen towards v 1.
              return colour_mix(rgb(0.9f, 0.84f, 0.7f), rgb(0.6f, 0.52f, 0.4f), gill * v);
          }));
    write("kavics.tga", image_paint_uv(128, [](float u, float v) {
              const float speck = noise_tile_2d(u * 40, v * 40, 40, 1, 94);
              const float cloud = noise_tile_2d(u * 4, v * 4, 4, 3, 95);
              colour c = colour_mix(rgb(0.6f, 0.58f, 0.55f), rgb(0.55f, 0.45f, 0.35f), 0.5f + 0.5f * cloud);
              if (speck > 0.5f) c = c * 0.7f;
              if (speck < -0.6f) c = c * 1.25f;
              return c;
          }));
    // Seedling leaf: u across (midrib at 0.5), v from stalk (0) to tip (1).
    write("csira_level.tga", image_paint_uv(64, [](float u, float v) {
              const float rib = std::fabs(u - 0.5f) < 0.03f ? 1.2f : 1.0f;
              // The leaf darkens by up to 25% as |u − 0.5| goes from 0.3 to the edge at 0.5.
              const float edge = 1.0f - 0.25f * smoothstep_f(0.3f, 0.5f, std::fabs(u - 0.5f));
              return rgb(0.35f, 0.72f, 0.25f) * (rib * edge);
          }));
    // Ignores u, so the stem only grades from pale at v 0 to green at v 1.
    write("csira_szar.tga", image_paint_uv(32, [](float, float v) {
              return colour_mix(rgb(0.75f, 0.8f, 0.55f), rgb(0.45f, 0.7f, 0.3f), v);
          }));
    // Grass blade: u across, v from the root (0) to the tip (1).
    write("fu_level.tga", image_paint_uv(64, [](float u, float v) {
              const float streak = 0.88f + 0.12f * std::sin(u * 2 * pi_f * 5);
              return colour_mix(rgb(0.16f, 0.38f, 0.12f), rgb(0.62f, 0.78f, 0.3f), v) * streak;
          }));
    write("erdo_talaj.tga", image_paint_uv(256, [](float u, float v) {
              const float moss = noise_tile_2d(u * 5, v * 5, 5, 4, 96);
              const float litter = noise_tile_2d(u * 40, v * 40, 40, 1, 97);
              colour c = colour_mix(rgb(0.33f, 0.25f, 0.16f), rgb(0.3f, 0.45f, 0.18f),
                                    smoothstep_f(-0.2f, 0.3f, moss));
              // Leaf litter replaces the moss and earth colour outright where the fine noise is
              // strongly high or strongly low.
              if (litter > 0.55f)
                  c = rgb(0.55f, 0.35f, 0.12f);
              else if (litter < -0.6f)
                  c = rgb(0.4f, 0.3f, 0.2f);
              return c * (0.85f + 0.15f * noise_tile_2d(u * 16, v * 16, 16, 2, 98));
          }));
    write("tavoli_talaj.tga", image_paint_uv(128, [](float u, float v) {
              const float n = noise_tile_2d(u * 6, v * 6, 6, 4, 99);
              return colour_mix(rgb(0.12f, 0.2f, 0.14f), rgb(0.2f, 0.3f, 0.18f), 0.5f + 0.5f * n);
          }));
    // Returns the number of failed writes, which is 0 when every texture was written.
    return failures;
}
