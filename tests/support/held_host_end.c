/* A Linux library that the Windows program's end-to-end test preloads into the Wine
 * process of the program. When the C library runs the ends of the shared libraries at
 * the process's exit, this one never returns in the process whose number
 * ENGINE_TEST_HELD_END_PID names: the host side of that process would never end by
 * itself, as a GL driver's end that waits on a thread the busy machine holds up ends
 * late. Every other process that inherits it (the wineserver, Wine's helpers) ends as
 * usual. */
#include <stdlib.h>
#include <unistd.h>

__attribute__((destructor)) static void host_end_held(void) {
    const char* held = getenv("ENGINE_TEST_HELD_END_PID");
    if (!held || atol(held) != (long)getpid()) return;
    for (;;) pause();
}
