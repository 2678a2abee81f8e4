// program_run of the Windows program (core/files.h): CreateProcess of the program file
// with a command line of quoted words, never a command interpreter, then a wait for
// its end. Windows build only.
#ifdef _WIN32
#include <windows.h>

#include "core/files.h"

namespace {

// The longest command line CreateProcess takes.
constexpr size_t command_line_size = 32768;
// Under Wine on a busy machine the process of a child sometimes ends before it has told
// the wineserver that it started, and CreateProcess fails with ERROR_INTERNAL_ERROR; none
// of the child's own code has run then. Such a start is made again, this many times in
// all.
constexpr int start_attempts = 4;

}  // namespace

int program_run(const char* const argv[]) {
    if (!argv || !argv[0]) return -1;
    // Static: the line is large, and the program is single-threaded.
    static char command_line[command_line_size];
    if (program_command_line(argv, command_line, sizeof command_line) != 0) return -1;

    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    // The program file is named on its own, so CreateProcess neither searches for it nor
    // splits the line to guess it; the line only becomes the child's arguments.
    bool started = false;
    for (int attempt = 0; attempt < start_attempts && !started; ++attempt) {
        started = CreateProcessA(argv[0], command_line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &process) != 0;
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) return -1;
    }
    if (!started) return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    const BOOL known = GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return known ? static_cast<int>(status) : -1;
}

#endif  // _WIN32
