// The interactive controllers as plain table changes at a given step rate: walking and
// turning by key, the walk cycle, jumping and crouching, the fly camera, the camera rig
// and the first-person view of mouse look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "box_fixtures.h"
#include "core/object_table.h"
#include "core/player.h"
#include "graphics/graphics_init.h"

namespace {

// Slot the fixture places as the player and points player_object at; every expected position and
// rotation below reads this slot.
constexpr int player = 200;
constexpr float tolerance = 1e-4f;

// Puts back every input and setting the expected numbers rest on, since earlier cases leave keys
// held and factors changed; walk factor 1.4 at step rate 40, for instance, is what gives 2 x 1.4 /
// 40 = 0.07 a frame.
void player_tables_reset() {
    physics_tables_reset();
    std::memset(key_state, 0, sizeof(key_state));
    std::memset(arrow_keys, 0, sizeof(arrow_keys));
    std::memset(joystick_directions, 0, sizeof(joystick_directions));
    std::memset(joystick_buttons, 0, sizeof(joystick_buttons));
    mouse_last_delta[0] = mouse_last_delta[1] = 0.0f;
    player_object = player;
    movement_model = 0;
    mouse_look_mode = 2;
    mouse_look_view = 0;
    walk_speed_factor = 1.4f;
    walk_anim_factor = 1.0f;
    turn_speed_factor = 1.0f;
    player_move_switch = 1;
    jump_enabled = 0;
    jump_strength = 1.0f;
    player_walk_phase = 0.0;
    jump_timer = 0.0f;
    eye_height = standing_eye_height = 3.0f;
    crouching = 0;
    look_height_offset = 0.0f;
    mouse_turning = 0;
    camera_target = {};
    for (int k = 0; k < 3; ++k) camera_position[k] = camera_look_point[k] = camera_angles[k] = 0.0;
    frame_rate = 40.0;
    step_rate = 40.0;
}

// The sine table is built before any step runs, and the player cube is placed after the reset, so
// each test starts from a player at stored (0, 0, 0).
struct player_fixture : testing::Test {
    player_fixture() {
        sine_table_build();
        player_tables_reset();
        cube_object(player, 0, 0, 0, 0.5f, false);
    }
    // Resets on the way out too, so a test that changed the player slot or held a key leaves
    // nothing for the next test.
    ~player_fixture() override {
        player_tables_reset();
        std::memset(key_state, 0, sizeof(key_state));
    }
};

// Both read the first mesh transform of a slot, which is where the setters used here store
// position and rotation.
float* position_of(int s) { return mesh_transform[s][0].position; }
float* rotation_of(int s) { return mesh_transform[s][0].rotation; }

}  // namespace

