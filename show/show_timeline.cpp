// The show timeline: the display and idle callback that runs the built-in show.
#include "show/show_timeline.h"

#include <unistd.h>

#include "core/input.h"

// Until the show plays, a frame only takes the keys (Escape and q end the program)
// and gives the processor back.
void frame_callback() {
    x11_key_drain();
    usleep(10000);
}
