// The outside operations the show's scripts run through: clock, frame, camera easing,
// music and the final shutdown. The program uses the engine's own; a test puts its own
// in their place to play the whole show against a fake clock without GL.
#pragma once

#include <cstdint>

struct show_hook_table {
    float (*clock)();      // seconds, as clock_seconds
    void (*draw)();        // one frame, as render_frame
    void (*ease)();        // one easing step toward camera_target, as camera_follow
    int (*music)(const char* name, int slot, uint8_t loop);  // as music_play
    void (*shutdown)();    // ends the process, as engine_shutdown
};
extern show_hook_table show_hooks;

// Puts the engine's own operations back.
void show_hooks_reset();
