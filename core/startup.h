// Program start: the settings file, the video mode with its fallbacks and the start-up
// report, then the hand-over to graphics, scene set-up and the GLUT main loop.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/platform_form.h"

// Raw values of the settings file: the low 8 bits of each of the four lines.
struct settings_values {
    int lines_read;     // 0..4; a missing line repeats the value of the last line read
    uint8_t line[4];
};

const char* settings_file_path();
// Reads the four lines of an open settings file.
settings_values settings_read(FILE* file);
// Stores graphics API and sound, applies the preset and the refresh rate.
void settings_apply(const settings_values& values);
// Applies video preset 1..5 (others change nothing); api_line is the raw line 1 value.
void video_preset_apply(int preset, int api_line);

// The GL version label of the start-up report for a GL_VERSION string (null when the
// driver gave none), padded to 66 columns, as console bytes; the Windows program has
// its own unaccented labels.
std::string version_label(const char* version, platform_form form);
// The Windows program's engine line naming the graphics API (null for values above 3)
// and the settings that API changes: 1 and 3 lose cel shading and the screen effects,
// 2 loses the screen effects and the outlines.
const char* api_line_apply(uint8_t api);

// The start-up sequence; returns only when the GLUT main loop does.
int engine_main(int argc, char** argv);
