// The head-up display: the statistics lines with the load bar, the alpha of the two
// HUD panel layers, the loading log with its fade, and the start screen.
#pragma once

#include <cstddef>

#include "core/engine_state.h"

// The three lines, formatted anew on every HUD call.
constexpr int hud_line_size = 640;  // two 255-character GL strings and a number fit
struct hud_lines_record {
    char line1[hud_line_size];  // vendor, renderer and GL version
    char load_bar[16];          // the load bar chosen from frame_rate
    char line2[hud_line_size];  // memory, triangles, load bar, frames per second
    char line3[hud_line_size];  // mode, shader and buffer flags, triangles per second
};
extern hud_lines_record hud_lines;

// The load bar text for `rate` frames per second. The tests run in a fixed order and
// the last true one wins, so a rate that passes none (NaN) keeps `current`.
const char* hud_load_bar_select(double rate, const char* current);
// Formats hud_lines from gl_strings, pool_capacity, triangle_count, frame_rate,
// mode_string, HW_SH, SH_A, VP and the 3dfx layout.
void hud_lines_format(hud_lines_record& lines);

// One text of the HUD in a grey level, at a raster position in 0..1 screen units.
struct hud_text_item {
    const char* text;
    float x, y;
    float grey;
};
constexpr int hud_plan_capacity = 16;
struct hud_plan_record {
    int count;
    hud_text_item items[hud_plan_capacity];  // in drawing order
    bool start_screen;                       // draw the start screen after the items
};

// Everything of a HUD call but the GL work: the panel alphas, the lines, the log's
// shift and fade. Fills `plan` with what to draw; returns 0, with nothing changed but
// the panels' alpha (both 0), when hud_master is 0.
int hud_update(hud_plan_record& plan);

// One line of the start screen's extension list from `*offset` on: two names, up to
// and with the second blank. 1 with the line in `line` and `*offset` past it; 0 at
// the end of the list (no second blank before the end of the text, or a line that
// would pass 251 characters).
int hud_extension_line_next(const char* extensions, size_t* offset, char* line, size_t size);

// hud_update, then the drawing of its plan with the bitmap font in the 0..1 overlay
// space; each text brings its own matrices and gives them back. Without a current GL
// context or before GLUT has started, only the tables change.
void hud_draw();

// The loaders' hook after opening a file: the name (at most 255 characters are
// kept) becomes the log's incoming line, the fade goes to 1.0 and the HUD is drawn.
void hud_loading_log_add(const char* name);
