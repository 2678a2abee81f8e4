// Overlay layers and the HUD without a GL context: the setters and their range checks,
// the glide steps, the load bar at every threshold, the three lines, the plan of a HUD
// call, the loading log's shift and fade and the start screen's extension lines.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/hud.h"
#include "graphics/overlay_layers.h"
#include "support/test_support.h"

namespace {

// Every table of the two modules as at program start.
struct overlay_hud_fixture : testing::Test {
    // Members are built in declaration order, so the temporary tree exists before the working
    // directory moves into its bin folder.
    temp_tree tree;
    working_directory here{tree.bin()};
    overlay_hud_fixture() {
        memset(overlay_layers, 0, sizeof overlay_layers);
        memset(&loading_log, 0, sizeof loading_log);
        loading_log.fade = 1.0;
        memset(&hud_lines, 0, sizeof hud_lines);
        hud_options = {0, 0, 1, 0};
        hud_master = hud_text = 0;
        frame_rate = 40.0;
        // The registry is cleared here and in the destructor, so slots handed out by
        // texture_register start from the same point in each test.
        texture_registry_clear();
    }
    ~overlay_hud_fixture() override { texture_registry_clear(); }
};

// The layer is built apart from the table, so overlay_layer_glide_step can run on a local copy.
overlay_layer_record gliding_layer(float x, float y, float target_x, float target_y, float speed) {
    overlay_layer_record layer{};
    layer.active = 1;
    layer.x = x;
    layer.y = y;
    layer.target_x = target_x;
    layer.target_y = target_y;
    layer.speed = speed;
    return layer;
}

// Only the first count items are copied, so whole plans can be compared as one vector.
std::vector<std::string> plan_texts(const hud_plan_record& plan) {
    std::vector<std::string> texts;
    for (int i = 0; i < plan.count; ++i) texts.emplace_back(plan.items[i].text);
    return texts;
}

}  // namespace

using OverlayLayers = overlay_hud_fixture;
using Hud = overlay_hud_fixture;

TEST_F(OverlayLayers, SettersOutsideTheTableChangeNothing) {
    // A non-zero last entry lets the snapshot catch a write at 1024 that lands on or past it.
    overlay_layers[1023].x = 0.5f;
    std::vector<unsigned char> before(sizeof overlay_layers);
    memcpy(before.data(), overlay_layers, sizeof overlay_layers);
    const int texture_count_before = texture_count;
    for (int layer : {-1, 1024, INT_MIN, INT_MAX}) {
        EXPECT_EQ(overlay_layer_set(layer, 0.1f, 0.2f, 0.3f, 0.4f, "panel.tga", 1, 1, 1, 1, 2), 0) << layer;
        EXPECT_EQ(overlay_layer_set_colour(layer, 1, 1, 1, 1), 0) << layer;
        EXPECT_EQ(overlay_layer_set_alpha(layer, 1), 0) << layer;
        EXPECT_EQ(overlay_layer_jump(layer, 0.5f, 0.5f), 0) << layer;
        EXPECT_EQ(overlay_layer_glide(layer, 0.5f, 0.5f, 1), 0) << layer;
        EXPECT_EQ(overlay_layer_hide(layer), 0) << layer;
    }
    EXPECT_EQ(memcmp(before.data(), overlay_layers, sizeof overlay_layers), 0);
    // A refused set must return 0 before the texture name is registered.
    EXPECT_EQ(texture_count, texture_count_before) << "no texture registered for a refused layer";
}

