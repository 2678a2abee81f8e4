// Game-mode strings of our GLUT layer ("WxH", ":B", "@R" in any of GLUT's combinations)
// and how a request meets the display's modes. Plain functions, in both builds.
#pragma once

struct glut_mode_request {
    bool valid;   // the string named at least one field and nothing unreadable
    int width;    // -1 where the string names no value
    int height;
    int depth;
    int refresh;
};

struct glut_display_mode {
    int width;
    int height;
    int depth;
    int refresh;
};

// Parses "1024x768:32@60", "800x600", "640x480:16", "1024x768@75", ":32", "@60".
glut_mode_request glut_mode_parse(const char* text);
// Whether a display mode has every field the request names.
bool glut_mode_matches(const glut_mode_request& want, const glut_display_mode& mode);
// The request with the fields it leaves open taken from the current display mode.
glut_display_mode glut_mode_resolve(const glut_mode_request& want, const glut_display_mode& current);
