// Probe queries along a heading, parent links in slot order, picking with its candidate
// list, and the F1/F2 view switch.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "box_fixtures.h"
#include "core/collision.h"
#include "core/object_table.h"
#include "core/probe.h"

namespace {

const float nan_value = std::numeric_limits<float>::quiet_NaN();

struct probe : testing::Test {
    probe() { physics_tables_reset(); }
    ~probe() override { physics_tables_reset(); }
};

float* position_of(int s) { return mesh_transform[s][0].position; }
float* rotation_of(int s) { return mesh_transform[s][0].rotation; }
int visible_of(int s) { return object_header[s].visible; }

void expect_parked() {
    EXPECT_EQ(object_header[probe_object].mesh_count, 0);
    EXPECT_EQ(object_header[probe_object].loaded, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(position_of(probe_object)[k], 0.0f);
        EXPECT_EQ(rotation_of(probe_object)[k], 360.0f);
    }
}

}  // namespace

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
    for (const auto& c : cases) {
        EXPECT_EQ(probe_hits_object(c.object, 0, 0, 0, c.pitch, c.yaw, 0, c.offset, c.steps, 0.5f),
                  c.hit)
            << c.name;
        expect_parked();
    }
}

TEST_F(probe, ASmallObjectInsideTheCubeIsMetAtTheFirstStep) {
    cube_object(300, 0.5f, 2, -3, 0.01f);
    EXPECT_EQ(probe_hits_object(300, 0, 2, 3, 0, 90, 0, 0, 1, 1.0f), 1);
    // The probe is a test cube, not a solid: the target was not pushed.
    EXPECT_EQ(position_of(300)[0], 0.5f);
    expect_parked();
}

TEST_F(probe, AnyFindsSolidLoadedObjectsButNeverTheProbe) {
    cube_object(300, 0, 0, -5, 0.5f, false);  // not solid
    cube_object(301, 0, 0, -8);
    object_header[301].loaded = 0;            // not loaded
    EXPECT_EQ(probe_hits_any(0, 0, 0, 0, 0, 0, 0, 30, 0.5f), 0);
    // Someone marked the probe slot solid and loaded: it still never meets itself.
    solid_flag[probe_object] = 1;
    object_header[probe_object].loaded = 1;
    EXPECT_EQ(probe_hits_any(0, 0, 0, 0, 0, 0, 0, 30, 0.5f), 0);
    object_header[probe_object].loaded = 0;
    solid_flag[probe_object] = 0;
    object_header[301].loaded = 1;
    EXPECT_EQ(probe_hits_any(0, 0, 0, 0, 0, 0, 0, 30, 0.5f), 1);
    EXPECT_EQ(probe_hits_any(0, 0, 0, 0, 0, 0, 0, 13, 0.5f), 0);
    EXPECT_EQ(probe_hits_any(0, 0, 0, 0, 0, 0, 0, INT_MAX, nan_value), 0);
    expect_parked();
}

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
    parent_slot[300] = 60000;  // written past the setter
    link_flags[300][link_position] = 1;
    apply_object_links();
    EXPECT_EQ(position_of(300)[0], 5.0f);
}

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
    for (int k = 0; k < 3; ++k) EXPECT_EQ(position_of(250)[k], position_of(200)[k]);
    EXPECT_EQ(rotation_of(250)[0], 70.0f);  // its own pitch
    EXPECT_EQ(rotation_of(250)[1], 20.0f);
    EXPECT_EQ(rotation_of(250)[2], 30.0f);

    position_of(302)[0] = 5;
    follow_held_object();
    EXPECT_EQ(pick_state.hit, 0);
    EXPECT_EQ(visible_of(250), 0);
    EXPECT_EQ(visible_of(200), 1);

    // Switched off: nothing changes any more, and the list stays.
    position_of(302)[0] = 0.5f;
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
    EXPECT_EQ(picking_set(1, bad, 250), object_refused);
    bad[1] = -4;
    EXPECT_EQ(picking_set(1, bad, 250), object_refused);
    EXPECT_EQ(picking_set(1, good, 9000), object_refused);
    EXPECT_EQ(pick_state.object, 250);
    EXPECT_EQ(pick_candidates[1], 302);
    // Entries after the list's first 0 are not part of it.
    const int32_t ended[pick_candidate_count] = {301, 0, 99999};
    EXPECT_EQ(picking_set(1, ended, 250), object_ok);
    // A null list clears the candidates.
    EXPECT_EQ(picking_set(1, nullptr, 0), object_ok);
    EXPECT_EQ(pick_candidates[0], 0);
}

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
    EXPECT_EQ(view_switch_arm(0, 99999), object_ok);
    EXPECT_EQ(view_switch.object, 260);
    EXPECT_EQ(view_switch.armed, 0);
    EXPECT_EQ(view_switch_arm(1, 99999), object_refused);
    EXPECT_EQ(view_switch_arm(1, -1), object_refused);
    EXPECT_EQ(view_switch.object, 260);
    EXPECT_EQ(view_switch.armed, 0);
}
