// Decisions of the capability report over extension flags, and the console form of
// its lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/gl_caps.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// What Mesa's llvmpipe offers: everything but PN triangles, 8 units.
gl_extension_flags capable() {
    // Starts zeroed, so any flag not set below stays false and the unit count stays 0 until set.
    gl_extension_flags e{};
    // The loader counts as started, and every extension but PN triangles is present.
    e.loader_ok = e.multitexture = e.vertex_buffer_object = e.fragment_shader = true;
    e.vertex_shader = e.shader_objects = e.depth_texture = e.shadow = e.swap_control = true;
    e.pn_triangles = false;
    e.max_texture_units = 8;
    return e;
}

// One entry per line: "F <label> <OK|HIBA|N/A>", "A <text>" or "C <text>".
std::vector<std::string> lines_of(const capability_report_record& r) {
    std::vector<std::string> out;
    for (int i = 0; i < r.line_count; ++i) {
        const caps_line& l = r.lines[i];
        if (l.kind == caps_line_kind::feature) {
            const char* word = l.result == caps_result::ok ? "OK" : l.result == caps_result::error ? "HIBA" : "N/A";
            out.push_back(std::string("F") + l.text + " " + word);
        } else {
            // Both continuation and engine lines come out as "C" here, so tests that must tell an
            // engine note apart read r.lines directly.
            out.push_back(std::string(l.kind == caps_line_kind::advice ? "A" : "C") + l.text);
        }
    }
    return out;
}

// The lines after the ten feature lines.
std::vector<std::string> advice_of(const capability_report_record& r) {
    // Relies on the ten feature lines coming first; everything after them is advice or
    // continuation.
    std::vector<std::string> all = lines_of(r);
    return std::vector<std::string>(all.begin() + 10, all.end());
}

// The texts begin with a space after the kind letter, as lines_of builds them.
const char* const no_shadow_units = "A Nincs eleg texturazofutoszalag az arnyekok megjelenitesehez.";
const char* const no_shadow_hardware = "A A hardveres arnyeklekepzes nincs tamogatva.";

}  // namespace

// Uses the non-Windows path with API 0 and SH_A 0 on input. PN triangles reports an error, and
// both WGL lines report N/A. GLX swap control is OK from swap_control. SH_A stays 0 because it
// came in as 0 (compare the "GLSL keeps SH_A" case).
TEST(CapabilityDecisions, FeatureLinesOfACapableCard) {
    const auto r = gl_caps_decide(capable(), 0, 0);
    const std::vector<std::string> all = lines_of(r);
    const std::vector<std::string> features(all.begin(), all.begin() + 10);
    EXPECT_EQ(features, (std::vector<std::string>{
                            "F GL_ARB_MULTITEXTURE OK", "F GL_ARB_VERTEX_BUFFER_OBJECT OK",
                            "F GL_ARB_FRAGMENT_SHADER OK", "F GL_ARB_VERTEX_SHADER OK",
                            "F GL_ATI_PN_TRIANGLES HIBA", "F GL_ARB_DEPTH_TEXTURE OK", "F GL_ARB_SHADOW OK",
                            "F WGL_3DFX_GAMMA_CONTROL N/A", "F GLX_SGI_SWAP_CONTROL OK",
                            "F WGL_EXT_SWAP_CONTROL N/A"}));
    EXPECT_EQ(advice_of(r), (std::vector<std::string>{"A Egy menetben felfesziheto texturak szama: 8"}));
    const capability_flags& f = r.flags;
    EXPECT_EQ(f.has_multitexture, 1);
    EXPECT_EQ(f.VP, 1);
    EXPECT_EQ(f.HW_SH, 1);
    EXPECT_EQ(f.SH_A, 0);
    EXPECT_EQ(f.has_pn_triangles, 0);
    EXPECT_EQ(f.shadows_enabled, 1);
    EXPECT_EQ(f.texture_units, 8);
}

