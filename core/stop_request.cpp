// The stop asked for from outside: the flag its handlers set, the safe point that acts on
// it, and the Linux signal handlers. The Windows console handler is in
// platform/win32/stop_request_win32.cpp.
#include "core/stop_request.h"

#include <atomic>

#include "core/console.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace {

// Set by a signal handler on Linux and by the console handler's own thread on Windows:
// a lock-free atomic is safe in both.
std::atomic<int> stop_flag{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag must be safe in a signal handler");

#ifndef _WIN32
// The signals that ask the program to stop.
const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

void stop_signal_handler(int) { stop_request_set(); }
#endif

}  // namespace

void stop_request_set() { stop_flag.store(1, std::memory_order_relaxed); }

bool stop_requested() { return stop_flag.load(std::memory_order_relaxed) != 0; }

void stop_point() {
    if (stop_requested()) engine_shutdown();
}

stop_event_action stop_event_action_of(unsigned long event) {
    switch (event) {
        case stop_event_ctrl_c:
        case stop_event_ctrl_break:
            return stop_event_noted;
        case stop_event_close:
            return stop_event_held;
        default:
            return stop_event_passed;
    }
}

#ifndef _WIN32

void stop_handlers_install() {
    struct sigaction action = {};
    action.sa_handler = stop_signal_handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for gzip (waitpid) returns with EINTR, so program_run can end
    // gzip rather than wait for its whole run.
    action.sa_flags = 0;
    for (const int signal_number : stop_signals) {
        // A signal the starter set to be ignored stays ignored: a program started through
        // nohup, or in the background of a shell without job control, is meant to go on.
        struct sigaction before;
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
}

#endif
