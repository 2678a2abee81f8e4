// Probe queries along a heading (long marches, marches that pass everything by, and the
// answers of the plain march of every step), parent links in slot order, picking with
// its candidate list, and the F1/F2 view switch.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "box_fixtures.h"
#include "core/collision.h"
#include "core/object_table.h"
#include "core/probe.h"
#include "physics_reference.h"

namespace {

// A quiet NaN, used as a pitch and as a half size; the cases that use it expect a miss, and the
// call must still return.
const float nan_value = std::numeric_limits<float>::quiet_NaN();

// Resets the physics tables on construction and destruction, so that slots, flags and probe
// counters set by one test never reach the next.
struct probe : testing::Test {
    probe() { physics_tables_reset(); }
    ~probe() override { physics_tables_reset(); }
};

// Both helpers reach the first mesh transform of a slot, so writes through them change the live
// table that the queries read.
float* position_of(int s) { return mesh_transform[s][0].position; }
float* rotation_of(int s) { return mesh_transform[s][0].rotation; }
int visible_of(int s) { return object_header[s].visible; }

// Every probe query must leave its slot at rest, with no meshes, not loaded, at the origin and
// with each angle 360, whether it hit, missed or refused.
void expect_parked() {
    EXPECT_EQ(object_header[probe_object].mesh_count, 0);
    EXPECT_EQ(object_header[probe_object].loaded, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(position_of(probe_object)[k], 0.0f);
        EXPECT_EQ(rotation_of(probe_object)[k], 360.0f);
    }
}

}  // namespace

// Unit cubes sit at stored z -10, which is world z 10, and at world x 10. The last argument of the
// probe is both its half side and its step length. After 18 steps of 0.5 the probe centre is at
// 9.0 and spans 8.5..9.5, touching the near face at 9.5 of the cube spanning 9.5..10.5. After 17
// steps it reaches only 8.5 and spans 8.0..9.0, which stops short.
TEST_F(probe, MarchAlongAHeading) {
    // A unit cube around world (0, 0, 10), and one around world (10, 0, 0); probe cube of
    // half side 0.5 from the origin: it meets the first at 9.0 along world +z.
    cube_object(300, 0, 0, -10);
    cube_object(301, 10, 0, 0);
    const struct {
        const char* name;
        int object;
        float pitch, yaw, offset;
        int steps;
        uint8_t hit;
    } cases[] = {
        {"17 steps stop short", 300, 0, 0, 0, 17, 0},
        {"18 steps reach", 300, 0, 0, 0, 18, 1},
        {"offset then one step", 300, 0, 0, 8.5f, 1, 1},
        {"other way", 300, 0, 180, 0, 40, 0},
        {"yaw 90 is world +x", 301, 0, 90, 0, 18, 1},
        {"pitched up passes over", 300, 30, 0, 0, 40, 0},
        {"no steps", 300, 0, 0, 9, 0, 0},
        {"negative steps", 300, 0, 0, 9, -3, 0},
        {"huge step count", 300, 0, 180, 0, INT_MAX, 0},
        {"not finite", 300, nan_value, 0, 0, 40, 0},
        {"object outside the table", object_slot_count, 0, 0, 0, 40, 0},
    };
    // The parked check runs after each case, including refused ones such as NaN pitch or a slot
    // past the table.
    for (const auto& c : cases) {
        EXPECT_EQ(probe_hits_object(c.object, 0, 0, 0, c.pitch, c.yaw, 0, c.offset, c.steps, 0.5f),
                  c.hit)
            << c.name;
        expect_parked();
    }
}

TEST_F(probe, ASmallObjectInsideTheCubeIsMetAtTheFirstStep) {
    // A cube of half size 0.01 at world (0.5, 2, 3). One step of 1.0 along world +x moves the
    // probe centre to x 1, spanning 0..2, which holds the small cube whole.
    cube_object(300, 0.5f, 2, -3, 0.01f);
    EXPECT_EQ(probe_hits_object(300, 0, 2, 3, 0, 90, 0, 0, 1, 1.0f), 1);
    // The probe is a test cube, not a solid: the target was not pushed.
    EXPECT_EQ(position_of(300)[0], 0.5f);
    expect_parked();
}

