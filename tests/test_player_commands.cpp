// The camera, player and input setting commands: each request text against the table
// change it must make, the values kept by their low bits, and the refusals that must
// change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "box_fixtures.h"
#include "command_fixtures.h"
#include "core/player.h"
#include "show/command_file/command_file.h"

namespace {

// Resets before and after so a setting changed by one test never reaches another test in the same
// process.
struct player_commands : testing::Test {
    player_commands() { reset(); }
    ~player_commands() override { reset(); }
    static void reset() {
        physics_tables_reset();
        camera_target = {};
        for (int k = 0; k < 3; ++k) camera_position[k] = camera_angles[k] = 0.0;
        mouse_look_mode = 2;
        mouse_look_view = 0;
        movement_model = 0;
        player_move_switch = 1;
        walk_speed_factor = 1.4f;
        walk_anim_factor = 1.0f;
        turn_speed_factor = 1.0f;
        jump_enabled = 0;
        jump_strength = 1.0f;
    }
};

}  // namespace

TEST_F(player_commands, CameraPoseAndTarget) {
    // FC takes position then angles; x and y are stored negated and z kept, so (1, 2, 3) becomes
    // (-1, -2, 3).
    EXPECT_EQ(run("FC\n1\n2\n3\n10\n20\n30\n"), command_done);
    EXPECT_EQ(camera_position[0], -1.0);
    EXPECT_EQ(camera_position[1], -2.0);
    EXPECT_EQ(camera_position[2], 3.0);
    // GC undoes the negation, answering position and angles as FC received them, six decimals
    // each.
    const request_outcome camera = ask("GC\n");
    EXPECT_EQ(camera.result, command_done);
    EXPECT_EQ(camera.answer, "1.000000\n2.000000\n3.000000\n10.000000\n20.000000\n30.000000\n");

    EXPECT_EQ(run("FC\n0\n0\n0\n400\n-30\n0\n"), command_done);
    EXPECT_EQ(camera_angles[0], 400.0f);  // not wrapped
    EXPECT_EQ(camera_angles[1], -30.0f);

    // A value that is not a finite number refuses the whole pose.
    for (const char* text : {"FC\n5\n5\n5\nnan\n0\n0\n", "FC\ninf\n5\n5\n0\n0\n0\n"}) {
        EXPECT_EQ(run(text), command_refused) << text;
        EXPECT_EQ(camera_position[0], 0.0);
        EXPECT_EQ(camera_angles[0], 400.0f);
    }

    // The last field is damping, held to 0..1: 5 stores 1, -2 stores 0, 0.25 is kept. The eye is
    // negated in x and y like FC, the look point only in y.
    const struct {
        const char* text;
        double damping;
    } targets[] = {{"OA\n1\n2\n3\n4\n5\n6\n0.5\n5\n", 1.0}, {"OA\n1\n2\n3\n4\n5\n6\n0.5\n-2\n", 0.0},
                   {"OA\n1\n2\n3\n4\n5\n6\n0.5\n0.25\n", 0.25}};
    for (const auto& t : targets) {
        EXPECT_EQ(run(t.text), command_done);
        EXPECT_EQ(camera_target.eye[0], -1.0);
        EXPECT_EQ(camera_target.eye[1], -2.0);
        EXPECT_EQ(camera_target.eye[2], 3.0);
        EXPECT_EQ(camera_target.look[0], 4.0);
        EXPECT_EQ(camera_target.look[1], -5.0);
        EXPECT_EQ(camera_target.look[2], 6.0);
        EXPECT_EQ(camera_target.follow_speed, 0.5);
        EXPECT_EQ(camera_target.damping, t.damping);
    }
    // An infinite follow speed refuses the target and leaves the earlier one whole.
    EXPECT_EQ(run("OA\n9\n9\n9\n9\n9\n9\ninf\n1\n"), command_refused);
    EXPECT_EQ(camera_target.eye[0], -1.0);
    EXPECT_EQ(camera_target.follow_speed, 0.5);
}

