// Graphics initialisation: lookup tables, the cel-shading ramp, fixed GL state, the
// capability report, shaders, render targets and the engine's own assets.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

// Sines and cosines of the whole degrees 0..360 into sine_table.
void sine_table_build();
// The 32 grey levels of cel shading for a shading mode.
void cel_ramp_fill(uint8_t mode, float ramp[32][3]);
// The filter of the ramp texture for a shading mode: GL_NEAREST for the stepped modes
// 1 and 5, GL_LINEAR otherwise.
int cel_ramp_filter(uint8_t mode);
// Uploads cel_ramp as the 32-texel 1D texture cel_ramp_texture with the mode's filter.
void cel_ramp_texture_create(uint8_t mode);
// 1 when the vendor or renderer string names the maker (case for case); null-safe.
uint8_t nvidia_card_detect(const char* vendor, const char* renderer);

// Once at start, with a current GL context and a GLUT window.
void graphics_init();
