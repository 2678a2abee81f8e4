// Display and system services of the Windows program: the gamma ramp and its call
// points, the swap interval through the WGL entry point, the registry text read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "graphics/gl_caps.h"
#include "platform/win32/display_services.h"
#include "platform/win32/win32_api.h"

namespace {

std::vector<std::string> calls_of(const char* function) {
    std::vector<std::string> texts;
    for (int i = 0; i < win32::call_log_count(); ++i) {
        const win32::call_record* record = win32::call_log_entry(i);
        if (std::string(record->function) == function) texts.push_back(record->text);
    }
    return texts;
}

class win32_display : public ::testing::Test {
protected:
    void SetUp() override {
        win32::gamma_ramp_active = {0, 0.0f};
        win32::gamma_ramp_loaded = {};
        // A board whose driver offers the ramp; wine and today's drivers do not.
        win32::gamma_control_offer_set(1);
        win32::registry_processor_set(1, nullptr);
        win32::call_log_clear();
        hud_options.layout_3dfx = 0;
        post_effects = -1;  // effects off
    }
    void TearDown() override {
        win32::gamma_control_offer_set(0);
        win32::registry_processor_set(1, nullptr);
        hud_options.layout_3dfx = 0;
    }
};

uint16_t ramp_expected(int i, double g) {
    return static_cast<uint16_t>(std::pow(i / 255.0, 1.0 / g) * 65535.0);
}

TEST_F(win32_display, ramp_entries_follow_the_gamma) {
    win32::gamma_ramp_set(0.625);  // gamma 1: the identity ramp
    ASSERT_EQ(win32::gamma_ramp_loaded.loads, 1);
    for (int table = 0; table < 3; ++table) {
        EXPECT_EQ(win32::gamma_ramp_loaded.entries[table][0], 0);
        EXPECT_EQ(win32::gamma_ramp_loaded.entries[table][128], 32896);
        EXPECT_EQ(win32::gamma_ramp_loaded.entries[table][255], 65535);
    }
    EXPECT_EQ(hud_options.layout_3dfx, 1);

    win32::gamma_ramp_set(1.0);  // gamma 1.6 brightens the middle
    ASSERT_EQ(win32::gamma_ramp_loaded.loads, 2);
    const auto& red = win32::gamma_ramp_loaded.entries[0];
    EXPECT_EQ(red[0], 0);
    EXPECT_EQ(red[64], ramp_expected(64, 1.6));
    EXPECT_NEAR(red[64], 27622, 2);
    EXPECT_EQ(red[255], 65535);
    for (int i = 1; i < 256; ++i) {
        EXPECT_GE(red[i], red[i - 1]);
        EXPECT_EQ(win32::gamma_ramp_loaded.entries[1][i], red[i]);
        EXPECT_EQ(win32::gamma_ramp_loaded.entries[2][i], red[i]);
    }

    // A fade to black (gamma 0) darkens every entry but the last.
    win32::gamma_ramp_table ramp;
    win32::gamma_ramp_build(0.0, ramp);
    EXPECT_EQ(ramp[0][254], 0);
    EXPECT_EQ(ramp[0][255], 65535);
}

TEST_F(win32_display, same_value_loads_once_and_non_numbers_change_nothing) {
    win32::gamma_ramp_set(0.7);
    win32::gamma_ramp_set(0.7);
    EXPECT_EQ(win32::gamma_ramp_loaded.loads, 1);
    EXPECT_EQ(calls_of("GetDC").size(), 1u);
    EXPECT_EQ(calls_of("ReleaseDC").size(), 1u);
    EXPECT_EQ(calls_of("wglGetProcAddress"),
              std::vector<std::string>{"wglSetDeviceGammaRamp3DFX"});
    win32::gamma_ramp_set(NAN);
    win32::gamma_ramp_set(INFINITY);
    EXPECT_EQ(win32::gamma_ramp_loaded.loads, 1);
    EXPECT_FLOAT_EQ(win32::gamma_ramp_active.last_value, 0.7f);
}

// Under wine the entry point is missing: nothing is loaded and the device context
// is still handed back, while the value and the HUD's layout are kept as asked.
TEST_F(win32_display, missing_entry_point_loads_nothing) {
    win32::gamma_control_offer_set(0);
    win32::gamma_ramp_set(0.625);
    EXPECT_EQ(win32::gamma_ramp_loaded.loads, 0);
    EXPECT_TRUE(calls_of("wglSetDeviceGammaRamp3DFX").empty());
    EXPECT_EQ(calls_of("GetDC").size(), calls_of("ReleaseDC").size());
    EXPECT_FLOAT_EQ(win32::gamma_ramp_active.last_value, 0.625f);
    EXPECT_EQ(hud_options.layout_3dfx, 1);
}

// The capability report's gamma step as the Windows program takes it: the report's
// decision from the WGL extension list and the effects setting, then the step.
void report_gamma_step(const char* extensions) {
    const capability_report_record report =
        gl_caps_decide_win32(gl_extensions_listed(extensions), 0, 0, post_effects);
    win32::gamma_ramp_start(report.gamma_switch, report.gamma_ramp_load);
}

TEST_F(win32_display, call_points_drive_the_ramp) {
    // Without the extension, or unless post effects are off (-1), the switch stays off
    // and no ramp is ever loaded: not by the report, a frame or the shutdown.
    const struct {
        const char* extensions;
        int8_t effects;
    } off_cases[] = {
        {"WGL_ARB_pixel_format", -1},
        {"WGL_3DFX_gamma_control", 1},
        {"WGL_3DFX_gamma_control", 0},
    };
    for (const auto& c : off_cases) {
        post_effects = c.effects;
        report_gamma_step(c.extensions);
        colour_fade_record dark = {};
        win32::gamma_ramp_frame(dark);
        win32::gamma_ramp_shutdown();
        EXPECT_EQ(win32::gamma_ramp_active.gamma_switch, 0) << c.extensions << " " << int(c.effects);
        EXPECT_EQ(win32::gamma_ramp_loaded.loads, 0) << c.extensions << " " << int(c.effects);
    }

    // Listed with the effects off: the switch goes on and gamma 1.6 is loaded at once.
    post_effects = -1;
    report_gamma_step("WGL_ARB_pixel_format WGL_3DFX_gamma_control");
    EXPECT_EQ(win32::gamma_ramp_active.gamma_switch, 1);
    EXPECT_FLOAT_EQ(win32::gamma_ramp_active.last_value, 1.0f);
    ASSERT_EQ(win32::gamma_ramp_loaded.loads, 1);
    EXPECT_EQ(win32::gamma_ramp_loaded.entries[0][64], ramp_expected(64, 1.6));
    EXPECT_EQ(hud_options.layout_3dfx, 1);

    // A grey fade asks for 0.5, gamma 0.8; the same fade next frame loads nothing.
    colour_fade_record fade = {};
    fade.current[0] = fade.current[1] = fade.current[2] = 0.5f;
    win32::gamma_ramp_frame(fade);
    win32::gamma_ramp_frame(fade);
    EXPECT_EQ(win32::gamma_ramp_loaded.loads, 2);
    EXPECT_FLOAT_EQ(win32::gamma_ramp_active.last_value, 0.5f);
    EXPECT_EQ(win32::gamma_ramp_loaded.entries[0][64], ramp_expected(64, 0.8));

    // An uneven fade whose average no float holds exactly is still loaded only once.
    fade.current[0] = 0.1f;
    fade.current[1] = 0.2f;
    fade.current[2] = 0.7f;
    win32::gamma_ramp_frame(fade);
    win32::gamma_ramp_frame(fade);
    EXPECT_EQ(win32::gamma_ramp_loaded.loads, 3);

    win32::gamma_ramp_shutdown();
    EXPECT_EQ(win32::gamma_ramp_loaded.entries[0][128], 32896);
}

TEST_F(win32_display, swap_interval_needs_the_extension) {
    EXPECT_EQ(win32::swap_interval_apply(nullptr, 0), 0);
    EXPECT_EQ(win32::swap_interval_apply("WGL_ARB_pixel_format", 0), 0);
    EXPECT_TRUE(calls_of("wglGetProcAddress").empty());
    win32::swap_interval_last = -1;
    EXPECT_EQ(win32::swap_interval_apply("GL_ARB_multitexture WGL_EXT_swap_control", 1), 1);
    EXPECT_EQ(win32::swap_interval_last, 1);
    EXPECT_EQ(calls_of("wglGetProcAddress"), std::vector<std::string>{"wglSwapIntervalEXT"});
    // No context here: glGetString gives nothing, so nothing is switched.
    EXPECT_EQ(win32::swap_interval_set(0), 0);
    EXPECT_EQ(win32::swap_interval_last, 1);
}

TEST_F(win32_display, registry_text_is_bounded_and_terminated) {
    win32::registry_processor_set(1, "Test Processor 3000");
    char out[64];
    memset(out, 'x', sizeof out);
    EXPECT_EQ(win32::processor_name_read(out, sizeof out), 19u);
    EXPECT_STREQ(out, "Test Processor 3000");
    EXPECT_EQ(calls_of("RegOpenKeyExA"),
              std::vector<std::string>{"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"});
    EXPECT_EQ(calls_of("RegQueryValueExA"), std::vector<std::string>{"ProcessorNameString"});
    EXPECT_EQ(calls_of("RegCloseKey").size(), 1u);

    // A small output gets the beginning of the text and its terminator.
    char small[5];
    EXPECT_EQ(win32::processor_name_read(small, sizeof small), 4u);
    EXPECT_STREQ(small, "Test");

    // Missing key, missing value, a value longer than the read buffer: empty output.
    struct failure_case {
        uint8_t present;
        const char* name;
        const char* value;
    };
    const std::string long_name(300, 'p');
    const failure_case failures[] = {
        {0, "Test Processor", "ProcessorNameString"},
        {1, "Test Processor", "Identifier"},
        {1, long_name.c_str(), "ProcessorNameString"},
    };
    for (const auto& f : failures) {
        win32::registry_processor_set(f.present, f.name);
        memset(out, 'x', sizeof out);
        EXPECT_EQ(win32::registry_string_read("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                              f.value, out, sizeof out),
                  0u);
        EXPECT_STREQ(out, "");
    }

    // This machine's own brand text stands behind the value.
    win32::registry_processor_set(1, nullptr);
    const size_t length = win32::processor_name_read(out, sizeof out);
    EXPECT_EQ(length, strlen(out));
    EXPECT_LT(length, sizeof out);
}

}  // namespace