// Offset 0 and 30 steps of 0.5 take the probe from z 0 to z 15, past both cubes, so a hit here can
// only come from one that counts.
TEST_F(probe, AnyFindsSolidLoadedObjectsButNeverTheProbe) {
    cube_object(300, 0, 0, -5, 0.5f, false);  // not solid
    cube_object(301, 0, 0, -8);
    object_header[301].loaded = 0;            // not loaded
    EXPECT_EQ(probe_hits_any(0, 0, 0, 0, 0, 0, 0, 30, 0.5f), 0);
    // Someone marked the probe slot solid and loaded: it still never meets itself.
    solid_flag[probe_object] = 1;
    object_header[probe_object].loaded = 1;
    EXPECT_EQ(probe_hits_any(0, 0, 0, 0, 0, 0, 0, 30, 0.5f), 0);
    // Puts the probe slot back to rest before the parked check.
    object_header[probe_object].loaded = 0;
    solid_flag[probe_object] = 0;
    object_header[301].loaded = 1;
    // 30 steps reach z 15, so the probe passes the cube at world z 8, spanning 7.5..8.5. 13 steps
    // end at 6.5, spanning 6..7, still short of 7.5.
    EXPECT_EQ(probe_hits_any(0, 0, 0, 0, 0, 0, 0, 30, 0.5f), 1);
    EXPECT_EQ(probe_hits_any(0, 0, 0, 0, 0, 0, 0, 13, 0.5f), 0);
    // A NaN half size is both the size and the step, so even INT_MAX steps must come back at once
    // with a miss.
    EXPECT_EQ(probe_hits_any(0, 0, 0, 0, 0, 0, 0, INT_MAX, nan_value), 0);
    expect_parked();
}

// probe_axis_after(x, step, n) must give the exact bits of n float additions of step to x, which
// includes ties, lost steps, subnormals, the sign of zero and overflow to infinity.
TEST(probe_axis, ManyStepsLandWhereSingleAdditionsDo) {
    // In the tie case, 1+u1 plus half a spacing lies halfway between 1+u1 and 1+2u1 and rounds to
    // the even 1+2u1. From there each further half spacing rounds back to 1+2u1.
    const float u1 = std::ldexp(1.0f, -23);  // the spacing of floats in 1..2
    const struct {
        const char* name;
        float x, step;
        int64_t n;
    } cases[] = {
        {"across many binary exponents", 0.001f, 0.01f, 1000000},
        {"down through zero and out again", 300.0f, -0.37f, 2000000},
        {"a step of one and a half spacings: ties", 1.0f, 1.5f * u1, 3000000},
        {"half a spacing: ties to even stand still", 1.0f + u1, 0.5f * u1, 1000},
        {"a step lost against a large coordinate", 1e9f, 0.01f, 5000},
        {"grows until the step is lost", 1000.0f, 0.001f, 4000000},
        {"the smallest floats", 0.0f, 3 * std::numeric_limits<float>::denorm_min(), 3000000},
        {"from the smallest floats into the normal ones", -1e-38f, 7e-44f, 3000000},
        {"into infinity", 3e38f, 1e37f, 100},
        {"no step", 5.0f, 0.0f, 100},
        {"no steps", 5.0f, 1.0f, 0},
    };
    for (const auto& c : cases) {
        float plain = c.x;
        // The plain loop is the oracle; for some cases it runs millions of single additions.
        for (int64_t n = 0; n < c.n; ++n) plain += c.step;
        const float after = probe_axis_after(c.x, c.step, c.n);
        // memcmp rather than ==, so that -0 against +0, or two different infinities or NaNs, count
        // as a difference.
        EXPECT_EQ(std::memcmp(&after, &plain, sizeof(float)), 0) << c.name << ": " << after << " for " << plain;
    }
    // Random starts and steps, checked at every count along the way.
    scene_random rng{77};
    // The starts span binary exponents -20..19 and the steps -30..9, so some steps are lost
    // against their start and some dwarf it.
    for (int trial = 0; trial < 300; ++trial) {
        const float x = rng.real(-1, 1) * std::ldexp(1.0f, int(rng.next() % 40) - 20);
        const float step = rng.real(-1, 1) * std::ldexp(1.0f, int(rng.next() % 40) - 30);
        float plain = x;
        for (int64_t n = 1; n <= 20000; ++n) {
            plain += step;
            // Only every 997th count and the last count are compared; the running sum still takes
            // every addition.
            if (n % 997 && n != 20000) continue;
            const float after = probe_axis_after(x, step, n);
            ASSERT_EQ(std::memcmp(&after, &plain, sizeof(float)), 0) << x << " + " << step << " x " << n;
        }
    }
}

