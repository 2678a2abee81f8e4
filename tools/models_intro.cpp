// muzs_1.glm and its animation frames: a round dance of eight muses floating in the dark,
// seen in the opening from two cameras near the middle of the ring (one looking along +x,
// one looking down toward -z). Meshes: 1 dresses, 2 veils (the show shimmers this mesh),
// 3 arms, 4 heads (the show smooths this mesh), 5 a glowing ring under their feet.
// The frames are one dance cycle; the last frame is the base pose again, so the loop of
// the keyframe player closes without a jump.
#include <cmath>
#include <string>

#include "tools/data_tree.h"
#include "tools/mesh_builder.h"

namespace {

constexpr int dancer_count = 8;
constexpr float ring_radius = 9.0f;
const vec3 ring_centre = v3(3.5f, 4.5f, -3.5f);  // feet level, world coordinates
constexpr float ring_start_degrees = 25.0f;
constexpr int frame_file_count = 7;

// A dancer's own axes in world space.
struct dancer_frame {
    vec3 base, side, up, forward;
    vec3 at(float x, float y, float z) const { return base + side * x + up * y + forward * z; }
};

struct dancer_pose {
    float arm_left, arm_right;  // raise angle of each arm, degrees from hanging down
    float lean;                 // sideways lean of the body, degrees
    float swirl;                // phase of the skirt's swirl, cycles
    float bob;                  // lift of the whole body
    float flutter;              // phase of the veil, cycles
};

dancer_pose pose_at(float phase) {
    const float a = 2 * pi_f * phase;
    dancer_pose pose;
    pose.arm_left = 95 + 55 * std::sin(a);
    pose.arm_right = 95 - 55 * std::sin(a);
    pose.lean = 7 * std::sin(a);
    pose.swirl = phase;
    pose.bob = 0.12f * (0.5f + 0.5f * std::sin(2 * a));
    pose.flutter = phase * 2;
    return pose;
}

void dress_add(triangle_list& out, const dancer_frame& f, const dancer_pose& pose) {
    // Height and radius of the rings from the hem to the neck.
    const float profile[][2] = {{0.12f, 1.0f}, {0.6f, 0.86f},  {1.2f, 0.68f}, {1.8f, 0.45f},
                                {2.2f, 0.3f},  {2.55f, 0.36f}, {2.9f, 0.42f}, {3.1f, 0.14f}};
    const int rings = 8;
    const float lean = std::sin(radians_f(pose.lean));
    surface_options o;
    o.steps_s = 14;
    o.steps_t = rings - 1;
    o.side = normal_side::away_from_point;
    o.reference = f.at(0, 1.8f, 0);
    shape_add_surface(
        out,
        [&](float s, float t) {
            const float k = t * (rings - 1);
            const int i = std::min(static_cast<int>(k), rings - 2);
            const float w = k - static_cast<float>(i);
            const float y = lerp_f(profile[i][0], profile[i + 1][0], w);
            float r = lerp_f(profile[i][1], profile[i + 1][1], w);
            const float a = 2 * pi_f * s;
            if (y < 1.7f) r *= 1.0f + 0.1f * std::sin(3 * a + 2 * pi_f * pose.swirl) * (1.0f - y / 1.7f);
            const float depth = y > 1.9f ? 0.72f : 1.0f;
            return f.at(r * std::cos(a) + lean * y * 0.3f, y, r * std::sin(a) * depth);
        },
        o);
}

void head_add(triangle_list& out, const dancer_frame& f, const dancer_pose& pose) {
    const vec3 centre = f.at(std::sin(radians_f(pose.lean)) * 1.0f, 3.42f, 0);
    surface_options o;
    o.steps_s = 8;
    o.steps_t = 6;
    o.side = normal_side::away_from_point;
    o.reference = centre;
    shape_add_surface(
        out,
        [&](float s, float t) {
            const float a = 2 * pi_f * (s - 0.5f), lat = pi_f * (t - 0.5f);
            const vec3 d =
                (f.forward * std::cos(a) + f.side * std::sin(a)) * std::cos(lat) + f.up * std::sin(lat);
            return centre + v3(d.x * 0.27f, d.y * 0.33f, d.z * 0.27f);
        },
        o);
    // A bun of hair at the back of the head (painted from the hair part of the texture).
    const vec3 bun = centre + f.up * 0.22f - f.forward * 0.2f;
    o.steps_s = 6;
    o.steps_t = 4;
    o.u0 = 0.0f;
    o.u1 = 0.25f;
    o.v0 = 0.75f;
    o.v1 = 1.0f;
    o.reference = bun;
    shape_add_surface(
        out,
        [&](float s, float t) {
            const float a = 2 * pi_f * s, lat = pi_f * (t - 0.5f);
            return bun + v3(std::cos(a) * std::cos(lat), std::sin(lat), std::sin(a) * std::cos(lat)) * 0.15f;
        },
        o);
}

// Shoulder, elbow and hand of one arm; side is -1 (left) or 1 (right).
void arm_points(const dancer_frame& f, const dancer_pose& pose, float side, vec3& shoulder, vec3& elbow,
                vec3& hand) {
    const float raise = radians_f(side < 0 ? pose.arm_left : pose.arm_right);
    const float lean = std::sin(radians_f(pose.lean));
    shoulder = f.at(side * 0.4f + lean * 0.9f, 2.85f, 0);
    const vec3 out_dir =
        normalize(f.side * (side * std::sin(raise)) - f.up * std::cos(raise) + f.forward * 0.35f);
    elbow = shoulder + out_dir * 0.75f;
    const vec3 fore = normalize(out_dir + f.up * 0.45f + f.forward * 0.2f);
    hand = elbow + fore * 0.7f;
}

void arms_add(triangle_list& out, const dancer_frame& f, const dancer_pose& pose) {
    for (float side : {-1.0f, 1.0f}) {
        vec3 shoulder, elbow, hand;
        arm_points(f, pose, side, shoulder, elbow, hand);
        const vec3 fingers = hand + normalize(hand - elbow) * 0.15f;
        shape_add_tube(out,
                       {shoulder, lerp(shoulder, elbow, 0.5f), elbow, lerp(elbow, hand, 0.5f), hand, fingers},
                       {0.1f, 0.095f, 0.08f, 0.07f, 0.06f, 0.02f}, 6, 1.0f);
    }
}

// A veil held between the hands, billowing behind the head.
void veil_add(triangle_list& out, const dancer_frame& f, const dancer_pose& pose) {
    vec3 s, e, left_hand, right_hand;
    arm_points(f, pose, -1.0f, s, e, left_hand);
    arm_points(f, pose, 1.0f, s, e, right_hand);
    const vec3 behind = f.at(0, 4.1f, -0.9f);
    const size_t first = out.size();
    surface_options o;
    o.steps_s = 12;
    o.steps_t = 1;
    shape_add_surface(
        out,
        [&](float a, float b) {
            const float u = 1 - a;
            const vec3 p = left_hand * (u * u) + behind * (2 * u * a) + right_hand * (a * a);
            const float wave = 0.18f * std::sin(2 * pi_f * (a * 2 + pose.flutter));
            return p + f.up * ((b - 0.5f) * 0.5f) - f.forward * (wave + b * 0.15f);
        },
        o);
    shape_add_back_faces(out, first);
}

void ring_add(triangle_list& out) {
    surface_options o;
    o.steps_s = 48;
    o.steps_t = 1;
    o.u1 = 8.0f;
    const size_t first = out.size();
    shape_add_surface(
        out,
        [&](float s, float t) {
            const float a = 2 * pi_f * s, r = ring_radius - 0.6f + 1.2f * t;
            return ring_centre + v3(std::sin(a) * r, -0.08f, std::cos(a) * r);
        },
        o);
    // Lit as if it faced the middle of the ring and upward, where the cameras stand.
    for (size_t k = first; k < out.size(); ++k)
        for (auto& corner : out[k].corner) {
            const vec3 inward =
                normalize(v3(ring_centre.x - corner.position.x, 0, ring_centre.z - corner.position.z));
            corner.normal = normalize(inward + v3(0, 0.5f, 0));
        }
}

// The whole model at time tau (0..1 of the dance cycle). Neighbouring dancers move in
// opposite phase; the ring sways a little about its middle.
glm_model dance_model(float tau) {
    triangle_list dresses, veils, arms, heads, ring;
    const float sway = 8.0f * std::sin(2 * pi_f * tau);
    for (int i = 0; i < dancer_count; ++i) {
        const float angle = radians_f(ring_start_degrees + sway + 360.0f * i / dancer_count);
        const float phase = tau + 0.5f * static_cast<float>(i % 2);
        const dancer_pose pose = pose_at(phase);
        dancer_frame f;
        f.up = v3(0, 1, 0);
        f.forward = v3(-std::sin(angle), 0, -std::cos(angle));  // toward the middle
        f.side = cross(f.up, f.forward);
        f.base = ring_centre + v3(std::sin(angle), 0, std::cos(angle)) * ring_radius + v3(0, pose.bob, 0);
        dress_add(dresses, f, pose);
        veil_add(veils, f, pose);
        arms_add(arms, f, pose);
        head_add(heads, f, pose);
    }
    ring_add(ring);
    const placement origin{};
    glm_model model;
    model.comment_lines = {"muzs_1: a round dance of eight muses", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal", "cullface"};
    model.meshes.push_back(mesh_from_world(dresses, origin, "muzs_ruha.tga"));
    model.meshes.push_back(mesh_from_world(veils, origin, "muzs_fatyol.tga"));
    model.meshes.push_back(mesh_from_world(arms, origin, "muzs_bor.tga"));
    model.meshes.push_back(mesh_from_world(heads, origin, "muzs_fej.tga"));
    glm_mesh glow = mesh_from_world(ring, origin, "muzs_fenykor.tga");
    glow.keyword_lines = {"alphablending1"};
    model.meshes.push_back(glow);
    return model;
}

}  // namespace

int models_intro_write(const data_tree_folders& folders) {
    const std::string path = folders.glm + "/muzs_1.glm";
    int failures = glm_model_write(path, dance_model(0.0f)) != 0;
    for (int k = 0; k < frame_file_count; ++k) {
        const float tau = static_cast<float>(k + 1) / frame_file_count;
        failures += glm_model_write(path + "." + std::to_string(k), dance_model(tau)) != 0;
    }
    return failures;
}
