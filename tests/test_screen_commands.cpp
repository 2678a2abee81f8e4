// The overlay, text, particle, light and screen colour commands: each request text
// against the table change it must make, and the refusals that must change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/engine_state.h"
#include "core/texture_registry.h"
#include "graphics/shadow_stage.h"
#include "command_fixtures.h"
#include "show/command_file/command_file.h"

namespace {

// Every table these commands may write, to compare whole.
struct tables_copy {
    // Each array is sized by the program's own counts, so the memcpy calls with the live tables'
    // sizes fill them exactly.
    overlay_layer_record layers[overlay_layer_count];
    text_line_record lines[text_line_count];
    particle_emitter_record emitters[emitter_count];
    light_record lights[light_count];
    colour_fade_record fade;
    float tint[3];
    motion_trail_record trail;
    int32_t capture;
};

// Takes a byte copy of every table the commands may write, plus the capture size.
void tables_take(tables_copy* copy) {
    std::memcpy(copy->layers, overlay_layers, sizeof overlay_layers);
    std::memcpy(copy->lines, text_lines, sizeof text_lines);
    std::memcpy(copy->emitters, particle_emitters, sizeof particle_emitters);
    std::memcpy(copy->lights, light_table, sizeof light_table);
    std::memcpy(&copy->fade, &colour_fade, sizeof colour_fade);
    std::memcpy(copy->tint, post_tint, sizeof post_tint);
    std::memcpy(&copy->trail, &motion_trail, sizeof motion_trail);
    copy->capture = capture_size;
}

// Writes a copy back byte for byte, the reverse of tables_take.
void tables_give_back(const tables_copy& copy) {
    std::memcpy(overlay_layers, copy.layers, sizeof overlay_layers);
    std::memcpy(text_lines, copy.lines, sizeof text_lines);
    std::memcpy(particle_emitters, copy.emitters, sizeof particle_emitters);
    std::memcpy(light_table, copy.lights, sizeof light_table);
    std::memcpy(&colour_fade, &copy.fade, sizeof colour_fade);
    std::memcpy(post_tint, copy.tint, sizeof post_tint);
    std::memcpy(&motion_trail, &copy.trail, sizeof motion_trail);
    capture_size = copy.capture;
}

// The comparison is byte by byte, so any change to a field's bits counts, even 0 becoming -0.
// Padding bytes are compared as well.
bool tables_same(const tables_copy& copy) {
    return std::memcmp(copy.layers, overlay_layers, sizeof overlay_layers) == 0 &&
           std::memcmp(copy.lines, text_lines, sizeof text_lines) == 0 &&
           std::memcmp(copy.emitters, particle_emitters, sizeof particle_emitters) == 0 &&
           std::memcmp(copy.lights, light_table, sizeof light_table) == 0 &&
           std::memcmp(&copy.fade, &colour_fade, sizeof colour_fade) == 0 &&
           std::memcmp(copy.tint, post_tint, sizeof post_tint) == 0 &&
           std::memcmp(&copy.trail, &motion_trail, sizeof motion_trail) == 0 && copy.capture == capture_size;
}

// Every test starts from the tables as the program starts and leaves them so.
struct screen_commands : testing::Test {
    // SetUpTestSuite takes the tables once, before any test of the suite. The destructor writes
    // them back after each test, including one that an ASSERT ended early.
    static tables_copy start;
    static void SetUpTestSuite() { tables_take(&start); }
    ~screen_commands() override { tables_give_back(start); }
};
// Storage for the static copy that is shared across the suite.
tables_copy screen_commands::start;

}  // namespace

