// The camera without GL: stored forms, the follow step, look_angles and its memo.
#include <gtest/gtest.h>

#include <cmath>

#include "core/camera.h"
#include "core/engine_state.h"
#include "graphics/frame_renderer.h"

namespace {

void camera_reset() {
    for (int i = 0; i < 3; ++i) {
        camera_position[i] = camera_look_point[i] = 0;
        camera_eye_velocity[i] = camera_look_velocity[i] = 0;
        camera_angles[i] = 0;
    }
    camera_target = camera_target_record{};
    step_rate = 40.0;
}

const double w45 = std::atan(1.0) * 57.324840764;  // 45 degrees with the 3.14 factor

}  // namespace

// Must run first: the memo starts at zero, so six zero inputs match it.
TEST(LookAngles, FirstCallWithZeroInputsMatchesTheZeroMemo) {
    float pitch = 7, yaw = 7, third = 7;
    look_angles(0, 0, 0, 0, 0, 0, &pitch, &yaw, &third);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(yaw, 0);
    EXPECT_EQ(third, 0);
}

TEST(LookAngles, YawByQuadrant) {
    camera_reset();
    const struct {
        float ex, ez, lx, lz;
        double yaw;
    } cases[] = {
        {0, 0, 1, 1, w45},         {0, 0, -1, 1, 360 - w45},  {0, 0, 1, -1, 180 - w45},
        {0, 0, -1, -1, 180 + w45}, {0, 0, 1, 0, 90},           {0, 0, -1, 0, 270},
        {0, 0, 0, 5, 0},           {0, 0, 0, -5, 180},         {2, 3, -2, 3, 90},  // eye and look in one place
        // The eye form's x is negated: eye at world x 4, look point at 0 lies to the left.
        {-4, 1, 0, 2, 360 - std::atan(4.0) * 57.324840764},
    };
    for (const auto& c : cases) {
        float pitch = -1, yaw = -1, third = 0;
        look_angles(c.ex, 0, c.ez, c.lx, 0, c.lz, &pitch, &yaw, &third);
        EXPECT_NEAR(yaw, c.yaw, 1e-4) << c.ex << " " << c.ez << " " << c.lx << " " << c.lz;
        EXPECT_EQ(pitch, 0);
    }
}

TEST(LookAngles, PitchSignFromTheStoredCamera) {
    const struct {
        double stored_eye_y, stored_look_y;
        float ey, ly;
        float lx, lz;
        double pitch;
    } cases[] = {
        {0, 1, 0, 5, 3, 4, w45},        // looks down: B
        {1, 0, 0, 5, 3, 4, 360 - w45},  // looks up: 360 - B
        {2, 2, 0, 5, 3, 4, 0},          // level
        {1, 0, 5, 0, 3, 4, 360 - w45},  // the arguments' heights do not choose the sign
        {0, -1, 0, 0, 0, 0, 360},       // one place, look point lower: 360
        {0, 0, 0, 3, 0, 0, 0},          // one place, equal stored heights: 0
    };
    int n = 0;
    for (const auto& c : cases) {
        camera_reset();
        camera_position[1] = c.stored_eye_y;
        camera_look_point[1] = c.stored_look_y;
        float pitch = -1, yaw = -1, third = 0;
        // A distinct eye z per case keeps the memo out of the way.
        look_angles(0, c.ey, 100.0f + n, c.lx, c.ly, 100.0f + n + c.lz, &pitch, &yaw, &third);
        EXPECT_NEAR(pitch, c.pitch, 1e-4) << "case " << n;
        ++n;
    }
}

TEST(LookAngles, MemoReturnsTheLastComputedResults) {
    camera_reset();
    camera_look_point[1] = 1;  // looks down
    float pitch = 0, yaw = 0, third = 11;
    look_angles(0, 0, 50, 3, 5, 54, &pitch, &yaw, &third);
    EXPECT_NEAR(pitch, w45, 1e-4);
    EXPECT_EQ(third, 11);  // the third output is not computed

    // Same inputs: the remembered results, including the third value as it stood
    // then, even though the camera now looks up.
    camera_look_point[1] = -1;
    float pitch2 = 0, yaw2 = 0, third2 = 22;
    look_angles(0, 0, 50, 3, 5, 54, &pitch2, &yaw2, &third2);
    EXPECT_EQ(pitch2, pitch);
    EXPECT_EQ(yaw2, yaw);
    EXPECT_EQ(third2, 11);

    // Any changed input computes again.
    third2 = 22;
    look_angles(0, 0, 50, 3, 5, 54.5f, &pitch2, &yaw2, &third2);
    EXPECT_GT(pitch2, 300);
    EXPECT_EQ(third2, 22);
}

