// The physics step: gravity (also as the command LC sets it), landing on the ground with
// the hard-landing event, resting on solid objects, the flags that opt objects in, the
// crowded pair scan, the step-up test, and the step against the plain scan of every pair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "box_fixtures.h"
#include "core/collision.h"
#include "core/engine_state.h"
#include "core/object_table.h"
#include "core/physics.h"
#include "graphics/graphics_init.h"
#include "physics_reference.h"
#include "show/command_file/command_file.h"

namespace {

struct physics : testing::Test {
    physics() {
        sine_table_build();
        physics_tables_reset();
    }
    ~physics() override { physics_tables_reset(); }
};

int run(const std::string& text) {
    command_request request;
    command_request_read(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &request);
    command_answer answer = {};
    return command_run(&request, &answer);
}

float* position_of(int s) { return mesh_transform[s][0].position; }

// A unit cube that takes part in the physics.
void body_place(int slot, float x, float y, float z, bool gravity_on = true) {
    cube_object(slot, x, y, z);
    physics_flag[slot] = 1;
    gravity_flag[slot] = gravity_on ? 1 : 0;
}

}  // namespace

TEST_F(physics, LandingOnTheGroundIsHardAboveTheThreshold) {
    const struct {
        float vy;
        float threshold;
        uint8_t event;
    } cases[] = {  // gravity adds -0.045 before the landing test
        {-3, 2.3f, 1}, {-2, 2.3f, 0}, {-3, 0, 0}, {-30, -1, 0}, {-2.25f, 2.3f, 0}};
    for (const auto& c : cases) {
        physics_tables_reset();
        impact_threshold = c.threshold;
        body_place(300, 1, -0.1f, -1);  // just below the ground (height 0 off the map)
        object_velocity[300][1] = c.vy;
        physics_step();
        EXPECT_EQ(impact_event, c.event) << c.vy << " " << c.threshold;
        const float fade = c.event ? 0.5f : 1.0f;
        EXPECT_EQ(colour_fade.current[0], 1.0f);
        EXPECT_EQ(colour_fade.current[1], fade) << c.vy;
        EXPECT_EQ(colour_fade.current[2], fade) << c.vy;
        EXPECT_EQ(object_velocity[300][1], 0.0f);
        // A landing body stays where its last falling step left it.
        EXPECT_EQ(position_of(300)[1], -0.1f);
        EXPECT_EQ(impact_event_take(), c.event);
        EXPECT_EQ(impact_event_take(), 0);
    }
}

TEST_F(physics, GravityFromTheCommandDecidesHowHardAFallLands) {
    const struct {
        const char* gravity;
        float start_y;
        uint8_t event;
    } cases[] = {{nullptr, 3, 0}, {nullptr, 20, 1}, {"LC\n-3\n", 3, 1}, {"LC\n0\n", 3, 0}};
    for (const auto& c : cases) {
        physics_tables_reset();
        if (c.gravity) {
            ASSERT_EQ(run(c.gravity), command_done);
        }
        body_place(300, 5, c.start_y, -5);
        int events = 0;
        for (int frame = 0; frame < 400; ++frame) {
            physics_step();
            events += impact_event_take();
        }
        EXPECT_EQ(events, c.event) << (c.gravity ? c.gravity : "default") << " from " << c.start_y;
        EXPECT_FLOAT_EQ(colour_fade.current[1], c.event ? 0.5f : 1.0f);
        const float y = position_of(300)[1];
        if (gravity[1] < 0) {
            // At rest: within one step's fall below the ground, and still.
            EXPECT_LE(y, 0.0f);
            EXPECT_GT(y, -1.0f);
            physics_step();
            EXPECT_EQ(position_of(300)[1], y);
        } else {
            EXPECT_EQ(y, c.start_y);
        }
        EXPECT_EQ(position_of(300)[0], 5.0f);
        EXPECT_EQ(position_of(300)[2], -5.0f);
    }
}

