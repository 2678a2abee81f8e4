// The file calls of the Windows program (core/files.h). Data files: reserved device names
// are refused before anything touches them, the rest must be a plain file by its
// attributes, and what opens must be a disk file, read no further than its size at the
// open; the watched open tells a writer by its sharing. The engine's own files: made new,
// closed with their size checked, renamed and removed by name, and given a .pak's
// read-only attribute. The answer writer: the in-place open of engine.out and the cut to
// the bytes written. Windows build only; the Linux forms are in core/files.cpp.
#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "core/files.h"
#include "platform/win32/name_remove_win32.h"

namespace {

file_stamp stamp_of(const BY_HANDLE_FILE_INFORMATION& info) {
    const auto high_low = [](DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; };
    return file_stamp{info.dwVolumeSerialNumber, high_low(info.nFileIndexHigh, info.nFileIndexLow),
                      high_low(info.nFileSizeHigh, info.nFileSizeLow),
                      static_cast<int64_t>(high_low(info.ftLastWriteTime.dwHighDateTime,
                                                    info.ftLastWriteTime.dwLowDateTime))};
}

}  // namespace

int data_file_is_regular(const char* path) {
    if (data_name_refused(platform_windows, path)) return 0;
    // A folder has the folder attribute; a device, a pipe or (under wine) a Unix special
    // file such as Z:\dev\zero has no attributes at all.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 ? 1 : 0;
}

namespace {

// Makes the open stream `file` the data file `out`: only a disk file is read, and no
// further than the size it has now. 0 with `file` closed otherwise.
int data_file_take(data_file* out, FILE* file, const char* mode) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER size;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size) ||
        size.QuadPart < 0 || !GetFileInformationByHandle(handle, &info)) {
        fclose(file);
        return 0;
    }
    out->file = file;
    out->length = static_cast<uint64_t>(size.QuadPart);
    out->stamp = stamp_of(info);
    out->text = mode[1] != 'b';
    return 1;
}

}  // namespace

int data_file_open(data_file* out, const char* path, const char* mode) {
    if (!out) return 0;
    *out = data_file{};
    if (!data_file_mode_accepted(mode) || !data_file_is_regular(path)) return 0;
    // Binary underneath: text mode's CR LF is folded by data_file_read, so that the
    // length bounds the bytes of the file rather than the characters delivered. The name
    // may have changed since its attributes were read: data_file_take looks again.
    FILE* file = fopen(path, "rb");
    return file ? data_file_take(out, file, mode) : 0;
}

int data_file_open_watched(data_file* out, const char* path, file_writer_state* writer) {
    if (!out) return 0;
    file_writer_state unasked;
    if (!writer) writer = &unasked;
    *out = data_file{};
    *writer = file_writer_none;
    if (!data_file_is_regular(path)) return 0;
    // Sharing no writing: refused while another handle may write to the file, and no
    // writer gets in while this one is open. Deleting and renaming are shared, so that
    // this handle stands in the way of no peer that deletes or renames the file. The one
    // handle is both the check and the read, since under wine a FAT disk reads zeros
    // through an open made after a second open of the name was closed.
    const HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) *writer = file_writer_present;
        return 0;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return 0;
    }
    FILE* file = _fdopen(fd, "rb");
    if (!file) {
        _close(fd);
        return 0;
    }
    return data_file_take(out, file, "rb");
}

// No writer gets in while the watched handle is open.
int data_file_writer_came(const data_file*) { return 0; }

void data_file_watch_hook_set(data_file_watch_hook) {}

FILE* own_file_create(const char* path, uint32_t) {
    if (!path || !path[0] || data_name_refused(platform_windows, path)) return nullptr;
    // _O_EXCL is CreateFile's CREATE_NEW: nothing that stands under the name, a link
    // included, is opened.
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    FILE* file = _fdopen(fd, "wb");
    if (!file) {
        _close(fd);
        name_remove(path);
    }
    return file;
}

int file_stamp_of(const char* path, file_stamp* out) {
    if (!out || !data_file_is_regular(path)) return 0;
    // No access asked and every sharing allowed: reading the stamp disturbs nobody.
    const HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info;
    const bool read = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (read) *out = stamp_of(info);
    return read ? 1 : 0;
}

