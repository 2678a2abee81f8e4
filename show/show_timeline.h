// The show timeline: the display and idle callback that plays the built-in show, the
// loop of a timed phase and the operations that many phases repeat every frame.
#pragma once

#include <cstdint>

constexpr int show_phase_count = 25;

// What the show keeps for the length of its run; nothing outside it changes these.
struct show_state_record {
    int phase;                  // whose frames or following set-up run; 0 before the show
    float phase_start[16];      // S1..S15 by phase number; phase 12 goes on from S11
    float main_start;           // M: phases 16 to 25 end at M plus their offset
    float sway_angle;           // degrees, 0..360
    float grey[3];              // u, w, v: the dimming noise panel of phases 11 and 12
    float tint_level;           // t: the rising tint of phases 13 and 14
    float lift, spin;           // h, r: the rising, turning figures of phase 15
    float meteor_time, swing;   // s, p of phase 16
    uint8_t ground_known;       // the eye has been over the map in phase 16
    float ground_height;        // the last height measured under the eye
};
extern show_state_record show_state;

// First display or idle call: plays the show, which ends the process.
void frame_callback();
// Plays phases 1 to 25 with their set-ups, then shuts the engine down.
void show_timeline_run();

// The loop of a phase: frames until `duration` seconds after `start` have passed, the
// test before each frame (a phase already over draws nothing). Each frame runs `body`,
// one easing step of the camera when `follow` is set, and draws.
void phase_run(int phase, float start, float duration, bool follow, void (*body)());

// Both card layers anew, shaking a little in place and size every frame.
void title_card(const char* background, const char* text);
// A new offset of noise layer 23 or 24 that keeps the screen covered.
void noise_jitter(int layer);
// The noise layer's grey brightens by 0.1 a second from black at `reference`.
void noise_ramp(int layer, float reference);
// Both noise layers at (1, 1), where nothing of them shows but they stay on: "zaj1.tga"
// 2 x 2 and "zaj3.tga" 3 x 3, grey 0.2, additive.
void noise_layers_park();
// The fade's red jumps between base and base + 2.9; green and blue are `level`.
void fade_flicker(float base, float level);
// sway_angle moves on at `rate` degrees per second, kept within 0..360.
void sway_advance(float rate);

// The angle (axis 0, 1, 2) last given to the object's rotation setter: the transform
// holds 360 minus it.
float object_angle_of(int object, int axis);
// Where a flame or an impact mark must be moved to stand on the object: its place in
// the arguments of emitter_move, which stores z negated as an object's setter does.
void emitter_point_of_object(int object, float out[3]);
