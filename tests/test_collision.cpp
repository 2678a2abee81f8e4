// The collision test: closed-interval overlap (with reversed slab intervals), the mesh
// the walk remembers, the push-out through each face with its widened last face, and the
// grid that narrows the scans without leaving out an object that touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "box_fixtures.h"
#include "core/collision.h"
#include "core/collision_grid.h"

namespace {

const float nan_value = std::numeric_limits<float>::quiet_NaN();

struct collision : testing::Test {
    collision() { physics_tables_reset(); }
    ~collision() override { physics_tables_reset(); }
};

float* position_of(int s) { return mesh_transform[s][0].position; }

// b: a 4 x 2 x 4 block standing on y = 0 around the origin.
void block_place(int slot) {
    const float p[3] = {0, 0, 0};
    const box_bounds box = {{-2, 0, -2}, {2, 2, 2}};
    box_object(slot, p, &box, 1);
}

}  // namespace

TEST(collision_axis, ClosedIntervalsAndReversedSlabs) {
    const struct {
        float amin, amax, bmin, bmax;
        bool overlaps;
    } cases[] = {
        {0, 1, 1, 2, true},          // touching ends count
        {0, 1, 1.01f, 2, false},
        {0, 1, 0.2f, 0.8f, true},    // b inside a
        {0.2f, 0.8f, 0, 1, true},    // a inside b
        {0, 1, 0.5f, 0.5f, true},    // a face plane within a
        {0, 1, 1.5f, 1.5f, false},
        {0, 0.5f, 0.8f, 0.2f, true},   // reversed: its max lies inside a
        {0.3f, 0.6f, 0.9f, 0.1f, false},  // reversed: neither bound inside a
        {0, 1, nan_value, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(axis_overlaps(c.amin, c.amax, c.bmin, c.bmax), c.overlaps)
            << c.amin << ".." << c.amax << " against " << c.bmin << ".." << c.bmax;
}

TEST_F(collision, UnitBoxesTouchingAtAFaceMeetAndRotationChangesNothing) {
    const box_bounds unit = {{0, 0, 0}, {1, 1, 1}};
    const float at_origin[3] = {0, 0, 0}, at_one[3] = {1, 0.5f, 0.5f};
    box_object(300, at_origin, &unit, 1);
    box_object(301, at_one, &unit, 1);
    EXPECT_EQ(collision_test(300, 301, 0, 0, 1), 1);
    for (float& r : mesh_transform[301][0].rotation) r = 45.0f;
    EXPECT_EQ(collision_test(300, 301, 0, 0, 1), 1);
    position_of(301)[0] = 1.001f;
    EXPECT_EQ(collision_test(300, 301, 0, 0, 1), 0);
}

TEST_F(collision, LastHitMeshFollowsTheWalkAndNotTheSlab) {
    // b's meshes 1..3 lie at x = 10, 20 and 30; a is a unit cube.
    const box_bounds far_boxes[3] = {{{10, 0, 0}, {11, 1, 1}}, {{20, 0, 0}, {21, 1, 1}},
                                     {{30, 0, 0}, {31, 1, 1}}};
    const float origin[3] = {0, 0, 0};
    box_object(401, origin, far_boxes, 3);
    const struct {
        int a, b;
        float a_x;  // a's position
        int first_mesh;
        uint8_t contact;
        uint16_t last_after;  // starting from 99
    } cases[] = {
        {400, 401, 0, 1, 0, 3},      // nothing met: b's last mesh
        {400, 401, 0, 4, 0, 99},     // no mesh visited
        {400, 401, 20.5f, 1, 1, 2},  // the mesh that was met
        {400, 401, 20.5f, 0, 1, 2},  // below 2 means 1
        {400, 401, 20.5f, 3, 0, 3},  // met mesh skipped
        {6, 401, 20.5f, 1, 1, 99},   // the slab slot never counts
        {400, 6, 0, 1, 1, 99},
        {400, 401, nan_value, 1, 0, 3},
    };
    for (const auto& c : cases) {
        cube_object(400, c.a_x, 0.5f, 0.5f);
        cube_object(6, c.a_x, 0.5f, 0.5f);
        last_hit_mesh = 99;
        EXPECT_EQ(collision_test(c.a, c.b, 0, 0, c.first_mesh), c.contact)
            << c.a << " " << c.b << " at " << c.a_x << " from mesh " << c.first_mesh;
        EXPECT_EQ(last_hit_mesh, c.last_after) << c.a << " " << c.b << " at " << c.a_x;
    }
}

TEST_F(collision, NoMeshesAndSlotsOutsideTheTableNeverTouch) {
    cube_object(400, 0, 0, 0);
    cube_object(401, 0, 0, 0);
    last_hit_mesh = 7;
    object_header[400].mesh_count = 0;
    EXPECT_EQ(collision_test(400, 401, 1, 0, 1), 0);
    object_header[400].mesh_count = -5;
    EXPECT_EQ(collision_test(400, 401, 1, 0, 1), 0);
    EXPECT_EQ(last_hit_mesh, 7);
    object_header[400].mesh_count = 1;
    EXPECT_EQ(collision_test(-1, 401, 1, 0, 1), 0);
    EXPECT_EQ(collision_test(400, object_slot_count, 1, 0, 1), 0);
    EXPECT_EQ(last_hit_mesh, 7);
    // A mesh count beyond the tables is held to the meshes that exist.
    object_header[401].mesh_count = 100000;
    EXPECT_EQ(collision_test(400, 401, 0, 0, 1), 1);
}

TEST_F(collision, PushOutThroughEachFace) {
    const struct {
        const char* name;
        float start[3];
        float end[3];
        uint8_t side;
    } cases[] = {
        {"lifted onto the top", {0, 2.3f, 0}, {0, 2.5f, 0}, 2},
        {"below the bottom: max-x side", {1.8f, 0.2f, 0}, {2.5f, 0.2f, 0}, 4},
        {"below the bottom: min-x side", {-1.8f, 0.2f, 0}, {-2.5f, 0.2f, 0}, 3},
        {"below the bottom: min-z side", {0, 0.2f, -1.8f}, {0, 0.2f, -2.5f}, 5},
        {"below the bottom: max-z side", {0, 0.2f, 1.8f}, {0, 0.2f, 2.5f}, 6},
        {"deep inside: no face crossed", {0, 1, 0}, {0, 1, 0}, 0},
    };
    for (const auto& c : cases) {
        block_place(401);
        cube_object(400, c.start[0], c.start[1], c.start[2]);
        contact_side[400][1] = 0;
        EXPECT_EQ(collision_test(400, 401, 1, 0, 1), 1) << c.name;
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(position_of(400)[k], c.end[k]) << c.name << " " << k;
        EXPECT_EQ(contact_side[400][1], c.side) << c.name;
        // b never moves, the slab slot stays at the origin.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(position_of(401)[k], 0.0f) << c.name;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(position_of(6)[k], 0.0f) << c.name;
    }
}

TEST_F(collision, KeepReportsWithoutPushing) {
    block_place(401);
    cube_object(400, 0, 2.3f, 0);
    EXPECT_EQ(collision_test(400, 401, 1, 1, 1), 1);
    EXPECT_EQ(position_of(400)[1], 2.3f);
    EXPECT_EQ(collision_test(400, 401, 0, 0, 1), 1);
    EXPECT_EQ(position_of(400)[1], 2.3f);
    EXPECT_EQ(contact_side[400][1], 0);
}

TEST_F(collision, TheFaceMetLastGetsAWidenedSlab) {
    // a grazes b's top edge on the max-x side, within the inset of the side slab (0.05):
    // the ordinary slab misses it, the widened one catches it.
    const struct {
        uint8_t side_before;
        float end_x;
        uint8_t side_after;
    } cases[] = {{0, 2.46f, 0}, {4, 2.5f, 4}, {3, 2.46f, 3}};
    for (const auto& c : cases) {
        block_place(401);
        cube_object(400, 2.46f, 2.46f, 0);
        contact_side[400][1] = c.side_before;
        EXPECT_EQ(collision_test(400, 401, 1, 0, 1), 1);
        EXPECT_FLOAT_EQ(position_of(400)[0], c.end_x) << int(c.side_before);
        EXPECT_FLOAT_EQ(position_of(400)[1], 2.46f) << "never lifted off the edge";
        EXPECT_EQ(contact_side[400][1], c.side_after);
    }
}

TEST_F(collision, APushOutAgainstTheMaxXSideWidensTheNextOne) {
    block_place(401);
    cube_object(400, 1.8f, 0.2f, 0);
    ASSERT_EQ(collision_test(400, 401, 1, 0, 1), 1);
    ASSERT_EQ(contact_side[400][1], 4);
    position_of(400)[0] = 2.46f;
    position_of(400)[1] = 2.46f;
    EXPECT_EQ(collision_test(400, 401, 1, 0, 1), 1);
    EXPECT_FLOAT_EQ(position_of(400)[0], 2.5f);
}

namespace {

// Objects of the grid that the exact test finds touching a, but the gather for a's
// hull left out (or handed out twice, out of order, or a itself): "" when none.
std::string gather_faults(int a) {
    static int16_t out[object_slot_count];
    collision_hull hull;
    const collision_hull_kind kind = collision_hull_of(a, &hull);
    const int count = collision_grid_gather(kind, hull, a, out);
    std::string faults;
    for (int n = 0; n < count; ++n)
        if (out[n] == a || (n > 0 && out[n] <= out[n - 1])) faults += " order at " + std::to_string(out[n]);
    for (int b = 0; b < object_slot_count; ++b) {
        if (b == a || !solid_flag[b] || object_header[b].loaded != 1) continue;
        if (!collision_test(a, b, 0, 0, 1)) continue;
        if (!std::binary_search(out, out + count, int16_t(b))) faults += " missed " + std::to_string(b);
    }
    return faults;
}

}  // namespace

TEST_F(collision, TheGridHandsOutEveryObjectThatTouches) {
    const scene_plan scenes[] = {
        {11, 600, 25, 8, 0.1f, 2.0f, 30, true},
        {12, 300, 400, 30, 0.02f, 9.0f, 30, true},
    };
    for (const auto& plan : scenes) {
        random_scene_build(plan);
        // A chain of cubes that touch only at faces, edges and corners.
        for (int n = 0; n < 30; ++n) cube_object(7900 + n, float(n), float(n / 10), float((n / 5) % 2));
        collision_grid_build(-1);
        for (int pass = 0; pass < 2; ++pass) {
            for (int a = 0; a < object_slot_count; ++a) {
                if (!object_header[a].loaded) continue;
                const std::string faults = gather_faults(a);
                EXPECT_EQ(faults, "") << "scene " << plan.seed << " object " << a << " pass " << pass;
            }
            // The movers go elsewhere, some across cells, some far off, one to nowhere.
            scene_random rng{plan.seed};
            for (int a = 0; a < object_slot_count; ++a) {
                if (!physics_flag[a]) continue;
                float* p = position_of(a);
                for (int k = 0; k < 3; ++k) p[k] += rng.real(-3, 3);
                if (rng.chance(3)) p[0] += 1e6f;
                if (rng.chance(1)) p[1] = nan_value;
                collision_grid_update(a);
            }
        }
    }
}

TEST_F(collision, TheReservedSlotsAreAlwaysHandedOut) {
    // The slab and the probe change their boxes without the grid knowing: whatever box
    // they had when it was built, a gather anywhere hands them out.
    cube_object(300, 50, 50, 50);
    cube_object(400, 0, 0, 0);
    for (int reserved : {pushout_slab, probe_object}) {
        solid_flag[reserved] = 1;
        object_header[reserved].loaded = 1;
        object_header[reserved].mesh_count = 0;
    }
    collision_grid_build(-1);
    cube_object(pushout_slab, 50, 50, 50.5f);
    cube_object(probe_object, 50.5f, 50, 50);
    EXPECT_EQ(gather_faults(300), "");
    int16_t out[object_slot_count];
    collision_hull hull;
    const int count = collision_grid_gather(collision_hull_of(300, &hull), hull, 300, out);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0], pushout_slab);
    EXPECT_EQ(out[1], probe_object);
    // Left out when building, the probe's own query never meets the probe.
    collision_grid_build(probe_object);
    EXPECT_EQ(collision_grid_gather(collision_hull_of(300, &hull), hull, 300, out), 1);
    EXPECT_EQ(collision_grid_below(object_slot_count, 400), 300);
    EXPECT_EQ(collision_grid_below(300, -1), pushout_slab);
}