TEST_F(player_commands, PlayerAndMovementSettings) {
    // One-byte settings keep the low byte, NA 258 as 2 and EC 265 as 9, while JB 7 stores 1. WA
    // keeps 300 after 99 and 8000 are refused; MB 1e39 lies past the float range and is refused.
    const struct {
        const char* text;
        int result;
        // Names which table to read back; the chain below picks its type, and every other field is
        // read as one byte.
        const void* field;
        float value;
    } cases[] = {
        {"WA\n300\n", command_done, &player_object, 300},
        {"WA\n99\n", command_refused, &player_object, 300},
        {"WA\n8000\n", command_refused, &player_object, 300},
        {"WA\n100\n", command_done, &player_object, 100},
        {"NA\n258\n", command_done, &mouse_look_mode, 2},
        {"NA\n1\n", command_done, &mouse_look_mode, 1},
        {"EC\n265\n", command_done, &mouse_look_view, 9},
        {"JB\n7\n", command_done, &movement_model, 1},
        {"BC\n0\n", command_done, &player_move_switch, 0},
        {"KB\n2.5\n", command_done, &walk_speed_factor, 2.5f},
        {"KB\ninf\n", command_refused, &walk_speed_factor, 2.5f},
        {"LB\n0.5\n", command_done, &walk_anim_factor, 0.5f},
        {"LB\nnan\n", command_refused, &walk_anim_factor, 0.5f},
        {"MB\n3\n", command_done, &turn_speed_factor, 3.0f},
        {"MB\n1e39\n", command_refused, &turn_speed_factor, 3.0f},
        {"QB\n2\n1.5\n", command_done, &jump_strength, 1.5f},
        {"QB\n0\n-inf\n", command_refused, &jump_strength, 1.5f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.text), c.result) << c.text;
        float stored = 0;
        if (c.field == &player_object) stored = static_cast<float>(player_object);
        else if (c.field == &walk_speed_factor) stored = walk_speed_factor;
        else if (c.field == &walk_anim_factor) stored = walk_anim_factor;
        else if (c.field == &turn_speed_factor) stored = turn_speed_factor;
        else if (c.field == &jump_strength) stored = jump_strength;
        else stored = *static_cast<const uint8_t*>(c.field);
        EXPECT_EQ(stored, c.value) << c.text;
    }
    // The refused QB also left jump_strength at 1.5, so none of its values were applied.
    EXPECT_EQ(jump_enabled, 1);  // the refused QB left the switch on
}

TEST_F(player_commands, ViewSwitchAndPicking) {
    // The pick object is sent as 65536 + 200 and stored as 200, its low 16 bits; 32 candidate
    // entries follow, three of them set.
    std::string wb = "WB\n250\n1\n1\n" + std::to_string(65536 + 200) + "\n1\n";
    const char* candidates[] = {"301", "302", "303"};
    for (int n = 0; n < 32; ++n) wb += std::string(n < 3 ? candidates[n] : "0") + "\n";
    // A stale entry past the three sent; the loop below shows a new list clears the rest of the
    // table.
    pick_candidates[200] = 9;  // an old list entry past the new ones
    EXPECT_EQ(run(wb), command_done);
    EXPECT_EQ(view_switch.armed, 1);
    EXPECT_EQ(view_switch.object, 250);
    EXPECT_EQ(view_switch.mode, 1);
    EXPECT_EQ(pick_state.enabled, 1);
    EXPECT_EQ(pick_state.object, 200);
    EXPECT_EQ(pick_candidates[0], 301);
    EXPECT_EQ(pick_candidates[2], 303);
    for (int n = 3; n < pick_candidate_count; ++n) ASSERT_EQ(pick_candidates[n], 0) << n;

    // Disarming keeps object A; picking off keeps the old candidates.
    EXPECT_EQ(run("WB\n260\n0\n0\n5\n0\n400\n"), command_done);
    EXPECT_EQ(view_switch.armed, 0);
    EXPECT_EQ(view_switch.object, 250);
    EXPECT_EQ(view_switch.mode, 0);
    EXPECT_EQ(pick_state.enabled, 0);
    EXPECT_EQ(pick_state.object, 5);
    EXPECT_EQ(pick_candidates[0], 301);

    // Any number outside the object table refuses the whole request.
    const char* refused[] = {
        "WB\n8000\n1\n1\n5\n0\n",       // object A when arming
        "WB\n250\n1\n1\n8000\n0\n",     // pick object
        "WB\n250\n1\n1\n5\n1\n-3\n",    // a candidate
        "WB\n250\n1\n1\n5\n1\n301\n9000\n",
    };
    // Each refusal leaves the state exactly as the disarming request made it.
    for (const char* text : refused) {
        EXPECT_EQ(run(text), command_refused) << text;
        EXPECT_EQ(view_switch.armed, 0);
        EXPECT_EQ(view_switch.mode, 0);
        EXPECT_EQ(pick_state.enabled, 0);
        EXPECT_EQ(pick_state.object, 5);
        EXPECT_EQ(pick_candidates[0], 301);
    }
}
