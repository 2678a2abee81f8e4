// The two programs differ in a few plain forms: data paths ('/' or '\'), the console's
// bytes and colours, the pause between allocation tries. The form is chosen once, at
// build time, and handed to the pure functions that build those forms, so the Linux
// tests cover the Windows form as well.
#pragma once

#include <cstdint>

enum platform_form : uint8_t { platform_linux = 0, platform_windows = 1 };

#ifdef _WIN32
constexpr platform_form platform_native = platform_windows;
#else
constexpr platform_form platform_native = platform_linux;
#endif

// The pause between two tries of an allocation that must succeed (keyframe streams, the
// mesh renderer's scratch buffer): a second in the Linux program, 100 milliseconds in
// the Windows program.
constexpr unsigned allocation_retry_pause_ms(platform_form form) {
    return form == platform_windows ? 100u : 1000u;
}
// Sleeps for that pause in this program's form.
void allocation_retry_pause();
