// The 128 screen text lines and the bitmap text they are written with.
#include "graphics/text_lines.h"

// No text line is shown yet.
void text_lines_draw() {}
