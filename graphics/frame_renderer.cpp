// The frame renderer: per-frame updates, the frame clock and the drawing of a frame.
// For now only the frame clock's rates, which the camera's easing divides by.
#include "graphics/frame_renderer.h"

double frame_rate = 40.0;
double step_rate = 40.0;
