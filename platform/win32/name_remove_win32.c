// The name removal of the Windows program and gzip.exe (name_remove_win32.h).
#ifdef _WIN32
#include "platform/win32/name_remove_win32.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

// Wide names hold the longest path the system takes (32767 characters and the
// terminator); past MAX_PATH only a name in the \\?\ form reaches the file.
enum { wide_room = 32768, fresh_attempts = 64 };

// A removal's names, wide: the full path and its last part, the path and its folder in
// the form the calls take, the final paths of the two, a fresh name, and room to build.
struct names {
    WCHAR full[wide_room];
    WCHAR name[wide_room];
    WCHAR path[wide_room];
    WCHAR folder[wide_room];
    WCHAR folder_final[wide_room];
    WCHAR file_final[wide_room];
    WCHAR fresh[wide_room];
    WCHAR scratch[wide_room];
};

// The distinct part of a fresh name: the performance counter, the tick count and a
// sequence of this process mixed, which no other program can know in advance.
static unsigned long fresh_mix(unsigned attempt) {
    static unsigned long sequence = 0;
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return (unsigned long)((unsigned long long)counter.QuadPart * 2654435761u) ^ (unsigned long)GetTickCount64() ^
           (++sequence << 20) ^ attempt;
}

static win32_fresh_source fresh_source = fresh_mix;

void win32_name_remove_fresh_source_set(win32_fresh_source source) { fresh_source = source ? source : fresh_mix; }

// `full`, a full path, in the form every call takes: as it is below MAX_PATH, with the
// \\?\ prefix from there on (\\?\UNC\ for \\server\share), or as it is when it already
// names a namespace. 0 when it does not fit.
static int call_form(const WCHAR* full, WCHAR* out, size_t size) {
    const size_t length = wcslen(full);
    const int in_namespace = full[0] == L'\\' && full[1] == L'\\' && (full[2] == L'?' || full[2] == L'.');
    int n;
    if (length < MAX_PATH || in_namespace)
        n = _snwprintf(out, size, L"%ls", full);
    else if (full[0] == L'\\' && full[1] == L'\\')
        n = _snwprintf(out, size, L"\\\\?\\UNC\\%ls", full + 2);
    else
        n = _snwprintf(out, size, L"\\\\?\\%ls", full);
    return n > 0 && (size_t)n < size;
}

// Fills `names` for `path` (in the ANSI code page, as the A calls take it): its full
// path, its last part as it was asked, and the path and its folder in the calls' form.
// 0 when the name has no last part or does not fit.
static int names_make(struct names* names, const char* path) {
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, names->scratch, wide_room) == 0) return 0;
    WCHAR* last = NULL;
    const DWORD n = GetFullPathNameW(names->scratch, wide_room, names->full, &last);
    if (n == 0 || n >= wide_room || !last || !last[0]) return 0;
    const size_t name_at = (size_t)(last - names->full);
    wcscpy(names->name, last);
    // The folder, without the separator before the name (kept after a drive: "C:\").
    wcscpy(names->scratch, names->full);
    size_t folder_length = name_at;
    if (folder_length > 1 && names->scratch[folder_length - 1] == L'\\' && names->scratch[folder_length - 2] != L':')
        --folder_length;
    names->scratch[folder_length] = 0;
    return call_form(names->full, names->path, wide_room) && call_form(names->scratch, names->folder, wide_room);
}