TEST_F(OverlayLayers, SetStartsStillAtItsPointAndHideKeepsTheFields) {
    // The old speed of 3 must be reset, so a freshly set layer does not glide.
    overlay_layers[1023].speed = 3;
    ASSERT_EQ(overlay_layer_set(1023, 0.1f, 0.2f, 0.3f, 0.4f, "panel.tga", 0.5f, 0.6f, 0.7f, 0.8f, 258), 1);
    const overlay_layer_record& layer = overlay_layers[1023];
    EXPECT_EQ(layer.active, 1);
    EXPECT_EQ(layer.x, 0.1f);
    EXPECT_EQ(layer.y, 0.2f);
    EXPECT_EQ(layer.target_x, 0.1f);
    EXPECT_EQ(layer.target_y, 0.2f);
    EXPECT_EQ(layer.speed, 0.0f);
    EXPECT_EQ(layer.width, 0.3f);
    EXPECT_EQ(layer.height, 0.4f);
    EXPECT_EQ(layer.a, 0.8f);
    // 258 is 256 + 2, so only the low byte 2 is kept.
    EXPECT_EQ(layer.blend, 2) << "the low byte of the blend value";
    EXPECT_EQ(layer.texture, texture_register("panel.tga")) << "the same slot for the same name";
    EXPECT_GT(layer.texture, texture_reserved_count);

    // Hiding clears active and blend but keeps size and colour for a later set.
    ASSERT_EQ(overlay_layer_hide(1023), 1);
    EXPECT_EQ(layer.active, 0);
    EXPECT_EQ(layer.blend, 0);
    EXPECT_EQ(layer.width, 0.3f);
    EXPECT_EQ(layer.r, 0.5f);
}

// Each case steps a local layer frames times at the given rate. Speed 1 at rate 40 moves 0.025 per
// frame on each axis. Speed 0.002 stays put over 50 frames, while 0.0021 at rate 1 moves its full
// 0.0021, so the cutoff lies on the speed and not on the step. Speed 1000 at rate 40 would step 25
// yet stops exactly on the target.
TEST_F(OverlayLayers, GlideStepsAndWhereTheyEnd) {
    struct glide_case {
        const char* what;
        float x, y, target_x, target_y, speed;
        double rate;
        int frames;
        float expected_x, expected_y;
    };
    const float nan = std::nanf("");
    const glide_case cases[] = {
        {"speed 0.002 never moves", 0, 0, 0.5f, 0.5f, 0.002f, 40, 50, 0, 0},
        {"speed 0.0021 moves", 0, 0, 0.5f, 0.5f, 0.0021f, 1, 1, 0.0021f, 0.0021f},
        {"right and down, one step", 0, 0, 0.09f, 0.09f, 1, 40, 1, 0.025f, 0.025f},
        {"left and up, one step", 0.09f, 0.09f, 0, 0, 1, 40, 1, 0.065f, 0.065f},
        {"the rest within a step snaps", 0, 0.09f, 0.09f, 0, 1, 40, 3, 0.09f, 0},
        {"no overshoot at a huge step", 0.2f, 0.7f, 0.9f, 0.1f, 1000, 40, 1, 0.9f, 0.1f},
        {"on target stays", 0.3f, 0.3f, 0.3f, 0.3f, 1, 40, 5, 0.3f, 0.3f},
        {"each axis ends on its own", 0, 0, 0.06f, 0.5f, 1, 40, 4, 0.06f, 0.1f},
        // A clock that gave no positive rate must not push the layer anywhere.
        {"rate 0", 0, 0, 0.5f, 0.5f, 1, 0, 3, 0, 0},
        {"negative rate", 0.2f, 0.2f, 0.5f, 0.5f, 1, -40, 3, 0.2f, 0.2f},
        {"rate NaN", 0.2f, 0.2f, 0.5f, 0.5f, 1, nan, 3, 0.2f, 0.2f},
        {"speed NaN", 0.2f, 0.2f, 0.5f, 0.5f, nan, 40, 3, 0.2f, 0.2f},
    };
    for (const glide_case& c : cases) {
        overlay_layer_record layer = gliding_layer(c.x, c.y, c.target_x, c.target_y, c.speed);
        for (int frame = 0; frame < c.frames; ++frame) overlay_layer_glide_step(layer, c.rate);
        EXPECT_NEAR(layer.x, c.expected_x, 1e-6) << c.what;
        EXPECT_NEAR(layer.y, c.expected_y, 1e-6) << c.what;
    }
}

TEST_F(OverlayLayers, FortyFramesPerSecondReachTheTargetExactlyOnTheThirdFrame) {
    overlay_layer_record layer = gliding_layer(0, 0, 0.09f, 0, 1.0f);
    // From 0.05 the remaining 0.04 is covered in a single frame, so the third step lands exactly
    // on 0.09 and the fourth stays there.
    const float expected[] = {0.025f, 0.05f, 0.09f, 0.09f};
    for (float x : expected) {
        overlay_layer_glide_step(layer, 40);
        EXPECT_FLOAT_EQ(layer.x, x);
    }
    EXPECT_EQ(layer.x, 0.09f) << "exactly on the target";
    EXPECT_EQ(layer.y, 0.0f);
}

