// program_exit of the Windows program (core/files.h): the C runtime's end, then the
// process's through TerminateProcess. Windows build only.
#ifdef _WIN32
#include <windows.h>
#include <process.h>

#include <cstdio>

#include "core/files.h"

void program_exit(int status) {
    // What exit does before it asks the system to end the process: every stream flushed,
    // so the console's last line is out, the atexit functions run and the streams closed.
    // Under Wine's runtime _cexit flushes nothing (the streams are flushed only when the
    // runtime's library is let go, which TerminateProcess skips): text written into a
    // pipe without a line end was lost. So the streams are flushed here, before it and
    // again after it for what the atexit functions wrote.
    fflush(nullptr);
    _cexit();
    fflush(nullptr);
    // The system libraries are not asked to end: the program closed its window, its GL
    // context and its music devices itself. Under Wine this ends the host process at
    // once (_exit), so the wineserver never finds it still ending and never kills it.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));
}

#endif  // _WIN32
