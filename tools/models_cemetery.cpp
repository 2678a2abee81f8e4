// The cemetery: a weeping marble woman in three models that share one placement (body,
// hair, skirt; the show waves the hair and the skirt), the gravestone the show places
// five times, and the cemetery ground. The statue stands 8 units in front of its
// placement point so that the phase-5 camera, which stands right above that point and
// looks along +z, sees her from the front; the ground passes under every stone's base.
#include <cmath>
#include <string>
#include <vector>

#include "tools/data_tree.h"
#include "tools/mesh_builder.h"

namespace {

// The placement the show gives objects 202, 203, 204, 213 and 214.
const placement statue_place{v3(7.5f, 4.0f, -8.0f), v3(0.0f, 70.0f, 0.0f)};
// Where her feet stand in the world.
const vec3 statue_feet = v3(7.5f, 4.0f, 0.5f);

vec3 statue_at(float x, float y, float z) { return statue_feet + v3(x, y, z); }

// The bases of the five gravestones after phase 14 (the show's positions) and the
// statue's feet: the ground is shaped to pass just under each of them.
struct ground_mark {
    float x, z, height;
};
const ground_mark ground_marks[] = {
    {7.5f, 0.5f, 3.95f},    // the statue
    {7.0f, -10.0f, 4.95f},  // 205
    {1.0f, 4.0f, 5.75f},    // 206
    {-2.0f, -2.0f, 3.75f},  // 207
    {-14.0f, 9.0f, 7.95f},  // 208
    {6.0f, 6.0f, 2.75f},    // 209
};

float cemetery_height(float x, float z) {
    float weights = 0, sum = 0, nearest = 1e9f;
    for (const auto& mark : ground_marks) {
        const float dx = x - mark.x, dz = z - mark.z;
        const float d2 = dx * dx + dz * dz;
        nearest = std::min(nearest, std::sqrt(d2));
        const float w = 1.0f / std::pow(d2 + 4.0f, 1.3f);
        weights += w;
        sum += w * mark.height;
    }
    const float roll = 0.35f * noise_fractal_2d(x * 0.12f, z * 0.12f, 3, 131);
    return sum / weights + roll * smoothstep_f(1.0f, 4.0f, nearest);
}

glm_model statue_body() {
    triangle_list t;
    // A round plinth sunk into the ground.
    shape_add_lathe(t, statue_at(0, -0.5f, 0), {{0, 0.95f}, {0.45f, 0.95f}, {0.5f, 0.85f}, {0.52f, 0.0f}}, 16,
                    2, 1.0f, statue_at(0, -0.2f, 0));
    // The long under-dress and the bent torso: rings lean forward (toward -z) above the hips.
    std::vector<lathe_ring> dress = {{0.0f, 0.62f}, {0.9f, 0.55f},  {1.7f, 0.5f}, {1.95f, 0.3f},
                                     {2.4f, 0.34f}, {2.85f, 0.38f}, {3.0f, 0.2f}, {3.12f, 0.12f}};
    const size_t torso_first = t.size();
    shape_add_lathe(t, statue_at(0, 0.02f, 0), dress, 14, 2, 0.72f, statue_at(0, 1.6f, 0));
    for (size_t k = torso_first; k < t.size(); ++k)
        for (auto& corner : t[k].corner) {
            const float above = std::max(0.0f, corner.position.y - statue_feet.y - 1.9f);
            corner.position.z -= above * above * 0.18f;
        }
    // The head, bowed forward over the hands.
    const vec3 head = statue_at(0, 3.32f, -0.38f);
    shape_add_sphere(t, head, v3(0.26f, 0.31f, 0.28f), 10, 7, nullptr);
    // Both hands raised to the face.
    for (float side : {-1.0f, 1.0f}) {
        const vec3 shoulder = statue_at(side * 0.36f, 2.85f, -0.12f);
        const vec3 elbow = statue_at(side * 0.42f, 2.35f, -0.45f);
        const vec3 hand = statue_at(side * 0.12f, 3.18f, -0.68f);
        shape_add_tube(t, {shoulder, lerp(shoulder, elbow, 0.5f), elbow, lerp(elbow, hand, 0.5f), hand},
                       {0.11f, 0.1f, 0.085f, 0.075f, 0.07f}, 7, 1.0f);
        shape_add_sphere(t, hand + v3(0, 0.06f, -0.02f), v3(0.09f, 0.13f, 0.06f), 6, 4, nullptr);
    }
    glm_model model;
    model.comment_lines = {"sir_test: the weeping woman, body", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal"};
    model.meshes.push_back(mesh_from_world(t, statue_place, "sir_marvany.tga"));
    return model;
}

glm_model statue_hair() {
    triangle_list t;
    const vec3 head = statue_at(0, 3.32f, -0.38f);
    // A shell over the back of the head that falls down the back to the hips.
    surface_options o;
    o.steps_s = 10;
    o.steps_t = 10;
    shape_add_surface(
        t,
        [&](float s, float u) {
            const float a = radians_f(-110.0f + 220.0f * s);  // around the back
            const float spread = 1.0f + 0.35f * u;
            if (u < 0.25f) {
                // Over the crown: from the forehead line back over the top of the head.
                const float lat = radians_f(80.0f - 240.0f * u);
                const vec3 d = v3(std::sin(a) * std::cos(lat) * 0.3f, std::sin(lat) * 0.35f,
                                  std::cos(a) * std::cos(lat) * 0.31f);
                return head + d;
            }
            const float fall = (u - 0.25f) / 0.75f;  // 0 at the nape, 1 at the hips
            const vec3 nape = head + v3(std::sin(a) * 0.3f * 0.5f, -0.2f, std::cos(a) * 0.31f * 0.5f + 0.1f);
            return nape +
                   v3(std::sin(a) * 0.32f * spread, -1.35f * fall, 0.3f + 0.25f * fall + std::cos(a) * 0.12f);
        },
        o);
    shape_add_back_faces(t, 0);
    glm_model model;
    model.comment_lines = {"sir_haja: the weeping woman, long hair", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal", "cullface"};
    model.meshes.push_back(mesh_from_world(t, statue_place, "sir_haj.tga"));
    return model;
}

glm_model statue_skirt() {
    triangle_list t;
    // A flowing outer skirt in eight folds, from the ground to the hips.
    surface_options o;
    o.steps_s = 32;
    o.steps_t = 6;
    o.u1 = 2.0f;
    o.side = normal_side::away_from_point;
    o.reference = statue_at(0, 1.2f, 0);
    shape_add_surface(
        t,
        [&](float s, float u) {
            const float a = 2 * pi_f * s;
            const float y = 0.05f + 1.75f * u;
            const float r = lerp_f(1.0f, 0.44f, u) * (1.0f + 0.09f * (1.0f - u) * std::sin(8 * a));
            return statue_at(r * std::cos(a), y, r * std::sin(a) * 0.85f);
        },
        o);
    glm_model model;
    model.comment_lines = {"sir_szoknya: the weeping woman, outer skirt", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal"};
    model.meshes.push_back(mesh_from_world(t, statue_place, "sir_marvany.tga"));
    return model;
}

// One gravestone, built around its own base point: an arched slab reaching half a unit
// into the ground, and the clod of earth and roots that comes up with it when it rises.
glm_model gravestone() {
    triangle_list stone;
    const float half_width = 0.65f, half_thick = 0.14f, bottom = -0.5f, shoulder = 1.45f;
    std::vector<vec3> outline;  // anticlockwise seen from +z
    outline.push_back(v3(-half_width, bottom, 0));
    outline.push_back(v3(half_width, bottom, 0));
    for (int k = 0; k <= 8; ++k) {
        const float a = pi_f * static_cast<float>(k) / 8.0f;
        outline.push_back(v3(half_width * std::cos(a), shoulder + half_width * std::sin(a), 0));
    }
    const vec3 centre = v3(0, 0.6f, 0);
    auto face_uv = [&](vec3 p, bool front, float& u, float& v) {
        const float across = (p.x / (2 * half_width)) + 0.5f;
        u = front ? 0.5f + 0.5f * across : 0.5f * across;
        v = (p.y - bottom) / (shoulder + half_width - bottom);
    };
    for (size_t k = 0; k < outline.size(); ++k) {
        const vec3 a = outline[k], b = outline[(k + 1) % outline.size()];
        for (int front = 0; front < 2; ++front) {
            const float z = front ? half_thick : -half_thick;
            const vec3 pa = a + v3(0, 0, z), pb = b + v3(0, 0, z), pc = centre + v3(0, 0, z);
            float ua, va, ub, vb, uc, vc;
            face_uv(pa, front, ua, va);
            face_uv(pb, front, ub, vb);
            face_uv(pc, front, uc, vc);
            shape_add_triangle(stone, pa, pb, pc, v3(0, 0, front ? 1.0f : -1.0f), ua, va, ub, vb, uc, vc);
        }
        // The edge between the two faces; the outline runs anticlockwise seen from +z, so
        // this cross product points out of the stone.
        const vec3 out = normalize(cross(b - a, v3(0, 0, 1)));
        const float v0 = static_cast<float>(k) / outline.size(),
                    v1 = static_cast<float>(k + 1) / outline.size();
        shape_add_triangle(stone, a + v3(0, 0, half_thick), a - v3(0, 0, half_thick),
                           b - v3(0, 0, half_thick), out, 0.0f, v0, 0.1f, v0, 0.1f, v1);
        shape_add_triangle(stone, a + v3(0, 0, half_thick), b - v3(0, 0, half_thick),
                           b + v3(0, 0, half_thick), out, 0.0f, v0, 0.1f, v1, 0.0f, v1);
    }
    triangle_list clod;
    shape_add_sphere(clod, v3(0, -0.55f, 0), v3(0.95f, 0.5f, 0.6f), 12, 7,
                     [](vec3 d) { return 1.0f + 0.18f * noise_value_3d(d.x * 3, d.y * 3, d.z * 3, 141); });
    random_source r = random_seeded(142);
    for (int k = 0; k < 6; ++k) {
        const float a = random_range(r, 0, 2 * pi_f);
        const vec3 start = v3(std::cos(a) * 0.4f, -0.8f, std::sin(a) * 0.3f);
        const vec3 mid = start + v3(std::cos(a) * 0.3f, -0.45f, std::sin(a) * 0.2f);
        const vec3 end = mid + v3(random_range(r, -0.2f, 0.2f), -0.5f, random_range(r, -0.2f, 0.2f));
        shape_add_tube(clod, {start, mid, end}, {0.05f, 0.035f, 0.01f}, 5, 1.0f);
    }
    glm_model model;
    model.comment_lines = {"sir_t: an old gravestone with its clod of earth", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal"};
    model.meshes.push_back(mesh_from_world(stone, placement{}, "sir_ko.tga"));
    model.meshes.push_back(mesh_from_world(clod, placement{}, "sir_fold.tga"));
    return model;
}

glm_model cemetery_ground() {
    triangle_list ground;
    shape_add_height_field(ground, -30, 30, -18, 36, 60, 54, cemetery_height);
    // Old wooden crosses among the graves, leaning a little.
    triangle_list crosses;
    random_source r = random_seeded(151);
    const float spots[][2] = {{-6, 6},  {-9, 14}, {3, 13},  {11, 10}, {14, 2},
                              {-5, 20}, {9, 20},  {-12, 2}, {16, 16}, {0, 24}};
    for (const auto& spot : spots) {
        const float x = spot[0], z = spot[1];
        const vec3 foot = v3(x, cemetery_height(x, z) - 0.2f, z);
        const float lean = random_range(r, -8, 8), turn = random_range(r, 0, 90);
        const size_t first = crosses.size();
        shape_add_tube(crosses, {foot, foot + v3(0, 1.9f, 0)}, {0.07f, 0.06f}, 4, 2.0f);
        shape_add_tube(crosses, {foot + v3(-0.5f, 1.45f, 0), foot + v3(0.5f, 1.45f, 0)}, {0.06f, 0.06f}, 4,
                       1.0f);
        const affine sway = affine_then(affine_then(affine_translation(-foot), affine_rotation_y(turn)),
                                        affine_then(affine_rotation_z(lean), affine_translation(foot)));
        shape_transform(crosses, first, sway);
    }
    glm_model model;
    model.comment_lines = {"talaj_tem: the cemetery ground and its wooden crosses", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal", "nincscellshading"};
    model.meshes.push_back(mesh_from_world(ground, placement{}, "temeto_talaj.tga"));
    model.meshes.push_back(mesh_from_world(crosses, placement{}, "fa_kereg.tga"));
    return model;
}

}  // namespace

int models_cemetery_write(const data_tree_folders& folders) {
    int failures = 0;
    failures += glm_model_write(folders.glm + "/sir_test.glm", statue_body()) != 0;
    failures += glm_model_write(folders.glm + "/sir_haja.glm", statue_hair()) != 0;
    failures += glm_model_write(folders.glm + "/sir_szoknya.glm", statue_skirt()) != 0;
    failures += glm_model_write(folders.glm + "/sir_t.glm", gravestone()) != 0;
    failures += glm_model_write(folders.glm + "/talaj_tem.glm", cemetery_ground()) != 0;
    return failures;
}