TEST_F(OverlayLayers, JumpEndsAGlideAndTheStoredSpeedDrivesANewTarget) {
    ASSERT_EQ(overlay_layer_set(5, 0, 0, 0.1f, 0.1f, "panel.tga", 1, 1, 1, 1, 0), 1);
    // glide sets only the target and speed; the first step from 0 then gives 1 / 40 = 0.025.
    ASSERT_EQ(overlay_layer_glide(5, 0.8f, 0.8f, 1.0f), 1);
    EXPECT_EQ(overlay_layers[5].x, 0.0f) << "glide leaves the position alone";
    overlay_layer_glide_step(overlay_layers[5], 40);
    EXPECT_FLOAT_EQ(overlay_layers[5].x, 0.025f);

    // jump puts both the position and the target at (0.4, 0.6), so the ten steps after it have
    // nowhere to go.
    ASSERT_EQ(overlay_layer_jump(5, 0.4f, 0.6f), 1);
    for (int frame = 0; frame < 10; ++frame) overlay_layer_glide_step(overlay_layers[5], 40);
    EXPECT_EQ(overlay_layers[5].x, 0.4f);
    EXPECT_EQ(overlay_layers[5].y, 0.6f);

    // The speed stays stored: a target written directly moves the layer again.
    overlay_layers[5].target_x = 0.5f;
    overlay_layer_glide_step(overlay_layers[5], 40);
    // The kept speed of 1 gives 0.4 + 0.025 = 0.425 toward the new target.
    EXPECT_FLOAT_EQ(overlay_layers[5].x, 0.425f);
}

TEST_F(Hud, LoadBarAtEveryThreshold) {
    struct bar_case {
        double rate;
        const char* text;
    };
    // The bands run 100 and up, then 85, 75, 65, 56, 47, 41, 32 and 25, each boundary belonging to
    // the band above it: 85 gives ~20% and 84.9 gives ~30%. Anything under 25, negatives included,
    // gives 100%.
    const bar_case cases[] = {
        {1000, "[------]<10%"}, {100, "[------]<10%"}, {99.5, "[#-----]~20%"}, {99, "[#-----]~20%"},
        {85, "[#-----]~20%"},   {84.9, "[#-----]~30%"}, {75, "[#-----]~30%"},  {74.9, "[##----]~40%"},
        {65, "[##----]~40%"},   {64.9, "[##----]~50%"}, {56, "[##----]~50%"},  {55.9, "[###---]~60%"},
        {47, "[###---]~60%"},   {46.9, "[###---]~70%"}, {41, "[###---]~70%"},  {40.9, "[####--]~80%"},
        {32, "[####--]~80%"},   {31.9, "[#####-]~90%"}, {25, "[#####-]~90%"},  {24.9, "[######]100%"},
        {0, "[######]100%"},    {-5, "[######]100%"},
    };
    for (const bar_case& c : cases) EXPECT_STREQ(hud_load_bar_select(c.rate, "kept"), c.text) << c.rate;
    // NaN fails every comparison, so the fallback passed in is returned unchanged.
    EXPECT_STREQ(hud_load_bar_select(std::nan(""), "kept"), "kept") << "no test passes";
}

