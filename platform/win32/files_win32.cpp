// The data-file checks of the Windows program (core/files.h): reserved device names are
// refused before anything touches them, the rest must be a plain file by its attributes,
// and what opens must be a disk file. Windows build only; the Linux forms are in
// core/files.cpp.
#ifdef _WIN32
#include <windows.h>

#include <io.h>

#include "core/files.h"

int data_file_is_regular(const char* path) {
    if (data_name_refused(platform_windows, path)) return 0;
    // A folder has the folder attribute; a device, a pipe or (under wine) a Unix special
    // file such as Z:\dev\zero has no attributes at all.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 ? 1 : 0;
}

FILE* data_file_open(const char* path, const char* mode) {
    if (!mode || !data_file_is_regular(path)) return nullptr;
    FILE* file = fopen(path, mode);
    if (!file) return nullptr;
    // The name may have changed since its attributes were read: only a disk file is read.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
        fclose(file);
        return nullptr;
    }
    return file;
}

#endif  // _WIN32
