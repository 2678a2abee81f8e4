// stop_handlers_install of the Windows program (core/stop_request.h): the console's
// Ctrl-C, Ctrl-Break and close note a stop, which the main thread takes at its next safe
// point. Windows build only.
#ifdef _WIN32
#include <windows.h>

#include "core/stop_request.h"

namespace {

// Runs on a thread of its own that the system starts for each console event.
BOOL WINAPI stop_console_handler(DWORD event) {
    const stop_event_action action = stop_event_action_of(event);
    if (action == stop_event_passed) return FALSE;
    stop_request_set();
    // After the close the system ends the process as soon as the handler returns (or
    // after its own grace time): this thread waits, and the main thread's shutdown ends
    // the process through program_exit.
    if (action == stop_event_held) {
        for (;;) Sleep(INFINITE);
    }
    return TRUE;
}

}  // namespace

void stop_handlers_install() {
    // A starter that made this process ignore Ctrl-C (CREATE_NEW_PROCESS_GROUP, or
    // SetConsoleCtrlHandler(NULL, TRUE) inherited) keeps that: the system then gives the
    // handler no Ctrl-C.
    SetConsoleCtrlHandler(stop_console_handler, TRUE);
}

#endif  // _WIN32
