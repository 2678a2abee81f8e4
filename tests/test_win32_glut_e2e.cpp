// Bitmap text of our GLUT layer over Win32 and WGL, under Wine on this test's Xvfb:
// tests/win32/glut_text_probe.cpp (glut-text-probe.exe of the Windows build) draws with
// the six fonts the engine uses and reports raster advances, glutBitmapWidth and inked
// columns. Every character, the space too, moves the raster position on by its width,
// as GLUT's bitmap fonts do, and the drawing leaves no GL error.
//
// Skipped when the probe or Wine is missing, unless ENGINE_WIN32_REQUIRED=1 (the test
// command sets it), and in the sanitizer build, which adds nothing to a program that
// only drives Wine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int font_count = 6;

struct probe_facts {
    int window_width = -1, window_height = -1;
    int error = -1;
    std::map<int, int> advance[font_count];  // character -> raster advance
    std::map<int, int> width[font_count];    // character -> glutBitmapWidth
    int ink[font_count][3];                  // right ink column of "I", 0..2 spaces, "I"
};

probe_facts facts;
std::string missing;   // what stops the tests, empty when nothing does
std::string output;    // the probe's whole output, for the failure messages

std::string first_existing(const std::vector<std::string>& paths) {
    for (const auto& p : paths)
        if (access(p.c_str(), X_OK) == 0) return p;
    return "";
}

int program_run(const std::string& dir, const std::string& binary, const std::vector<std::string>& words,
                std::string* out = nullptr) {
    engine_process process;
    if (!process.start(dir, words, binary)) return -1;
    const int status = process.wait_exit();
    if (out) *out = process.output;
    return status;
}

void facts_read(const std::string& text) {
    for (auto& row : facts.ink)
        for (int& v : row) v = -2;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        int a = 0, b = 0, c = 0, d = 0;
        if (kind == "window" && words >> a >> b) {
            facts.window_width = a;
            facts.window_height = b;
        } else if (kind == "advance" && words >> a >> b >> c >> d && a >= 0 && a < font_count) {
            facts.advance[a][b] = c;
            facts.width[a][b] = d;
        } else if (kind == "ink" && words >> a >> b >> c && a >= 0 && a < font_count && b >= 0 && b < 3) {
            facts.ink[a][b] = c;
        } else if (kind == "error" && words >> a) {
            facts.error = a;
        }
    }
}

class Win32Glut : public testing::Test {
protected:
    static void SetUpTestSuite() {
#if defined(__SANITIZE_ADDRESS__)
        missing = "the sanitizer build does not run Wine";
        return;
#endif
        const char* binary = std::getenv("ENGINE_WIN32_BINARY");
        const fs::path exe_dir = binary && *binary ? fs::path(binary).parent_path()
                                                   : fs::path(ENGINE_SOURCE_DIR "/build-win32");
        const std::string probe = (exe_dir / "glut-text-probe.exe").string();
        const std::string wine64 = first_existing({"/usr/bin/wine64", "/usr/lib/wine/wine64"});
        const std::string wineserver = first_existing({"/usr/bin/wineserver", "/usr/lib/wine/wineserver64"});
        if (!fs::exists(probe)) missing += " " + probe;
        if (wine64.empty() || wineserver.empty()) missing += " wine64 and wineserver";
        if (!missing.empty()) {
            missing = "missing:" + missing;
            return;
        }
        char pattern[] = "/tmp/engine-wine-glut-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            missing = "no temporary folder";
            return;
        }
        const std::string dir = made;
        fs::create_directories(dir + "/home");
        setenv("HOME", (dir + "/home").c_str(), 1);
        setenv("WINEPREFIX", (dir + "/prefix").c_str(), 1);
        // No mono and no gecko: the prefix is made in seconds and asks nothing.
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        setenv("WINEDEBUG", "-all", 1);
        std::string log;
        if (program_run(dir, wine64, {"wineboot", "-i"}, &log) != 0 || program_run(dir, wineserver, {"-w"}) != 0) {
            missing = "the Wine prefix could not be made " + log;
        } else if (const int status = program_run(dir, wine64, {probe}, &output); status != 0) {
            missing = "the probe ended with status " + std::to_string(status) + " (-1: by a signal): " + output;
        } else {
            facts_read(output);
        }
        program_run(dir, wineserver, {"-k"});
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    void SetUp() override {
        if (missing.empty()) return;
#if !defined(__SANITIZE_ADDRESS__)
        const char* required = std::getenv("ENGINE_WIN32_REQUIRED");
        if (required && std::strcmp(required, "1") == 0) FAIL() << missing;
#endif
        GTEST_SKIP() << missing;
    }
};

TEST_F(Win32Glut, EveryCharacterAdvancesByItsWidthTheSpaceToo) {
    for (int f = 0; f < font_count; ++f) {
        ASSERT_EQ(facts.advance[f].size(), 95u) << "font " << f << "\n" << output;
        for (const auto& [c, advance] : facts.advance[f]) {
            EXPECT_GT(advance, 0) << "font " << f << " character " << c;
            EXPECT_EQ(advance, facts.width[f][c]) << "font " << f << " character " << c;
        }
    }
    EXPECT_EQ(facts.error, 0) << "GL error after the text";
}

// The spaces show in the picture: each one moves the second "I" on by its advance.
TEST_F(Win32Glut, SpacesLeaveTheirGapInThePicture) {
    for (int f = 0; f < font_count; ++f) {
        const int space = facts.advance[f][' '];
        EXPECT_GT(facts.ink[f][0], 0) << "font " << f << " drew nothing\n" << output;
        EXPECT_EQ(facts.ink[f][1] - facts.ink[f][0], space) << "font " << f;
        EXPECT_EQ(facts.ink[f][2] - facts.ink[f][0], 2 * space) << "font " << f;
    }
}

// The window size glutGet reports is the client area asked for, not the framed window.
TEST_F(Win32Glut, WindowSizeIsTheClientArea) {
    EXPECT_EQ(facts.window_width, 320);
    EXPECT_EQ(facts.window_height, 120);
}

}  // namespace
