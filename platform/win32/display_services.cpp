// The gamma ramp, the swap interval and the registry text of the Windows program, on top
// of the entry points of platform/win32/win32_api.h.
#include "platform/win32/display_services.h"

#include <GL/gl.h>
#include <cmath>
#include <cstring>

#include "platform/win32/win32_api.h"

namespace win32 {

gamma_ramp_active_record gamma_ramp_active = {0, 0.0f};

namespace {

constexpr size_t registry_buffer_size = 255;

}  // namespace

void gamma_ramp_build(double g, gamma_ramp_table ramp) {
    for (int i = 0; i < gamma_ramp_size; ++i) {
        uint16_t entry = 0;
        if (g == 1.0) {
            entry = static_cast<uint16_t>(257 * i);
        } else {
            double p = std::pow(i / 255.0, 1.0 / g);
            // NaN fails both tests and ends at 0: no cast of a non-number.
            if (!(p > 0.0)) p = 0.0;
            if (p > 1.0) p = 1.0;
            entry = static_cast<uint16_t>(p * 65535.0);
        }
        ramp[0][i] = ramp[1][i] = ramp[2][i] = entry;
    }
}

void gamma_ramp_set(double v) {
    if (!std::isfinite(v)) return;
    // Compared as stored: a double that a float cannot hold exactly (a fade average)
    // would otherwise never match and reload the ramp every frame.
    const float value = static_cast<float>(v);
    if (value == gamma_ramp_active.last_value) return;
    gamma_ramp_active.last_value = value;

    gamma_ramp_table ramp;
    gamma_ramp_build(v * 1.6, ramp);

    win32_handle dc = GetDC(nullptr);
    const auto load = reinterpret_cast<gamma_ramp_proc>(wglGetProcAddress("wglSetDeviceGammaRamp3DFX"));
    if (load && dc) load(dc, ramp);
    ReleaseDC(nullptr, dc);
    hud_options.layout_3dfx = 1;
}

void gamma_ramp_start(int8_t gamma_switch, uint8_t ramp_load) {
    if (gamma_switch >= 0) gamma_ramp_active.gamma_switch = static_cast<uint8_t>(gamma_switch);
    if (ramp_load) gamma_ramp_set(1.0);
}

void gamma_ramp_frame(const colour_fade_record& fade) {
    if (gamma_ramp_active.gamma_switch != 1 || post_effects >= 0) return;
    gamma_ramp_set((static_cast<double>(fade.current[0]) + fade.current[1] + fade.current[2]) /
                   3.0);
}

void gamma_ramp_shutdown() {
    if (gamma_ramp_active.gamma_switch == 1) gamma_ramp_set(0.625);
}

int swap_interval_apply(const char* gl_extensions, int interval) {
    if (!gl_extensions || !strstr(gl_extensions, "WGL_EXT_swap_control")) return 0;
    const auto swap_interval_entry =
        reinterpret_cast<swap_interval_proc>(wglGetProcAddress("wglSwapIntervalEXT"));
    if (!swap_interval_entry) return 0;
    swap_interval_entry(interval);
    return 1;
}

int swap_interval_set(int interval) {
    return swap_interval_apply(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                               interval);
}

size_t registry_string_read(const char* key, const char* value_name, char* out,
                            size_t out_size) {
    if (!out || out_size == 0) return 0;
    out[0] = 0;
    win32_key handle = 0;
    if (RegOpenKeyExA(win32_hkey_local_machine, key, 0, win32_key_query_value, &handle) !=
        win32_success) {
        return 0;
    }
    uint8_t buffer[registry_buffer_size] = {};
    uint32_t size = registry_buffer_size;
    const win32_result result =
        RegQueryValueExA(handle, value_name, nullptr, nullptr, buffer, &size);
    RegCloseKey(handle);
    if (result != win32_success || size > registry_buffer_size) return 0;
    // The bytes read may or may not end in a terminator; the copy always gets one and
    // never runs past either buffer.
    size_t length = 0;
    while (length < size && buffer[length] != 0 && length + 1 < out_size) {
        out[length] = static_cast<char>(buffer[length]);
        ++length;
    }
    out[length] = 0;
    return length;
}

size_t processor_name_read(char* out, size_t out_size) {
    return registry_string_read("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                "ProcessorNameString", out, out_size);
}

}  // namespace win32