TEST_F(physics, ARestingBodySettlesOneFrameOfGravityBelowTheGround) {
    body_place(300, 0, 0, 0);
    for (int frame = 0; frame < 10; ++frame) physics_step();
    EXPECT_NEAR(position_of(300)[1], -0.3 * 36 / (40.0 * 40.0), 1e-6);  // 0.00675
}

TEST_F(physics, FlagsOptObjectsIn) {
    // physics without solid: not moved at all, not even onto the ground.
    body_place(300, 0, -1, 0);
    solid_flag[300] = 0;
    object_velocity[300][0] = 1;
    physics_step();
    EXPECT_EQ(position_of(300)[1], -1.0f);
    EXPECT_EQ(position_of(300)[0], 0.0f);
    EXPECT_EQ(object_velocity[300][1], 0.0f);

    // without gravity: snapped up to the ground, but the velocity never moves it.
    body_place(301, 0, -1, 0, false);
    object_velocity[301][0] = 1;
    physics_step();
    EXPECT_EQ(position_of(301)[1], 0.0f);
    EXPECT_EQ(position_of(301)[0], 0.0f);
    EXPECT_EQ(object_velocity[301][0], 1.0f);

    // with gravity: moves by velocity x 6 / step_rate; world vz lowers the stored z.
    body_place(302, 0, 0, 0);
    object_velocity[302][0] = 1;
    object_velocity[302][2] = 2;
    physics_step();
    EXPECT_FLOAT_EQ(position_of(302)[0], 0.15f);
    EXPECT_FLOAT_EQ(position_of(302)[2], -0.3f);

    // not loaded: left alone; slot 0 is never stepped.
    body_place(303, 0, -1, 0);
    object_header[303].loaded = 0;
    body_place(0, 0, -1, 0);
    physics_step();
    EXPECT_EQ(position_of(303)[1], -1.0f);
    EXPECT_EQ(position_of(0)[1], -1.0f);
}

TEST_F(physics, TheMapGroundHoldsForEveryTerrainSwitchButOff) {
    // A raised 16 x 16 map, ground height 16 all over; a body without gravity at height
    // 10 on it snaps up to the ground whenever the map answers.
    std::memset(map_grid, 0, sizeof map_grid);
    map_size = map_size_record{16, 16, 16, 16};
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j) map_grid[i * map_grid_side + j] = map_cell{160, 0, 0, 0};
    for (int loaded : {0, 1, 2, 255}) {
        // Command KC stores the low byte of whatever the outside program sends.
        ASSERT_EQ(run("KC\n" + std::to_string(loaded) + "\n64\n1\n1\n"), command_done);
        body_place(300, 8, 10, 8, false);
        physics_step();
        EXPECT_EQ(position_of(300)[1], loaded ? 16.0f : 10.0f) << loaded;
    }
    std::memset(map_grid, 0, sizeof map_grid);
    map_size = map_size_record{};
    map_loaded = 0;
    terrain_range = 64;
    draw_distance = 400;
}

TEST_F(physics, ABodyFallingOntoASolidBlockComesToRestOnItsTop) {
    const float origin[3] = {0, 0, 0};
    const box_bounds block = {{-2, 0, -2}, {2, 2, 2}};
    box_object(400, origin, &block, 1);
    body_place(300, 0.3f, 6, -0.2f);
    for (int frame = 0; frame < 300; ++frame) physics_step();
    const float y = position_of(300)[1];
    EXPECT_LE(y, 2.5f);
    EXPECT_GT(y, 2.0f);
    for (int frame = 0; frame < 20; ++frame) physics_step();
    EXPECT_EQ(position_of(300)[1], y);
    EXPECT_EQ(position_of(300)[0], 0.3f);
    EXPECT_EQ(position_of(300)[2], -0.2f);
    EXPECT_EQ(position_of(400)[1], 0.0f);
    EXPECT_EQ(contact_side[300][1], 2);
    EXPECT_EQ(impact_event, 0);
}