// The final path of an open handle (links resolved); 0 when it cannot be told.
static int final_path(HANDLE handle, WCHAR* out, DWORD size) {
    const DWORD n = GetFinalPathNameByHandleW(handle, out, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return n > 0 && n < size;
}

// 1 when `file`, opened by the name, is the file under that very name rather than one a
// link there leads to: its final path is its folder's final path and the name's last
// part, letter for letter. Both final paths come from the disk, in its letters' case; a
// name asked in another case is not taken for the file (under Wine a link whose target
// differs from it only in case would pass otherwise).
static int handle_is_named_file(HANDLE file, struct names* names) {
    const HANDLE folder = CreateFileW(names->folder, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (folder == INVALID_HANDLE_VALUE) return 0;
    const int folder_known = final_path(folder, names->folder_final, wide_room);
    CloseHandle(folder);
    if (!folder_known || !final_path(file, names->file_final, wide_room)) return 0;
    const size_t folder_length = wcslen(names->folder_final);
    const int separated = folder_length > 0 && names->folder_final[folder_length - 1] == L'\\';
    if (wcsncmp(names->file_final, names->folder_final, folder_length) != 0) return 0;
    const WCHAR* rest = names->file_final + folder_length;
    if (!separated && *rest++ != L'\\') return 0;
    return wcscmp(rest, names->name) == 0;
}

// Sets the file's attributes through its handle; the times stay (0: unchanged).
static int attributes_set(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic;
    ZeroMemory(&basic, sizeof basic);
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Deletes a plain file through a handle on it; 0 when the name is not known to be a plain
// file (a link, a folder, a name that does not open) or the file refuses. A read-only
// file's attribute is cleared through that same handle first, and set again when the
// delete is refused all the same.
static int plain_file_delete(struct names* names, DWORD* error) {
    const HANDLE file = CreateFileW(names->path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return 0;
    }
    int deleted = 0;
    FILE_BASIC_INFO basic;
    if (handle_is_named_file(file, names) && GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
        const DWORD attributes = basic.FileAttributes;
        const int read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (!read_only || attributes_set(file, attributes & ~FILE_ATTRIBUTE_READONLY)) {
            FILE_DISPOSITION_INFO disposition = {TRUE};
            deleted = SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) ? 1 : 0;
            if (!deleted) {
                *error = GetLastError();
                if (read_only) attributes_set(file, attributes);
            }
        } else {
            *error = GetLastError();
        }
    } else {
        *error = ERROR_ACCESS_DENIED;
    }
    CloseHandle(file);
    return deleted;
}

// A name for a fresh file in the name's folder, in the calls' form: ~PID-N.del, of this
// process's number and the fresh source's part. Its last part is short whatever the
// name's, so it fits wherever the name does.
static int fresh_name(struct names* names, unsigned attempt) {
    const size_t folder_length = wcslen(names->full) - wcslen(names->name);  // the separator included
    wmemcpy(names->scratch, names->full, folder_length);
    const size_t room = wide_room - folder_length;
    const int n = _snwprintf(names->scratch + folder_length, room, L"~%lu-%08lx.del",
                             (unsigned long)GetCurrentProcessId(), fresh_source(attempt) & 0xFFFFFFFFul);
    return n > 0 && (size_t)n < room && call_form(names->scratch, names->fresh, wide_room);
}

// Replaces what stands under the name (a link) by a fresh empty file and deletes that.
// MoveFileEx replaces the link itself, and finds the name in the disk's letters' case
// however it was asked.
static int replace_and_delete(struct names* names, DWORD* error) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < fresh_attempts && handle == INVALID_HANDLE_VALUE; ++attempt) {
        if (!fresh_name(names, attempt)) {
            *error = ERROR_FILENAME_EXCED_RANGE;
            return 0;
        }
        handle = CreateFileW(names->fresh, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (handle == INVALID_HANDLE_VALUE) {
            *error = GetLastError();
            if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS) return 0;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(handle);
    if (!MoveFileExW(names->fresh, names->path, MOVEFILE_REPLACE_EXISTING)) {
        *error = GetLastError();
        DeleteFileW(names->fresh);
        return 0;
    }
    if (DeleteFileW(names->path)) return 1;
    *error = GetLastError();
    return 0;
}

int win32_name_remove(const char* path) {
    if (!path || !path[0]) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    struct names* names = (struct names*)malloc(sizeof *names);
    if (!names) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    DWORD error = ERROR_INVALID_NAME;
    int removed = 0;
    if (names_make(names, path)) {
        // Nothing to remove: a missing name, and under wine a link that leads nowhere,
        // which looks the same to every call that could remove it.
        int missing = 0;
        if (GetFileAttributesW(names->path) == INVALID_FILE_ATTRIBUTES) {
            error = GetLastError();
            missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        }
        removed = !missing && (plain_file_delete(names, &error) || replace_and_delete(names, &error));
    }
    free(names);
    if (!removed) SetLastError(error);
    return removed;
}
#endif  // _WIN32
