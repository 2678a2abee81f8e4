// Follow targets: steering by the three trial moves and its turn rate, the step length
// and arrival radius, the arrival turn to a final heading, and the walk cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "box_fixtures.h"
#include "core/follow.h"
#include "core/object_table.h"
#include "graphics/graphics_init.h"

namespace {

struct follow : testing::Test {
    follow() {
        sine_table_build();
        physics_tables_reset();
    }
    ~follow() override { physics_tables_reset(); }
};

float* position_of(int s) { return mesh_transform[s][0].position; }
float yaw_of(int s) { return 360.0f - mesh_transform[s][0].rotation[1]; }

// The object at world (x, 0, z) with yaw 0 (heading world +z).
void walker_place(int slot, float x, float z) {
    cube_object(slot, x, 0, -z);
}

}  // namespace

TEST_F(follow, SetStoresTheRecordAndRefusesWhatDoesNotFit) {
    EXPECT_EQ(follow_target_set(300, 1, 2, 3, 4, 5, 720), object_ok);
    const float expected[6] = {1, 2, 3, 360, 4, 5};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(follow_params[300][k], expected[k]) << k;
    EXPECT_EQ(follow_flag[300], 1);

    const float nan_value = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(follow_target_set(301, nan_value, 0, 0, 1, 1, -1), object_refused);
    EXPECT_EQ(follow_target_set(301, 0, 0, 0, INFINITY, 1, -1), object_refused);
    EXPECT_EQ(follow_target_set(-1, 0, 0, 0, 1, 1, -1), object_refused);
    EXPECT_EQ(follow_target_set(object_slot_count, 0, 0, 0, 1, 1, -1), object_refused);
    EXPECT_EQ(follow_flag[301], 0);
    EXPECT_EQ(follow_params[301][4], 0.0f);
}

TEST_F(follow, SteeringTurnsTowardTheTargetByTheTurnRate) {
    // r = 40, speed 1, turn rate 5: 7.5 degrees and 0.025 units per frame.
    const struct {
        const char* name;
        float target_x, target_z;
        float yaw_after;
    } cases[] = {
        {"right ahead", 10, 10, 7.5f},
        {"left ahead", -10, 10, 352.5f},
        {"straight on", 0, 10, 0.0f},
        {"behind", 0, -10, 7.5f},
    };
    for (const auto& c : cases) {
        physics_tables_reset();
        walker_place(700, 0, 0);
        follow_target_set(700, c.target_x, 0, c.target_z, 1, 5, -1);
        follow_targets_all();
        EXPECT_FLOAT_EQ(yaw_of(700), c.yaw_after) << c.name;
        const float* p = position_of(700);
        EXPECT_NEAR(std::hypot(p[0], p[2]), 0.025, 1e-6) << c.name;
        // The step goes along the new heading, read from the tables at whole degrees.
        const int degree = int(c.yaw_after);
        EXPECT_NEAR(p[0], 0.025 * sine_table.sines[degree], 1e-6) << c.name;
        EXPECT_NEAR(p[2], -0.025 * sine_table.cosines[degree], 1e-6) << c.name;
        EXPECT_EQ(p[1], 0.0f);
        EXPECT_EQ(follow_flag[700], 1) << c.name;
    }
}

TEST_F(follow, AWalkerReachesItsTargetAndStops) {
    walker_place(700, 3, -2);
    follow_target_set(700, -4, 0, 6, 2, 5, -1);
    int frames = 0;
    while (follow_flag[700] && frames < 2000) {
        follow_targets_all();
        ++frames;
    }
    EXPECT_EQ(follow_flag[700], 0);
    const float radius = 2.0f / 3.0f * 25.0f / 40.0f;
    EXPECT_LT(std::hypot(position_of(700)[0] + 4, position_of(700)[2] + 6), radius);
    // about 10.6 units at 0.05 a frame, with the turn at the start
    EXPECT_GT(frames, 150);
    EXPECT_LT(frames, 300);
    const float at[3] = {position_of(700)[0], position_of(700)[1], position_of(700)[2]};
    follow_targets_all();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(position_of(700)[k], at[k]);
}

