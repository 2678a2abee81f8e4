// The data-file checks of the Windows program (core/files.h): reserved device names are
// refused before anything touches them, the rest must be a plain file by its attributes,
// and what opens must be a disk file, read no further than its size at the open. Windows
// build only; the Linux forms are in core/files.cpp.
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

int data_file_open(data_file* out, const char* path, const char* mode) {
    if (!out) return 0;
    *out = data_file{};
    if (!data_file_mode_accepted(mode) || !data_file_is_regular(path)) return 0;
    // Binary underneath: text mode's CR LF is folded by data_file_read, so that the
    // length bounds the bytes of the file rather than the characters delivered.
    FILE* file = fopen(path, "rb");
    if (!file) return 0;
    // The name may have changed since its attributes were read: only a disk file is read,
    // and no further than the size it has now.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    LARGE_INTEGER size;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size) ||
        size.QuadPart < 0) {
        fclose(file);
        return 0;
    }
    out->file = file;
    out->length = static_cast<uint64_t>(size.QuadPart);
    out->text = mode[1] != 'b';
    return 1;
}

#endif  // _WIN32
