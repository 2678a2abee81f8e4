// Game-mode strings of our GLUT layer and their match against the display's modes.
#include "platform/win32/glut_mode.h"

#include <cctype>

namespace {

// Reads a positive decimal number at *p (at most 5 digits); -1 when there is none.
int number_read(const char*& p) {
    // The number must begin exactly at p; a sign or a space returns -1 and leaves p where it was.
    if (!isdigit(static_cast<unsigned char>(*p))) return -1;
    int v = 0;
    int digits = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        // A sixth digit refuses the number, which keeps the value at most 99999, so v * 10 never
        // overflows an int.
        if (++digits > 5) return -1;
        v = v * 10 + (*p++ - '0');
    }
    return v;
}

}  // namespace

glut_mode_request glut_mode_parse(const char* text) {
    // Fields the string does not name stay -1, and valid stays false until the whole string has
    // been read.
    glut_mode_request r = {false, -1, -1, -1, -1};
    if (!text) return r;
    const char* p = text;
    bool any = false;
    // Width and height only come as a pair: "800x600" gives 800 and 600, while "800", "800x" or
    // "0x600" make the whole request invalid.
    if (isdigit(static_cast<unsigned char>(*p))) {
        r.width = number_read(p);
        if (r.width <= 0 || *p != 'x') return glut_mode_request{false, -1, -1, -1, -1};
        ++p;
        r.height = number_read(p);
        if (r.height <= 0) return glut_mode_request{false, -1, -1, -1, -1};
        any = true;
    }
    // The parts must come in the order size, depth, refresh: "@60:32" reads the refresh, then
    // stops at ':', which is not the end, so it is invalid.
    if (*p == ':') {
        ++p;
        r.depth = number_read(p);
        if (r.depth <= 0) return glut_mode_request{false, -1, -1, -1, -1};
        any = true;
    }
    if (*p == '@') {
        ++p;
        r.refresh = number_read(p);
        if (r.refresh <= 0) return glut_mode_request{false, -1, -1, -1, -1};
        any = true;
    }
    if (*p != '\0' || !any) return glut_mode_request{false, -1, -1, -1, -1};
    r.valid = true;
    return r;
}

bool glut_mode_matches(const glut_mode_request& want, const glut_display_mode& mode) {
    if (!want.valid) return false;
    // Checking width > 0 covers height as well, since the parser sets the two together or not at
    // all.
    if (want.width > 0 && (want.width != mode.width || want.height != mode.height)) return false;
    if (want.depth > 0 && want.depth != mode.depth) return false;
    if (want.refresh > 0 && want.refresh != mode.refresh) return false;
    return true;
}

// For example, ":16" with a current mode of 1024x768:32@60 resolves to 1024x768:16@60; an invalid
// request returns the current mode unchanged.
glut_display_mode glut_mode_resolve(const glut_mode_request& want, const glut_display_mode& current) {
    glut_display_mode m = current;
    if (!want.valid) return m;
    if (want.width > 0) {
        m.width = want.width;
        m.height = want.height;
    }
    if (want.depth > 0) m.depth = want.depth;
    if (want.refresh > 0) m.refresh = want.refresh;
    return m;
}