// Unit counts of 0 and 1 are raised to 2, and 2 still leaves shadows off. 3 turns shadows on with
// a one-light note. 4 or more gives only the count line. 0 reports the count as unknown, followed
// by a multi-line advice block.
TEST(CapabilityDecisions, TextureUnitsDecideShadows) {
    const struct {
        int units;
        int kept_units;
        int shadows;
        std::vector<std::string> advice;
    } cases[] = {
        {0, 2, 0,
         {"A Egy menetben felfesziheto texturak szama: ISMERETLEN.",
          "A Az OpenGL implementacio jelentette ugyan, hogy tamogatja a\n       multitexturazast, de nem tudta "
          "meghatarozni",
          "C       az egysegek szamat a GL_MAX_TEXTURE_UNITS_ARB-al.",
          "C       Ez a hiba akkor fordulhat elo, ha a rendszerben regi vagy felkesz",
          "C       OpenGL illesztoprogram van telepitve.", "C       Ajalnlott a videokartya meghajtoinak frissitese.",
          no_shadow_units}},
        {1, 2, 0, {}},  // same lines as 0, checked by size below
        {2, 2, 0, {"A Egy menetben felfesziheto texturak szama: 2", no_shadow_units}},
        {3, 3, 1,
         {"A Egy menetben felfesziheto texturak szama: 3",
          "A Csak egy fenyforrashoz lehet arnyekot megjeleniteni, mert\n       nincs eleg texturazo futoszalag."}},
        {4, 4, 1, {"A Egy menetben felfesziheto texturak szama: 4"}},
    };
    for (const auto& c : cases) {
        gl_extension_flags e = capable();
        e.max_texture_units = c.units;
        const auto r = gl_caps_decide(e, 0, 0);
        EXPECT_EQ(r.flags.texture_units, c.kept_units) << c.units;
        EXPECT_EQ(r.flags.shadows_enabled, c.shadows) << c.units;
        // An empty advice list means the 1-unit case, which yields the same seven lines as 0 and
        // is checked only by count.
        if (c.advice.empty())
            EXPECT_EQ(advice_of(r).size(), 7u) << c.units;
        else
            EXPECT_EQ(advice_of(r), c.advice) << c.units;
    }
}

// The expected aggregate fills the flags in declaration order, as the checks below read them:
// has_multitexture, VP, HW_SH, SH_A, has_pn_triangles, shadows_enabled, texture_units. Losing any
// shader piece clears HW_SH and SH_A. No vertex buffers clears VP. A missing shadow compare or
// depth texture turns shadows off. A failed loader clears everything and leaves one unit.
TEST(CapabilityDecisions, MissingExtensionsSwitchTheirPathsOff) {
    const struct {
        const char* what;
        void (*change)(gl_extension_flags&);
        uint8_t sh_a_before;
        capability_flags expected;
        const char* last_line;
    } cases[] = {
        {"depth texture without shadow compare", [](gl_extension_flags& e) { e.shadow = false; }, 0,
         {1, 1, 1, 0, 0, 0, 8}, no_shadow_hardware},
        {"no depth texture", [](gl_extension_flags& e) { e.depth_texture = false; }, 0, {1, 1, 1, 0, 0, 0, 8},
         no_shadow_hardware},
        {"no GLSL clears SH_A", [](gl_extension_flags& e) { e.fragment_shader = e.vertex_shader = false; }, 1,
         {1, 1, 0, 0, 0, 1, 8}, "A Egy menetben felfesziheto texturak szama: 8"},
        {"vertex shader alone", [](gl_extension_flags& e) { e.fragment_shader = false; }, 1,
         {1, 1, 0, 0, 0, 1, 8}, "A Egy menetben felfesziheto texturak szama: 8"},
        {"fragment shader alone", [](gl_extension_flags& e) { e.vertex_shader = false; }, 0,
         {1, 1, 0, 0, 0, 1, 8}, "A Egy menetben felfesziheto texturak szama: 8"},
        {"shaders without shader objects", [](gl_extension_flags& e) { e.shader_objects = false; }, 1,
         {1, 1, 0, 0, 0, 1, 8}, "A Egy menetben felfesziheto texturak szama: 8"},
        {"GLSL keeps SH_A", [](gl_extension_flags&) {}, 1, {1, 1, 1, 1, 0, 1, 8},
         "A Egy menetben felfesziheto texturak szama: 8"},
        {"no vertex buffers", [](gl_extension_flags& e) { e.vertex_buffer_object = false; }, 0,
         {1, 0, 1, 0, 0, 1, 8}, "A Egy menetben felfesziheto texturak szama: 8"},
        {"PN triangles", [](gl_extension_flags& e) { e.pn_triangles = true; }, 0, {1, 1, 1, 0, 1, 1, 8},
         "A Egy menetben felfesziheto texturak szama: 8"},
        {"no multitexture: one unit, no shadows", [](gl_extension_flags& e) { e.multitexture = false; }, 0,
         {0, 1, 1, 0, 0, 0, 1}, no_shadow_units},
        {"failed loader: nothing is trusted", [](gl_extension_flags& e) { e.loader_ok = false; }, 1,
         {0, 0, 0, 0, 0, 0, 1}, no_shadow_hardware},
    };
    for (const auto& c : cases) {
        gl_extension_flags e = capable();
        // Each case changes a fresh capable copy, so no change leaks into the next case.
        c.change(e);
        // The third argument is SH_A as held before the decision; only a 1 there can survive.
        const auto r = gl_caps_decide(e, 0, c.sh_a_before);
        const capability_flags& f = r.flags;
        EXPECT_EQ(f.has_multitexture, c.expected.has_multitexture) << c.what;
        EXPECT_EQ(f.VP, c.expected.VP) << c.what;
        EXPECT_EQ(f.HW_SH, c.expected.HW_SH) << c.what;
        EXPECT_EQ(f.SH_A, c.expected.SH_A) << c.what;
        EXPECT_EQ(f.has_pn_triangles, c.expected.has_pn_triangles) << c.what;
        EXPECT_EQ(f.shadows_enabled, c.expected.shadows_enabled) << c.what;
        EXPECT_EQ(f.texture_units, c.expected.texture_units) << c.what;
        EXPECT_EQ(lines_of(r).back(), c.last_line) << c.what;
    }
}