TEST_F(player_fixture, KeysWalkTurnAndStrafe) {
    // Step rate 40 and the default factors: 2 x 1.4 / 40 = 0.07 a frame, 86 / 40 = 2.15
    // degrees a frame. Stored z falls when walking forward at heading 0.
    const struct {
        const char* name;
        unsigned char key;      // 0: none
        int arrow;              // -1: none
        float heading;          // the user's yaw at start
        // 1 turns s into walking back and a and d into strafing; 0 leaves s idle and makes a and d
        // turn.
        uint8_t view_mode;
        float dx, dz;           // stored position change
        float heading_after;
    } cases[] = {
        {"w forward", 'w', -1, 0, 0, 0, -0.07f, 0},
        {"8 forward", '8', -1, 0, 0, 0, -0.07f, 0},
        {"up arrow forward", 0, 2, 0, 0, 0, -0.07f, 0},
        {"forward at heading 90 goes along +x", 'w', -1, 90, 0, 0.07f, 0, 90},
        {"a turns left", 'a', -1, 0, 0, 0, 0, 357.85f},
        {"d turns right", 'd', -1, 0, 0, 0, 0, 2.15f},
        {"right arrow turns right", 0, 1, 10, 0, 0, 0, 12.15f},
        {"s does nothing outside the view mode", 's', -1, 0, 0, 0, 0, 0},
        {"s walks back in the view mode", 's', -1, 0, 1, 0, 0.07f, 0},
        {"a strafes in the view mode", 'a', -1, 0, 1, -0.07f, 0, 0},
        {"d strafes in the view mode", 'd', -1, 0, 1, 0.07f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the player so one case's move or turn does not carry into the next.
        player_tables_reset();
        cube_object(player, 0, 0, 0, 0.5f, false);
        object_set_rotation(player, 0, c.heading, 0);
        view_switch.mode = c.view_mode;
        view_switch.object = 300;
        if (c.key) key_state[c.key] = 1;
        if (c.arrow >= 0) arrow_keys[c.arrow] = 1;
        player_move();
        EXPECT_NEAR(position_of(player)[0], c.dx, tolerance);
        // Keys change only x and z; the height stays 0 in every case.
        EXPECT_EQ(position_of(player)[1], 0.0f);
        EXPECT_NEAR(position_of(player)[2], c.dz, tolerance);
        // The stored yaw runs opposite to the user's heading: d at heading 0 stores 357.85, which
        // reads back here as 2.15.
        float heading = 360.0f - rotation_of(player)[1];
        // A stored yaw of 0 would read as 360; folding it back to 0 lets the unturned cases
        // compare against 0.
        if (heading >= 360.0f) heading -= 360.0f;
        EXPECT_NEAR(heading, c.heading_after, 1e-3f);
    }
}

TEST_F(player_fixture, WalkCycleSettlesAndWraps) {
    // Five keyframes put the end of the cycle at 5: walking from 4.95 adds 0.075, passes 5 and
    // wraps to the rest phase 1.001.
    keyframe_counts[player] = 5;
    const struct {
        const char* name;
        bool walking;
        double phase;
        double phase_after;
        float dz;  // stored z change of the settling step
    } cases[] = {
        {"walking runs the cycle", true, 2.0, 2.075, -0.07f},
        {"unset phase starts at the rest pose", false, 0.0, 1.001, 0},
        {"below 3 settles back", false, 2.0, 1.95, 0.0105f},
        {"near the rest pose stays", false, 1.05, 1.05, 0},
        {"from 3 on runs forward", false, 3.5, 3.55, -0.0105f},
        {"past the last keyframe wraps", true, 4.95, 1.001, -0.07f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only z is put back between cases, so dz measures just this step while the phase comes
        // from the case.
        position_of(player)[2] = 0.0f;
        key_state['w'] = c.walking ? 1 : 0;
        player_walk_phase = c.phase;
        player_move();
        EXPECT_NEAR(player_walk_phase, c.phase_after, 1e-6);
        EXPECT_NEAR(position_of(player)[2], c.dz, tolerance);
        // The animation state follows the phase and plays at speed 0.001 in every case.
        EXPECT_NEAR(anim_state[player].position, c.phase_after, 1e-6);
        EXPECT_NEAR(anim_state[player].speed, 0.001, 1e-9);
    }
}

TEST_F(player_fixture, PlayerWithoutAnimationKeepsTheRestPhase) {
    player_tables_reset();
    cube_object(700, 0, 0, 0, 0.5f, false);
    // Moves control to slot 700, which has no keyframe count set here; its phase stays at the rest
    // value 1.001 while walking still moves it 0.07 a frame, so three frames give -0.21.
    ASSERT_EQ(player_object_set(700), object_ok);
    key_state['w'] = 1;
    for (int frame = 0; frame < 3; ++frame) player_move();
    EXPECT_DOUBLE_EQ(player_walk_phase, 1.001);
    EXPECT_NEAR(position_of(700)[2], -0.21f, tolerance);
}

TEST_F(player_fixture, JumpNeedsRestAndTheTimerRuns) {
    jump_enabled = 1;
    // Both timer columns drop by 1.875 in one frame: 50 goes to 48.125, and a started jump reads
    // 98.125 after its first frame.
    const struct {
        float velocity;
        float timer;
        float velocity_after;
        float timer_after;
    } cases[] = {
        {0.0f, 0.0f, 0.7f, 98.125f},   // on the ground: a jump
        {0.5f, 0.0f, 0.5f, 98.125f},   // already moving up: timer only
        {0.0f, 50.0f, 0.0f, 48.125f},  // still in a jump: nothing
    };
    // The e key stays held through all three cases; only velocity and timer differ between them.
    key_state['e'] = 1;
    for (const auto& c : cases) {
        object_velocity[player][1] = c.velocity;
        jump_timer = c.timer;
        player_move();
        EXPECT_FLOAT_EQ(object_velocity[player][1], c.velocity_after);
        EXPECT_FLOAT_EQ(jump_timer, c.timer_after);
    }
    // With jumping off, the same held key leaves the body at rest.
    jump_enabled = 0;
    object_velocity[player][1] = 0.0f;
    jump_timer = 0.0f;
    player_move();
    EXPECT_EQ(object_velocity[player][1], 0.0f);
}

TEST_F(player_fixture, CrouchHalvesTheEyeAndStandsUpAgain) {
    jump_enabled = 1;
    frame_rate = 20.0;  // 0.5 a frame
    key_state['c'] = 1;
    // The eye falls 0.5 a frame from 3 and stops at 1.5, half the standing height.
    const float down[] = {2.5f, 2.0f, 1.5f, 1.5f};
    for (float expected : down) {
        player_move();
        EXPECT_FLOAT_EQ(eye_height, expected);
        EXPECT_EQ(crouching, 1);
    }
    key_state['c'] = 0;
    // Four frames of 0.5 cover more than the 1.5 needed, so the eye lands back on exactly 3 and
    // the flag is cleared.
    for (int frame = 0; frame < 4; ++frame) player_move();
    EXPECT_FLOAT_EQ(eye_height, 3.0f);
    EXPECT_EQ(crouching, 0);

    // Without the switch the c key does not crouch.
    player_move_switch = 0;
    key_state['c'] = 1;
    player_move();
    EXPECT_FLOAT_EQ(eye_height, 3.0f);
}

TEST_F(player_fixture, CrouchBeforeTheFirstFrameRateStaysFinite) {
    jump_enabled = 1;
    key_state['c'] = 1;
    // For a zero or NaN frame rate the eye still drops a finite 0.25, half of what rate 20 gave,
    // matching the step rate of 40.
    for (double rate : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        eye_height = 3.0f;
        frame_rate = rate;
        player_move();
        EXPECT_FLOAT_EQ(eye_height, 2.75f);  // by the step rate instead
    }
}

TEST_F(player_fixture, FlyCameraMovesByKeysAndWrapsTheAngles) {
    const struct {
        const char* name;
        unsigned char key;
        float pitch, yaw;
        double dx, dy, dz;
    } cases[] = {
        {"W at rest", 'W', 0, 0, 0, 0, 0.2},
        {"w as W", 'w', 0, 0, 0, 0, 0.2},
        {"S backward", 's', 0, 0, 0, 0, -0.2},
        {"W pitched up", 'w', 90, 0, 0, 0.2 * std::sin(1.57), 0.2 * std::cos(1.57)},
        {"D sideways", 'd', 0, 0, -0.2 * std::sin(1.57), 0, 0.2 * std::cos(1.57)},
        {"A sideways", 'A', 0, 0, 0.2 * std::sin(1.57), 0, 0.2 * std::cos(1.57)},
        {"unwrapped yaw", 'w', 0, 450, -0.2 * std::sin(1.57), 0, 0.2 * std::cos(1.57)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears every key and the position so each case holds exactly one key from the origin.
        std::memset(key_state, 0, sizeof(key_state));
        for (double& p : camera_position) p = 0.0;
        camera_angles[0] = c.pitch;
        camera_angles[1] = c.yaw;
        key_state[c.key] = 1;
        fly_camera_step();
        // Each key moves the camera 0.2; the offsets use sin and cos of 1.57 rather than an exact
        // quarter turn, and cos(1.57) x 0.2 is about 0.00016, well above the tolerance, so the
        // step's own conversion is what is checked.
        EXPECT_NEAR(camera_position[0], c.dx, 1e-6);
        EXPECT_NEAR(camera_position[1], c.dy, 1e-6);
        EXPECT_NEAR(camera_position[2], c.dz, 1e-6);
    }
    // The last case leaves w held and yaw at 450; one more step with roll -30 shows both angles
    // wrapped into 0..360.
    camera_angles[2] = -30.0f;
    fly_camera_step();
    EXPECT_FLOAT_EQ(camera_angles[1], 90.0f);
    EXPECT_FLOAT_EQ(camera_angles[2], 330.0f);
}

TEST_F(player_fixture, CameraRigPlacements) {
    // Player at world (1, 2, -3), heading 0: with nothing behind it the rig point lies
    // 0.1 x 60 (views 1, 2, 8, 9), 40 (view 3) or 20 (view 4) steps further back.
    const struct {
        uint8_t view;
        double eye[3];   // eye form
        double look[3];  // look form
        double speed;
    } cases[] = {
        {1, {-1, -9, -9}, {1, -7.6, -3}, 0.18f},
        {2, {-1, -10, -9}, {1, -8.6, -3}, 0.18f},
        {3, {-1, -8, -7}, {1, -6.6, -3}, 0.1f},
        {4, {-1, -5, -5}, {1, -4.6, -3}, 0.18f},
        {5, {0, 0, 0}, {1, -2, -3}, 0.1f},
        {7, {0, 0, 0}, {1, -5, -3}, 0.1f},
        {8, {-1, -4, -9}, {1, -2, -9}, 0.08f},
        {9, {-1, -6, -9}, {1, -2, -9}, 0.08f},
    };
    // Eye and look z follow the distances in the comment above: view 1 puts eye z at -9 against
    // look z -3, six back; view 3 at -7, four back; view 4 at -5, two back.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.view));
        mouse_look_view = c.view;
        object_set_position(player, 1, 2, -3);
        mouse_look();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(camera_target.eye[k], c.eye[k], 1e-4);
            EXPECT_NEAR(camera_target.look[k], c.look[k], 1e-4);
        }
        EXPECT_EQ(camera_target.follow_speed, c.speed);
        EXPECT_EQ(camera_target.damping, static_cast<double>(0.9f));
        // The player stays where it stood.
        EXPECT_EQ(position_of(player)[0], 1.0f);
        // object_set_position took world z -3; the slot keeps it as stored z 3.
        EXPECT_EQ(position_of(player)[2], 3.0f);
    }
}

TEST_F(player_fixture, CameraRigStopsAtSolidObjectsAndLeavesView0Alone) {
    // A wall two units behind the player: the rig point stays in front of it.
    const box_bounds wall = {{-5, -5, -0.5f}, {5, 5, 0.5f}};
    const float wall_at[3] = {0, 0, 3};
    // A solid box, so the rig's backward placement stops short of it.
    box_object(300, wall_at, &wall, 1);
    mouse_look_view = 1;
    mouse_look();
    EXPECT_GT(camera_target.eye[2], -3.0);
    EXPECT_LT(camera_target.eye[2], -1.0);
    EXPECT_EQ(position_of(player)[2], 0.0f);

    // View 0 and modes other than 2 touch neither target nor camera.
    for (const auto& setting : {std::pair<int, int>{2, 0}, {0, 1}, {3, 1}}) {
        mouse_look_mode = static_cast<uint8_t>(setting.first);
        mouse_look_view = static_cast<uint8_t>(setting.second);
        // Clearing the target and setting camera z to 7 makes any write show.
        camera_target = {};
        camera_position[2] = 7.0;
        mouse_look();
        EXPECT_EQ(camera_target.eye[2], 0.0);
        EXPECT_EQ(camera_position[2], 7.0);
    }
}

TEST_F(player_fixture, MouseTurnsThePlayerAndMovesTheLookHeight) {
    movement_model = 1;
    mouse_last_delta[0] = 2.0f;   // halved to 1: 8 x 1 / 40 = 0.2 degrees
    mouse_last_delta[1] = 84.0f;  // halved to 42: one unit up
    mouse_look();
    EXPECT_FLOAT_EQ(mouse_last_delta[0], 1.0f);
    // Heading reads as 360 minus stored yaw, so a stored 0.2 degrees reads 359.8.
    EXPECT_NEAR(360.0f - rotation_of(player)[1], 359.8f, 1e-3f);
    EXPECT_EQ(mouse_turning, 1);
    EXPECT_FLOAT_EQ(look_height_offset, 1.0f);
    // Twenty large upward moves push the look offset to its cap of 3.
    for (int frame = 0; frame < 20; ++frame) {
        mouse_last_delta[1] = 400.0f;
        mouse_look();
    }
    EXPECT_FLOAT_EQ(look_height_offset, 3.0f);
    // With no sideways motion the turning flag drops back to 0.
    mouse_last_delta[0] = 0.0f;
    mouse_look();
    EXPECT_EQ(mouse_turning, 0);
}

TEST_F(player_fixture, FirstPersonViewFromTheViewSwitchObject) {
    const int a = 300;
    cube_object(a, 0, 0, 0, 0.5f, false);
    view_switch.mode = 1;
    view_switch.object = a;
    object_set_position(player, 1, 2, -3);
    object_set_rotation(player, 0, 30, 0);
    const struct {
        float pitch, pitch_after;
    } cases[] = {{100, 90}, {200, 270}, {45, 45}, {300, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch);
        object_set_rotation(a, c.pitch, 0, 12);
        mouse_look();
        EXPECT_FLOAT_EQ(360.0f - rotation_of(a)[0], c.pitch_after);
        EXPECT_FLOAT_EQ(rotation_of(a)[1], rotation_of(player)[1]);
        EXPECT_FLOAT_EQ(rotation_of(player)[2], rotation_of(a)[2]);
        // The view object sits at the player's height 2 plus eye height 3; crouching to eye 1.5 at
        // the end lowers it to 3.5.
        EXPECT_FLOAT_EQ(position_of(a)[1], 5.0f);
        // The camera takes the negated x and y of that eye point, and z -3.
        EXPECT_EQ(camera_position[0], -1.0);
        EXPECT_EQ(camera_position[1], -5.0);
        EXPECT_EQ(camera_position[2], -3.0);
        EXPECT_FLOAT_EQ(camera_angles[0], c.pitch_after);
        EXPECT_FLOAT_EQ(camera_angles[1], 30.0f);
    }
    crouching = 1;
    eye_height = 1.5f;
    mouse_look();
    EXPECT_FLOAT_EQ(position_of(a)[1], 3.5f);
}

// A plain test without the fixture, so it puts the player slot and the jump switch back itself at
// the end.
TEST(player_settings, SettersCheckWhatTheyStore) {
    const int32_t before = player_object;
    // 99, 8000 and -1 are refused; 7999 below and 100 in the command tests are accepted.
    for (int object : {99, 8000, -1}) {
        EXPECT_EQ(player_object_set(object), object_refused);
        EXPECT_EQ(player_object, before);
    }
    EXPECT_EQ(player_object_set(7999), object_ok);
    EXPECT_EQ(player_object, 7999);
    EXPECT_EQ(player_object_set(200), object_ok);
    const float infinite = std::numeric_limits<float>::infinity();
    EXPECT_EQ(walk_speed_factor_set(infinite), object_refused);
    // Option 1 is jumping with a strength; a NaN strength is refused and leaves jumping off.
    EXPECT_EQ(movement_option_set(1, std::nanf("")), object_refused);
    EXPECT_EQ(jump_enabled, 0);
    EXPECT_EQ(movement_option_set(1, 2.0f), object_ok);
    EXPECT_EQ(jump_enabled, 1);
    EXPECT_EQ(jump_strength, 2.0f);
    movement_option_set(0, 1.0f);
}

TEST_F(player_fixture, CarryingAPickedObject) {
    const int pick = 400, candidate = 301, viewer = 250;
    cube_object(pick, 9, 9, 9, 0.5f, false);
    cube_object(candidate, 0.8f, 0, 0, 0.5f, false);
    cube_object(viewer, 0, 0, 0, 0.5f, false);
    object_set_rotation(viewer, 0, 40, 50);
    object_set_rotation(player, 0, 30, 0);
    view_switch.object = viewer;
    const int32_t list[] = {candidate, 0};
    pick_state.enabled = 1;
    pick_state.object = pick;
    // Copies the candidate and a following 0 into the start of the candidate table.
    for (int n = 0; n < 2; ++n) pick_candidates[n] = list[n];

    // The held pitch stays within 128..180 or 315..359.
    const struct {
        float pitch, pitch_after;
    } cases[] = {{200, 315}, {100, 359}, {359.5f, 359}, {150, 150}, {330, 330}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch);
        // Clearing the hit first means the 1 checked below comes from this step.
        pick_state.hit = 0;
        object_set_rotation(pick, c.pitch, 0, 0);
        player_move();
        EXPECT_EQ(pick_state.hit, 1);
        EXPECT_EQ(object_header[pick].visible, 1);
        EXPECT_EQ(object_header[player].visible, 0);
        // The held object is moved onto the player's position and shown, while the player itself
        // is hidden.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(position_of(pick)[k], position_of(player)[k]);
        EXPECT_FLOAT_EQ(360.0f - rotation_of(pick)[0], c.pitch_after);
        EXPECT_EQ(rotation_of(pick)[1], rotation_of(viewer)[1]);
        EXPECT_EQ(rotation_of(pick)[2], rotation_of(viewer)[2]);
    }

    // Held at entry: the raised re-test misses the low candidate, and a look below the
    // horizon lowers the player.
    look_height_offset = -0.8f;
    player_move();
    EXPECT_EQ(pick_state.previous_hit, 0);
    EXPECT_NEAR(position_of(player)[1], -0.02f, 1e-6f);

    // Nothing touched: the pick object takes the player's angles.
    position_of(candidate)[0] = 20.0f;
    pick_state.hit = 0;
    player_move();
    EXPECT_EQ(pick_state.hit, 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rotation_of(pick)[k], rotation_of(player)[k]);
}