// The cube spans x 799.5..800.5. With a step and half side of 0.01, about 79,950 steps first touch
// it, so 100,000 steps reach it and 79,000 steps (to x 790) do not.
TEST_F(probe, ALongMarchReachesAFarObject) {
    // 100,000 steps of 0.01 toward an object 800 units away along world +x.
    cube_object(300, 800, 0, 0);
    EXPECT_EQ(probe_hits_object(300, 0, 0, 0, 0, 90, 0, 0, 100000, 0.01f), 1);
    // The answer must come from at most 10 tested positions, not from 100,000 single steps, for
    // both the one-object and the any-object query.
    EXPECT_LE(probe_steps_tested, 10);
    EXPECT_EQ(probe_hits_any(0, 0, 0, 0, 90, 0, 0, 100000, 0.01f), 1);
    EXPECT_LE(probe_steps_tested, 10);
    // The reference march tests every step; it agrees here.
    EXPECT_EQ(reference::probe_hits_object(300, 0, 0, 0, 0, 90, 0, 0, 100000, 0.01f), 1);
    // Not far enough.
    EXPECT_EQ(probe_hits_object(300, 0, 0, 0, 0, 90, 0, 0, 79000, 0.01f), 0);
    expect_parked();
}

// 500 cubes of half size 1 in 10 rows of 50. Centres are at x 0, 4 .. 196, world z 0, 4 .. 36 and
// y 1, so gaps of 2 lie between neighbours.
TEST_F(probe, AMarchThatMissesEverythingEndsWithinTheTargetsReach) {
    // A field of 2 x 2 x 2 blocks 4 apart: x 0..196, stored z 0..-36, y 0..2.
    for (int n = 0; n < 500; ++n) cube_object(1001 + n, 4.0f * (n % 50), 1, -4.0f * (n / 50), 1);
    const struct {
        const char* name;
        float x, y, z, pitch, yaw;
        float half_size;
        int64_t most_tested;
    } cases[] = {
        {"heading away", -10, 1, 0, 0, -90, 0.5f, 0},
        {"above the field", -10, 5, 10, 0, 90, 0.5f, 0},
        {"beside the field", -10, 1, -10, 0, 90, 0.5f, 0},
        {"along a gap between two rows", -10, 1, 2, 0, 90, 0.5f, 420},
        {"along a gap in small steps", -10, 1, 2, 0, 90, 0.01f, 20100},
        {"down a gap, then on below the ground", 2, 30, 2, -90, 0, 0.5f, 10},
        {"far off, in steps lost against the coordinates", 1e9f, 1, 0, 0, -90, 0.01f, 0},
    };
    for (const auto& c : cases) {
        // 99 is a sentinel, so the check below proves the query itself wrote last_hit_mesh.
        last_hit_mesh = 99;
        EXPECT_EQ(probe_hits_any(c.x, c.y, c.z, c.pitch, c.yaw, 0, 0, INT_MAX, c.half_size), 0) << c.name;
        EXPECT_LE(probe_steps_tested, c.most_tested) << c.name;
        // As after a march of every step: a miss against the last block.
        EXPECT_EQ(last_hit_mesh, 1) << c.name;
        // The same bounds hold when only the first block is the target.
        EXPECT_EQ(probe_hits_object(1001, c.x, c.y, c.z, c.pitch, c.yaw, 0, 0, INT_MAX, c.half_size), 0)
            << c.name;
        EXPECT_LE(probe_steps_tested, c.most_tested) << c.name;
        expect_parked();
    }
}

