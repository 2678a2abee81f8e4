// The query commands: request texts against the exact bytes of their answers, the
// collision and probe questions on box objects, the refusals that still answer in the
// usual shape, and one query through the request file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "box_fixtures.h"
#include "command_fixtures.h"
#include "graphics/graphics_init.h"
#include "show/command_file/command_file.h"
#include "support/test_support.h"

namespace {

// Zeroes every input table that the BB and CB answers read, so each test starts from the idle
// answer.
void input_reset() {
    std::memset(key_state, 0, sizeof(key_state));
    std::memset(arrow_keys, 0, sizeof(arrow_keys));
    std::memset(joystick_directions, 0, sizeof(joystick_directions));
    std::memset(joystick_buttons, 0, sizeof(joystick_buttons));
    mouse_position[0] = mouse_position[1] = 0.0f;
    mouse_buttons[0] = mouse_buttons[1] = 0;
}

struct queries : testing::Test {
    queries() {
        sine_table_build();
        physics_tables_reset();
        input_reset();
    }
    ~queries() override {
        physics_tables_reset();
        input_reset();
    }
};

}  // namespace

TEST_F(queries, PositionsAnglesAndDistances) {
    const struct {
        const char* setup;  // a command run first, or null
        const char* query;
        const char* answer;
    } cases[] = {
        {nullptr, "ZA\n300\n", "0.000000\n0.000000\n-0.000000\n"},
        {nullptr, "AB\n300\n", "360.000000\n360.000000\n360.000000\n"},
        {"MA\n300\n1\n2\n3\n", "ZA\n300\n", "1.000000\n2.000000\n3.000000\n"},
        {"RA\n300\n0\n-90\n720\n", "AB\n300\n", "0.000000\n270.000000\n360.000000\n"},
        {"MA\n301\n4\n6\n3\n", "EB\n300\n301\n", "5.000000\n"},
        {nullptr, "EB\n301\n301\n", "0.000000\n"},
        {nullptr, "DB\n0\n0\n0\n3\n4\n0\n", "5.000000\n"},
        {nullptr, "DB\n1\n1\n1\n1\n1\n-1\n", "2.000000\n"},
    };
    for (const auto& c : cases) {
        if (c.setup) {
            ASSERT_EQ(run(c.setup), command_done) << c.setup;
        }
        const request_outcome got = ask(c.query);
        EXPECT_EQ(got.result, command_done) << c.query;
        EXPECT_EQ(got.answer, c.answer) << c.query;
    }
}

// A refused query still writes zeros in the usual number of lines, so a reader of the answer can
// parse it the same way. The cases cover a bad slot, a NaN pitch and an infinite offset.
TEST_F(queries, RefusedQueriesAnswerInTheirUsualShape) {
    const struct {
        const char* query;
        const char* answer;
    } cases[] = {
        {"ZA\n8000\n", "0.000000\n0.000000\n0.000000\n"},
        {"AB\n-1\n", "0.000000\n0.000000\n0.000000\n"},
        {"EB\n1\n8000\n", "0.000000\n"},
        {"TA\n8000\n1\n", "0\n"},
        {"UA\n-5\n", "0\n"},
        {"DC\n9000\n0\n0\n0\n0\n0\n0\n0\n10\n0.5\n", "0\n"},
        {"DC\n300\n0\n0\n0\nnan\n0\n0\n0\n10\n0.5\n", "0\n"},
        {"CC\n0\n0\n0\n0\n0\n0\ninf\n10\n0.5\n", "0\n"},
    };
    for (const auto& c : cases) {
        const request_outcome got = ask(c.query);
        EXPECT_EQ(got.result, command_refused) << c.query;
        EXPECT_EQ(got.answer, c.answer) << c.query;
    }
}

