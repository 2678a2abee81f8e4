// Start of a processor-specific build of the engine. Every build ships with the switch
// off, so the program always goes on as the build that was started.
#include "core/cpu_dispatch.h"

const uint8_t cpu_dispatch_off = 1;

void cpu_dispatch_run() {
    if (cpu_dispatch_off) return;
}
