// The settings file and the video presets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/engine_state.h"
#include "core/input.h"
#include "core/startup.h"

namespace {

// Sets the globals that settings_apply reads or overwrites back to the values every preset row
// expects for an untouched setting. Each case calls it first, so no case inherits the mode string,
// effects or API left by an earlier one.
void defaults_restore() {
    snprintf(mode_string, sizeof mode_string, "%s", "1024x768:32");
    copy_texture_size = 1024;
    post_effects = 1;
    graphics_api = 0;
    sound_on = 1;
}

// Feeds the text to settings_read through an in-memory stream, as if it were a settings file. It
// works on a copy because fmemopen takes a non-const buffer.
settings_values read_text(const std::string& text) {
    std::string copy = text;
    FILE* file = fmemopen(copy.data(), copy.size() ? copy.size() : 1, "r");
    if (copy.empty()) fgetc(file);  // fmemopen needs a size: consume the one byte
    settings_values values = settings_read(file);
    fclose(file);
    return values;
}

}  // namespace

TEST(SettingsFile, LinesAndTheirValues) {
    const struct {
        const char* text;
        int lines;
        int v0, v1, v2, v3;
    } cases[] = {
        {"1\n3\n1\n60\n", 4, 1, 3, 1, 60},
        {"  +2\n-1\nabc\n200\n", 4, 2, 255, 0, 200},  // blanks and sign; -1 keeps its low 8 bits
        {"257\n", 1, 1, 1, 1, 1},                      // one line: every missing one repeats it
        {"1\n5\n", 2, 1, 5, 5, 5},
        {"1\r\n4\r\n0\r\n75\r\n", 4, 1, 4, 0, 75},
        {"", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const settings_values v = read_text(c.text);
        EXPECT_EQ(v.lines_read, c.lines) << c.text;
        EXPECT_EQ(v.line[0], c.v0) << c.text;
        EXPECT_EQ(v.line[1], c.v1) << c.text;
        EXPECT_EQ(v.line[2], c.v2) << c.text;
        EXPECT_EQ(v.line[3], c.v3) << c.text;
    }
}

// The file's own second line, 5, lands in line[2], so every later value shifts one slot.
TEST(SettingsFile, LongLineIsCutAt62Characters) {
    // 70 digits: the first 62 make line 1, the remaining 8 make line 2.
    const std::string text = std::string(62, '0') + "00000017\n5\n1\n0\n";
    const settings_values v = read_text(text);
    EXPECT_EQ(v.line[0], 0);
    EXPECT_EQ(v.line[1], 17);
    EXPECT_EQ(v.line[2], 5);
}

TEST(SettingsApply, PresetsApiLinesAndRefreshRates) {
    const struct {
        int api, preset, sound, refresh;
        const char* mode;
        int texture;
        int effects;
        int stored_api;
    } cases[] = {
        {1, 1, 1, 0, "800x600:32", 1024, -1, 0},
        {1, 2, 1, 0, "1024x768:32", 1024, -1, 0},
        {1, 3, 0, 60, "1024x768:32@60", 1024, 1, 0},
        {1, 3, 1, 59, "1024x768:32", 1024, 1, 0},
        {1, 3, 1, 200, "1024x768:32", 1024, 1, 0},  // 200 is -56 as a signed byte
        {1, 4, 1, 85, "1152x864:32@85", 1024, 1, 0},
        {1, 5, 1, 127, "1280x960:32@127", 1024, 1, 0},
        {3, 1, 1, 0, "800x600:16", 1024, -1, 2},
        {3, 2, 1, 0, "1024x768:16", 1024, -1, 2},
        {3, 3, 1, 0, "1024x768:16", 1024, 1, 2},
        {3, 4, 1, 0, "1152x864:32", 1024, 1, 2},
        {3, 5, 1, 0, "1280x960:32", 1024, 1, 2},
        {1, 0, 1, 0, "1024x768:32", 1024, 1, 0},
        {1, 6, 1, 0, "1024x768:32", 1024, 1, 0},
        {4, 3, 1, 0, "1024x768:32", 1024, 1, 3},
        {0, 3, 1, 0, "1024x768:32", 1024, 1, 255},  // line 1 of 0 wraps as a byte
    };
    for (const auto& c : cases) {
        defaults_restore();
        copy_texture_size = 512;  // a preset sets it back to 1024
        // lines_read is 4, so all four values count.
        settings_values v = {4, {uint8_t(c.api), uint8_t(c.preset), uint8_t(c.sound), uint8_t(c.refresh)}};
        settings_apply(v);
        // Presets 0 and 6 leave the mode and texture size untouched, so for them the 512 set above
        // must survive.
        const bool preset_known = c.preset >= 1 && c.preset <= 5;
        EXPECT_STREQ(mode_string, c.mode) << c.api << "/" << c.preset << "/" << c.refresh;
        EXPECT_EQ(copy_texture_size, preset_known ? c.texture : 512) << c.preset;
        EXPECT_EQ(post_effects, c.effects) << c.preset;
        EXPECT_EQ(graphics_api, c.stored_api) << c.api;
        EXPECT_EQ(sound_on, c.sound);
    }
}

TEST(SettingsApply, EmptyFileKeepsTheDefaults) {
    defaults_restore();
    settings_apply(settings_values{0, {0, 0, 0, 0}});
    EXPECT_STREQ(mode_string, "1024x768:32");
    EXPECT_EQ(graphics_api, 0);
    EXPECT_EQ(sound_on, 1);
    EXPECT_EQ(post_effects, 1);
}

TEST(KeyboardGrab, NoDisplayLeavesTheEngineWithoutGrabOrDrain) {
    const char* saved = getenv("DISPLAY");
    // The value is copied before setenv, which may invalidate the pointer getenv returned.
    const std::string display = saved ? saved : "";
    setenv("DISPLAY", ":65533", 1);  // a display that does not exist
    x11_keyboard_grab();
    EXPECT_EQ(x_display.display, nullptr);
    x11_key_drain();  // nothing to drain, and no crash
    if (saved) setenv("DISPLAY", display.c_str(), 1); else unsetenv("DISPLAY");
}

// The version label of both programs: the Linux one in ISO-8859-2 with its accents, the
// Windows one in plain ASCII, where a missing string reads as an unknown version too.
TEST(VersionLabel, FormsOfBothPrograms) {
    // Linux takes the first three characters of the version. "12" is too short and reads as
    // unknown, and only a null string there adds "?". On Windows an empty or null string reads as
    // unknown, with no "?".
    const struct {
        const char* version;
        platform_form form;
        std::string label;
    } cases[] = {
        {"2.1 Mesa 22.3.6", platform_linux, text_to_latin2(" Az OpenGL verziója 2.1")},
        {"1.5", platform_linux, text_to_latin2(" Az OpenGL verziója 1.5")},
        {"12", platform_linux, text_to_latin2(" Ismeretlen OpenGL verzió")},
        {nullptr, platform_linux, text_to_latin2(" Ismeretlen OpenGL verzió?")},
        {"2.1 Mesa 22.3.6", platform_windows, " Az OpenGL verzioja 2.1"},
        {"12", platform_windows, " Ismeretlen OpenGL verzio"},
        {"", platform_windows, " Ismeretlen OpenGL verzio"},
        {nullptr, platform_windows, " Ismeretlen OpenGL verzio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(none)");
        std::string want = c.label;
        // Padding follows the ISO-8859-2 conversion, so each accented letter counts as one byte of
        // the 66.
        want.append(66 - want.size(), ' ');
        EXPECT_EQ(version_label(c.version, c.form), want);
    }
}

// The Windows program's API line and what each API switches off.
TEST(ApiLine, NamesTheApiAndSwitchesItsFeatures) {
    // API 1 turns off cel shading and sets effects to -1. API 2 keeps cel shading but sets effects
    // to -1 and the outline range to 0. API 3 does both. Values past 3 return null and change
    // nothing.
    const struct {
        uint8_t api;
        const char* line;
        uint8_t cel;
        int8_t effects;
        float outline_range;
    } cases[] = {
        {0, "API=OpenGL ", 1, 1, 120.0f},
        {1, "API=Direct3D (experimental/kiserleti) ", 0, -1, 120.0f},
        {2, "API=3dfx Glide ", 1, -1, 0.0f},
        {3, "API=Software ", 0, -1, 120.0f},
        {4, nullptr, 1, 1, 120.0f},
        {255, nullptr, 1, 1, 120.0f},
    };
    // The globals are saved here and restored after the loop, so other tests see them unchanged.
    const uint8_t cel_before = cel_shading_on;
    const int8_t effects_before = post_effects;
    const float range_before = outline_range;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.api));
        // Each case starts from the same three values, so a change made by one API cannot pass
        // into the next row.
        cel_shading_on = 1;
        post_effects = 1;
        outline_range = 120.0f;
        const char* line = api_line_apply(c.api);
        if (c.line) {
            ASSERT_NE(line, nullptr);
            EXPECT_STREQ(line, c.line);
        } else {
            EXPECT_EQ(line, nullptr);
        }
        EXPECT_EQ(cel_shading_on, c.cel);
        EXPECT_EQ(post_effects, c.effects);
        EXPECT_EQ(outline_range, c.outline_range);
    }
    cel_shading_on = cel_before;
    post_effects = effects_before;
    outline_range = range_before;
}
