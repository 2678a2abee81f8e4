// The forest of the last part of the show, seen from a camera that glides from (0, 3, 10)
// to (2, 2, -2) and looks toward (-12, 1, 20), and at the end from (0, 4, -1) up toward
// (-12, 12, 20): a big tree left of the middle with more trees behind it, its branches
// and leaves (which the show waves with the same wobble), mushrooms, pebbles, seedlings,
// clumps of tall grass (placed 50 times by the show, partly sunk into the ground) and the
// ground, near and far. Every model sits at the origin; the geometry is where it shows.
#include <cmath>
#include <string>
#include <vector>

#include "tools/data_tree.h"
#include "tools/mesh_builder.h"

namespace {

// Every forest model that stands on the ground sets its feet with this same function, so changing
// it moves the trees, roots, mushrooms, pebbles and seedlings together with the floor. The rise
// tilts the floor up beyond z = 30 and beyond x = -20 on the negative side. For example, at (-30,
// 40) it adds 0.06 * 10 + 0.04 * 10 = 1.0 on top of the noise.
float forest_height(float x, float z) {
    const float roll = 0.28f * noise_fractal_2d(x * 0.15f, z * 0.15f, 3, 181);
    const float rise = 0.06f * std::max(0.0f, z - 30.0f) + 0.04f * std::max(0.0f, -x - 20.0f);
    return roll + rise;
}

// Each entry is a ground position, trunk height, trunk radius and limb count. A count above 3
// marks the big tree: only the first entry has 5 limbs, and the others have 3.
struct tree_spot {
    float x, z, height, radius;
    int limbs;
};

// The big tree first; the others stand behind and beside it, clear of the camera's path.
const tree_spot tree_spots[] = {
    {-6.0f, 9.0f, 7.5f, 0.7f, 5},    {-14.0f, 18.0f, 9.0f, 0.5f, 3},  {-20.0f, 8.0f, 10.0f, 0.45f, 3},
    {-9.0f, 26.0f, 11.0f, 0.5f, 3},  {2.0f, 30.0f, 10.0f, 0.45f, 3},  {9.0f, 22.0f, 9.0f, 0.4f, 3},
    {14.0f, 12.0f, 8.0f, 0.4f, 3},   {-26.0f, 22.0f, 12.0f, 0.5f, 3}, {-3.0f, 40.0f, 12.0f, 0.5f, 3},
    {20.0f, 30.0f, 11.0f, 0.45f, 3}, {-18.0f, 34.0f, 12.0f, 0.5f, 3}, {6.0f, 44.0f, 12.0f, 0.45f, 3},
    {-30.0f, 12.0f, 11.0f, 0.5f, 3},
};

// The branch tips of every tree, where the leaves grow; filled by the branch builder.
struct branch_tip {
    // The tip of a limb, twig or trunk top.
    vec3 at;
    // Scales how far the leaf cards scatter around the tip. Above 1.4 it also raises the card
    // count from 15 to 22, which happens only for the big tree's limb ends (1.5) and top (1.6).
    float size;
};

// The seed is fixed and the order of draws depends only on tree_spots. So branches() and leaves()
// each call this and get the same wood and the same tips, and the leaves sit on the drawn
// branches. Any change here changes both models alike.
void branches_build(triangle_list& wood, std::vector<branch_tip>& tips) {
    random_source r = random_seeded(191);
    for (const auto& tree : tree_spots) {
        const vec3 foot = v3(tree.x, forest_height(tree.x, tree.z), tree.z);
        const bool big = tree.limbs > 3;
        for (int k = 0; k < tree.limbs; ++k) {
            // The limbs are spread evenly around the trunk with up to 25 degrees of jitter. For
            // the big tree's 5 limbs that is 72 degrees apart.
            const float heading = radians_f(360.0f * k / tree.limbs + random_range(r, -25, 25));
            // Limbs leave the trunk at 60 to 85 percent of its height. On the big tree (7.5) that
            // is 4.5 to about 6.4.
            const float start = tree.height * random_range(r, 0.6f, 0.85f);
            const float tilt = radians_f(random_range(r, 35, 60));
            const float length = tree.height * random_range(r, 0.45f, 0.6f);
            // A unit vector, since sin² + cos² = 1, tilted 35 to 60 degrees from vertical toward
            // the heading.
            const vec3 out =
                v3(std::sin(heading) * std::sin(tilt), std::cos(tilt), std::cos(heading) * std::sin(tilt));
            // The limb starts inside the trunk so that it stays joined while it sways.
            const vec3 base = foot + v3(0, start, 0);
            // The bend and the end rise above the straight line by 0.15 and 0.25 of the length, so
            // each limb curves upward.
            const vec3 bend = base + out * (length * 0.5f) + v3(0, length * 0.15f, 0);
            const vec3 end = base + out * length + v3(0, length * 0.25f, 0);
            // On the big tree (radius 0.7) this gives 0.315, tapering to about 0.047 at the tip.
            const float thick = tree.radius * 0.45f;
            shape_add_tube(wood, {base, bend, end}, {thick, thick * 0.6f, thick * 0.15f}, big ? 6 : 5, 3.0f);
            tips.push_back({end, big ? 1.5f : 1.2f});
            // Two twigs per limb, one each side of the limb's heading.
            for (int t = 0; t < 2; ++t) {
                const float turn = heading + (t ? 1.0f : -1.0f) * radians_f(random_range(r, 30, 55));
                const vec3 from = lerp(bend, end, random_range(r, 0.2f, 0.5f));
                const float twig_length = length * random_range(r, 0.35f, 0.5f);
                // This direction is not unit length: its length is 0.7 * √2 ≈ 0.99, so a twig
                // reaches about 99 percent of twig_length.
                const vec3 to = from + v3(std::sin(turn) * 0.7f, 0.7f, std::cos(turn) * 0.7f) * twig_length;
                shape_add_tube(wood, {from, lerp(from, to, 0.5f) + v3(0, 0.1f, 0), to},
                               {thick * 0.4f, thick * 0.25f, thick * 0.06f}, 4, 1.0f);
                tips.push_back({to, big ? 1.2f : 1.0f});
            }
        }
        // The trunk goes on above the limbs and ends in a leafy top.
        const vec3 top = foot + v3(0, tree.height * 1.15f, 0);
        shape_add_tube(wood, {foot + v3(0, tree.height * 0.7f, 0), top},
                       {tree.radius * 0.5f, tree.radius * 0.08f}, 5, 2.0f);
        tips.push_back({top, big ? 1.6f : 1.3f});
    }
}

glm_model trees() {
    triangle_list bark;
    for (const auto& tree : tree_spots) {
        const float ground = forest_height(tree.x, tree.z);
        // The trunk starts 0.3 below forest_height. The floor's flat triangles match that function
        // only at grid points, and starting lower keeps the base below them in between.
        const vec3 foot = v3(tree.x, ground - 0.3f, tree.z);
        const float r = tree.radius;
        // The profile flares to 1.7 r at the root and narrows to 0.5 r at 0.82 of the height. On
        // the big tree that is 1.19 at the base and 0.35 at about 6.15 up.
        shape_add_lathe(bark, foot,
                        {{0.0f, r * 1.7f},
                         {0.35f, r * 1.25f},
                         {0.9f, r * 1.0f},
                         {tree.height * 0.5f, r * 0.85f},
                         {tree.height * 0.8f, r * 0.62f},
                         {tree.height * 0.82f, r * 0.5f}},
                        10, 3.0f, 1.0f, foot + v3(0, tree.height * 0.4f, 0));
        // Roots reaching out over the ground.
        random_source rr = random_seeded(static_cast<uint64_t>(static_cast<int64_t>(tree.x * 100 + tree.z)));
        // Five roots, about 72 degrees apart with up to 15 degrees of jitter.
        for (int k = 0; k < 5; ++k) {
            const float a = radians_f(72.0f * k + random_range(rr, -15, 15));
            const vec3 d = v3(std::sin(a), 0, std::cos(a));
            const vec3 start = foot + v3(0, 0.55f, 0) + d * (r * 0.6f);
            const vec3 mid = foot + v3(0, 0.32f, 0) + d * (r * 1.6f);
            // The root end is placed in the horizontal plane and then set 0.05 below the floor at
            // its own x and z. That way the far end hugs the ground even where the ground slopes
            // away from the foot; for the big tree it reaches 3.2 * 0.7 = 2.24 out.
            const vec3 end = v3(foot.x, 0, foot.z) + d * (r * 3.2f);
            shape_add_tube(bark, {start, mid, v3(end.x, forest_height(end.x, end.z) - 0.05f, end.z)},
                           {r * 0.35f, r * 0.22f, r * 0.05f}, 5, 1.0f);
        }
    }
    glm_model model;
    model.comment_lines = {"fa: the trunks of the forest, the big tree first", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal"};
    model.meshes.push_back(mesh_from_world(bark, placement{}, "fa_kereg.tga"));
    return model;
}

glm_model branches() {
    triangle_list wood;
    std::vector<branch_tip> tips;
    branches_build(wood, tips);
    // A slim core inside every trunk, so that at the end, when the branches are shown
    // alone against the sky, they still stand on trunks; while the trunks are shown it
    // stays inside them but for a little of the sway.
    for (const auto& tree : tree_spots) {
        const vec3 foot = v3(tree.x, forest_height(tree.x, tree.z) - 0.3f, tree.z);
        // The core has 0.55 of the trunk radius and no root flare. At every height of the profile
        // it stays 0.45 r inside the bark lathe, whose rings stand at the same heights.
        const float r = tree.radius * 0.55f;
        shape_add_lathe(wood, foot,
                        {{0.0f, r * 1.2f},
                         {0.9f, r * 1.0f},
                         {tree.height * 0.5f, r * 0.85f},
                         {tree.height * 0.8f, r * 0.62f},
                         {tree.height * 0.82f, r * 0.5f}},
                        8, 3.0f, 1.0f, foot + v3(0, tree.height * 0.4f, 0));
    }
    glm_model model;
    model.comment_lines = {"faagak: the branches of the forest", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal"};
    model.meshes.push_back(mesh_from_world(wood, placement{}, "fa_kereg.tga"));
    return model;
}

// Leaf cards around every branch tip, each card showing the four leaves of the picture.
// Two meshes: the show advances the wobble once per drawn mesh, and the branches, which
// are drawn twice a frame as shadow casters, have one mesh; so both move alike.
glm_model leaves() {
    // The wood is rebuilt only to collect the tips and is then thrown away.
    triangle_list wood;
    std::vector<branch_tip> tips;
    branches_build(wood, tips);
    // n runs on across all tips without resetting, so the cards alternate between the two meshes
    // and the two hold equal counts or differ by one.
    triangle_list cards[2];
    random_source r = random_seeded(201);
    int n = 0;
    for (const auto& tip : tips) {
        const int count = tip.size > 1.4f ? 22 : 15;
        for (int k = 0; k < count; ++k, ++n) {
            triangle_list& out = cards[n % 2];
            // The scatter is scaled by tip.size and leans upward, from -0.6 to 0.9 of it
            // vertically.
            const vec3 centre =
                tip.at +
                v3(random_range(r, -1, 1), random_range(r, -0.6f, 0.9f), random_range(r, -1, 1)) * tip.size;
            // The card's side is not scaled by the tip's size.
            const float size = random_range(r, 0.9f, 1.4f);
            // The y component is drawn from -0.3 to 1, so most cards face more up than down.
            const vec3 normal =
                normalize(v3(random_range(r, -1, 1), random_range(r, -0.3f, 1), random_range(r, -1, 1)));
            // The helper axis switches to x when the normal is within about 26 degrees of
            // vertical, so the cross product never nears zero. Since both are unit and
            // perpendicular, b is a unit vector as well.
            const vec3 a = normalize(cross(normal, std::fabs(normal.y) < 0.9f ? v3(0, 1, 0) : v3(1, 0, 0)));
            const vec3 b = cross(normal, a);
            const size_t first = out.size();
            // Since a × b equals the normal, p0 → p1 → p2 → p3 runs anticlockwise seen from the
            // normal's side. The UVs map the whole picture onto each card.
            const vec3 p0 = centre - a * (size * 0.5f) - b * (size * 0.5f);
            const vec3 p1 = centre + a * (size * 0.5f) - b * (size * 0.5f);
            const vec3 p2 = centre + a * (size * 0.5f) + b * (size * 0.5f);
            const vec3 p3 = centre - a * (size * 0.5f) + b * (size * 0.5f);
            shape_add_triangle(out, p0, p1, p2, normal, 0, 0, 1, 0, 1, 1);
            shape_add_triangle(out, p0, p2, p3, normal, 0, 0, 1, 1, 0, 1);
            // The two-sided copy is made per card, so each card's back faces land in the same mesh
            // as its front.
            shape_add_back_faces(out, first);
        }
    }
    glm_model model;
    model.comment_lines = {"levelek: the leaves of the forest", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal", "cullface"};
    model.meshes.push_back(mesh_from_world(cards[0], placement{}, "RGBA_level.bmp"));
    model.meshes.push_back(mesh_from_world(cards[1], placement{}, "RGBA_level.bmp"));
    return model;
}

glm_model mushrooms() {
    triangle_list caps, stems, gills;
    struct cluster {
        float x, z;
        int count;
    };
    // Three clusters, holding 5 + 6 + 3 = 14 mushrooms.
    const cluster clusters[] = {{0.5f, 5.5f, 5}, {-4.4f, 7.4f, 6}, {-1.5f, 11.0f, 3}};
    random_source r = random_seeded(211);
    for (const auto& c : clusters) {
        for (int k = 0; k < c.count; ++k) {
            const float x = c.x + random_range(r, -0.7f, 0.7f), z = c.z + random_range(r, -0.7f, 0.7f);
            const float tall = random_range(r, 0.3f, 0.85f), cap = random_range(r, 0.22f, 0.5f);
            const vec3 foot = v3(x, forest_height(x, z) - 0.05f, z);
            const float lean = random_range(r, -12, 12), turn = random_range(r, 0, 360);
            // These start indices limit the tilt below to this mushroom's triangles; the ones
            // already built stay where they are.
            const size_t s0 = stems.size(), c0 = caps.size(), g0 = gills.size();
            shape_add_lathe(stems, foot, {{0, cap * 0.3f}, {tall * 0.5f, cap * 0.22f}, {tall, cap * 0.2f}}, 8,
                            1.0f, 1.0f, foot + v3(0, tall * 0.5f, 0));
            const vec3 top = foot + v3(0, tall, 0);
            // The cap's base sits 0.05 cap below the stem top and closes to a point 0.63 cap above
            // it, so the stem's end is hidden inside.
            shape_add_lathe(
                caps, top - v3(0, cap * 0.05f, 0),
                {{0, cap}, {cap * 0.3f, cap * 0.9f}, {cap * 0.55f, cap * 0.6f}, {cap * 0.68f, 0.0f}}, 12,
                1.0f, 1.0f, top - v3(0, cap * 0.2f, 0));
            surface_options o;
            o.steps_s = 12;
            o.steps_t = 1;
            o.side = normal_side::toward_point;
            o.reference = top + v3(0, cap, 0);
            shape_add_surface(
                gills,
                [&](float s, float t) {
                    // The gill disc runs from 0.18 cap, just inside the stem's top radius of 0.2
                    // cap, out to 0.98 cap, just inside the cap's rim.
                    const float a = 2 * pi_f * s, rr = lerp_f(cap * 0.18f, cap * 0.98f, t);
                    // The inner edge (t = 0) hangs a further 0.04 lower than the rim, so the disc
                    // is a shallow cone under the cap.
                    return top + v3(std::cos(a) * rr, -cap * 0.05f - 0.04f * (1 - t), std::sin(a) * rr);
                },
                o);
            // The foot is moved to the origin, turned about y, leaned about z and moved back. The
            // mushroom therefore pivots on its foot and stays planted.
            const affine tilt = affine_then(affine_then(affine_translation(-foot), affine_rotation_y(turn)),
                                            affine_then(affine_rotation_z(lean), affine_translation(foot)));
            shape_transform(stems, s0, tilt);
            shape_transform(caps, c0, tilt);
            shape_transform(gills, g0, tilt);
        }
    }
    glm_model model;
    model.comment_lines = {"gombak: fly agarics in three clusters", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal"};
    model.meshes.push_back(mesh_from_world(caps, placement{}, "gomba_kalap.tga"));
    model.meshes.push_back(mesh_from_world(stems, placement{}, "gomba_tonk.tga"));
    model.meshes.push_back(mesh_from_world(gills, placement{}, "gomba_lemez.tga"));
    return model;
}

// 46 pebbles within x -7..5 and z 0..14, the ground near the start of the camera's glide.
glm_model pebbles() {
    triangle_list stones;
    random_source r = random_seeded(221);
    for (int k = 0; k < 46; ++k) {
        const float x = random_range(r, -7.0f, 5.0f), z = random_range(r, 0.0f, 14.0f);
        const float size = random_range(r, 0.08f, 0.35f);
        // The centre is only 0.15 size up, while the vertical radius is 0.55 size, so most of each
        // pebble is buried. For size 0.2, before the bump, the top stands at 0.14 and the bottom
        // at -0.08.
        const vec3 centre = v3(x, forest_height(x, z) + size * 0.15f, z);
        // Seeds 230 to 275 give each pebble its own bump pattern.
        const uint32_t seed = 230u + static_cast<uint32_t>(k);
        shape_add_sphere(
            stones, centre, v3(size * random_range(r, 0.9f, 1.4f), size * 0.55f, size), 7, 4,
            [seed](vec3 d) { return 1.0f + 0.25f * noise_value_3d(d.x * 2, d.y * 2, d.z * 2, seed); });
    }
    glm_model model;
    model.comment_lines = {"kavicsok: pebbles on the forest floor", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal"};
    model.meshes.push_back(mesh_from_world(stones, placement{}, "kavics.tga"));
    return model;
}

glm_model seedlings() {
    triangle_list leaf, stalk;
    random_source r = random_seeded(241);
    for (int k = 0; k < 30; ++k) {
        const float x = random_range(r, -6.0f, 5.0f), z = random_range(r, 0.5f, 12.0f);
        const float tall = random_range(r, 0.25f, 0.5f);
        const vec3 foot = v3(x, forest_height(x, z) - 0.03f, z);
        const vec3 top = foot + v3(random_range(r, -0.05f, 0.05f), tall, random_range(r, -0.05f, 0.05f));
        // The middle point is pushed 0.02 along x, so the stalk has a slight kink.
        shape_add_tube(stalk, {foot, lerp(foot, top, 0.5f) + v3(0.02f, 0, 0), top}, {0.025f, 0.02f, 0.015f},
                       4, 1.0f);
        const float heading = random_range(r, 0, 2 * pi_f);
        for (float side : {-1.0f, 1.0f}) {
            // side flips the direction, so the two leaves point opposite ways.
            const vec3 out = v3(std::cos(heading) * side, 0, std::sin(heading) * side);
            const vec3 across = v3(-out.z, 0, out.x);
            const float length = random_range(r, 0.16f, 0.24f);
            const size_t first = leaf.size();
            surface_options o;
            o.steps_s = 4;
            o.steps_t = 1;
            o.side = normal_side::up;
            shape_add_surface(
                leaf,
                [&](float s, float t) {
                    // sin(π s) is zero at both ends and widest halfway. For length 0.2 the leaf is
                    // at most 0.09 wide.
                    const float width = 0.45f * length * std::sin(pi_f * s);
                    // The arch peaks at s ≈ 0.71 at 0.08 high and ends at about 0.065 at the tip
                    // (0.08 * sin(0.7π)).
                    return top + out * (length * s) + v3(0, 0.08f * std::sin(pi_f * s * 0.7f), 0) +
                           across * (width * (t - 0.5f));
                },
                o);
            // Texture: v along the leaf, u across it.
            for (size_t i = first; i < leaf.size(); ++i)
                for (auto& corner : leaf[i].corner) std::swap(corner.u, corner.v);
            // The back faces are copied after the swap, so they carry the swapped coordinates too.
            shape_add_back_faces(leaf, first);
        }
    }
    glm_model model;
    model.comment_lines = {"ketszikuek: seedlings with their first two leaves", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal", "cullface"};
    model.meshes.push_back(mesh_from_world(leaf, placement{}, "csira_level.tga"));
    model.meshes.push_back(mesh_from_world(stalk, placement{}, "csira_szar.tga"));
    return model;
}

// A clump of tall grass. The show places its 50 copies with their origins 0 to 3 units
// above the ground, so the blades start 3 units below the origin and stand up to a unit
// above it: every copy reaches down into the ground.
glm_model grass_clump() {
    triangle_list blades;
    random_source r = random_seeded(251);
    for (int k = 0; k < 26; ++k) {
        const float heading = random_range(r, 0, 2 * pi_f);
        const float spread = random_range(r, 0.05f, 0.5f);
        // The roots sit 3 units below the origin, as the note above explains.
        const vec3 root = v3(std::cos(heading) * spread, -3.0f, std::sin(heading) * spread);
        // Blades end 0.3 to 1.1 above the origin, so each is 3.3 to 4.1 long.
        const float tip_height = random_range(r, 0.3f, 1.1f);
        const float bend = random_range(r, 0.2f, 0.9f), width = random_range(r, 0.05f, 0.09f);
        const vec3 out = v3(std::cos(heading), 0, std::sin(heading));
        const vec3 across = v3(-out.z, 0, out.x);
        const size_t first = blades.size();
        surface_options o;
        o.steps_s = 1;
        o.steps_t = 5;
        o.side = normal_side::as_built;
        shape_add_surface(
            blades,
            [&](float s, float t) {
                const float h = root.y + (tip_height - root.y) * t;
                // The outward bend grows with t², so the blade rises nearly straight at first and
                // curls out by 0.2 to 0.9 at the tip.
                const vec3 spine = v3(root.x, h, root.z) + out * (bend * t * t);
                // The width tapers to 10 percent at the tip. For a width of 0.07 the tip is 0.007
                // wide.
                return spine + across * (width * (1.0f - t * 0.9f) * (s - 0.5f));
            },
            o);
        shape_add_back_faces(blades, first);
    }
    glm_model model;
    model.comment_lines = {"fuvek: a clump of tall grass, its roots deep below the origin",
                           "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal", "cullface"};
    model.meshes.push_back(mesh_from_world(blades, placement{}, "fu_level.tga"));
    return model;
}

glm_model forest_ground() {
    triangle_list ground;
    // The ground is 62 x 62 units centred on (-5, 17), in 50 cells each way, so each cell is 1.24
    // across. Every tree spot lies inside it.
    shape_add_height_field(ground, -36, 26, -14, 48, 50, 50, forest_height);
    glm_model model;
    model.comment_lines = {"talaj: the forest floor", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal", "nincscellshading"};
    model.meshes.push_back(mesh_from_world(ground, placement{}, "erdo_talaj.tga"));
    return model;
}

// Meadows and hills around the near ground out to 420 units, and a far forest edge.
glm_model distant_ground() {
    // This is the same centre as the near ground's square, whose half-width is 31.
    const vec3 middle = v3(-5, 0, 17);
    // Below radius 40 both smoothsteps give 0, so the inner ring lies flat at -0.6. At radius 34
    // it therefore passes beneath the near square's corners, which reach out to about 43.8. The
    // hills grow to 30 by radius 400, and the noise bumps fade in between 40 and 200.
    auto height = [](float radius, float angle) {
        const float hills = 30.0f * smoothstep_f(60.0f, 400.0f, radius);
        const float bumps =
            10.0f * smoothstep_f(40.0f, 200.0f, radius) *
            noise_fractal_2d(std::cos(angle) * 4.0f + radius * 0.01f, std::sin(angle) * 4.0f, 3, 261);
        return -0.6f + hills + bumps;
    };
    triangle_list land, edge;
    surface_options o;
    o.steps_s = 64;
    o.steps_t = 12;
    // The texture wraps 24 times around and 6 times from the inner ring to the outer.
    o.u1 = 24.0f;
    o.v1 = 6.0f;
    o.side = normal_side::up;
    shape_add_surface(
        land,
        [&](float s, float t) {
            // The t² spacing puts more rows near the middle. For example, t = 0.5 gives radius 34
            // + 96.5 = 130.5, and t = 1 gives 420.
            const float a = 2 * pi_f * s, radius = 34.0f + 386.0f * t * t;
            return middle + v3(std::sin(a) * radius, height(radius, a), std::cos(a) * radius);
        },
        o);
    random_source r = random_seeded(262);
    // 160 teeth on a circle of radius 300, each base about 11.8 wide (2π * 300 / 160).
    const int columns = 160;
    const float edge_radius = 300.0f;
    for (int k = 0; k < columns; ++k) {
        const float a0 = 2 * pi_f * k / columns, a1 = 2 * pi_f * (k + 1) / columns;
        const vec3 p0 = middle + v3(std::sin(a0), 0, std::cos(a0)) * edge_radius;
        const vec3 p1 = middle + v3(std::sin(a1), 0, std::cos(a1)) * edge_radius;
        // The tooth bases sink 2 below the land surface at radius 300, so no gap shows beneath
        // them.
        const float g0 = height(edge_radius, a0) - 2, g1 = height(edge_radius, a1) - 2;
        const float tip = random_range(r, 14.0f, 30.0f);
        // One horizontal normal per tooth points at the middle, so each tooth faces the viewer
        // inside the ring.
        const vec3 inward = normalize(middle - lerp(p0, p1, 0.5f));
        // Each column is a fir-shaped tooth: two corners on the ground and a peak.
        const vec3 peak = lerp(p0, p1, 0.5f) + v3(0, (g0 + g1) * 0.5f + tip, 0);
        shape_add_triangle(edge, v3(p0.x, g0, p0.z), v3(p1.x, g1, p1.z), peak, inward, 0, 0, 1, 0, 0.5f, 1);
    }
    glm_model model;
    model.comment_lines = {"tavolitalaj: far meadows, hills and the forest edge", "made by make_data_tree"};
    model.keyword_lines = {"nincskorvonal", "nincscellshading"};
    model.meshes.push_back(mesh_from_world(land, placement{}, "tavoli_talaj.tga"));
    model.meshes.push_back(mesh_from_world(edge, placement{}, "tavoli_talaj.tga"));
    return model;
}

}  // namespace

// Each failed write adds one and the rest are still attempted. The result therefore ranges from 0
// to 9.
int models_forest_write(const data_tree_folders& folders) {
    int failures = 0;
    failures += glm_model_write(folders.glm + "/fa.glm", trees()) != 0;
    failures += glm_model_write(folders.glm + "/faagak.glm", branches()) != 0;
    failures += glm_model_write(folders.glm + "/levelek.glm", leaves()) != 0;
    failures += glm_model_write(folders.glm + "/gombak.glm", mushrooms()) != 0;
    failures += glm_model_write(folders.glm + "/kavicsok.glm", pebbles()) != 0;
    failures += glm_model_write(folders.glm + "/ketszikuek.glm", seedlings()) != 0;
    failures += glm_model_write(folders.glm + "/fuvek.glm", grass_clump()) != 0;
    failures += glm_model_write(folders.glm + "/talaj.glm", forest_ground()) != 0;
    failures += glm_model_write(folders.glm + "/tavolitalaj.glm", distant_ground()) != 0;
    return failures;
}