int own_file_close(FILE* file, uint64_t size, file_stamp* written) {
    if (!file) return 0;
    // Under wine, fclose reports success when the flush it makes finds the disk full:
    // the flush is made and checked first, and the size on the disk tells.
    const bool flushed = fflush(file) == 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    LARGE_INTEGER length;
    const bool whole = flushed && handle != INVALID_HANDLE_VALUE && GetFileSizeEx(handle, &length) &&
                       static_cast<uint64_t>(length.QuadPart) == size;
    BY_HANDLE_FILE_INFORMATION info;
    bool stamped = written == nullptr;
    if (whole && written && GetFileInformationByHandle(handle, &info)) {
        // A Windows file system moves the time of last write of a file written through a
        // handle to the moment that handle closes, unless the program set the time itself:
        // set to what it is now, the time stays, and the stamp read back is what the file
        // keeps after the close.
        SetFileTime(handle, nullptr, nullptr, &info.ftLastWriteTime);
        stamped = GetFileInformationByHandle(handle, &info) != 0;
        if (stamped) *written = stamp_of(info);
    }
    return fclose(file) == 0 && whole && stamped ? 1 : 0;
}

FILE* file_open_in_place(const char* path) {
    if (!path || !path[0] || data_name_refused(platform_windows, path)) return nullptr;
    // A missing name is created; anything that stands there must be a plain file by its
    // attributes, and what opens a disk file: a pipe or device (under wine a Unix special
    // file, which has no attributes) is never opened, since that could block.
    if (name_present(path) && !data_file_is_regular(path)) return nullptr;
    // Truncated at the open as well: under wine a file on a FAT disk through fusefat
    // that is written over in place and then cut shorter gives its older bytes again, and
    // the truncation, which fusefat does not carry out, keeps the new ones there.
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    FILE* file = handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK ? _fdopen(fd, "wb") : nullptr;
    if (!file) _close(fd);
    return file;
}

int file_length_cut(FILE* file, uint64_t size) {
    if (!file || fflush(file) != 0 || size > INT64_MAX) return 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    LARGE_INTEGER length;
    if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &length)) return 0;
    if (static_cast<uint64_t>(length.QuadPart) == size) return 1;
    return _chsize_s(_fileno(file), static_cast<int64_t>(size)) == 0 ? 1 : 0;
}

int own_file_rename(const char* own, const char* target) {
    // MoveFileEx replaces the name: under wine a link under it is replaced, not the file
    // it points to (DeleteFile and remove, by contrast, delete that file).
    return own && target && MoveFileExA(own, target, MOVEFILE_REPLACE_EXISTING) ? 1 : 0;
}

namespace {

// CreateHardLink in the form of the link call: 0 when the link was made, else -1 with
// the reason in GetLastError.
int hard_link_make(const char* from, const char* to) { return CreateHardLinkA(to, from, nullptr) ? 0 : -1; }

own_file_link_call link_call = hard_link_make;

}  // namespace

void own_file_link_call_set(own_file_link_call call) { link_call = call ? call : hard_link_make; }

int own_file_rename_new(const char* own, const char* target) {
    if (!own || !target) return 0;
    // A hard link is made only where nothing at all stands under the name, a link that
    // leads nowhere included, which wine's MoveFileEx without replacing takes for a free
    // name and replaces.
    if (link_call(own, target) == 0) {
        name_remove(own);
        return 1;
    }
    // A file system without hard links refuses the link itself: FAT with
    // ERROR_ACCESS_DENIED (under wine, Linux's EPERM), others as unsupported. There
    // MoveFileEx without replacing is the step: it refuses a name that stands, and FAT
    // has no links, so none that leads nowhere can stand there unseen. A link refused
    // because the name stands (ERROR_ALREADY_EXISTS) or for any other reason ends here.
    const DWORD error = GetLastError();
    if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED && error != ERROR_ACCESS_DENIED) return 0;
    return MoveFileExA(own, target, 0) ? 1 : 0;
}

int name_remove(const char* path) {
    if (!path || !path[0] || data_name_refused(platform_windows, path)) return 0;
    return win32_name_remove(path);
}

int name_present(const char* path) {
    if (!path || !path[0]) return 0;
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return 1;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : 1;
}

#endif  // _WIN32

#ifdef _WIN32
// The one permission a Windows file carries is its read-only attribute (under wine a
// mode without write bits); the rest of `own`'s attributes stay. Wine's MoveFileEx with
// MOVEFILE_REPLACE_EXISTING replaces a read-only target, so the attribute is set on the
// engine's own file before it takes the .pak's place.
int own_file_permissions_take(const char* own, const char* source) {
    if (!own || !source) return 0;
    const DWORD from = GetFileAttributesA(source);
    const DWORD to = GetFileAttributesA(own);
    if (from == INVALID_FILE_ATTRIBUTES || to == INVALID_FILE_ATTRIBUTES) return 0;
    DWORD wanted = (to & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL)) | (from & FILE_ATTRIBUTE_READONLY);
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    return wanted == to || SetFileAttributesA(own, wanted) ? 1 : 0;
}
#endif  // _WIN32