// Without multitexture, the first label becomes the failure text with result HIBA, and no
// unit-count line appears.
TEST(CapabilityDecisions, FailuresAreReportedAsTheyAre) {
    gl_extension_flags e = capable();
    e.multitexture = false;
    auto lines = lines_of(gl_caps_decide(e, 0, 0));
    EXPECT_EQ(lines.front(), "F NINCS GL_ARB_MULTITEXTURE! Sulyos hiba! Kiserlet a folytatasra HIBA");
    for (const auto& line : lines) EXPECT_EQ(line.find("texturak szama"), std::string::npos);

    // A loader that did not start: its own line first, then every feature as missing,
    // whatever stale flags it left behind.
    e = capable();
    e.loader_ok = false;
    lines = lines_of(gl_caps_decide(e, 0, 0));
    // Twelve lines: the loader's own line, the ten features, then the hardware-shadow advice.
    // Indexes 8 and 10, the two WGL lines, are not checked.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0].substr(0, 2), "A ");
    for (int i : {1, 2, 3, 4, 5, 6, 7, 9}) EXPECT_EQ(lines[i].substr(lines[i].size() - 4), "HIBA") << lines[i];
}

TEST(CapabilityDecisions, GraphicsApiRenamesOnlyDepthAndShadow) {
    for (uint8_t api : {1, 2, 3, 255}) {
        const auto with_api = lines_of(gl_caps_decide(capable(), api, 0));
        const auto opengl = lines_of(gl_caps_decide(capable(), 0, 0));
        ASSERT_EQ(with_api.size(), opengl.size());
        for (size_t i = 0; i < opengl.size(); ++i) {
            if (i == 5)
                EXPECT_EQ(with_api[i], "F OPT_RTDPTH OK");
            else if (i == 6)
                EXPECT_EQ(with_api[i], "F OPT_SHDW OK");
            else
                EXPECT_EQ(with_api[i], opengl[i]) << i;
        }
    }
}