TEST_F(probe, TheProbeAsItsOwnTargetAnswersAsThePlainMarch) {
    // The cube meets itself where centre - half <= centre + half on every axis: always
    // with a half size of 0 or more; with a negative one only where the half size is
    // lost against the coordinates, and there the step is lost too.
    const struct {
        const char* name;
        float x, y, z, half;
        int steps;
        uint8_t hit;
    } cases[] = {
        {"a cube of half size 0.5", 0, 0, 0, 0.5f, 3, 1},
        {"a cube of half size 0", 0, 0, 0, 0.0f, 3, 1},
        {"a negative half size", 0, 0, 0, -0.5f, 1000, 0},
        {"a negative half size lost against the coordinates", 1e6f, 1e6f, -1e6f, -0.01f, 5, 1},
        {"half of it lost", 1e6f, 1e6f, -1, -0.01f, 5, 0},
        {"a negative half size, every step", 0, 0, 0, -0.5f, INT_MAX, 0},
    };
    for (const auto& c : cases) {
        last_hit_mesh = 99;
        // With the probe slot as target, the answer depends only on whether its own cube is
        // non-empty. At most one position is tested, even for INT_MAX steps.
        EXPECT_EQ(probe_hits_object(probe_object, c.x, c.y, c.z, 0, -90, 0, 0, c.steps, c.half), c.hit) << c.name;
        // 1 here matches what the reference leaves after the same query.
        EXPECT_EQ(last_hit_mesh, 1) << c.name;
        EXPECT_LE(probe_steps_tested, 1) << c.name;
        expect_parked();
        // Skips the reference for INT_MAX steps, since a plain march would test every one of them.
        if (c.steps > 100000) continue;
        EXPECT_EQ(reference::probe_hits_object(probe_object, c.x, c.y, c.z, 0, -90, 0, 0, c.steps, c.half), c.hit)
            << c.name;
    }
}

