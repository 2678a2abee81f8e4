// The text-line table apart from GL: what text_line_set keeps and refuses, what hiding
// leaves, the fonts by number, and the draws a line makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/engine_state.h"
#include "graphics/text_lines.h"

namespace {

// Zeroes the global text_lines table when each test is built and torn down, so a line shown by one
// test can never leak into the next.
struct text_table : testing::Test {
    text_table() { std::memset(text_lines, 0, sizeof text_lines); }
    ~text_table() override { std::memset(text_lines, 0, sizeof text_lines); }
};

}  // namespace

// text_line_set returns 1 when it accepts a line and copies every argument into that slot of the
// table.
TEST_F(text_table, SetStoresEveryFieldAndKeepsAtMost254Characters) {
    ASSERT_EQ(text_line_set(5, "hello", 7, 0.25f, 0.5f, 0.1f, 0.2f, 0.3f, 0.4f, 3), 1);
    const text_line_record& line = text_lines[5];
    EXPECT_EQ(line.shown, 1);
    EXPECT_EQ(line.shadow, 7);  // the low byte, drawn as "has a shadow"
    EXPECT_STREQ(line.text, "hello");
    EXPECT_EQ(line.x, 0.25f);
    EXPECT_EQ(line.y, 0.5f);
    EXPECT_EQ(line.r, 0.1f);
    EXPECT_EQ(line.g, 0.2f);
    EXPECT_EQ(line.b, 0.3f);
    EXPECT_EQ(line.a, 0.4f);
    EXPECT_EQ(line.font, 3);

    // Texts up to 254 characters are kept whole, and longer ones are cut to 254, so 255 and 300
    // both end at 254. An empty text stays empty.
    const struct {
        size_t length;
        size_t kept;
    } texts[] = {{0, 0}, {253, 253}, {254, 254}, {255, 254}, {300, 254}};
    for (const auto& t : texts) {
        const std::string text(t.length, 'x');
        ASSERT_EQ(text_line_set(127, text.c_str(), 0, 0, 0, 1, 1, 1, 1, 0), 1) << t.length;
        EXPECT_EQ(std::strlen(text_lines[127].text), t.kept) << t.length;
    }
    // Its own text again, as a rewrite of the same line passes it.
    ASSERT_EQ(text_line_set(127, text_lines[127].text, 0, 0, 0, 1, 1, 1, 1, 0), 1);
    // The rewrite passes the slot's own buffer as the source, so the source and the destination
    // overlap, and the 254 characters must survive unchanged.
    EXPECT_EQ(std::strlen(text_lines[127].text), 254u);

    // The font keeps its low byte as a signed number.
    const struct {
        // For example, 258 is 256 plus 2, so 2 is kept, and 255 read as a signed byte is -1.
        int given;
        int stored;
    } fonts[] = {{5, 5}, {6, 6}, {256, 0}, {258, 2}, {255, -1}, {-1, -1}};
    for (const auto& f : fonts) {
        ASSERT_EQ(text_line_set(1, "a", 0, 0, 0, 1, 1, 1, 1, f.given), 1);
        EXPECT_EQ(text_lines[1].font, f.stored) << f.given;
    }
}

// Every refused call returns 0. The memcmp against the copy taken after one good set proves the
// whole table stays byte-identical.
TEST_F(text_table, RefusedLinesAndNumbersChangeNothing) {
    ASSERT_EQ(text_line_set(0, "kept", 1, 0.1f, 0.2f, 1, 1, 1, 1, 2), 1);
    text_line_record before[text_line_count];
    std::memcpy(before, text_lines, sizeof before);
    const float bad[] = {NAN, INFINITY, -INFINITY};
    for (int line : {-1, 128, 1 << 20}) {
        EXPECT_EQ(text_line_set(line, "x", 0, 0, 0, 1, 1, 1, 1, 0), 0) << line;
        EXPECT_EQ(text_line_hide(line), 0) << line;
    }
    // A NaN or an infinity is refused when it is given as x, y, r or a.
    for (float v : bad) {
        EXPECT_EQ(text_line_set(0, "x", 0, v, 0, 1, 1, 1, 1, 0), 0);
        EXPECT_EQ(text_line_set(0, "x", 0, 0, v, 1, 1, 1, 1, 0), 0);
        EXPECT_EQ(text_line_set(0, "x", 0, 0, 0, v, 1, 1, 1, 0), 0);
        EXPECT_EQ(text_line_set(0, "x", 0, 0, 0, 1, 1, 1, v, 0), 0);
    }
    // A null text is refused instead of being copied.
    EXPECT_EQ(text_line_set(0, nullptr, 0, 0, 0, 1, 1, 1, 1, 0), 0);
    EXPECT_EQ(std::memcmp(before, text_lines, sizeof before), 0);
}

