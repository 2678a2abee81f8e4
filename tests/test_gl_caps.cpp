// Decisions of the capability report over extension flags, and the console form of
// its lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/gl_caps.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// What Mesa's llvmpipe offers: everything but PN triangles, 8 units.
gl_extension_flags capable() {
    gl_extension_flags e{};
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
            out.push_back(std::string(l.kind == caps_line_kind::advice ? "A" : "C") + l.text);
        }
    }
    return out;
}

// The lines after the ten feature lines.
std::vector<std::string> advice_of(const capability_report_record& r) {
    std::vector<std::string> all = lines_of(r);
    return std::vector<std::string>(all.begin() + 10, all.end());
}

const char* const no_shadow_units = "A Nincs eleg texturazofutoszalag az arnyekok megjelenitesehez.";
const char* const no_shadow_hardware = "A A hardveres arnyeklekepzes nincs tamogatva.";

}  // namespace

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
        if (c.advice.empty())
            EXPECT_EQ(advice_of(r).size(), 7u) << c.units;
        else
            EXPECT_EQ(advice_of(r), c.advice) << c.units;
    }
}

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
        c.change(e);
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