// Random scenes and random probes. Both the answer and last_hit_mesh must equal those of the plain
// march.
TEST_F(probe, AnswersMatchThePlainMarchOnRandomCases) {
    const scene_plan scenes[] = {
        {21, 200, 30, 10, 0.1f, 2.0f, 0, true},
        {22, 60, 200, 40, 0.5f, 8.0f, 0, true},
    };
    for (const auto& plan : scenes) {
        random_scene_build(plan);
        scene_random rng{plan.seed};
        for (int trial = 0; trial < 200; ++trial) {
            // Mostly objects of the scene, solid or not; now and then any slot, the slab
            // or the probe itself.
            int object = int(rng.next() % object_slot_count);
            // Up to 100 draws look for a loaded slot; the draws after that can still replace it
            // with any slot, the slab or the probe.
            for (int tries = 0; tries < 100 && !object_header[object].loaded; ++tries)
                object = int(rng.next() % object_slot_count);
            if (rng.chance(10)) object = int(rng.next() % object_slot_count);
            if (rng.chance(4)) object = pushout_slab;
            if (rng.chance(4)) object = probe_object;

            const float start[3] = {rng.real(-20, plan.width + 20), rng.real(-5, plan.height + 5),
                                    rng.real(-20, plan.width + 20)};
            // Headings along the axes come often (a coordinate that never moves), and
            // headings at the object's centre.
            float pitch = rng.chance(30) ? float(90 * int(rng.next() % 4)) : rng.real(-90, 90);
            float yaw = rng.chance(30) ? float(90 * int(rng.next() % 4)) : rng.real(0, 360);
            if (rng.chance(40)) {
                const float* at = position_of(object);
                // The stored z is negated to get world z, as in the fixed cases; start z is
                // already in world terms.
                const double v[3] = {at[0] - start[0], at[1] - start[1], -at[2] - start[2]};
                pitch = float(std::atan2(v[1], std::hypot(v[0], v[2])) * 180 / M_PI);
                // atan2(x, z) makes yaw 0 world +z and yaw 90 world +x, as MarchAlongAHeading
                // expects.
                yaw = float(std::atan2(v[0], v[2]) * 180 / M_PI);
            }
            const float half = rng.chance(10) ? -rng.real(0, 2) : rng.chance(5) ? 0.0f : rng.real(0.01f, 3);
            const float offset = rng.chance(50) ? 0.0f : rng.real(-30, 30);
            // Step counts run from -10 to 1489, so zero and negative counts are drawn too.
            const int steps = int(rng.next() % 1500) - 10;

            last_hit_mesh = 99;
            const int plain_any = reference::probe_hits_any(start[0], start[1], start[2], pitch, yaw, 0, offset,
                                                            steps, half);
            // Keeps the reference's mesh and restores the sentinel, so the optimised call must
            // write the same value itself.
            const uint16_t plain_any_mesh = last_hit_mesh;
            last_hit_mesh = 99;
            EXPECT_EQ(probe_hits_any(start[0], start[1], start[2], pitch, yaw, 0, offset, steps, half), plain_any)
                << "trial " << trial;
            EXPECT_EQ(last_hit_mesh, plain_any_mesh) << "trial " << trial;

            last_hit_mesh = 99;
            const int plain_object = reference::probe_hits_object(object, start[0], start[1], start[2], pitch, yaw,
                                                                  0, offset, steps, half);
            const uint16_t plain_object_mesh = last_hit_mesh;
            last_hit_mesh = 99;
            EXPECT_EQ(probe_hits_object(object, start[0], start[1], start[2], pitch, yaw, 0, offset, steps, half),
                      plain_object)
                << "trial " << trial << " object " << object;
            EXPECT_EQ(last_hit_mesh, plain_object_mesh) << "trial " << trial << " object " << object;
            expect_parked();
        }
    }
}

// Index 0 of a rotation is pitch, 1 is yaw and 2 is roll. The yaw flag copies index 1 only; the
// pitch-roll flag copies 0 and 2 together.
TEST_F(probe, LinksTakePositionYawAndPitchRoll) {
    const struct {
        const char* name;
        uint8_t flags[3];
        float position[3];
        float rotation[3];
    } cases[] = {
        {"position", {1, 0, 0}, {1, 2, 3}, {10, 20, 30}},
        {"yaw", {0, 1, 0}, {7, 7, 7}, {10, 50, 30}},
        {"pitch and roll", {0, 0, 1}, {7, 7, 7}, {40, 20, 60}},
        {"all", {1, 1, 1}, {1, 2, 3}, {40, 50, 60}},
    };
    for (const auto& c : cases) {
        // Rebuilt in every case, because apply_object_links rewrites slot 300.
        cube_object(400, 1, 2, 3);
        rotation_of(400)[0] = 40;
        rotation_of(400)[1] = 50;
        rotation_of(400)[2] = 60;
        cube_object(300, 7, 7, 7);
        rotation_of(300)[0] = 10;
        rotation_of(300)[1] = 20;
        rotation_of(300)[2] = 30;
        ASSERT_EQ(object_set_parent(300, 400, c.flags[0], c.flags[1], c.flags[2]), object_ok);
        apply_object_links();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(position_of(300)[k], c.position[k]) << c.name << " " << k;
            EXPECT_EQ(rotation_of(300)[k], c.rotation[k]) << c.name << " " << k;
        }
    }
}

// Angles written by links come out in 0..360: pitch -20 becomes 340, and the parent's yaw 400
// arrives as 40.
TEST_F(probe, LinksRewrapTheStoredAngles) {
    cube_object(400, 0, 0, 0);
    rotation_of(400)[1] = 400;  // stored out of range: the same pose as 40
    cube_object(300, 0, 0, 0);
    rotation_of(300)[0] = -20;
    rotation_of(300)[2] = 0;  // angle 360: stays stored 0
    object_set_parent(300, 400, 0, 1, 0);
    apply_object_links();
    EXPECT_FLOAT_EQ(rotation_of(300)[0], 340.0f);
    EXPECT_FLOAT_EQ(rotation_of(300)[1], 40.0f);
    EXPECT_FLOAT_EQ(rotation_of(300)[2], 0.0f);
}

