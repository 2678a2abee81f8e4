// The frame renderer: per-frame updates, the frame clock and the drawing of a frame.
// For now only the frame clock's rates, which the camera's easing divides by.
#pragma once

extern double frame_rate;  // measured frames per second
extern double step_rate;   // frame_rate clamped to 25..2000: animation steps divide by it