TEST_F(physics, AHeldPickFallsByEightTimesTheGravityWhateverItsFlag) {
    body_place(200, 0, 10, 0, false);
    pick_state.hit = 1;
    object_velocity[200][0] = 5;
    physics_step();
    EXPECT_FLOAT_EQ(object_velocity[200][0], 0.0f);
    EXPECT_FLOAT_EQ(object_velocity[200][1], -0.3f * 48 / 40);
    pick_state.hit = 0;
    object_velocity[200][1] = 0;
    physics_step();
    EXPECT_EQ(object_velocity[200][1], 0.0f);
}

TEST_F(physics, ACrowdedBodyEndsItsStep) {
    // Forty solid blocks overlapping one body and each other: the scan limits end it.
    for (int k = 0; k < 40; ++k) cube_object(500 + k, 0.02f * k, 1 + 0.01f * k, 0, 1.0f);
    body_place(300, 0, 1, 0);
    for (int frame = 0; frame < 5; ++frame) physics_step();
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(position_of(300)[k]));
    for (int k = 0; k < 40; ++k) EXPECT_FLOAT_EQ(position_of(500 + k)[0], 0.02f * k);
}

TEST_F(physics, ABrokenStepRateMovesNothing) {
    body_place(300, 0, 5, 0);
    const double rates[] = {0.0, -40.0, std::nan("")};
    for (double r : rates) {
        step_rate = r;
        physics_step();
        EXPECT_EQ(position_of(300)[1], 5.0f) << r;
        EXPECT_EQ(object_velocity[300][1], 0.0f) << r;
    }
}

TEST_F(physics, StepUpHopsOnlyOverAClimbableObstacle) {
    const struct {
        const char* name;
        float obstacle_top;  // a wide block under and in front of the walker
        bool present;
        float vy;
    } cases[] = {
        {"touches nothing", 0.8f, false, 0},
        {"low step, free one unit up", 0.8f, true, 0.6f},
        {"free already 0.4 higher", 0.3f, true, 0},
        {"boxed in", 3.0f, true, 0},
    };
    for (const auto& c : cases) {
        physics_tables_reset();
        body_place(300, 0, 0.5f, 0);  // unit cube standing on y = 0, heading world +z
        if (c.present) {
            const float at[3] = {0, 0, -1};
            const box_bounds box = {{-2, 0, -2}, {2, c.obstacle_top, 2}};
            box_object(400, at, &box, 1);
        }
        collision_step_up(300);
        EXPECT_EQ(object_velocity[300][1], c.vy) << c.name;
        EXPECT_EQ(position_of(300)[0], 0.0f) << c.name;
        EXPECT_EQ(position_of(300)[1], 0.5f) << c.name;
        EXPECT_EQ(position_of(300)[2], 0.0f) << c.name;
    }
    collision_step_up(-1);
    collision_step_up(object_slot_count);
}

TEST_F(physics, BounceModeReversesTheFallAndThePushedComponent) {
    // Nothing in the engine turns the mode on; when set, a body bounces with a loss of
    // two thirds instead of landing, and off the sides of solid objects the same way.
    body_place(300, 0, -0.1f, 0);
    ground_follow_flag[300] = 1;
    object_velocity[300][1] = -3;
    physics_step();
    const float vy = -3.045f * -0.34f;
    EXPECT_FLOAT_EQ(object_velocity[300][1], vy);
    EXPECT_FLOAT_EQ(position_of(300)[1], vy * 0.15f);
    EXPECT_EQ(impact_event, 0);

    const float origin[3] = {0, 0, 0};
    const box_bounds block = {{-2, 0, -2}, {2, 2, 2}};
    box_object(400, origin, &block, 1);
    body_place(301, -2.3f, 1, 0, false);
    ground_follow_flag[301] = 1;
    object_velocity[301][0] = 2;
    physics_step();
    EXPECT_FLOAT_EQ(object_velocity[301][0], -0.68f);
    EXPECT_FLOAT_EQ(position_of(301)[0], -2.5f - 0.68f * 0.15f);
}

