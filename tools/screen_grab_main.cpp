// screen_grab FOLDER SECONDS PID: writes a PNG of the X screen into FOLDER every SECONDS
// seconds while process PID lives (shot-0001.png, shot-0002.png, ...).
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/screen_grab.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: screen_grab FOLDER SECONDS PID\n");
        return 2;
    }
    const std::string folder = argv[1];
    const double seconds = atof(argv[2]);
    const pid_t pid = static_cast<pid_t>(atol(argv[3]));
    if (seconds <= 0 || pid <= 0) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "screen_grab: no X display\n");
        return 1;
    }
    for (int shot = 1; kill(pid, 0) == 0; ++shot) {
        usleep(static_cast<useconds_t>(seconds * 1e6));
        if (kill(pid, 0) != 0) break;
        screen_picture picture;
        char name[32];
        snprintf(name, sizeof name, "/shot-%04d.png", shot);
        if (screen_capture(display, &picture)) png_write(folder + name, picture);
    }
    XCloseDisplay(display);
    return 0;
}
