// Text lines against a real context: a shown line appears in its colour where it was
// placed, unknown fonts and empty texts write nothing, and drawing every line leaves
// no GL error and both matrix stacks as they were.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <cstring>
#include <vector>

#include "core/engine_state.h"
#include "graphics/text_lines.h"
#include "support/test_support.h"

namespace {

constexpr int window_width = 256;
constexpr int window_height = 256;

struct lit_count {
    int any;       // pixels not black
    int coloured;  // pixels whose red is bright and whose green and blue are dark
};

// Pixels of the rectangle given with a top-left origin, as the lines place things.
lit_count lit_in(int left, int top, int width, int height) {
    const std::vector<unsigned char> p = gl_read_pixels(left, window_height - top - height, width, height);
    lit_count count = {0, 0};
    for (size_t i = 0; i < p.size(); i += 4) {
        count.any += p[i] + p[i + 1] + p[i + 2] > 0;
        count.coloured += p[i] > 200 && p[i + 1] < 40 && p[i + 2] < 40;
    }
    return count;
}

struct text_lines_gl : testing::Test {
    text_lines_gl() {
        gl_context_open(window_width, window_height);
        glViewport(0, 0, window_width, window_height);
        std::memset(text_lines, 0, sizeof text_lines);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        while (glGetError() != GL_NO_ERROR) {
        }
        modelview_depth = integer_of(GL_MODELVIEW_STACK_DEPTH);
        projection_depth = integer_of(GL_PROJECTION_STACK_DEPTH);
    }
    ~text_lines_gl() override { std::memset(text_lines, 0, sizeof text_lines); }

    void expect_clean() {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(integer_of(GL_MODELVIEW_STACK_DEPTH), modelview_depth);
        EXPECT_EQ(integer_of(GL_PROJECTION_STACK_DEPTH), projection_depth);
    }

    int modelview_depth = 0;
    int projection_depth = 0;
};

}  // namespace

TEST_F(text_lines_gl, ALineAppearsInItsColourWhereItWasPlaced) {
    // Times Roman 24 with its baseline at the middle of the picture, left half.
    ASSERT_EQ(text_line_set(7, "HHHH", 1, 0.1f, 0.5f, 1, 0, 0, 1, 3), 1);
    text_lines_draw();
    expect_clean();
    const lit_count text = lit_in(0, 100, 128, 28);  // the rows just above the baseline
    EXPECT_GT(text.coloured, 50);
    EXPECT_EQ(lit_in(0, 0, 256, 90).any, 0);      // nothing far above
    EXPECT_EQ(lit_in(0, 140, 256, 116).any, 0);   // nor below
    EXPECT_EQ(lit_in(140, 90, 116, 50).any, 0);   // nor right of it
    // The state the text leaves: depth test, blending and texturing off.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(text_lines_gl, HiddenLinesUnknownFontsAndEmptyTextsWriteNothing) {
    ASSERT_EQ(text_line_set(0, "HHHH", 0, 0.1f, 0.5f, 1, 1, 1, 1, 6), 1);
    ASSERT_EQ(text_line_set(1, "HHHH", 0, 0.1f, 0.5f, 1, 1, 1, 1, -1), 1);
    ASSERT_EQ(text_line_set(2, "", 1, 0.1f, 0.5f, 1, 1, 1, 1, 3), 1);
    ASSERT_EQ(text_line_set(3, "HHHH", 0, 0.1f, 0.5f, 1, 1, 1, 1, 3), 1);
    ASSERT_EQ(text_line_hide(3), 1);
    glEnable(GL_DEPTH_TEST);
    text_lines_draw();
    expect_clean();
    EXPECT_EQ(lit_in(0, 0, 256, 256).any, 0);
    // Font 6 still switches the depth test off on its way.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

// Every line shown, each with a shadow: 256 texts in one frame, far more than the
// projection stack could hold if the texts kept their matrices pushed.
TEST_F(text_lines_gl, EveryLineDrawnLeavesTheStacksBalanced) {
    for (int line = 0; line < text_line_count; ++line) {
        ASSERT_EQ(text_line_set(line, "x", 1, (line % 16) / 16.0f, 0.1f + (line / 16) / 9.0f, 1, 1, 1, 1, line % 6),
                  1);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, 0, 0);  // text ignores whatever the modelview holds
    text_lines_draw();
    expect_clean();
    EXPECT_GT(lit_in(0, 0, 256, 256).any, 100);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 5.0f);  // and gives it back
    EXPECT_EQ(integer_of(GL_MATRIX_MODE), GL_MODELVIEW);
    glLoadIdentity();
}
