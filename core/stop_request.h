// The stop that the system asks for from outside: SIGINT, SIGTERM and SIGHUP on Linux
// (Ctrl-C, kill, the terminal's close, a container's stop), and on Windows the console's
// Ctrl-C, Ctrl-Break and close. The handler only notes the stop; the program ends at its
// next safe point (stop_point) through engine_shutdown, as Escape ends it: the closing
// lines once, the log file and the expanded files removed, status 0.
#pragma once

// Installs the handlers, once, at the start of the program. Linux: sigaction without
// SA_RESTART, so that a wait for gzip returns at once with EINTR (program_run ends gzip
// then); a signal that the starter set to be ignored (nohup) stays ignored. Windows
// (platform/win32/stop_request_win32.cpp): SetConsoleCtrlHandler.
void stop_handlers_install();

// Notes a stop. Safe inside a signal handler and from another thread.
void stop_request_set();
// Whether a stop was noted.
bool stop_requested();
// Ends the program through engine_shutdown when a stop was noted. The key step of a
// frame and of the request wait calls it (keys_poll, and escape_key_poll on Windows).
void stop_point();

// The console events of the Windows handler (the values of the CTRL_*_EVENT constants)
// and what the handler does with each.
constexpr unsigned long stop_event_ctrl_c = 0;
constexpr unsigned long stop_event_ctrl_break = 1;
constexpr unsigned long stop_event_close = 2;
enum stop_event_action {
    stop_event_passed,    // not ours: the handler returns FALSE, the next one decides
    stop_event_noted,     // the stop is noted and the handler returns TRUE
    stop_event_held,      // noted, and the handler returns only when the program has
                          // ended: the system ends the process once it returns
};
stop_event_action stop_event_action_of(unsigned long event);
