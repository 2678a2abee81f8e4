// Display and system services of the Windows program: the 3dfx hardware gamma ramp that
// carries the colour fade when post effects are off, the WGL swap interval and a text
// read from the registry. In namespace win32 beside the GLX swap_interval_set of Linux.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/engine_state.h"

namespace win32 {

// The gamma switch (set by the capability report) and the last requested gamma value.
// The other switch a ramp upload sets is the HUD's hud_options.layout_3dfx.
struct gamma_ramp_active_record {
    uint8_t gamma_switch;
    float last_value;
};
extern gamma_ramp_active_record gamma_ramp_active;

constexpr int gamma_ramp_size = 256;
using gamma_ramp_table = uint16_t[3][gamma_ramp_size];  // red, green, blue

// The ramp for gamma g: 257 x i for g exactly 1, else trunc(65535 x (i/255)^(1/g)) with
// the power limited to 0..1; the three tables are the same.
void gamma_ramp_build(double g, gamma_ramp_table ramp);

// Loads the ramp for gamma 1.6 x v through the screen's device context, unless v is the
// value asked for last (or not a finite number); then marks the HUD's 3dfx layout.
void gamma_ramp_set(double v);

// The call points: the capability report's gamma step stores the switch it decided
// (-1 leaves it as it is) and, when it turned the ramp on, loads gamma 1 x 1.6 before
// its gamma line; every frame the fade colour drives the ramp; the shutdown puts back
// gamma 1.
void gamma_ramp_start(int8_t gamma_switch, uint8_t ramp_load);
void gamma_ramp_frame(const colour_fade_record& fade);
void gamma_ramp_shutdown();

// Switches the swap interval through wglSwapIntervalEXT when the GL extension text
// offers WGL_EXT_swap_control. Returns 1 when the interval was handed over, else 0.
int swap_interval_apply(const char* gl_extensions, int interval);
// The same with the current context's extension text.
int swap_interval_set(int interval);

// Reads a text value under HKEY_LOCAL_MACHINE into out (out_size bytes, always ended
// with a terminator). A key or value that cannot be read, or that is longer than 254
// characters, leaves out empty. Returns the length of the text.
size_t registry_string_read(const char* key, const char* value_name, char* out,
                            size_t out_size);

// The processor name as the processor text of the CPU dispatch wants it.
size_t processor_name_read(char* out, size_t out_size);

}  // namespace win32