// EA reads the layer number, x, y, width, height, texture name and r, g, b, a. The target is set
// to x, y and the speed to 0, so the layer does not glide. The texture must equal what registering
// the same name again returns.
TEST_F(screen_commands, OverlayLayersSetGlideJumpAndHide) {
    ASSERT_EQ(run("EA\n40\n0.1\n0.2\n0.3\n0.4\npanel.tga\n0.5\n0.6\n0.7\n0.8\n"), command_done);
    const overlay_layer_record& layer = overlay_layers[40];
    EXPECT_EQ(layer.active, 1);
    EXPECT_EQ(layer.x, 0.1f);
    EXPECT_EQ(layer.y, 0.2f);
    EXPECT_EQ(layer.target_x, 0.1f);
    EXPECT_EQ(layer.target_y, 0.2f);
    EXPECT_EQ(layer.speed, 0.0f);
    EXPECT_EQ(layer.width, 0.3f);
    EXPECT_EQ(layer.height, 0.4f);
    EXPECT_EQ(layer.r, 0.5f);
    EXPECT_EQ(layer.g, 0.6f);
    EXPECT_EQ(layer.b, 0.7f);
    EXPECT_EQ(layer.a, 0.8f);
    EXPECT_EQ(layer.blend, 0);
    EXPECT_EQ(layer.texture, texture_register("panel.tga"));

    // JA: the layer glides from where EA put it.
    ASSERT_EQ(run("JA\n40\n0.9\n0.7\n0.5\n"), command_done);
    EXPECT_EQ(layer.x, 0.1f);
    EXPECT_EQ(layer.target_x, 0.9f);
    EXPECT_EQ(layer.target_y, 0.7f);
    EXPECT_EQ(layer.speed, 0.5f);
    // HA: position and target together, so the glide stops there.
    ASSERT_EQ(run("HA\n40\n0.6\n0.65\n"), command_done);
    EXPECT_EQ(layer.x, 0.6f);
    EXPECT_EQ(layer.target_x, 0.6f);
    EXPECT_EQ(layer.y, 0.65f);
    EXPECT_EQ(layer.target_y, 0.65f);

    // IA hides the layer but keeps its other fields, so width is still 0.3.
    ASSERT_EQ(run("IA\n40\n"), command_done);
    EXPECT_EQ(layer.active, 0);
    EXPECT_EQ(layer.width, 0.3f);
    // EA again shows it with every field rewritten.
    ASSERT_EQ(run("EA\n40\n0.05\n0.06\n0.07\n0.08\npanel.tga\n1\n1\n1\n1\n"), command_done);
    EXPECT_EQ(layer.active, 1);
    EXPECT_EQ(layer.x, 0.05f);
    EXPECT_EQ(layer.target_x, 0.05f);
    EXPECT_EQ(layer.speed, 0.0f);
    EXPECT_EQ(layer.width, 0.07f);
    EXPECT_EQ(layer.r, 1.0f);

    // Layer numbers run 0..1023; 1024 is among the refusals below.
    ASSERT_EQ(run("IA\n1023\n"), command_done);  // the last layer
}

// GA reads the number, text, shadow, x, y, r, g, b, a and font. The stored text holds 254
// characters. The shadow value 3 is kept as the flag 1, and font 258 keeps its low 8 bits: 258 -
// 256 = 2.
TEST_F(screen_commands, TextLinesShowAndHide) {
    // A full 255-character line ends without a line end of its own.
    const std::string long_text(255, 'w');
    ASSERT_EQ(run("GA\n12\n" + long_text + "3\n0.25\n0.75\n1\n0.5\n0.25\n1\n258\n"), command_done);
    const text_line_record& line = text_lines[12];
    EXPECT_EQ(line.shown, 1);
    EXPECT_EQ(line.shadow, 1);  // a flag
    EXPECT_EQ(std::strlen(line.text), 254u);
    EXPECT_EQ(line.x, 0.25f);
    EXPECT_EQ(line.y, 0.75f);
    EXPECT_EQ(line.r, 1.0f);
    EXPECT_EQ(line.g, 0.5f);
    EXPECT_EQ(line.b, 0.25f);
    EXPECT_EQ(line.a, 1.0f);
    EXPECT_EQ(line.font, 2);  // the low 8 bits of 258

    // FA clears only shown; the text stays.
    ASSERT_EQ(run("FA\n12\n"), command_done);
    EXPECT_EQ(line.shown, 0);
    EXPECT_EQ(std::strlen(line.text), 254u);
    ASSERT_EQ(run("GA\n12\nnew text\n0\n0.1\n0.2\n1\n1\n1\n1\n0\n"), command_done);
    EXPECT_EQ(line.shown, 1);
    EXPECT_EQ(line.shadow, 0);
    EXPECT_STREQ(line.text, "new text");
    ASSERT_EQ(run("GA\n127\nlast\n0\n0\n0\n1\n1\n1\n1\n0\n"), command_done);
    EXPECT_STREQ(text_lines[127].text, "last");
}

