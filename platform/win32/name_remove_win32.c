// The name removal of the Windows program and gzip.exe (name_remove_win32.h).
#ifdef _WIN32
#include "platform/win32/name_remove_win32.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

enum { path_room = MAX_PATH + 64, fresh_attempts = 64 };

// The final path of an open handle (links resolved); 0 when it cannot be told.
static int final_path(HANDLE handle, char* out, DWORD size) {
    const DWORD n = GetFinalPathNameByHandleA(handle, out, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return n > 0 && n < size;
}

// 1 when `file`, opened by `path`, is the file under that name rather than one a link
// there leads to.
static int handle_is_named_file(HANDLE file, const char* path) {
    char full[path_room];
    char* last = NULL;
    const DWORD n = GetFullPathNameA(path, sizeof full, full, &last);
    if (n == 0 || n >= sizeof full || !last || !last[0]) return 0;
    char name[path_room];
    snprintf(name, sizeof name, "%s", last);
    // The folder, without the separator before the name (kept after a drive: "C:\").
    *last = 0;
    const size_t folder_length = strlen(full);
    if (folder_length > 1 && (full[folder_length - 1] == '\\' || full[folder_length - 1] == '/') &&
        full[folder_length - 2] != ':')
        full[folder_length - 1] = 0;
    const HANDLE folder = CreateFileA(full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (folder == INVALID_HANDLE_VALUE) return 0;
    char folder_final[path_room];
    const int folder_known = final_path(folder, folder_final, sizeof folder_final);
    CloseHandle(folder);
    char file_final[path_room];
    if (!folder_known || !final_path(file, file_final, sizeof file_final)) return 0;
    char expected[2 * path_room];
    const size_t folder_final_length = strlen(folder_final);
    const int separated = folder_final_length > 0 && folder_final[folder_final_length - 1] == '\\';
    snprintf(expected, sizeof expected, "%s%s%s", folder_final, separated ? "" : "\\", name);
    return _stricmp(expected, file_final) == 0;
}

// Deletes a plain file through a handle on it; 0 when the name is not known to be a plain
// file (a link, a folder, a name that does not open), or the file refuses (read-only).
static int plain_file_delete(const char* path) {
    const HANDLE file = CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    int deleted = 0;
    if (handle_is_named_file(file, path)) {
        FILE_DISPOSITION_INFO disposition = {TRUE};
        deleted = SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) ? 1 : 0;
    }
    CloseHandle(file);
    return deleted;
}

// A name for a fresh file beside `path` that no earlier attempt used and no other
// program can know in advance.
static int fresh_name(const char* path, unsigned attempt, char* out, size_t size) {
    static unsigned long sequence = 0;
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const unsigned long mixed =
        (unsigned long)((unsigned long long)counter.QuadPart * 2654435761u) ^ (unsigned long)GetTickCount64() ^ (++sequence << 20) ^ attempt;
    const int n = snprintf(out, size, "%s.~%lu-%08lx.del", path, (unsigned long)GetCurrentProcessId(), mixed);
    return n > 0 && (size_t)n < size;
}

// Replaces what stands under `path` (a link) by a fresh empty file and deletes that.
static int replace_and_delete(const char* path) {
    char fresh[path_room];
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < fresh_attempts && handle == INVALID_HANDLE_VALUE; ++attempt) {
        if (!fresh_name(path, attempt, fresh, sizeof fresh)) return 0;
        handle = CreateFileA(fresh, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return 0;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(handle);
    if (!MoveFileExA(fresh, path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(fresh);
        return 0;
    }
    return DeleteFileA(path) ? 1 : 0;
}

int win32_name_remove(const char* path) {
    if (!path || !path[0]) return 0;
    // Nothing to remove: a missing name, and under wine a link that leads nowhere, which
    // looks the same to every call that could remove it.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
    }
    return plain_file_delete(path) || replace_and_delete(path);
}
#endif  // _WIN32