// Each feature label is padded to 66 columns: 14 + 52, 20 + 46 and 21 + 45. The bracketed result
// is right-aligned in 6 columns: "  [OK]", "[HIBA]", " [N/A]". OK is green, HIBA red and N/A
// plain. An advice line keeps its embedded newline, and a continuation line is printed without the
// prefix.
TEST(CapabilityReportPrint, LineFormsAndColours) {
    capability_report_record r{};
    r.line_count = 5;
    r.lines[0] = {caps_line_kind::feature, caps_result::ok, " GL_ARB_SHADOW"};
    r.lines[1] = {caps_line_kind::feature, caps_result::error, " GL_ATI_PN_TRIANGLES"};
    r.lines[2] = {caps_line_kind::feature, caps_result::not_available, " WGL_EXT_SWAP_CONTROL"};
    r.lines[3] = {caps_line_kind::advice, caps_result::none, " Egy\n       ketto"};
    r.lines[4] = {caps_line_kind::continuation, caps_result::none, "       harom"};
    CaptureStdout();
    gl_caps_print(r);
    const std::string bold = "\033[1m\033[39m", normal = "\033[0m\033[39m";
    const std::string label_shadow = " GL_ARB_SHADOW" + std::string(52, ' ');
    const std::string label_pn = " GL_ATI_PN_TRIANGLES" + std::string(46, ' ');
    const std::string label_swap = " WGL_EXT_SWAP_CONTROL" + std::string(45, ' ');
    EXPECT_EQ(GetCapturedStdout(),
              bold + "g_Int:" + normal + label_shadow + bold + "  [\033[32mOK" + bold + "]\n" +  //
                  bold + "g_Int:" + normal + label_pn + bold + "[\033[31mHIBA" + bold + "]\n" +   //
                  bold + "g_Int:" + normal + label_swap + bold + " [" + normal + "N/A" + bold + "]\n" +
                  bold + "g_Int:" + normal + " Egy\n       ketto\n" + "       harom\n");
}

// ---- The Windows program's form of the report ----

namespace {

// Part of what wine over Mesa's llvmpipe lists: no PN triangles, no 3dfx gamma, the
// WGL swap control beside the GL extensions.
const char* const wine_llvmpipe =
    "GL_ARB_depth_texture GL_ARB_fragment_program GL_ARB_fragment_shader GL_ARB_multitexture "
    "GL_ARB_shader_objects GL_ARB_shadow GL_ARB_shadow_ambient GL_ARB_vertex_buffer_object "
    "GL_ARB_vertex_shader GL_EXT_texture_env_combine WGL_ARB_extensions_string "
    "WGL_ARB_pixel_format WGL_EXT_swap_control";

// The entry point and unit count are not in the extension string, so they are set after parsing.
gl_extension_flags windows_read(const char* extensions, bool pn_entry, int units) {
    gl_extension_flags e = gl_extensions_listed(extensions);
    e.pn_entry_found = pn_entry;
    e.max_texture_units = units;
    return e;
}

// Keeps only feature lines, so note lines inserted after the PN line don't shift the comparison.
std::vector<std::string> features_of(const capability_report_record& r) {
    std::vector<std::string> out;
    for (const std::string& line : lines_of(r))
        if (line[0] == 'F') out.push_back(line);
    return out;
}

}  // namespace

// A name found anywhere in the string counts: GL_ARB_shadow matches inside GL_ARB_shadow_ambient,
// but a longer name is not found in a shorter one. A null or empty list, or an empty name, gives
// false.
TEST(CapabilityDecisionsWindows, ExtensionStringIsSearchedBySubstring) {
    const struct {
        const char* extensions;
        const char* name;
        bool listed;
    } cases[] = {
        {wine_llvmpipe, "GL_ARB_multitexture", true},
        {wine_llvmpipe, "WGL_EXT_swap_control", true},
        {wine_llvmpipe, "GL_ATI_pn_triangles", false},
        {wine_llvmpipe, "WGL_3DFX_gamma_control", false},
        {wine_llvmpipe, "GLX_SGI_swap_control", false},
        // A substring test: the longer name lists the shorter one as well.
        {"GL_ARB_shadow_ambient", "GL_ARB_shadow", true},
        {"GL_ARB_multitexture", "GL_ARB_multitexture_extra", false},
        {"", "GL_ARB_multitexture", false},
        {nullptr, "GL_ARB_multitexture", false},
        {wine_llvmpipe, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gl_extension_listed(c.extensions, c.name), c.listed);
    }
    // The WGL swap control fills wgl_swap_control only; the GLX swap_control flag stays false.
    const gl_extension_flags e = gl_extensions_listed(wine_llvmpipe);
    EXPECT_TRUE(e.multitexture && e.vertex_buffer_object && e.vertex_shader && e.fragment_shader);
    EXPECT_TRUE(e.depth_texture && e.shadow && e.wgl_swap_control);
    EXPECT_FALSE(e.pn_triangles || e.gamma_3dfx || e.swap_control);
}

