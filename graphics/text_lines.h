// The 128 screen text lines and the bitmap text they are written with.
#pragma once

// Draws every shown text line.
void text_lines_draw();
