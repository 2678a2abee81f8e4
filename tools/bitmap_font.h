// Our own 5 x 7 pixel font for the title cards and loading pictures: capital letters,
// digits and a little punctuation, drawn into pictures at a whole-number scale.
#pragma once

#include <string>

#include "tools/image_writer.h"

constexpr int font_glyph_width = 5;
constexpr int font_glyph_height = 7;
constexpr int font_advance = 6;  // glyph width plus one column of space

// True when the character has a glyph of its own (others draw as a space).
bool font_has_glyph(char c);
// Width in pixels of the text at the scale (no space after the last glyph).
int font_text_width(const std::string& text, int scale);
// Draws the text with its top-left corner at (x, y); every glyph pixel is a scale x scale
// square of the colour, added onto the picture (so a glow drawn first stays under it).
void font_text_draw(image_rgb& image, int x, int y, const std::string& text, int scale, colour c);
