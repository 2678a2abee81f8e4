// The frame renderer: per-frame updates, the frame clock and the drawing of a frame.
// For now only the frame clock's rates and the cel-refresh cadence that the mesh
// renderer reads.
#include "graphics/frame_renderer.h"

double frame_rate = 40.0;
double step_rate = 40.0;
uint32_t cel_refresh_counter = 0;
int32_t cel_refresh_interval = 3;
uint8_t frame_byte = 0;
