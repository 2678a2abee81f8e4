/* file_hold_probe: a Windows program that holds one file open as another program on the
 * machine may, run under Wine by test_win32_e2e. Usage:
 *   file-hold-probe.exe PATH ACCESS SHARING RELEASE
 * ACCESS is any of r and w (GENERIC_READ, GENERIC_WRITE); SHARING is any of r, w and d
 * (FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE), or - for none. The file is
 * opened with OPEN_ALWAYS (made when missing). Once open it says "held", then keeps the
 * handle until the file RELEASE exists (the test makes it), closes it, says "released"
 * and ends with 0. Ends with 1 and "not held ERROR" when the open is refused, or when no
 * release came within ten minutes. Built into the Windows build beside the program. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

static DWORD flags_of(const char* letters, const char* known, const DWORD* values) {
    DWORD flags = 0;
    for (const char* c = letters; *c; ++c) {
        const char* at = strchr(known, *c);
        if (at) flags |= values[at - known];
    }
    return flags;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        printf("usage: file-hold-probe PATH ACCESS SHARING RELEASE\n");
        return 1;
    }
    static const DWORD access_values[] = {GENERIC_READ, GENERIC_WRITE};
    static const DWORD sharing_values[] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};
    const DWORD access = flags_of(argv[2], "rw", access_values);
    const DWORD sharing = flags_of(argv[3], "rwd", sharing_values);
    const HANDLE handle = CreateFileA(argv[1], access, sharing, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (handle == INVALID_HANDLE_VALUE) {
        printf("not held %lu\n", (unsigned long)GetLastError());
        fflush(stdout);
        return 1;
    }
    printf("held\n");
    fflush(stdout);
    const ULONGLONG deadline = GetTickCount64() + 600000;
    while (GetFileAttributesA(argv[4]) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() > deadline) {
            CloseHandle(handle);
            printf("not released\n");
            fflush(stdout);
            return 1;
        }
        Sleep(1);
    }
    CloseHandle(handle);
    printf("released\n");
    fflush(stdout);
    return 0;
}