TEST_F(queries, CollisionsAndProbes) {
    cube_object(300, 0, 0, 0);
    cube_object(301, 0.8f, 0, 0);
    cube_object(302, 10, 0, 0);
    cube_object(303, 0, 0, -10);
    const struct {
        const char* query;
        const char* answer;
    } cases[] = {
        {"TA\n300\n301\n", "1\n"},
        {"TA\n300\n302\n", "0\n"},
        {"UA\n300\n", "1\n"},
        {"UA\n302\n", "0\n"},
        // From the origin along world +z toward the cube around world (0, 0, 10).
        {"DC\n303\n0\n0\n0\n0\n0\n0\n0\n18\n0.5\n7\n", "1\n"},
        {"DC\n303\n0\n0\n0\n0\n0\n0\n0\n18\n0.5\n", "1\n"},  // L11 left out
        {"DC\n303\n0\n0\n0\n0\n0\n0\n0\n17\n0.5\n", "0\n"},
        {"CC\n0\n0\n40\n0\n180\n0\n0\n100\n0.5\n1\n", "1\n"},
        {"CC\n0\n50\n0\n0\n0\n0\n0\n100\n0.5\n", "0\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ask(c.query).answer, c.answer) << c.query;
    // Nothing was pushed apart.
    EXPECT_EQ(mesh_transform[300][0].position[0], 0.0f);
    EXPECT_EQ(mesh_transform[301][0].position[0], 0.8f);

    // Solid objects that are not loaded exactly once, or not solid, are not touched.
    object_header[301].loaded = 2;
    EXPECT_EQ(ask("UA\n300\n").answer, "0\n");
    object_header[301].loaded = 1;
    solid_flag[301] = 0;
    EXPECT_EQ(ask("UA\n300\n").answer, "0\n");
}

TEST_F(queries, MapCellsAnswerTheirObjectAndOutsideTheGridZero) {
    // The cell index is first * 1024 + second. A first coordinate of 0 or 1024, and a second of
    // 1023, answer 0 even where the grid holds an object.
    cell_object_grid[5 * 1024 + 5] = 1003;
    cell_object_grid[1023 * 1024 + 1022] = 1004;
    cell_object_grid[5 * 1024 + 1023] = 1005;  // beyond the answered range
    EXPECT_EQ(ask("NB\n5\n5\n").answer, "1003\n");
    EXPECT_EQ(ask("NB\n1023\n1022\n").answer, "1004\n");
    for (const char* query : {"NB\n0\n5\n", "NB\n1024\n5\n", "NB\n5\n1023\n", "NB\n-1\n-1\n", "NB\n6\n5\n"})
        EXPECT_EQ(ask(query).answer, "0\n") << query;
    cell_object_grid[5 * 1024 + 5] = cell_object_grid[1023 * 1024 + 1022] = cell_object_grid[5 * 1024 + 1023] = 0;
}

TEST_F(queries, InputTables) {
    // The BB answer is 256 raw key bytes, then eight '0'/'1' characters for the arrows and
    // joystick directions, then eight raw joystick button bytes.
    std::string idle(256, '\0');
    idle += "00000000";
    idle += std::string(8, '\0');
    EXPECT_EQ(ask("BB\n").answer, idle);

    key_state['w'] = 1;
    arrow_keys[2] = 1;           // up
    arrow_keys[1] = 1;           // right
    joystick_directions[0] = 1;  // x below the dead zone
    joystick_buttons[3] = 1;
    std::string held(256, '\0');
    held['w'] = 1;
    held += "10010010";
    held += std::string(3, '\0') + '\1' + std::string(4, '\0');
    EXPECT_EQ(ask("BB\n").answer, held);

    mouse_position[0] = 12.5f;
    mouse_position[1] = -3.0f;
    mouse_buttons[1] = 1;
    // CB answers the two mouse coordinates as floats, then each button.
    EXPECT_EQ(ask("CB\n").answer, "12.500000\n-3.000000\n0\n1\n");
}

TEST_F(queries, ViewPickingAndImpact) {
    view_switch.mode = 1;
    pick_state.hit = 1;
    pick_state.previous_hit = 1;
    EXPECT_EQ(ask("XB\n").answer, "1\n1\n");
    EXPECT_EQ(ask("YB\n").answer, "1\n");
    view_switch.mode = 0;
    pick_state.hit = 0;
    EXPECT_EQ(ask("XB\n").answer, "0\n0\n");

    impact_event = 1;
    // ZB answers the impact event and clears it, so a second ZB answers 0.
    EXPECT_EQ(ask("ZB\n").answer, "1\n");
    EXPECT_EQ(ask("ZB\n").answer, "0\n");
    EXPECT_EQ(impact_event, 0);
}

TEST_F(queries, AnswerThroughTheRequestFile) {
    temp_tree tree;
    working_directory here{tree.bin()};
    command_poll_mode = 1;
    impact_event = 1;
    const struct {
        const char* request;
        const char* answer;
    } cases[] = {
        {"ZB\n", "1\n"},
        {"ZBX", "0\n"},                       // the third letter is ignored
        {"MA\n300\n1\n2\n3\n", "0\n"},      // no answer: the last one stays
        {"ZA\n300\n", "1.000000\n2.000000\n3.000000\n"},
    };
    for (const auto& c : cases) {
        tree.write("bin/engine.tmp", c.request);
        // The request is written under another name and renamed into place, so the poll never
        // reads a partly written engine.in.
        rename(tree.path("bin/engine.tmp").c_str(), tree.path("bin/engine.in").c_str());
        command_file_poll();
        EXPECT_FALSE(tree.exists("bin/engine.in")) << c.request;
        EXPECT_EQ(file_read(tree.path("bin/engine.out")), c.answer) << c.request;
    }
    // Sets the idle counter back to 0, so it does not carry into later tests.
    command_idle_count = 0;
}
