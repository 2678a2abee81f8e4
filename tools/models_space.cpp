// The meteor scene over Mars: the meteor (cloned 24 times and dropped from hundreds of
// units up), the planet with its ring and the mantle that hang 200 units up beside the
// camera's view, and the wind: a wide ring of glowing dust streaks that the show keeps
// centred 950 units from the eye and turns slowly, so that streaks drift past the view.
// The camera of this phase stands 700 to 1000 units from all of them.
#include <cmath>
#include <string>

#include "tools/data_tree.h"
#include "tools/mesh_builder.h"

namespace {

glm_model meteor() {
    triangle_list rock;
    shape_add_sphere(rock, v3(0, 0, 0), v3(9, 8, 9), 14, 9, [](vec3 d) {
        return 1.0f + 0.22f * noise_fractal_3d(d.x * 2.5f, d.y * 2.5f, d.z * 2.5f, 3, 161);
    });
    // A glowing tail streaming up and back, against the fall.
    triangle_list tail;
    const vec3 axis = normalize(v3(-0.15f, 1.0f, 0.15f));
    const vec3 side = normalize(cross(axis, v3(0, 0, 1)));
    const vec3 lift = cross(side, axis);
    surface_options o;
    o.steps_s = 10;
    o.steps_t = 5;
    o.side = normal_side::away_from_point;
    o.reference = v3(0, 0, 0);
    shape_add_surface(
        tail,
        [&](float s, float t) {
            const float a = 2 * pi_f * s;
            const float r = 7.5f * (1.0f - t) * (1.0f - 0.3f * t);
            return axis * (3.0f + 55.0f * t) + (side * std::cos(a) + lift * std::sin(a)) * r;
        },
        o);
    glm_model model;
    model.comment_lines = {"meteor: a burning rock with a glowing tail", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal"};
    model.meshes.push_back(mesh_from_world(rock, placement{}, "meteor_ko.tga"));
    glm_mesh glow = mesh_from_world(tail, placement{}, "meteor_lang.tga");
    glow.keyword_lines = {"alphablending"};
    model.meshes.push_back(glow);
    return model;
}

// The planet turns about its z axis in the show; its ring is tilted so that the turn
// rocks the ring.
glm_model planet() {
    triangle_list globe, ring;
    surface_options o;
    o.steps_s = 24;
    o.steps_t = 16;
    o.side = normal_side::away_from_point;
    o.reference = v3(0, 0, 0);
    shape_add_surface(
        globe,
        [](float s, float t) {
            const float a = 2 * pi_f * s, b = pi_f * (t - 0.5f);
            return v3(std::cos(b) * std::sin(a), std::sin(b), std::cos(b) * std::cos(a)) * 58.0f;
        },
        o);
    o.steps_s = 48;
    o.steps_t = 1;
    o.side = normal_side::as_built;
    shape_add_surface(
        ring,
        [](float s, float t) {
            const float a = 2 * pi_f * s, r = 80.0f + 50.0f * t;
            return v3(std::cos(a) * r, 0, std::sin(a) * r);
        },
        o);
    // The band's texture runs across it: swap u (around) for the radial position.
    for (auto& triangle : ring)
        for (auto& corner : triangle.corner) {
            const float radial = (length(corner.position) - 80.0f) / 50.0f;
            corner.v = corner.u;
            corner.u = radial;
        }
    shape_add_back_faces(ring, 0);
    shape_transform(ring, 0, affine_then(affine_rotation_x(-55.0f), affine_rotation_z(12.0f)));
    glm_model model;
    model.comment_lines = {"bolygo: a banded planet with a ring", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal", "cullface"};
    model.meshes.push_back(mesh_from_world(globe, placement{}, "bolygo_felszin.tga"));
    glm_mesh band = mesh_from_world(ring, placement{}, "bolygo_gyuru.tga");
    band.keyword_lines = {"alphablending3"};
    model.meshes.push_back(band);
    return model;
}

// A velvet mantle hanging from a gold rod, 150 units behind the object's x axis (the
// axis the show swings it about), so that it swings like a gate and, seen from the
// camera's whole path, hangs clear of the planet beside it.
glm_model mantle() {
    triangle_list cloth, rod;
    const float behind = 150.0f;
    surface_options o;
    o.steps_s = 20;
    o.steps_t = 12;
    o.side = normal_side::as_built;
    shape_add_surface(
        cloth,
        [&](float s, float t) {
            const float top_x = lerp_f(-20.0f, 90.0f, s), hem_x = lerp_f(-38.0f, 108.0f, s);
            const float x = lerp_f(top_x, hem_x, t * t);
            const float folds = std::sin(s * 2 * pi_f * 5) * (2.5f + 11.0f * t);
            const float billow = 14.0f * std::sin(t * pi_f * 0.8f);
            return v3(x, -3.0f - 120.0f * t + 5.0f * std::sin(s * 2 * pi_f * 2) * t, behind + folds - billow);
        },
        o);
    // Texture: u across the cloth, v from the hem (0) up to the rod (1).
    for (auto& triangle : cloth)
        for (auto& corner : triangle.corner) corner.v = 1.0f - corner.v;
    // Normals of the front face toward -z, where the camera is.
    for (auto& triangle : cloth)
        for (auto& corner : triangle.corner)
            if (corner.normal.z > 0) corner.normal = -corner.normal;
    shape_add_back_faces(cloth, 0);
    shape_add_tube(rod, {v3(-28, 0, behind), v3(98, 0, behind)}, {2.6f, 2.6f}, 10, 4.0f);
    shape_add_sphere(rod, v3(-31, 0, behind), v3(5, 5, 5), 8, 6, nullptr);
    shape_add_sphere(rod, v3(101, 0, behind), v3(5, 5, 5), 8, 6, nullptr);
    glm_model model;
    model.comment_lines = {"palast: a velvet mantle on a gold rod", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal", "cullface"};
    model.meshes.push_back(mesh_from_world(cloth, placement{}, "palast_barsony.tga"));
    model.meshes.push_back(mesh_from_world(rod, placement{}, "palast_arany.tga"));
    return model;
}

// Streaks of glowing dust on a ring of radius 980 to 1450 around the object, facing its
// middle; the eye stands about 950 units from that middle, looking outward.
glm_model wind() {
    triangle_list streaks;
    random_source r = random_seeded(171);
    const int count = 44;
    for (int k = 0; k < count; ++k) {
        const float centre = 360.0f * (static_cast<float>(k) + random_range(r, 0.0f, 0.8f)) / count;
        const float extent = random_range(r, 8.0f, 22.0f);
        const float radius = random_range(r, 980.0f, 1450.0f);
        const float height = random_range(r, 4.0f, 150.0f), width = random_range(r, 3.0f, 14.0f);
        const float rise = random_range(r, -12.0f, 12.0f), bow = random_range(r, -25.0f, 25.0f);
        surface_options o;
        o.steps_s = 12;
        o.steps_t = 1;
        o.side = normal_side::toward_point;
        o.reference = v3(0, height, 0);
        shape_add_surface(
            streaks,
            [&](float s, float t) {
                const float a = radians_f(centre + extent * (s - 0.5f));
                const float rr = radius + bow * std::sin(pi_f * s);
                return v3(std::sin(a) * rr, height + rise * (s - 0.5f) + width * (t - 0.5f),
                          std::cos(a) * rr);
            },
            o);
    }
    glm_model model;
    model.comment_lines = {"szel: a ring of glowing dust streaks", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal", "nincscellshading"};
    glm_mesh mesh = mesh_from_world(streaks, placement{}, "szel_csik.tga");
    mesh.keyword_lines = {"alphablending2"};
    model.meshes.push_back(mesh);
    return model;
}

}  // namespace

int models_space_write(const data_tree_folders& folders) {
    int failures = 0;
    failures += glm_model_write(folders.glm + "/meteor.glm", meteor()) != 0;
    failures += glm_model_write(folders.glm + "/bolygo.glm", planet()) != 0;
    failures += glm_model_write(folders.glm + "/palast.glm", mantle()) != 0;
    failures += glm_model_write(folders.glm + "/szel.glm", wind()) != 0;
    return failures;
}