TEST_F(Hud, ThreeLinesFromTheirTables) {
    snprintf(gl_strings.vendor, sizeof gl_strings.vendor, "Vendor");
    snprintf(gl_strings.renderer, sizeof gl_strings.renderer, "Renderer X");
    gl_strings.version_number = 2.1f;
    gl_strings.has_vendor = gl_strings.has_renderer = gl_strings.has_version = true;
    snprintf(mode_string, sizeof mode_string, "1024x768@60");
    const int32_t capacity = pool_capacity, count = triangle_count;
    // The byte counts fit 96 bytes per record: 5,600,000 records are 537,600,000 bytes, which is
    // 512 after dividing by 1048576 and truncating.
    pool_capacity = 5600000;
    triangle_count = 1234;
    frame_rate = 50;
    HW_SH = 1;
    SH_A = 0;
    VP = 1;

    hud_lines_record lines{};
    hud_lines_format(lines);
    EXPECT_STREQ(lines.line1, "Vendor Renderer X 2.1");
    EXPECT_STREQ(lines.load_bar, "[###---]~60%");
    EXPECT_STREQ(lines.line2, "MEM:512Mb  CNT:1234  STRM:[###---]~60% FPS:50");
    EXPECT_STREQ(lines.line3, "1024x768@60  HW_SH:1  SH_A:0  VP:1  STRM:61700 P/S");

    // The byte count wraps in 32 bits: 50,000,000 records are 4,800,000,000 bytes.
    pool_capacity = 50000000;
    hud_options.layout_3dfx = 1;
    hud_lines_format(lines);
    EXPECT_STREQ(lines.line2, "MEM:481Mb  STREAM:[###---]~60% FPS:50");

    bool* const present[] = {&gl_strings.has_vendor, &gl_strings.has_renderer, &gl_strings.has_version};
    // Each GL string is removed in turn and restored before the next.
    for (bool* flag : present) {
        *flag = false;
        hud_lines_format(lines);
        EXPECT_STREQ(lines.line1, "") << "a missing GL string empties line 1";
        *flag = true;
    }

    // The longest GL strings and an endless rate still fit their lines.
    memset(gl_strings.vendor, 'v', 255);
    memset(gl_strings.renderer, 'r', 255);
    frame_rate = 1e300;
    hud_lines_format(lines);
    EXPECT_EQ(strlen(lines.line1), 255u + 1 + 255 + 4);
    EXPECT_LT(strlen(lines.line3), sizeof lines.line3);
    // The globals are reset because later tests read them.
    memset(&gl_strings, 0, sizeof gl_strings);
    pool_capacity = capacity;
    triangle_count = count;
}

TEST_F(Hud, WhatEachSwitchDrawsAndThePanelAlphas) {
    struct plan_case {
        const char* what;
        uint8_t master, text, layout_3dfx, log_on;
        int result;
        float panel_alpha, log_panel_alpha;
        int items;
    };
    // The log panel alpha 0.985 is the fade of 1.0 less one call's 0.015. With text on, three
    // shadows and three lines give 6 items, and the log adds its 5 lines to make 11. The off case
    // returns 0 and zeroes both panels.
    const plan_case cases[] = {
        {"off", 0, 1, 0, 1, 0, 0, 0, 0},
        {"on without text", 1, 0, 0, 1, 1, 0, 0.985f, 0},
        {"text: shadows, lines", 1, 1, 0, 0, 1, 1, 0.985f, 6},
        {"text and log", 1, 1, 0, 1, 1, 1, 0.985f, 11},
        {"3dfx layout: label and line 2", 1, 1, 1, 0, 1, 1, 0.985f, 2},
    };
    for (const plan_case& c : cases) {
        overlay_layers[1].a = overlay_layers[2].a = 0.5f;
        loading_log.fade = 1.0;
        hud_master = c.master;
        hud_text = c.text;
        hud_options.layout_3dfx = c.layout_3dfx;
        hud_options.loading_log = c.log_on;
        hud_plan_record plan;
        EXPECT_EQ(hud_update(plan), c.result) << c.what;
        EXPECT_EQ(overlay_layers[1].a, c.panel_alpha) << c.what;
        EXPECT_FLOAT_EQ(overlay_layers[2].a, c.log_panel_alpha) << c.what;
        EXPECT_EQ(plan.count, c.items) << c.what;
    }

    hud_master = hud_text = 1;
    hud_options = {0, 0, 1, 0};
    hud_plan_record plan;
    hud_update(plan);
    const std::vector<std::string> texts = plan_texts(plan);
    const std::vector<std::string> expected = {hud_lines.line1, hud_lines.line2, hud_lines.line3,
                                               hud_lines.line1, hud_lines.line2, hud_lines.line3};
    EXPECT_EQ(texts, expected);
    const float places[6][3] = {{0.0215f, 0.0195f, 0.1f}, {0.0215f, 0.0335f, 0.1f}, {0.0215f, 0.0475f, 0.1f},
                                {0.0207f, 0.0187f, 0.6f}, {0.0207f, 0.0327f, 0.3f}, {0.0207f, 0.0467f, 0.3f}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(plan.items[i].x, places[i][0]) << i;
        EXPECT_EQ(plan.items[i].y, places[i][1]) << i;
        EXPECT_EQ(plan.items[i].grey, places[i][2]) << i;
    }

    hud_options.layout_3dfx = 1;
    hud_update(plan);
    // No shadows and no line 3: the label in place of line 1, then line 2 in its place.
    ASSERT_EQ(plan.count, 2);
    EXPECT_STREQ(plan.items[0].text, "3dfx Voodoo 3/4/5");
    EXPECT_EQ(plan.items[0].x, 0.0207f);
    EXPECT_EQ(plan.items[0].y, 0.019f);
    EXPECT_EQ(plan.items[0].grey, 0.6f);
    EXPECT_EQ(plan.items[1].text, hud_lines.line2);
    EXPECT_EQ(plan.items[1].x, 0.0207f);
    EXPECT_EQ(plan.items[1].y, 0.0327f);
    EXPECT_EQ(plan.items[1].grey, 0.3f);
}

