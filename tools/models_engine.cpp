// The engine's own models in DATA/engine: the two grass tufts that the terrain renderer
// sets on every green map cell (it draws all meshes of the first tuft but its last two,
// and sways vertices above 0.1 and 0.4), and the three parts of the sky sphere, which
// the renderer keeps centred on the eye: the dome above 10 degrees (it turns in the last
// phases), the band around the horizon and the part below it.
#include <cmath>
#include <string>

#include "tools/data_tree.h"
#include "tools/mesh_builder.h"

namespace {

constexpr float sky_radius = 4000.0f;  // well inside the far plane at 5000

// One tuft over a 4 x 4 cell: blades rising from the ground, within 1.9 of the middle.
void tuft_blades(triangle_list& out, random_source& r, int count, float low, float high) {
    for (int k = 0; k < count; ++k) {
        const float heading = random_range(r, 0, 2 * pi_f);
        const float spread = 1.85f * std::sqrt(random_unit(r));
        const vec3 root = v3(std::cos(heading) * spread, 0.0f, std::sin(heading) * spread);
        const float lean_heading = random_range(r, 0, 2 * pi_f);
        const vec3 lean =
            v3(std::cos(lean_heading), 0, std::sin(lean_heading)) * random_range(r, 0.05f, 0.25f);
        const float height = random_range(r, low, high), width = random_range(r, 0.05f, 0.1f);
        const vec3 across = v3(-std::sin(lean_heading), 0, std::cos(lean_heading));
        surface_options o;
        o.steps_s = 1;
        o.steps_t = 3;
        shape_add_surface(
            out,
            [&](float s, float t) {
                return root + v3(0, height * t, 0) + lean * (t * t) +
                       across * (width * (1.0f - t) * (s - 0.5f));
            },
            o);
    }
}

// Small seed heads on stalks, drawn with the blades.
void tuft_seeds(triangle_list& out, random_source& r, int count) {
    for (int k = 0; k < count; ++k) {
        const float heading = random_range(r, 0, 2 * pi_f);
        const float spread = 1.6f * std::sqrt(random_unit(r));
        const vec3 root = v3(std::cos(heading) * spread, 0.0f, std::sin(heading) * spread);
        const vec3 top = root + v3(random_range(r, -0.1f, 0.1f), random_range(r, 0.7f, 1.0f),
                                   random_range(r, -0.1f, 0.1f));
        shape_add_tube(out, {root, top}, {0.012f, 0.008f}, 3, 1.0f);
        shape_add_sphere(out, top, v3(0.035f, 0.09f, 0.035f), 5, 3, nullptr);
    }
}

// The first tuft: tall blades, short blades with seed heads, and the two meshes the
// renderer leaves out: a low undergrowth and the flat patch of ground under the tuft.
glm_model grass_tuft_first() {
    random_source r = random_seeded(301);
    triangle_list tall, low, under, patch;
    tuft_blades(tall, r, 34, 0.45f, 0.9f);
    tuft_blades(low, r, 24, 0.2f, 0.45f);
    tuft_seeds(low, r, 6);
    tuft_blades(under, r, 6, 0.08f, 0.12f);
    shape_add_quad(patch, v3(-1.9f, 0.01f, -1.9f), v3(1.9f, 0.01f, -1.9f), v3(1.9f, 0.01f, 1.9f),
                   v3(-1.9f, 0.01f, 1.9f), v3(0, 1, 0));
    glm_model model;
    model.comment_lines = {"fu_m: a grass tuft of the terrain", "made by make_data_tree"};
    for (const triangle_list* part : {&tall, &low, &under, &patch})
        model.meshes.push_back(mesh_from_world(*part, placement{}, "fu_szal.tga"));
    return model;
}

// The second tuft: fewer tall blades, more short ones, the seed heads on their own.
glm_model grass_tuft_second() {
    random_source r = random_seeded(302);
    triangle_list tall, low, seeds;
    tuft_blades(tall, r, 20, 0.45f, 0.9f);
    tuft_blades(low, r, 30, 0.2f, 0.45f);
    tuft_seeds(seeds, r, 5);
    glm_model model;
    model.comment_lines = {"fu_n: a shorter grass tuft", "made by make_data_tree"};
    for (const triangle_list* part : {&tall, &low, &seeds})
        model.meshes.push_back(mesh_from_world(*part, placement{}, "fu_szal.tga"));
    return model;
}

// A piece of the sky sphere between two elevations (degrees), seen from inside.
glm_model sky_piece(float low, float high, int rows, const char* what) {
    triangle_list sky;
    surface_options o;
    o.steps_s = 48;
    o.steps_t = rows;
    o.v0 = (low + 90.0f) / 180.0f;
    o.v1 = (high + 90.0f) / 180.0f;
    o.side = normal_side::toward_point;
    o.reference = v3(0, 0, 0);
    shape_add_surface(
        sky,
        [&](float s, float t) {
            const float yaw = 2 * pi_f * s, el = radians_f(lerp_f(low, high, t));
            return v3(std::sin(yaw) * std::cos(el), std::sin(el), std::cos(yaw) * std::cos(el)) * sky_radius;
        },
        o);
    glm_model model;
    model.comment_lines = {what, "made by make_data_tree"};
    model.keyword_lines = {"nincscellshading"};
    model.meshes.push_back(mesh_from_world(sky, placement{}, "egbolt_csillag.tga"));
    return model;
}

}  // namespace

int models_engine_write(const data_tree_folders& folders) {
    int failures = 0;
    failures += glm_model_write(folders.engine + "/fu_m.glm", grass_tuft_first()) != 0;
    failures += glm_model_write(folders.engine + "/fu_n.glm", grass_tuft_second()) != 0;
    failures += glm_model_write(folders.engine + "/egbolt1.glm",
                                sky_piece(10.0f, 90.0f, 12, "egbolt1: the sky dome")) != 0;
    failures += glm_model_write(folders.engine + "/egbolt2.glm",
                                sky_piece(-10.0f, 10.0f, 4, "egbolt2: the horizon band")) != 0;
    failures += glm_model_write(folders.engine + "/egbolt3.glm",
                                sky_piece(-90.0f, -10.0f, 10, "egbolt3: the sky below")) != 0;
    return failures;
}