// RB reads the number, texture, x, y, z and lifetime. z is stored negated (3 becomes -3). Spread,
// half size and count take the fixed values 1, 10, 1, 1 and 64.
TEST_F(screen_commands, EmittersStartAndStop) {
    ASSERT_EQ(run("RB\n127\nfust.tga\n1\n2\n3\n6\n"), command_done);
    const particle_emitter_record& e = particle_emitters[127];
    EXPECT_EQ(e.kind, emitter_billboards);
    EXPECT_EQ(e.values.x, 1.0f);
    EXPECT_EQ(e.values.y, 2.0f);
    EXPECT_EQ(e.values.z, -3.0f);
    EXPECT_EQ(e.values.spread[0], 1.0f);
    EXPECT_EQ(e.values.spread[1], 10.0f);
    EXPECT_EQ(e.values.spread[2], 1.0f);
    EXPECT_EQ(e.values.lifetime, 6.0f);
    EXPECT_EQ(e.values.half_size, 1.0f);
    EXPECT_EQ(e.values.count, 64.0f);
    EXPECT_EQ(e.texture, texture_register("fust.tga"));

    // SB marks the emitter free and clears its blend and attachment.
    ASSERT_EQ(run("SB\n127\n"), command_done);
    EXPECT_EQ(e.kind, emitter_free);
    EXPECT_EQ(e.blend, 0);
    EXPECT_EQ(e.attachment.on, 0);
}

// VB reads the number, on, x, y, z, r, g, b and radius. The number is cut to its low 8 bits, so
// 300 - 256 = 44. Results of 128 and above, such as 255, are refused below.
TEST_F(screen_commands, LightsByTheirLowEightBits) {
    const struct {
        const char* number;
        int record;
    } cases[] = {{"0", 0}, {"127", 127}, {"300", 44}};
    for (const auto& c : cases) {
        ASSERT_EQ(run(std::string("VB\n") + c.number + "\n5\n1\n2\n3\n0.1\n0.2\n0.3\n40\n"), command_done) << c.number;
        const light_record& light = light_table[c.record];
        EXPECT_EQ(light.on, 1.0f) << c.number;  // a flag: 5 lights as 1
        EXPECT_EQ(light.x, 1.0f);
        EXPECT_EQ(light.y, 2.0f);
        EXPECT_EQ(light.z, 3.0f);  // world coordinates, not negated
        EXPECT_EQ(light.r, 0.1f);
        EXPECT_EQ(light.g, 0.2f);
        EXPECT_EQ(light.b, 0.3f);
        EXPECT_EQ(light.radius, 40.0f);
    }
    // An on value of 0 switches the light off.
    ASSERT_EQ(run("VB\n44\n0\n1\n2\n3\n0.1\n0.2\n0.3\n40\n"), command_done);
    EXPECT_EQ(light_table[44].on, 0.0f);
}

TEST_F(screen_commands, ScreenColourAndTrailSettings) {
    // Current starts at 1, 1, 1 so that PB leaving it alone shows.
    colour_fade = {{1, 1, 1}, {1, 1, 1}, 1};
    // PB: only target and speed; a speed of 0 or below is stored as given.
    for (const char* speed : {"0.5", "0", "-1"}) {
        ASSERT_EQ(run(std::string("PB\n0.2\n0.3\n0.4\n") + speed + "\n"), command_done) << speed;
        EXPECT_EQ(colour_fade.target[0], 0.2f);
        EXPECT_EQ(colour_fade.target[1], 0.3f);
        EXPECT_EQ(colour_fade.target[2], 0.4f);
        EXPECT_EQ(colour_fade.speed, std::stof(speed));
        for (float c : colour_fade.current) EXPECT_EQ(c, 1.0f) << speed;
    }

    // Set to 64 first so that an unaccepted size visibly keeps it.
    capture_size = 64;
    // UB reads the fade colour, speed, tint, trail minimum, capture size and camera motion. A
    // negative speed sets current at once. 100 is not taken as a capture size, and 3 is kept as
    // the flag 1.
    ASSERT_EQ(run("UB\n0.1\n0.2\n0.3\n-1\n0.4\n0.5\n0.6\n0.7\n100\n3\n"), command_done);
    EXPECT_EQ(colour_fade.current[0], 0.1f);  // a negative speed: at once
    EXPECT_EQ(colour_fade.target[2], 0.3f);
    EXPECT_EQ(colour_fade.speed, -1.0f);
    EXPECT_EQ(post_tint[0], 0.4f);
    EXPECT_EQ(post_tint[2], 0.6f);
    EXPECT_EQ(motion_trail.minimum, 0.7f);
    EXPECT_EQ(capture_size, 64);  // 100 is no capture size
    EXPECT_EQ(motion_trail.camera_motion, 1);

    // With the positive speed 2 only the target changes; current stays 0.1 and the fade runs there
    // later. 128 is taken as a capture size.
    ASSERT_EQ(run("UB\n0.9\n0.9\n0.9\n2\n1\n1\n1\n0\n128\n0\n"), command_done);
    EXPECT_EQ(colour_fade.current[0], 0.1f);  // fades there
    EXPECT_EQ(colour_fade.target[0], 0.9f);
    EXPECT_EQ(colour_fade.speed, 2.0f);
    EXPECT_EQ(capture_size, 128);
    EXPECT_EQ(motion_trail.camera_motion, 0);
}

