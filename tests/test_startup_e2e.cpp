// The real engine program under Xvfb: the start-up transcript byte for byte, the end
// through Escape, the shutdown lines, the exit status and the log file.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "support/test_support.h"

namespace {

const std::string B = "\033[1m\033[39m";  // bold, prefixes and brackets
const std::string N = "\033[0m\033[39m";  // normal, message text
const std::string R = "\033[31m";
const std::string G = "\033[32m";

std::string latin2(const char* text) { return text_to_latin2(text); }

std::string failed_try(const char* mode) {
    return B + "g_Int: " + N + latin2("Aktiválás: ") + mode + R + " SIKERTELEN\a\n" + B + B + "g_Int: " + N +
           "A DEPTH_BUFFER, DOUBLE_BUFFER, RGBA sikertelen\n";
}

// The transcript up to the refresh-rate line, for the given first mode string, with the
// GPU strings this test's own context reports (the same Mesa the engine gets).
std::string expected_start(bool settings_found, const char* first_mode, bool gl_report) {
    std::string s = B + "\n" + B + "e_Int: " + N +
                    text_to_cp852("A grafikus motor elindult (CPU: x86), beállítások alkalmazása...") + "\n";
    s += B + "e_Int: " + N + latin2("Memória (512 Mbájt) lefoglalása.") + std::string(114, '.') + B + " [" + G +
         "OK" + B + "]\n";
    s += B + "e_Int: " + N + "PRE_g_Init... \n";
    s += B + "g_Int: " + N + "Beallitasok alkalmazasa... \n";
    if (!settings_found) s += B + "g_Int: " + N + "Nincs CONFIG, folytatas az eloredefinialt ertekekkel... \n";
    s += failed_try(first_mode) + failed_try("1024x768:32") + failed_try("800x600:16");
    s += B + "g_Int: " + R + latin2("Nincs hardveres gyorsítás.\n");  // bold red
    s += B + "g_Int: " + N + latin2("Kísérlet a folytatásra ablakos módban...\n");
    if (gl_report) {
        gl_context_open(64, 64);
        const std::string vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
        const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        s += B + "\ng_Int: " + N + "GPU: " + B + vendor + " " + renderer;
        std::string label = latin2(" Az OpenGL verziója ") + version.substr(0, 3);
        label.append(66 - label.size(), ' ');
        s += B + "\ng_Int:" + N + label + B + "  [" + G + "OK" + B + "]";
    }
    s += B + "\ng_Int:" + N + " ...RGBA\n       ...FRQ ";
    return s;
}

const std::string shutdown_lines = B + "g_Int: " + N + latin2("Ablakok bezárása...") + B + "\ne_Int: " + N +
                                   latin2("Tárolók felszabadítása...\n") + B + "e_Int: " + N +
                                   latin2("Program lezárása...\n");

// The capability report of graphics initialisation on Mesa; a graphics API other than
// OpenGL renames the depth-texture and shadow labels.
std::string capability_report(bool opengl) {
    const struct {
        const char* label;
        const char* result;
    } lines[] = {
        {" GL_ARB_MULTITEXTURE", "OK"},  {" GL_ARB_VERTEX_BUFFER_OBJECT", "OK"},
        {" GL_ARB_FRAGMENT_SHADER", "OK"}, {" GL_ARB_VERTEX_SHADER", "OK"},
        {" GL_ATI_PN_TRIANGLES", "HIBA"}, {opengl ? " GL_ARB_DEPTH_TEXTURE" : " OPT_RTDPTH", "OK"},
        {opengl ? " GL_ARB_SHADOW" : " OPT_SHDW", "OK"}, {" WGL_3DFX_GAMMA_CONTROL", "N/A"},
        {" GLX_SGI_SWAP_CONTROL", "OK"}, {" WGL_EXT_SWAP_CONTROL", "N/A"},
    };
    std::string s;
    for (const auto& line : lines) {
        std::string label = line.label;
        label.append(66 - label.size(), ' ');
        s += B + "g_Int:" + N + label;
        const std::string word = line.result;
        if (word == "OK") s += B + "  [" + G + "OK" + B + "]\n";
        if (word == "HIBA") s += B + "[" + R + "HIBA" + B + "]\n";
        if (word == "N/A") s += B + " [" + N + "N/A" + B + "]\n";
    }
    return s + B + "g_Int:" + N + " Egy menetben felfesziheto texturak szama: 8\n";
}

struct start_case {
    const char* name;
    const char* settings;  // null: no settings file
    const char* first_mode;
    bool gl_report;
};

std::vector<std::string> engine_binaries() {
    std::vector<std::string> binaries = {ENGINE_BINARY};
#ifdef ENGINE_SSE_BINARY
    binaries.push_back(ENGINE_SSE_BINARY);
#endif
    return binaries;
}

}  // namespace

TEST(StartupTranscript, BytesShutdownExitStatusAndLogFile) {
    const start_case cases[] = {
        {"no settings file", nullptr, "1024x768:32", true},
        {"preset 3 at 60 Hz", "1\n3\n1\n60\n", "1024x768:32@60", true},
        {"preset 1, 16-bit", "3\n1\n0\n0\n", "800x600:16", false},
        {"Direct3D line, preset 5", "2\n5\n1\n59\n", "1280x960:32", false},
    };
    for (const std::string& binary : engine_binaries()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(binary + ": " + c.name);
            temp_tree tree;
            tree.write("bin/ostavin.log", "kept only without settings");
            if (c.settings) tree.write("INFO/config.nfo", c.settings);

            engine_process engine;
            ASSERT_TRUE(engine.start(tree.bin(), {}, binary));
            ASSERT_TRUE(engine.wait_for_output("Hz\n")) << engine.output;
            const std::string expected = expected_start(c.settings != nullptr, c.first_mode, c.gl_report);
            ASSERT_EQ(engine.output.substr(0, expected.size()), expected);
            // The refresh rate is whatever GLUT reports for a window: a number alone up to
            // the line's end, however much of the next lines has arrived by now.
            const size_t rate_end = engine.output.find("Hz\n", expected.size());
            ASSERT_NE(rate_end, std::string::npos);
            const std::string rate = engine.output.substr(expected.size(), rate_end - expected.size());
            EXPECT_FALSE(rate.empty());
            EXPECT_EQ(rate.find_first_not_of("-0123456789"), std::string::npos) << rate;

            // Start-up deletes the log only after reading the settings; shutdown always.
            EXPECT_EQ(tree.exists("bin/ostavin.log"), c.settings == nullptr);

            ASSERT_TRUE(x11_send_key("Escape"));
            EXPECT_EQ(engine.wait_exit(), 0);
            const std::string after = engine.output.substr(rate_end + 3);
            EXPECT_EQ(after, capability_report(c.gl_report) + shutdown_lines);
            EXPECT_FALSE(tree.exists("bin/ostavin.log"));
        }
    }
}

TEST(StartupTranscript, UnknownWordAndChainStartTheSame) {
    for (const char* word : {"NOLOGO", "CHAIN", "something"}) {
        SCOPED_TRACE(word);
        temp_tree tree;
        engine_process engine;
        ASSERT_TRUE(engine.start(tree.bin(), {word}));
        ASSERT_TRUE(engine.wait_for_output("Hz\n"));
        const std::string expected = expected_start(false, "1024x768:32", true);
        EXPECT_EQ(engine.output.substr(0, expected.size()), expected);
        ASSERT_TRUE(x11_send_key("q"));
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}