// Links apply in ascending slot order in one pass. 300 reads 400 before 400 has moved this frame;
// 500 reads it after.
TEST_F(probe, ChildrenFollowInSlotOrder) {
    // 400 follows 600; 300 follows 400 a frame late, 500 follows it in the same frame.
    for (int s : {300, 400, 500, 600}) cube_object(s, 0, 0, 0);
    object_set_parent(400, 600, 1, 0, 0);
    object_set_parent(300, 400, 1, 0, 0);
    object_set_parent(500, 400, 1, 0, 0);
    position_of(600)[0] = 1;
    apply_object_links();
    EXPECT_EQ(position_of(400)[0], 1.0f);
    EXPECT_EQ(position_of(300)[0], 0.0f);
    EXPECT_EQ(position_of(500)[0], 1.0f);
    position_of(600)[0] = 2;
    apply_object_links();
    EXPECT_EQ(position_of(400)[0], 2.0f);
    EXPECT_EQ(position_of(300)[0], 1.0f);
    EXPECT_EQ(position_of(500)[0], 2.0f);
}

TEST_F(probe, AParentOutsideTheTableIsIgnored) {
    cube_object(300, 5, 5, 5);
    // A parent of 60000 with the position flag set must leave the child where it is.
    parent_slot[300] = 60000;  // written past the setter
    link_flags[300][link_position] = 1;
    apply_object_links();
    EXPECT_EQ(position_of(300)[0], 5.0f);
}

// Unit cubes: 302 at x 0.5 overlaps the player at the origin, while 301 at x 5 does not.
TEST_F(probe, PickingShowsThePickObjectWhileThePlayerTouchesACandidate) {
    cube_object(200, 0, 0, 0);  // the player
    rotation_of(200)[0] = 10;
    rotation_of(200)[1] = 20;
    rotation_of(200)[2] = 30;
    cube_object(250, 9, 9, 9);  // the pick object
    rotation_of(250)[0] = 70;
    cube_object(301, 5, 0, 0);   // far candidate
    cube_object(302, 0.5f, 0, 0);  // touching candidate
    const int32_t list[pick_candidate_count] = {301, 302};
    ASSERT_EQ(picking_set(1, list, 250), object_ok);

    follow_held_object();
    EXPECT_EQ(pick_state.hit, 1);
    EXPECT_EQ(visible_of(250), 1);
    EXPECT_EQ(visible_of(200), 0);
    // While a candidate touches, the pick object takes the player's position, yaw and roll, keeps
    // its own pitch, and replaces the player on screen.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(position_of(250)[k], position_of(200)[k]);
    EXPECT_EQ(rotation_of(250)[0], 70.0f);  // its own pitch
    EXPECT_EQ(rotation_of(250)[1], 20.0f);
    EXPECT_EQ(rotation_of(250)[2], 30.0f);

    // Moving the only touching candidate away clears the hit and swaps the visibility back.
    position_of(302)[0] = 5;
    follow_held_object();
    EXPECT_EQ(pick_state.hit, 0);
    EXPECT_EQ(visible_of(250), 0);
    EXPECT_EQ(visible_of(200), 1);

    // Switched off: nothing changes any more, and the list stays.
    position_of(302)[0] = 0.5f;
    // Disarming with a null list leaves the candidate list as it was.
    ASSERT_EQ(picking_set(0, nullptr, 250), object_ok);
    follow_held_object();
    EXPECT_EQ(pick_state.hit, 0);
    EXPECT_EQ(visible_of(200), 1);
    EXPECT_EQ(pick_candidates[1], 302);
}