// Numbers outside their tables and reals that are not finite: refused, nothing changed.
TEST_F(screen_commands, RefusedRequestsChangeNothing) {
    // The refusals use the first number past each table (1024 layers, 128 lines, emitters and
    // lights), -1, a number beyond 32 bits, and nan or inf in each kind of real field.
    const char* refused[] = {
        "EA\n1024\n0\n0\n1\n1\np.tga\n1\n1\n1\n1\n", "EA\n-1\n0\n0\n1\n1\np.tga\n1\n1\n1\n1\n",
        "EA\n5\nnan\n0\n1\n1\np.tga\n1\n1\n1\n1\n", "EA\n5\n0\n0\n1\ninf\np.tga\n1\n1\n1\n1\n",
        "EA\n5\n0\n0\n1\n1\np.tga\n1\n1\n1\n-inf\n", "HA\n1024\n0\n0\n", "HA\n5\n0\nnan\n",
        "JA\n-1\n0\n0\n1\n", "JA\n5\n0\n0\ninf\n", "IA\n1024\n", "IA\n99999999999\n",
        "GA\n128\nx\n0\n0\n0\n1\n1\n1\n1\n0\n", "GA\n-1\nx\n0\n0\n0\n1\n1\n1\n1\n0\n",
        "GA\n5\nx\n0\ninf\n0\n1\n1\n1\n1\n0\n", "GA\n5\nx\n0\n0\n0\n1\n1\n1\nnan\n0\n", "FA\n128\n", "FA\n-1\n",
        "RB\n128\nf.tga\n0\n0\n0\n5\n", "RB\n-1\nf.tga\n0\n0\n0\n5\n", "RB\n4\nf.tga\n0\nnan\n0\n5\n",
        "RB\n4\nf.tga\n0\n0\n0\ninf\n", "SB\n128\n", "SB\n-1\n",
        "VB\n128\n1\n0\n0\n0\n1\n1\n1\n5\n", "VB\n255\n1\n0\n0\n0\n1\n1\n1\n5\n",
        "VB\n1\n1\nnan\n0\n0\n1\n1\n1\n5\n", "VB\n1\n1\n0\n0\n0\n1\n1\n1\ninf\n",
        "PB\nnan\n0\n0\n1\n", "PB\n0\n0\n0\ninf\n", "UB\n0\n0\n0\nnan\n1\n1\n1\n0\n64\n1\n",
        "UB\n0\n0\n0\n1\n1\ninf\n1\n0\n64\n1\n", "UB\n0\n0\n0\n1\n1\n1\n1\n-inf\n64\n1\n",
    };
    // Running emitters and lit lights first, so that a refusal has something to spoil.
    ASSERT_EQ(run("RB\n4\nf.tga\n1\n1\n1\n5\n"), command_done);
    ASSERT_EQ(run("VB\n1\n1\n1\n1\n1\n1\n1\n1\n5\n"), command_done);
    ASSERT_EQ(run("GA\n5\nkept\n1\n0.5\n0.5\n1\n1\n1\n1\n1\n"), command_done);
    ASSERT_EQ(run("EA\n5\n0.5\n0.5\n0.1\n0.1\np.tga\n1\n1\n1\n1\n"), command_done);
    // One snapshot serves the whole list, since a refusal must leave the tables exactly as they
    // were.
    tables_copy before;
    tables_take(&before);
    for (const char* text : refused) {
        EXPECT_EQ(run(text), command_refused) << text;
        EXPECT_TRUE(tables_same(before)) << text;
    }
}
