// The frame renderer: per-frame updates, the frame clock and the drawing of a frame.
// For now only the frame clock's rates and the cel-refresh cadence that the mesh
// renderer reads.
#pragma once

#include <cstdint>

extern double frame_rate;  // measured frames per second
extern double step_rate;   // frame_rate clamped to 25..2000: animation steps divide by it

// Cel-refresh cadence: the mesh renderer's refresh gate is open while the counter is at
// least the interval. Both advance once per frame.
extern uint32_t cel_refresh_counter;
extern int32_t cel_refresh_interval;
// Counts 0..254 and back to 0, once per frame: the stamp of a cel intensity upload.
extern uint8_t frame_byte;