TEST(CameraSetters, StoredFormsAndDampingClamp) {
    camera_reset();
    camera_set_position(1, 2, 3);
    EXPECT_EQ(camera_position[0], -1);
    EXPECT_EQ(camera_position[1], -2);
    EXPECT_EQ(camera_position[2], 3);
    camera_set_angles(400, -20, 5);
    EXPECT_EQ(camera_angles[0], 400);  // stored unwrapped
    EXPECT_EQ(camera_angles[1], -20);

    const struct {
        float damping;
        double stored;
    } cases[] = {{1.5f, 1.0}, {-0.2f, 0.0}, {0.25f, 0.25}, {1.0f, 1.0}, {0.0f, 0.0}};
    for (const auto& c : cases) {
        camera_target_set(1, 2, 3, 4, 5, 6, 0.7f, c.damping);
        EXPECT_EQ(camera_target.damping, c.stored) << c.damping;
    }
    EXPECT_EQ(camera_target.eye[0], -1);
    EXPECT_EQ(camera_target.eye[1], -2);
    EXPECT_EQ(camera_target.eye[2], 3);
    EXPECT_EQ(camera_target.look[0], 4);
    EXPECT_EQ(camera_target.look[1], -5);
    EXPECT_EQ(camera_target.look[2], 6);
    EXPECT_FLOAT_EQ(camera_target.follow_speed, 0.7f);
    EXPECT_EQ(camera_position[0], -1);  // the camera moves only in camera_follow
}

TEST(CameraFollow, EasingSteps) {
    const struct {
        const char* what;
        float target_x;  // world x of the eye target; stored as -x
        float speed, damping;
        double rate;
        int steps;
        double x, velocity;
    } cases[] = {
        // g = 100 * 0.4 / 40 = 1; v = -10 / 20 = -0.5, damped to -0.25.
        {"one damped step", 10, 0.4f, 0.5f, 40, 1, -0.25, -0.25},
        // v = -0.25 + (-9.75 / 20) = -0.7375, damped to -0.36875.
        {"the velocity carries over", 10, 0.4f, 0.5f, 40, 2, -0.61875, -0.36875},
        {"speed limit g", 100, 0.4f, 1.0f, 40, 1, -1.0, -1.0},
        {"a higher step rate lowers the limit", 100, 0.4f, 1.0f, 80, 1, -0.5, -0.5},
        {"speed 0 freezes", 10, 0.0f, 1.0f, 40, 5, 0.0, 0.0},
        {"damping 0 freezes", 10, 0.4f, 0.0f, 40, 5, 0.0, 0.0},
        {"negative speed snaps", 10, -1.0f, 0.5f, 40, 1, -10.0, 0.0},
    };
    for (const auto& c : cases) {
        camera_reset();
        step_rate = c.rate;
        camera_target_set(c.target_x, 0, 0, 0, 0, 0, c.speed, c.damping);
        for (int i = 0; i < c.steps; ++i) camera_follow();
        // Speed and damping arrive as floats.
        EXPECT_NEAR(camera_position[0], c.x, 1e-7) << c.what;
        EXPECT_NEAR(camera_eye_velocity[0], c.velocity, 1e-7) << c.what;
    }
}

TEST(CameraFollow, SnapThenGlideStartsFromRest) {
    camera_reset();
    camera_eye_velocity[2] = 3;
    camera_look_velocity[1] = -4;
    camera_target_set(1, 2, 3, 4, 5, 6, -0.5f, 0.9f);
    camera_follow();
    const double eye[3] = {-1, -2, 3}, look[3] = {4, -5, 6};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(camera_position[i], eye[i]);
        EXPECT_EQ(camera_look_point[i], look[i]);
        EXPECT_EQ(camera_eye_velocity[i], 0);
        EXPECT_EQ(camera_look_velocity[i], 0);
    }
    // The next glide starts from rest: one step moves by g * d / 20 * damping.
    camera_target_set(11, 2, 3, 4, 5, 6, 0.4f, 0.9f);
    camera_follow();
    EXPECT_NEAR(camera_eye_velocity[0], -10.0 / 20 * 0.9, 1e-7);
    EXPECT_NEAR(camera_position[0], -1 - 10.0 / 20 * 0.9, 1e-7);
}

TEST(CameraFollow, AnglesFollowTheNewPoints) {
    camera_reset();
    // Eye at world (0, 5, 0), look at world (3, 0, 4): looking down and to the right.
    camera_target_set(0, 5, 0, 3, 0, 4, -1, 1);
    camera_angles[2] = 9;
    camera_follow();
    EXPECT_NEAR(camera_angles[1], std::atan(0.75) * 57.324840764, 1e-4);
    EXPECT_NEAR(camera_angles[0], w45, 1e-4);
    EXPECT_EQ(camera_angles[2], 9);

    // Frozen points: the angles are computed again all the same.
    camera_target.follow_speed = 0;
    camera_angles[0] = camera_angles[1] = 123;
    camera_follow();
    // Same inputs as the last computing call: the memo gives its results back.
    EXPECT_NEAR(camera_angles[1], std::atan(0.75) * 57.324840764, 1e-4);
    EXPECT_NEAR(camera_angles[0], w45, 1e-4);
}
