// The 128 screen text lines and the bitmap text they are written with: the setters of
// the table, the pure choice of font, and the drawing over the finished frame.
#pragma once

#include "core/engine_state.h"
#include "core/platform_form.h"

// Number of bitmap fonts of draw_text: 0 Helvetica 10, 1 Helvetica 12, 2 Helvetica 18,
// 3 Times Roman 24, 4 fixed 8 x 13, 5 fixed 9 x 15.
constexpr int text_font_count = 6;
// How far down and right the black shadow of a line lies, in screen units.
constexpr float text_shadow_offset = 0.0005f;

// Shows the line with the text (its first 254 characters), the low byte of the shadow
// flag, the raster position, the colour and the low byte of the font. Returns 1, or 0
// with nothing changed when the line lies outside 0..127, the text is null or a number
// is not finite.
int text_line_set(int line, const char* text, int shadow, float x, float y, float r, float g,
                  float b, float a, int font);
// Stops drawing the line; its text and settings stay for a later text_line_set.
// Returns 1, or 0 when the line lies outside 0..127.
int text_line_hide(int line);

// The GLUT bitmap font of a font number; null for any number outside 0..5.
void* text_font_of(int font);

// One passage of draw_text or text_lines_draw, as the pure part sees it.
struct text_draw_step {
    const char* text;
    float x, y;
    float colour[4];
    int font;
};
// The draws of one line in order (black shadow first when it has one); returns how
// many, 0 for a hidden line. The Linux program takes any non-zero shown and shadow byte
// as set, the Windows program only exactly 1.
int text_line_steps(const text_line_record& line, text_draw_step out[2], platform_form form = platform_native);

// Writes the text with the font at (x, y) in 0..1 screen units with the current colour:
// depth test, blending and 2D texturing off, blend function (one, one); the matrices are
// its own 0..1 projection and identity modelview, both given back afterwards. Without a
// current context (or before GLUT has started) nothing happens.
void draw_text(const char* text, float x, float y, int font);
// Whether texts can be drawn now: GLUT has started (glutBitmapCharacter ends the program
// before that) and a context is current.
bool text_drawing_ready();
// draw_text without that check, for a caller that made it once for all its texts.
void text_write(const char* text, float x, float y, int font);
// Draws every shown line in index order.
void text_lines_draw();
