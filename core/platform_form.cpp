// The one pause whose length depends on the program's form; the rest of the forms are
// plain values in core/platform_form.h.
#include "core/platform_form.h"

#include <errno.h>

#include <ctime>

void allocation_retry_pause() {
    const unsigned milliseconds = allocation_retry_pause_ms(platform_native);
    timespec rest = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}