TEST_F(follow, ArrivalRadiusAndTheFinalHeading) {
    const struct {
        const char* name;
        float distance;  // target straight ahead, speed 1: radius 0.2083
        float yaw, heading;
        float yaw_after;
        bool walking;
        bool moved;
    } cases[] = {
        {"on target, no heading", 0, 0, -1, 0, false, false},
        {"inside the radius", 0.2f, 0, -1, 0, false, false},
        {"outside the radius", 0.21f, 0, -1, 0, true, true},
        {"heading within reach", 0, 0, 10, 10, false, false},
        {"heading across 360", 0, 0, 350, 350, false, false},
        {"heading out of reach: turns", 0, 0, 90, 7.5f, true, false},
        {"heading 360 from yaw 350", 0, 350, 360, 0, false, false},
    };
    for (const auto& c : cases) {
        physics_tables_reset();
        walker_place(300, 0, 0);
        mesh_transform[300][0].rotation[1] = 360.0f - c.yaw;
        follow_target_set(300, 0, 0, c.distance, 1, 5, c.heading);
        follow_target(300);
        float yaw = yaw_of(300);
        if (yaw == 360.0f) yaw = 0;
        EXPECT_FLOAT_EQ(yaw, c.yaw_after) << c.name;
        EXPECT_EQ(follow_flag[300], c.walking ? 1 : 0) << c.name;
        EXPECT_EQ(position_of(300)[2] != 0.0f, c.moved) << c.name;
    }
}

TEST_F(follow, AnArrivedWalkerTurnsFrameByFrameUntilTheHeadingIsInReach) {
    walker_place(300, 2, 2);
    follow_target_set(300, 2, 0, 2, 1, 5, 90);
    int frames = 0;
    while (follow_flag[300] && frames < 100) {
        follow_targets_all();
        ++frames;
    }
    EXPECT_EQ(frames, 11);  // 10 turns of 7.5 leave 15 = 3 x turn rate, then the snap
    EXPECT_FLOAT_EQ(yaw_of(300), 90.0f);
    EXPECT_EQ(position_of(300)[0], 2.0f);
    EXPECT_EQ(position_of(300)[2], -2.0f);
}

TEST_F(follow, TheWalkCycleRunsWhileWalkingAndSettlesOnArrival) {
    keyframe_counts[300] = 5;
    walker_place(300, 0, 0);
    follow_target_set(300, 0, 0, 100, 1, 5, -1);
    follow_target(300);
    EXPECT_FLOAT_EQ(walk_phase[300], 1.001f);  // 0 + 0.075 is below the first frame
    for (int k = 0; k < 10; ++k) follow_target(300);
    EXPECT_FLOAT_EQ(walk_phase[300], 1.001f + 10 * 0.075f);
    EXPECT_FLOAT_EQ(float(anim_state[300].position), walk_phase[300]);
    EXPECT_DOUBLE_EQ(anim_state[300].speed, 0.001);
    for (int k = 0; k < 60; ++k) follow_target(300);
    EXPECT_GE(walk_phase[300], 1.001f);
    EXPECT_LE(walk_phase[300], 5 - 0.001f);  // wrapped back to the first frame on the way

    // Arrived: from 2.5 (at or above 5 / 2) the phase runs on and wraps to the first
    // frame; from 1.5 it runs back down to it.
    const struct {
        float phase, after;
    } settles[] = {{2.5f, 2.55f}, {4.96f, 1.001f}, {1.5f, 1.45f}, {1.02f, 1.001f}};
    for (const auto& s : settles) {
        walk_phase[300] = s.phase;
        follow_target_set(300, 0, 0, 0, 1, 5, -1);
        position_of(300)[2] = 0;
        follow_target(300);
        EXPECT_FLOAT_EQ(walk_phase[300], s.after) << s.phase;
        EXPECT_EQ(follow_flag[300], 0);
    }

    // A model without keyframes stays on the first frame.
    keyframe_counts[301] = 0;
    walker_place(301, 0, 0);
    follow_target_set(301, 0, 0, 100, 1, 5, -1);
    for (int k = 0; k < 5; ++k) follow_target(301);
    EXPECT_FLOAT_EQ(walk_phase[301], 1.001f);
}

TEST_F(follow, ObjectsBeyondTheModelTablesWalkWithoutACycle) {
    walker_place(7999, 0, 0);
    follow_target_set(7999, 0, 0, 10, 1, 5, -1);
    follow_targets_all();
    EXPECT_NEAR(position_of(7999)[2], -0.025, 1e-6);
    follow_target(-1);
    follow_target(object_slot_count);
}

TEST_F(follow, ABrokenStepRateOrTargetEndsNothingBadly) {
    walker_place(300, 0, 0);
    follow_target_set(300, 0, 0, 10, 1, 5, -1);
    step_rate = 0;
    follow_targets_all();
    EXPECT_EQ(position_of(300)[2], 0.0f);
    step_rate = 40;
    // A target written directly as NaN: the walk ends where the object stands.
    follow_params[300][0] = std::numeric_limits<float>::quiet_NaN();
    follow_targets_all();
    EXPECT_EQ(follow_flag[300], 0);
    EXPECT_EQ(position_of(300)[2], 0.0f);
}