// On the Windows path the vertex shader line comes before the fragment shader line. The gamma and
// GLX swap lines report HIBA rather than N/A, since both are looked up in the string. The fourth
// argument is the post-effects setting.
TEST(CapabilityDecisionsWindows, OrderAndLabelsOfTheFeatureLines) {
    const auto opengl = gl_caps_decide_win32(windows_read(wine_llvmpipe, false, 8), 0, 0, 1);
    EXPECT_EQ(features_of(opengl), (std::vector<std::string>{
                                       "F GL_ARB_MULTITEXTURE OK", "F GL_ARB_VERTEX_BUFFER_OBJECT OK",
                                       "F GL_ARB_VERTEX_SHADER OK", "F GL_ARB_FRAGMENT_SHADER OK",
                                       "F GL_ATI_PN_TRIANGLES HIBA", "F GL_ARB_DEPTH_TEXTURE OK",
                                       "F GL_ARB_SHADOW OK", "F WGL_3DFX_GAMMA_CONTROL HIBA",
                                       "F GLX_SGI_SWAP_CONTROL HIBA", "F WGL_EXT_SWAP_CONTROL OK"}));
    EXPECT_EQ(lines_of(opengl).back(), "A Egy menetben felfesziheto texturak szama: 8");
    const capability_flags& f = opengl.flags;
    EXPECT_EQ(f.has_multitexture, 1);
    EXPECT_EQ(f.VP, 1);
    EXPECT_EQ(f.HW_SH, 1);
    EXPECT_EQ(f.has_pn_triangles, 0);
    EXPECT_EQ(f.shadows_enabled, 1);
    EXPECT_EQ(f.texture_units, 8);

    // Every API but OpenGL names nine features in its second form.
    for (uint8_t api : {1, 2, 3, 200}) {
        const auto other = gl_caps_decide_win32(windows_read(wine_llvmpipe, false, 8), api, 0, 1);
        EXPECT_EQ(features_of(other), (std::vector<std::string>{
                                          "F MULTITEXTURAZAS OK", "F VERTEX_BUFFER_OBJECTEK OK",
                                          "F VERTEX_SHADER OK", "F PIXEL_SHADER OK",
                                          "F GL_ATI_PN_TRIANGLES HIBA", "F OPT_RTDPTH OK", "F OPT_SHDW OK",
                                          "F OPT_GAMMA HIBA", "F OPT_2SYNC HIBA", "F OPT_VSYNC OK"}))
            << static_cast<int>(api);
    }
}

TEST(CapabilityDecisionsWindows, MissingMultitextureIsStubbedAndSkipsTheUnitCount) {
    for (uint8_t api : {0, 1}) {
        // The 19 characters of GL_ARB_multitexture are replaced by a case-changed spelling, which
        // the case-sensitive search does not find.
        const std::string listed = std::string(wine_llvmpipe).replace(
            std::string(wine_llvmpipe).find("GL_ARB_multitexture"), 19, "GL_ARB_multiTEXTURE");
        const auto r = gl_caps_decide_win32(windows_read(listed.c_str(), false, 8), api, 0, 1);
        const auto lines = lines_of(r);
        // The label is padded so both forms have the same length: GL_ARB_MULTITEXTURE is four
        // characters longer than MULTITEXTURAZAS, so four spaces become eight.
        EXPECT_EQ(lines.front(), api == 0 ? "F NINCS GL_ARB_MULTITEXTURE! Sulyos hiba! Kiserlet a folytatasra    HIBA"
                                          : "F NINCS MULTITEXTURAZAS! Sulyos hiba! Kiserlet a folytatasra        HIBA");
        EXPECT_EQ(r.multitexture_stubbed, 1);
        EXPECT_EQ(r.flags.has_multitexture, 0);
        EXPECT_EQ(r.flags.texture_units, 1);
        // One unit cannot carry the shadow maps.
        EXPECT_EQ(r.flags.shadows_enabled, 0);
        for (const auto& line : lines) EXPECT_EQ(line.find("texturak szama"), std::string::npos);
    }
}