TEST_F(Hud, LoadingLogShiftsInNewNamesOnly) {
    hud_master = 1;
    // The repeated c.tga is skipped, leaving six names; the five lines keep the newest five, so
    // a.tga falls off.
    for (const char* name : {"a.tga", "b.tga", "c.tga", "c.tga", "d.tga", "e.tga", "f.tga"}) hud_loading_log_add(name);
    const char* expected[] = {"b.tga", "c.tga", "d.tga", "e.tga", "f.tga"};
    for (int line = 0; line < loading_log_line_count; ++line) EXPECT_STREQ(loading_log.lines[line], expected[line]);

    // With the HUD off the name waits in the incoming line and the log stays.
    hud_master = 0;
    hud_loading_log_add("g.tga");
    hud_loading_log_add("h.tga");
    // With the HUD off each name overwrites the incoming line, so g.tga is lost and only h.tga is
    // shifted in at the next draw.
    EXPECT_STREQ(loading_log.incoming, "h.tga");
    EXPECT_STREQ(loading_log.lines[4], "f.tga");
    hud_master = 1;
    hud_draw();
    EXPECT_STREQ(loading_log.lines[3], "f.tga");
    EXPECT_STREQ(loading_log.lines[4], "h.tga");

    // A null name leaves the waiting name in place.
    hud_loading_log_add(nullptr);
    EXPECT_STREQ(loading_log.incoming, "h.tga");
}

TEST_F(Hud, LoadingLogKeepsTheFirst255CharactersOfALongPath) {
    hud_master = 1;
    // The path is 12 + 270 + 4 = 286 characters long.
    const std::string path = "../DATA/tex/" + std::string(270, 'x') + ".tga";
    hud_loading_log_add(path.c_str());
    EXPECT_EQ(std::string(loading_log.incoming), path.substr(0, 255));
    EXPECT_EQ(std::string(loading_log.lines[4]), path.substr(0, 255));
}

TEST_F(Hud, LogPanelFadesOverSixtySixCalls) {
    hud_master = 1;
    // Each call takes 0.015 from the fade, starting at 1.0. After 66 calls it stands at 1 - 66 *
    // 0.015 = 0.01, and call 67 takes it to 0.
    hud_loading_log_add("a.tga");  // the loader's own call is the first
    EXPECT_FLOAT_EQ(overlay_layers[2].a, 0.985f);
    for (int call = 2; call <= 66; ++call) {
        hud_draw();
        EXPECT_GT(overlay_layers[2].a, 0.0f) << call;
    }
    EXPECT_NEAR(loading_log.fade, 0.01, 1e-9);
    hud_draw();
    EXPECT_EQ(overlay_layers[2].a, 0.0f);
    EXPECT_EQ(loading_log.fade, 0.0);
    hud_draw();
    EXPECT_EQ(loading_log.fade, 0.0) << "the fade rests at 0";

    // The HUD off: the panels vanish and the fade waits.
    hud_loading_log_add("b.tga");
    hud_master = 0;
    hud_draw();
    EXPECT_DOUBLE_EQ(loading_log.fade, 0.985);
    EXPECT_EQ(overlay_layers[1].a, 0.0f);
    EXPECT_EQ(overlay_layers[2].a, 0.0f);
}

