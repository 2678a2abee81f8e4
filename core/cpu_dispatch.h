// Start of a processor-specific build of the engine; switched off in every build.
#pragma once

#include <cstdint>

extern const uint8_t cpu_dispatch_off;

// Returns only when nothing was started (always, while the switch is off).
void cpu_dispatch_run();
