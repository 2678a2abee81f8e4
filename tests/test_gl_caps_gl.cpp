// The capability report against the real Mesa context: its console bytes, the flags it
// leaves and the silent second call.
#include <gtest/gtest.h>

#include <string>

#include "core/engine_state.h"
#include "graphics/gl_caps.h"
#include "support/test_support.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// ANSI escape pairs: bold or reset attributes, each followed by the default foreground colour, so
// the expected text matches the report's colouring byte for byte.
const std::string bold = "\033[1m\033[39m", normal = "\033[0m\033[39m";

// Builds one expected report line: the prefix, the label padded with blanks to 66 characters, then
// a bracket six characters wide ("  [OK]", "[HIBA]", " [N/A]") so every closing bracket lands in
// the same column; labels must stay within 66 characters, since the unsigned pad count is 66 minus
// the label length.
std::string feature(const char* label, const char* result) {
    std::string padded = label;
    padded.append(66 - padded.size(), ' ');
    std::string line = bold + "g_Int:" + normal + padded;
    const std::string word = result;
    // OK is coloured green and HIBA red, while any other word prints as N/A in normal text; bold
    // comes back before each closing bracket.
    if (word == "OK") return line + bold + "  [\033[32mOK" + bold + "]\n";
    if (word == "HIBA") return line + bold + "[\033[31mHIBA" + bold + "]\n";
    return line + bold + " [" + normal + "N/A" + bold + "]\n";
}

}  // namespace

TEST(CapabilityReportGl, MesaReportBytesFlagsAndSilentSecondCall) {
    gl_context_open();
    graphics_api = 0;
    CaptureStdout();
    gl_caps_report();
    const std::string first = GetCapturedStdout();
    // Ten extension lines in this fixed order, then the texture-unit count: on this context only
    // PN triangles fails, and the two WGL entries are not applicable.
    const std::string expected = feature(" GL_ARB_MULTITEXTURE", "OK") +
                                 feature(" GL_ARB_VERTEX_BUFFER_OBJECT", "OK") +
                                 feature(" GL_ARB_FRAGMENT_SHADER", "OK") +
                                 feature(" GL_ARB_VERTEX_SHADER", "OK") +
                                 feature(" GL_ATI_PN_TRIANGLES", "HIBA") +
                                 feature(" GL_ARB_DEPTH_TEXTURE", "OK") + feature(" GL_ARB_SHADOW", "OK") +
                                 feature(" WGL_3DFX_GAMMA_CONTROL", "N/A") +
                                 feature(" GLX_SGI_SWAP_CONTROL", "OK") +
                                 feature(" WGL_EXT_SWAP_CONTROL", "N/A") + bold + "g_Int:" + normal +
                                 " Egy menetben felfesziheto texturak szama: 8\n";
    EXPECT_EQ(first, expected);
    EXPECT_EQ(has_multitexture, 1);
    EXPECT_EQ(VP, 1);
    EXPECT_EQ(HW_SH, 1);
    EXPECT_EQ(SH_A, 0);
    EXPECT_EQ(has_pn_triangles, 0);
    EXPECT_EQ(shadows_enabled, 1);
    EXPECT_EQ(texture_units, 8);

    // A second call prints nothing and changes nothing, even with flags changed since.
    VP = 0;
    CaptureStdout();
    gl_caps_report();
    EXPECT_EQ(GetCapturedStdout(), "");
    // VP stays at the value set by the test instead of returning to 1, which shows that the second
    // call writes no flag.
    EXPECT_EQ(VP, 0);
}