TEST_F(Hud, LogLinesAreDrawnOldestDarkestWhileTheFadeLasts) {
    hud_master = hud_text = 1;
    hud_options.loading_log = 1;
    hud_loading_log_add("tex/one.tga");
    hud_plan_record plan;
    ASSERT_EQ(hud_update(plan), 1);
    ASSERT_EQ(plan.count, 11);
    // The log lines start at x 0.77 and y 0.039 and step 0.014 down, with grey rising from the
    // oldest line, 0.1, to the newest, 0.7.
    const float ys[] = {0.039f, 0.053f, 0.067f, 0.081f, 0.095f};
    const float greys[] = {0.1f, 0.25f, 0.4f, 0.5f, 0.7f};
    for (int line = 0; line < 5; ++line) {
        const hud_text_item& item = plan.items[6 + line];
        EXPECT_EQ(item.text, loading_log.lines[line]);
        EXPECT_EQ(item.x, 0.77f);
        EXPECT_EQ(item.y, ys[line]);
        EXPECT_EQ(item.grey, greys[line]);
    }
    // The newest line, item 10, is the name just added.
    EXPECT_STREQ(plan.items[10].text, "tex/one.tga");

    loading_log.fade = 0.0155;  // the next call leaves 0.0005: the panel, but no lines
    hud_update(plan);
    EXPECT_EQ(plan.count, 6);
    EXPECT_GT(overlay_layers[2].a, 0.0f) << "the panel still shows";
}

TEST_F(Hud, StartScreenNeedsBothSwitchesAndTheText) {
    struct start_case {
        uint8_t start, companion, text;
        bool drawn;
    };
    // Only the last case, with both switches and the text on, draws the start screen.
    const start_case cases[] = {{0, 1, 1, false}, {1, 0, 1, false}, {1, 1, 0, false}, {1, 1, 1, true}};
    hud_master = 1;
    for (const start_case& c : cases) {
        hud_options.start_screen = c.start;
        hud_options.start_screen_companion = c.companion;
        hud_text = c.text;
        hud_plan_record plan;
        hud_update(plan);
        EXPECT_EQ(plan.start_screen, c.drawn) << int(c.start) << int(c.companion) << int(c.text);
    }
}

TEST_F(Hud, ExtensionListTwoNamesPerLine) {
    struct list_case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    // Each line holds two names, each followed by a blank, and an odd last name is dropped. "x ",
    // 248 letters and a blank make 251 characters and fit; one letter more makes 252 and ends the
    // list before any line is given.
    const list_case cases[] = {
        {"pairs, the odd last name dropped", "GL_A GL_B GL_C GL_D GL_E", {"GL_A GL_B ", "GL_C GL_D "}},
        {"a last pair without its blank", "GL_A GL_B GL_C GL_D", {"GL_A GL_B "}},
        {"ends on a blank", "GL_A GL_B ", {"GL_A GL_B "}},
        {"empty", "", {}},
        {"a line of 251", "x " + std::string(248, 'y') + " z", {"x " + std::string(248, 'y') + " "}},
        {"a line of 252 ends the list", "x " + std::string(249, 'y') + " z w ", {}},
    };
    for (const list_case& c : cases) {
        std::vector<std::string> lines;
        size_t offset = 0;
        char line[256];
        while (hud_extension_line_next(c.text.c_str(), &offset, line, sizeof line)) lines.emplace_back(line);
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST_F(Hud, DrawWithoutAContextOnlyChangesTheTables) {
    hud_master = hud_text = 1;
    hud_options = {1, 1, 1, 0};
    // Adding a name with the HUD on shifts it into the log at once and sets panel 1's alpha to 1.
    hud_loading_log_add("a.tga");
    EXPECT_STREQ(loading_log.lines[4], "a.tga");
    EXPECT_EQ(overlay_layers[1].a, 1.0f);
}
