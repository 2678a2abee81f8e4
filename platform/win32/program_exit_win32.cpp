// program_exit of the Windows program (core/files.h): the C runtime's end, then the
// process's through TerminateProcess. Windows build only.
#ifdef _WIN32
#include <windows.h>
#include <process.h>

#include "core/files.h"

void program_exit(int status) {
    // What exit does before it asks the system to end the process: the atexit functions
    // and every stream flushed and closed, so the console's last line is out.
    _cexit();
    // The system libraries are not asked to end: the program closed its window, its GL
    // context and its music devices itself. Under Wine this ends the host process at
    // once (_exit), so the wineserver never finds it still ending and never kills it.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));
}

#endif  // _WIN32
