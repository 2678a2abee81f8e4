// Game-mode strings of the Windows program's GLUT layer: what each form names, and how
// a request meets and fills in the display's modes.
#include <gtest/gtest.h>

#include "platform/win32/glut_mode.h"

// Each form names width x height, then :depth, then @refresh, and a field left unnamed reads -1;
// "640x480@75", for example, gives 640, 480, -1 and 75, and an unreadable string is expected to
// leave every field at -1 as well as invalid.
TEST(GlutModeString, ReadsEachFieldThatIsNamed) {
    const struct {
        const char* text;
        bool valid;
        int width, height, depth, refresh;
    } cases[] = {
        {"1024x768:32", true, 1024, 768, 32, -1},
        {"800x600:16", true, 800, 600, 16, -1},
        {"1024x768:32@60", true, 1024, 768, 32, 60},
        {"1280x960", true, 1280, 960, -1, -1},
        {"640x480@75", true, 640, 480, -1, 75},
        {":16", true, -1, -1, 16, -1},
        {"@85", true, -1, -1, -1, 85},
        // Unreadable strings name nothing, so no game mode is possible with them.
        {"", false, -1, -1, -1, -1},
        {"1024", false, -1, -1, -1, -1},
        {"1024x", false, -1, -1, -1, -1},
        {"1024x768:", false, -1, -1, -1, -1},
        {"1024x768:32@", false, -1, -1, -1, -1},
        {"1024x768:32 ", false, -1, -1, -1, -1},
        {"1024x768:32@-56", false, -1, -1, -1, -1},
        {"999999x768", false, -1, -1, -1, -1},
        {"0x0", false, -1, -1, -1, -1},
    };
    // SCOPED_TRACE tags each failure with the string under test, so one failing row in the table
    // can be told apart from the rest.
    for (const auto& c : cases) {
        const glut_mode_request r = glut_mode_parse(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(r.valid, c.valid);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.depth, c.depth);
        EXPECT_EQ(r.refresh, c.refresh);
    }
    EXPECT_FALSE(glut_mode_parse(nullptr).valid);
}

// Only the fields a request names must equal the desktop's {1024, 768, 32, 60}, so ":32" matches
// it; "bad" is invalid and matches nothing.
TEST(GlutModeString, MatchesOnlyTheFieldsItNames) {
    const glut_display_mode desktop = {1024, 768, 32, 60};
    const struct {
        const char* text;
        bool matches;
    } cases[] = {
        {"1024x768:32", true}, {"1024x768", true},     {"1024x768:32@60", true}, {":32", true},
        {"1024x768:16", false}, {"800x600:32", false}, {"1024x768:32@75", false}, {"1024x600", false},
        {"bad", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(glut_mode_matches(glut_mode_parse(c.text), desktop), c.matches);
    }
}

TEST(GlutModeString, OpenFieldsComeFromTheDesktop) {
    const glut_display_mode desktop = {1024, 768, 24, 60};
    // The unnamed refresh is taken from the desktop, giving 800x600 at 16 bits and 60 Hz.
    const glut_display_mode m = glut_mode_resolve(glut_mode_parse("800x600:16"), desktop);
    EXPECT_EQ(m.width, 800);
    EXPECT_EQ(m.height, 600);
    EXPECT_EQ(m.depth, 16);
    EXPECT_EQ(m.refresh, 60);
    // An invalid request is expected to resolve to the desktop's own mode.
    const glut_display_mode same = glut_mode_resolve(glut_mode_parse("nonsense"), desktop);
    EXPECT_EQ(same.width, 1024);
    EXPECT_EQ(same.depth, 24);
}