// The result and flag follow the entry point alone. An entry point that is found but not listed
// adds two engine note lines right after the PN line, at indexes 5 and 6. Shadows are unaffected
// throughout.
TEST(CapabilityDecisionsWindows, PnTrianglesByListingAndEntryPoint) {
    const struct {
        bool listed;
        bool entry;
        const char* result;
        uint8_t flag;
        bool note;
    } cases[] = {
        {true, true, "OK", 1, false},
        {true, false, "HIBA", 0, false},
        {false, true, "OK", 1, true},  // offered but not listed: an old driver
        {false, false, "HIBA", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.listed) + std::to_string(c.entry));
        std::string extensions = wine_llvmpipe;
        if (c.listed) extensions += " GL_ATI_pn_triangles";
        const auto r = gl_caps_decide_win32(windows_read(extensions.c_str(), c.entry, 8), 0, 0, 1);
        const auto lines = lines_of(r);
        EXPECT_EQ(lines[4], std::string("F GL_ATI_PN_TRIANGLES ") + c.result);
        EXPECT_EQ(r.flags.has_pn_triangles, c.flag);
        // Read from r.lines, because lines_of shows engine lines as "C" like continuations.
        EXPECT_EQ(r.lines[5].kind == caps_line_kind::engine, c.note);
        if (c.note) {
            EXPECT_STREQ(r.lines[5].text, "A TRUFORM tamogatva van, de nincs jelentve. ");
            EXPECT_EQ(r.lines[6].kind, caps_line_kind::engine);
            EXPECT_STREQ(r.lines[6].text, "       Lehetseges, hogy a grafikus meghajtoprogram regi.");
        }
        EXPECT_EQ(r.flags.shadows_enabled, 1);
    }
}

// When gamma control is listed and effects are off (-1), the switch becomes 1 and the ramp is
// loaded. When listed with effects on, the switch comes back -1 and nothing is loaded. When not
// listed, the switch is 0 and the line reads HIBA whatever the effects.
TEST(CapabilityDecisionsWindows, GammaSwitchFollowsTheListingAndTheEffects) {
    const struct {
        bool listed;
        int8_t post_effects;
        int8_t gamma_switch;
        uint8_t load;
        const char* result;
    } cases[] = {
        {true, -1, 1, 1, "OK"},    // effects off: the ramp carries the fade
        {true, 1, -1, 0, "OK"},    // effects on: the switch is left as it was
        {false, -1, 0, 0, "HIBA"},
        {false, 1, 0, 0, "HIBA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.listed) + " " + std::to_string(c.post_effects));
        std::string extensions = wine_llvmpipe;
        if (c.listed) extensions += " WGL_3DFX_gamma_control";
        const auto r = gl_caps_decide_win32(windows_read(extensions.c_str(), false, 8), 0, 0, c.post_effects);
        EXPECT_EQ(r.gamma_switch, c.gamma_switch);
        EXPECT_EQ(r.gamma_ramp_load, c.load);
        EXPECT_EQ(lines_of(r)[7], std::string("F WGL_3DFX_GAMMA_CONTROL ") + c.result);
    }
}

// Replacing either shader's name with "X" hides it, which clears both HW_SH and SH_A even though
// SH_A came in as 1. With both shaders present, both stay 1.
TEST(CapabilityDecisionsWindows, EitherShaderMissingClearsGlslAndShA) {
    const struct {
        const char* drop;
        uint8_t hw_sh;
    } cases[] = {{"GL_ARB_vertex_shader", 0}, {"GL_ARB_fragment_shader", 0}, {"", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drop);
        std::string extensions = wine_llvmpipe;
        if (*c.drop) extensions.replace(extensions.find(c.drop), strlen(c.drop), "X");
        const auto r = gl_caps_decide_win32(windows_read(extensions.c_str(), false, 8), 0, 1, 1);
        EXPECT_EQ(r.flags.HW_SH, c.hw_sh);
        EXPECT_EQ(r.flags.SH_A, c.hw_sh);
    }
}

// Engine lines carry their own bold prefix, "e_Int: " with a trailing space, instead of the
// "g_Int:" of feature and advice lines, and then their text in normal weight.
TEST(CapabilityReportPrint, EngineNoteLine) {
    capability_report_record r{};
    r.line_count = 1;
    r.lines[0] = {caps_line_kind::engine, caps_result::none, "A TRUFORM tamogatva van, de nincs jelentve. "};
    CaptureStdout();
    gl_caps_print(r);
    EXPECT_EQ(GetCapturedStdout(), "\033[1m\033[39me_Int: \033[0m\033[39mA TRUFORM tamogatva van, de nincs jelentve. \n");
}
