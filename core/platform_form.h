// The two programs differ in a few plain forms: data paths ('/' or '\'), the console's
// bytes and colours. The form is chosen once, at build time, and handed to the pure
// functions that build those forms, so the Linux tests cover the Windows form as well.
#pragma once

#include <cstdint>

enum platform_form : uint8_t { platform_linux = 0, platform_windows = 1 };

#ifdef _WIN32
constexpr platform_form platform_native = platform_windows;
#else
constexpr platform_form platform_native = platform_linux;
#endif