namespace {

// Runs the frames twice from the same tables, the plain scan of every pair and the
// engine's step, and returns the first difference of any frame ("" when none). The
// tables go on from the engine's step.
std::string step_against_reference(int frames) {
    static physics_tables before, plain, broad;
    for (int f = 0; f < frames; ++f) {
        tables_save(&before);
        reference::physics_step();
        tables_save(&plain);
        tables_load(before);
        physics_step();
        tables_save(&broad);
        const std::string difference = tables_difference(plain, broad);
        if (!difference.empty()) return "frame " + std::to_string(f) + ": " + difference;
    }
    return "";
}

}  // namespace

TEST_F(physics, TheStepMatchesThePlainScanOnRandomScenes) {
    const scene_plan scenes[] = {
        // crowded: many contacts per body, restarts and the scan limit
        {1, 300, 12, 6, 0.3f, 1.5f, 40, true},
        {2, 400, 20, 8, 0.2f, 2.0f, 60, true},
        {3, 600, 40, 10, 0.5f, 1.0f, 30, false},
        // sparse and wide, sizes far apart
        {4, 800, 300, 20, 0.05f, 6.0f, 50, true},
        {5, 2000, 150, 20, 0.5f, 2.5f, 30, true},
    };
    for (const auto& plan : scenes) {
        random_scene_build(plan);
        EXPECT_EQ(step_against_reference(plan.objects > 1000 ? 25 : 60), "") << "scene " << plan.seed;
    }
}

TEST_F(physics, TheStepMatchesThePlainScanWherePushOutsCarryBodies) {
    static const float origin[3] = {0, 0, 0};
    static const box_bounds block = {{-2, 0, -2}, {2, 2, 2}};
    // Above the block's middle, out of reach of a body until it is lifted onto the block.
    static const box_bounds slab = {{-0.3f, 2.8f, -0.3f}, {0.3f, 4, 0.3f}};
    const struct {
        const char* name;
        void (*build)();
    } cases[] = {
        {"lifted into a higher slot it did not reach before",
         [] {
             box_object(400, origin, &block, 1);
             box_object(500, origin, &slab, 1);
             body_place(300, 0, 2.2f, 0);
         }},
        {"lifted into a lower slot",
         [] {
             box_object(400, origin, &block, 1);
             box_object(250, origin, &slab, 1);
             body_place(300, 0, 2.2f, 0);
         }},
        {"wedged among forty blocks, with more below its slot",
         [] {
             for (int k = 0; k < 40; ++k) cube_object(500 + k, 0.02f * k, 1 + 0.01f * k, 0, 1.0f);
             for (int k = 0; k < 5; ++k) cube_object(10 + k, 1.5f, 1 + 0.5f * k, 0.3f * k, 0.6f);
             body_place(300, 0, 1, 0);
             body_place(7999, 0.5f, 1.2f, 0.1f);
         }},
        {"slot 0, a floor across many cells, wild places, no meshes",
         [] {
             const box_bounds floor = {{-500, -1, -500}, {500, 0.5f, 500}};
             box_object(3000, origin, &floor, 1);
             cube_object(0, 0, 1, 0);
             body_place(1, 0.2f, 2.1f, 0);
             body_place(2, 0.4f, 0.7f, 0);
             body_place(3, NAN, 1, 0);
             cube_object(4, INFINITY, 1, 0);
             cube_object(5, 0, NAN, 0);
             body_place(7000, 0.1f, 1.0f, 0.2f);
             object_header[7000].mesh_count = 0;
         }},
        {"the slab slot loaded and solid",
         [] {
             box_object(400, origin, &block, 1);
             cube_object(pushout_slab, 0, 2.5f, 0);
             body_place(300, 0, 2.2f, 0);
             body_place(301, 1.8f, 0.2f, 0);
         }},
    };
    for (const auto& c : cases) {
        physics_tables_reset();
        c.build();
        EXPECT_EQ(step_against_reference(30), "") << c.name;
    }
}
