// The 128 screen text lines and the bitmap text they are written with. The table and
// the order of the draws are plain logic; only draw_text talks to GL and GLUT.
#include "graphics/text_lines.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "graphics/gl_state.h"

text_line_record text_lines[text_line_count];

namespace {

bool line_valid(int line) { return line >= 0 && line < text_line_count; }

}  // namespace

int text_line_set(int line, const char* text, int shadow, float x, float y, float r, float g,
                  float b, float a, int font) {
    if (!line_valid(line) || !text) return 0;
    for (float v : {x, y, r, g, b, a}) {
        if (!std::isfinite(v)) return 0;
    }
    text_line_record& entry = text_lines[line];
    entry.shown = 1;
    entry.shadow = static_cast<uint8_t>(shadow);
    // The text may be the line's own buffer (a rewrite of the same line).
    const size_t length = strnlen(text, text_line_text_limit);
    memmove(entry.text, text, length);
    entry.text[length] = 0;
    entry.x = x;
    entry.y = y;
    entry.r = r;
    entry.g = g;
    entry.b = b;
    entry.a = a;
    entry.font = static_cast<int8_t>(static_cast<uint8_t>(font));
    return 1;
}

int text_line_hide(int line) {
    if (!line_valid(line)) return 0;
    text_lines[line].shown = 0;
    return 1;
}

void* text_font_of(int font) {
    switch (font) {
        case 0: return GLUT_BITMAP_HELVETICA_10;
        case 1: return GLUT_BITMAP_HELVETICA_12;
        case 2: return GLUT_BITMAP_HELVETICA_18;
        case 3: return GLUT_BITMAP_TIMES_ROMAN_24;
        case 4: return GLUT_BITMAP_8_BY_13;
        case 5: return GLUT_BITMAP_9_BY_15;
        default: return nullptr;
    }
}

int text_line_steps(const text_line_record& line, text_draw_step out[2], platform_form form) {
    auto set = [form](uint8_t flag) { return form == platform_windows ? flag == 1 : flag != 0; };
    if (!set(line.shown)) return 0;
    int n = 0;
    if (set(line.shadow)) {
        out[n++] = {line.text, line.x + text_shadow_offset, line.y + text_shadow_offset, {0, 0, 0, 1}, line.font};
    }
    out[n++] = {line.text, line.x, line.y, {line.r, line.g, line.b, line.a}, line.font};
    return n;
}

// The table tests run without GLUT and without a context.
bool text_drawing_ready() { return glutGet(GLUT_INIT_STATE) && glXGetCurrentContext() != nullptr; }

void draw_text(const char* text, float x, float y, int font) {
    if (text_drawing_ready()) text_write(text, x, y, font);
}

void text_write(const char* text, float x, float y, int font) {
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_ONE, GL_ONE);
    // Each text brings its own projection and gives it back, so a frame with many texts
    // never fills the (short) projection stack.
    screen_space_push();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glRasterPos2f(x, y);
    void* face = text_font_of(font);
    if (face && text) {
        for (const char* c = text; *c; ++c) glutBitmapCharacter(face, static_cast<unsigned char>(*c));
    }
    screen_space_pop();
}

void text_lines_draw() {
    bool checked = false;
    for (const text_line_record& line : text_lines) {
        text_draw_step steps[2];
        const int n = text_line_steps(line, steps);
        if (n == 0) continue;
        if (!checked) {
            if (!text_drawing_ready()) return;
            checked = true;
        }
        for (int k = 0; k < n; ++k) {
            glColor4fv(steps[k].colour);
            text_write(steps[k].text, steps[k].x, steps[k].y, steps[k].font);
        }
    }
}