TEST_F(probe, AnEmptyCandidateListChangesNoVisibility) {
    cube_object(200, 0, 0, 0);
    object_header[200].visible = 0;
    cube_object(250, 0, 0, 0);
    // All zeros make an empty list. The player's hidden state is left alone, and hit stays 0.
    const int32_t list[pick_candidate_count] = {};
    ASSERT_EQ(picking_set(1, list, 250), object_ok);
    follow_held_object();
    EXPECT_EQ(visible_of(200), 0);
    EXPECT_EQ(visible_of(250), 1);
    EXPECT_EQ(pick_state.hit, 0);
}

TEST_F(probe, PickingRefusesSlotsOutsideTheTable) {
    const int32_t good[pick_candidate_count] = {301, 302};
    ASSERT_EQ(picking_set(1, good, 250), object_ok);
    int32_t bad[pick_candidate_count] = {301, object_slot_count};
    // A refused call changes nothing: the pick object and the earlier list remain.
    EXPECT_EQ(picking_set(1, bad, 250), object_refused);
    bad[1] = -4;
    EXPECT_EQ(picking_set(1, bad, 250), object_refused);
    EXPECT_EQ(picking_set(1, good, 9000), object_refused);
    EXPECT_EQ(pick_state.object, 250);
    EXPECT_EQ(pick_candidates[1], 302);
    // Entries after the list's first 0 are not part of it.
    const int32_t ended[pick_candidate_count] = {301, 0, 99999};
    // 99999 comes after the terminating 0, so it is not range-checked and the call succeeds.
    EXPECT_EQ(picking_set(1, ended, 250), object_ok);
    // A null list clears the candidates.
    EXPECT_EQ(picking_set(1, nullptr, 0), object_ok);
    EXPECT_EQ(pick_candidates[0], 0);
}

// Columns after the keys are the expected mode and then the visibility of the player, the pick
// object and object A. F2 takes precedence over F1, F1 needs arming, and mode 0 with a held pick
// shows the pick instead of the player.
TEST_F(probe, ViewSwitchByF1AndF2) {
    const struct {
        const char* name;
        uint8_t armed, f1, f2, hit;
        uint8_t mode;
        int player, pick, a;  // visibility after
    } cases[] = {
        {"F1 armed", 1, 1, 0, 0, 1, 0, 0, 1},
        {"F1 and F2: F2 wins", 1, 1, 1, 0, 0, 1, 0, 0},
        {"F1 not armed", 0, 1, 0, 0, 0, 1, 0, 0},
        {"mode 0 while holding a pick", 1, 0, 0, 1, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        // Resets per case, since view_switch and pick_state carry over between cases.
        physics_tables_reset();
        cube_object(200, 0, 0, 0);
        cube_object(250, 0, 0, 0);
        cube_object(260, 0, 0, 0);
        pick_state.object = 250;
        pick_state.hit = c.hit;
        view_switch.object = 260;
        ASSERT_EQ(view_switch_arm(c.armed, 260), object_ok);
        function_key_held[0] = c.f1;
        function_key_held[1] = c.f2;
        view_switch_apply();
        EXPECT_EQ(view_switch.mode, c.mode) << c.name;
        EXPECT_EQ(visible_of(200), c.player) << c.name;
        EXPECT_EQ(visible_of(250), c.pick) << c.name;
        EXPECT_EQ(visible_of(260), c.a) << c.name;
    }
}

TEST_F(probe, ViewSwitchArmKeepsObjectAWhenDisarming) {
    EXPECT_EQ(view_switch_arm(1, 260), object_ok);
    // Disarming ignores the object argument, even one out of range, so object A stays 260. Arming
    // with a bad slot is refused and leaves both fields.
    EXPECT_EQ(view_switch_arm(0, 99999), object_ok);
    EXPECT_EQ(view_switch.object, 260);
    EXPECT_EQ(view_switch.armed, 0);
    EXPECT_EQ(view_switch_arm(1, 99999), object_refused);
    EXPECT_EQ(view_switch_arm(1, -1), object_refused);
    EXPECT_EQ(view_switch.object, 260);
    EXPECT_EQ(view_switch.armed, 0);
}