// Hiding clears only shown, so the text and the position stay in place, and text_line_steps yields
// no draws. A later set shows the line again.
TEST_F(text_table, HideKeepsTheTextForALaterSet) {
    ASSERT_EQ(text_line_set(9, "old", 1, 0.3f, 0.4f, 1, 0, 0, 1, 1), 1);
    ASSERT_EQ(text_line_hide(9), 1);
    EXPECT_EQ(text_lines[9].shown, 0);
    EXPECT_STREQ(text_lines[9].text, "old");
    EXPECT_EQ(text_lines[9].x, 0.3f);
    text_draw_step steps[2];
    EXPECT_EQ(text_line_steps(text_lines[9], steps), 0);
    ASSERT_EQ(text_line_set(9, "new", 0, 0.3f, 0.4f, 1, 0, 0, 1, 1), 1);
    EXPECT_EQ(text_lines[9].shown, 1);
    EXPECT_STREQ(text_lines[9].text, "new");
}

// With a shadow, the first step is black, offset by text_shadow_offset on both axes, and the
// second step is the line in its own colour. Without a shadow, only that second step is left.
TEST_F(text_table, ShadowIsDrawnFirstInBlackAndOffset) {
    ASSERT_EQ(text_line_set(3, "abc", 1, 0.5f, 0.25f, 0.2f, 0.4f, 0.6f, 0.8f, 4), 1);
    text_draw_step steps[2];
    ASSERT_EQ(text_line_steps(text_lines[3], steps), 2);
    EXPECT_EQ(steps[0].x, 0.5f + text_shadow_offset);
    EXPECT_EQ(steps[0].y, 0.25f + text_shadow_offset);
    EXPECT_EQ(steps[0].colour[0], 0.0f);
    EXPECT_EQ(steps[0].colour[1], 0.0f);
    EXPECT_EQ(steps[0].colour[2], 0.0f);
    EXPECT_EQ(steps[1].x, 0.5f);
    EXPECT_EQ(steps[1].y, 0.25f);
    const float colour[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(steps[1].colour[c], colour[c]) << c;
    for (const auto& step : steps) {
        EXPECT_STREQ(step.text, "abc");
        EXPECT_EQ(step.font, 4);
    }
    ASSERT_EQ(text_line_set(3, "abc", 0, 0.5f, 0.25f, 1, 1, 1, 1, 4), 1);
    ASSERT_EQ(text_line_steps(text_lines[3], steps), 1);
    EXPECT_EQ(steps[0].x, 0.5f);
}

// On Linux a flag counts when it is nonzero, and on Windows only when it equals 1. For example,
// shown 2 with shadow 1 gives 2 draws on Linux and 0 on Windows. Shown 1 with shadow 2 gives 2
// draws on Linux and 1 on Windows.
TEST(text_flags, WindowsProgramReadsShownAndShadowAsExactlyOne) {
    const struct {
        uint8_t shown, shadow;
        int nonzero_steps;  // the Linux reading
        int exact_steps;    // the Windows reading
    } cases[] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 1, 1}, {1, 1, 2, 2},
                 {2, 0, 1, 0}, {2, 1, 2, 0}, {1, 2, 2, 1}, {255, 255, 2, 0}};
    for (const auto& c : cases) {
        text_line_record line{};
        line.shown = c.shown;
        line.shadow = c.shadow;
        text_draw_step steps[2];
        EXPECT_EQ(text_line_steps(line, steps, platform_linux), c.nonzero_steps)
            << int(c.shown) << " " << int(c.shadow);
        EXPECT_EQ(text_line_steps(line, steps, platform_windows), c.exact_steps)
            << int(c.shown) << " " << int(c.shadow);
    }
}

// Each number from 0 up to text_font_count gives a distinct non-null font. The numbers -1, 6, 127
// and -128 give null.
TEST(text_fonts, SixFontsByNumberAndNoneOtherwise) {
    for (int font = 0; font < text_font_count; ++font) EXPECT_NE(text_font_of(font), nullptr) << font;
    for (int font : {-1, 6, 127, -128}) EXPECT_EQ(text_font_of(font), nullptr) << font;
    for (int a = 0; a < text_font_count; ++a)
        for (int b = a + 1; b < text_font_count; ++b) EXPECT_NE(text_font_of(a), text_font_of(b)) << a << " " << b;
}

// Without GLUT or a context, drawing only scans the table.
TEST_F(text_table, DrawingWithoutAContextDoesNothing) {
    ASSERT_EQ(text_line_set(0, "no window", 1, 0.1f, 0.1f, 1, 1, 1, 1, 0), 1);
    // Both draw calls return without a window, and the line they scan stays shown.
    text_lines_draw();
    draw_text("no window", 0.1f, 0.1f, 0);
    EXPECT_EQ(text_lines[0].shown, 1);
}
