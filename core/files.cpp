// Data files: packed (.pak) expansion, the list of unpacked files, the small file and
// line readers and the data-path forms. gzip is started from an argument vector
// (posix_spawnp on Linux, CreateProcess with a quoted command line on Windows), so a file
// name never passes through a shell and may hold blanks or shell characters.
#include "core/files.h"

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "core/stop_request.h"

#ifdef _WIN32
#include <process.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

unpacked_file_list_record unpacked_file_list;
int text_cursor = 0;

namespace {

constexpr int path_size = unpacked_name_size + 32;  // a listed name plus ".~PID-NN.gz"

// "%s<suffix>" into `out`; 0 when it would not fit (a cut name would name another file).
int path_with_suffix(char* out, size_t size, const char* name, const char* suffix) {
    const int n = snprintf(out, size, "%s%s", name, suffix);
    return n >= 0 && static_cast<size_t>(n) < size;
}

int gzip_run(const char* option, const char* path) {
    gzip_call call;
    if (gzip_call_make(platform_native, option, path, &call) != 0) return -1;
    return program_run(call.argv);
}

// gzip ends with 2 on a warning (bytes after the stream, say) after it wrote its output;
// it removes its input only once the output is whole, so that is what tells success.
bool gzip_done(int status, const char* input, const char* output) {
    if (status == 0) return true;
    return status == 2 && !name_present(input) && data_file_is_regular(output);
}

// The .pak is still what was copied: the same file with the same length and time, and
// no program is known to have it open for writing (one that cannot be seen may still
// write on).
bool pak_still_as_copied(const char* pak, const file_stamp& copied) {
    return file_writer_state_of(pak) == file_writer_none && file_same_as(pak, copied);
}

// The packed form at `packed` is whole for `raw_length` bytes (gzip_trailer_whole).
bool packed_form_whole(const char* packed, uint64_t raw_length) {
    data_file file;
    if (!data_file_open(&file, packed, "rb")) return false;
    const uint64_t length = data_file_length(&file);
    uint8_t isize[4];
    const bool read = length >= sizeof isize && data_file_seek(&file, length - sizeof isize) == 0 &&
                      data_file_read(&file, isize, sizeof isize) == sizeof isize;
    data_file_close(&file);
    return read && gzip_trailer_whole(length, isize, raw_length);
}

// Removes the engine's own work files of one expansion.
void own_names_remove(const char* own, const char* own_gz) {
    name_remove(own);
    name_remove(own_gz);
}

unsigned long process_number() {
#ifdef _WIN32
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(getpid());
#endif
}

// The work names of one expansion beside `name`: name.~PID and name.~PID.gz, or where
// anything stands under either, the first pair of name.~PID-1, name.~PID-2, ... up to
// name.~PID-99 with nothing under both. A run that was killed leaves its work files, and
// a later run may have its process number (PID 1 in a PID namespace, the same number in
// each fresh Wine prefix): those files stay as they are, neither read nor removed, and
// the expansion goes on beside them. 0 when no pair is free or a name does not fit.
constexpr int own_names_tries = 100;
constexpr size_t own_suffix_size = sizeof ".~18446744073709551615-99.gz";
static_assert(static_cast<size_t>(path_size) >= unpacked_name_size - 1 + own_suffix_size,
              "a work name fits beside the longest name");

int own_names_make(const char* name, char* own, char* own_gz, size_t size) {
    for (int k = 0; k < own_names_tries; ++k) {
        char suffix[own_suffix_size];
        if (k == 0)
            snprintf(suffix, sizeof suffix, ".~%lu", process_number());
        else
            snprintf(suffix, sizeof suffix, ".~%lu-%d", process_number(), k);
        if (!path_with_suffix(own, size, name, suffix) || !path_with_suffix(own_gz, size, own, ".gz")) return 0;
        if (!name_present(own) && !name_present(own_gz)) return 1;
    }
    return 0;
}

char letter_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The text of [begin, end) equals `word`, letters in any case.
bool word_is(const char* begin, const char* end, const char* word) {
    for (; begin < end && *word; ++begin, ++word) {
        if (letter_upper(*begin) != *word) return false;
    }
    return begin == end && *word == 0;
}

// A Windows device name: the part of the last path element before its first '.' or
// ':', with the blanks at its end dropped as Windows drops them.
bool windows_device_name(const char* path) {
    const char* element = path;
    for (const char* c = path; *c; ++c) {
        if (*c == '\\' || *c == '/') element = c + 1;
    }
    // "C:COM1" names COM1 on drive C.
    if (element == path && letter_upper(element[0]) >= 'A' && letter_upper(element[0]) <= 'Z' && element[1] == ':')
        element += 2;
    const char* end = element;
    while (*end && *end != '.' && *end != ':') ++end;
    while (end > element && end[-1] == ' ') --end;
    static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* word : fixed) {
        if (word_is(element, end, word)) return true;
    }
    if (end - element != 4) return false;
    if (!word_is(element, element + 3, "COM") && !word_is(element, element + 3, "LPT")) return false;
    // A digit, or the superscripts 1, 2 and 3 of the ANSI code page.
    const unsigned char last = static_cast<unsigned char>(element[3]);
    return (last >= '0' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3;
}

// The prefixes that reach devices and the object namespace rather than a file.
bool windows_device_namespace(const char* path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (separator(path[0]) && separator(path[1]) && (path[2] == '.' || path[2] == '?') && separator(path[3]))
        return true;
    return path[0] == '\\' && path[1] == '?' && path[2] == '?' && path[3] == '\\';
}

}  // namespace

bool data_name_refused(platform_form form, const char* path) {
    if (!path || !path[0]) return true;
    if (form != platform_windows) return false;
    return windows_device_namespace(path) || windows_device_name(path);
}

bool data_file_mode_accepted(const char* mode) {
    return mode && (strcmp(mode, "r") == 0 || strcmp(mode, "rb") == 0);
}

namespace {

int file_offset_set(FILE* file, uint64_t offset) {
#ifdef _WIN32
    return offset <= INT64_MAX && _fseeki64(file, static_cast<int64_t>(offset), SEEK_SET) == 0 ? 0 : 1;
#else
    return offset <= INT64_MAX && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : 1;
#endif
}

// Text mode, after a CR: 1 when an LF follows within the length, which is then taken.
int line_feed_taken(data_file* file) {
    if (file->position >= file->length) return 0;
    const int next = fgetc(file->file);
    if (next == '\n') {
        ++file->position;
        return 1;
    }
    if (next != EOF) ungetc(next, file->file);
    return 0;
}

// Text mode: drops the CR of each CR LF among the `count` bytes just read, looking one
// byte on for a CR at their end. Returns the bytes kept.
size_t line_ends_fold(data_file* file, char* bytes, size_t count) {
    size_t kept = 0;
    for (size_t k = 0; k < count; ++k) {
        if (bytes[k] == '\r' && k + 1 < count && bytes[k + 1] == '\n') continue;
        bytes[kept++] = bytes[k] == '\r' && k + 1 == count && line_feed_taken(file) ? '\n' : bytes[k];
    }
    return kept;
}

}  // namespace

size_t data_file_read(data_file* file, void* out, size_t count) {
    if (!file || !file->file || !out || file->position >= file->length) return 0;
    const uint64_t left = file->length - file->position;
    const size_t want = count < left ? count : static_cast<size_t>(left);
    const size_t got = fread(out, 1, want, file->file);
    file->position += got;
    return file->text ? line_ends_fold(file, static_cast<char*>(out), got) : got;
}

int data_file_getc(data_file* file) {
    if (!file || !file->file || file->position >= file->length) return EOF;
    const int c = fgetc(file->file);
    if (c == EOF) return EOF;
    ++file->position;
    return c == '\r' && file->text && line_feed_taken(file) ? '\n' : c;
}

int data_file_seek(data_file* file, uint64_t offset) {
    if (!file || !file->file) return 1;
    if (offset <= file->length && file_offset_set(file->file, offset) == 0) {
        file->position = offset;
        return 0;
    }
    file->position = file->length;
    return 1;
}

uint64_t data_file_length(const data_file* file) { return file && file->file ? file->length : 0; }

void data_file_close(data_file* file) {
    if (!file) return;
    if (file->file) fclose(file->file);
    *file = data_file{};
}

#ifndef _WIN32
namespace {

file_stamp stamp_of(const struct stat& info) {
    return file_stamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                      static_cast<uint64_t>(info.st_size),
                      static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace

// The Windows forms of these are in platform/win32/files_win32.cpp.
int data_file_is_regular(const char* path) {
    if (data_name_refused(platform_linux, path)) return 0;
    // stat, not an open: opening a pipe for reading waits for a writer.
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) ? 1 : 0;
}

namespace {

data_file_watch_hook watch_hook = nullptr;

// Opens a regular file for reading without blocking: -1 for anything else. Checked
// again once open (data_file_take), since the name may have been replaced by a pipe or
// a device since the stat, and some special files that call themselves regular (kernel
// logs) would otherwise wait in a read.
int data_descriptor_open(const char* path) {
    if (!data_file_is_regular(path)) return -1;
    return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Makes the open descriptor `fd` the data file `out`, with its length and stamp as they
// are now; 0 with `fd` closed when it is no regular file.
int data_file_take(data_file* out, int fd) {
    struct stat info;
    FILE* file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        close(fd);
        return 0;
    }
    out->file = file;
    out->length = static_cast<uint64_t>(info.st_size);
    out->permissions = static_cast<uint32_t>(info.st_mode & 07777);
    out->stamp = stamp_of(info);
    return 1;
}

}  // namespace

int data_file_open(data_file* out, const char* path, const char* mode) {
    if (!out) return 0;
    *out = data_file{};
    if (!data_file_mode_accepted(mode)) return 0;
    const int fd = data_descriptor_open(path);
    return fd >= 0 ? data_file_take(out, fd) : 0;
}

void data_file_watch_hook_set(data_file_watch_hook hook) { watch_hook = hook; }

int data_file_open_watched(data_file* out, const char* path, file_writer_state* writer) {
    if (!out) return 0;
    file_writer_state unasked;
    if (!writer) writer = &unasked;
    *out = data_file{};
    *writer = file_writer_none;
    const int fd = data_descriptor_open(path);
    if (fd < 0) return 0;
    if (watch_hook) watch_hook(0, fd);
    // Should a writer open the file while the lease stands, the kernel signals the break:
    // SIGURG, which is ignored unless handled, rather than SIGIO, which would end us. The
    // writer waits in its open until the lease goes with the descriptor, which the
    // readers close as soon as they have read.
    fcntl(fd, F_SETSIG, SIGURG);
    const bool leased = fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (!leased && errno == EAGAIN) {
        *writer = file_writer_present;
        close(fd);
        return 0;
    }
    // Else EACCES for a file of another owner, EINVAL where the file system has no leases.
    if (!leased) *writer = file_writer_unknown;
    if (!data_file_take(out, fd)) return 0;
    out->watched = leased ? 1 : 0;
    return 1;
}

int data_file_writer_came(const data_file* file) {
    if (!file || !file->file || !file->watched) return 0;
    const int fd = fileno(file->file);
    if (watch_hook) watch_hook(1, fd);
    // While the break of a read lease is pending, the lease reads as the one the writer
    // needs: none.
    return fcntl(fd, F_GETLEASE) == F_RDLCK ? 0 : 1;
}

int file_stamp_of(const char* path, file_stamp* out) {
    struct stat info;
    if (!path || !out || stat(path, &info) != 0) return 0;
    *out = stamp_of(info);
    return 1;
}

FILE* own_file_create(const char* path, uint32_t permissions) {
    if (!path || !path[0]) return nullptr;
    // O_EXCL: nothing that stands under the name, a link included, is opened.
    const int fd =
        open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(permissions & 0777));
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        name_remove(path);
    }
    return file;
}

int own_file_close(FILE* file, uint64_t size, file_stamp* written) {
    if (!file) return 0;
    struct stat info;
    const bool whole = fflush(file) == 0 && fstat(fileno(file), &info) == 0 &&
                       static_cast<uint64_t>(info.st_size) == size;
    if (whole && written) *written = stamp_of(info);
    return fclose(file) == 0 && whole ? 1 : 0;
}

int own_file_rename(const char* own, const char* target) {
    return own && target && rename(own, target) == 0 ? 1 : 0;
}

FILE* file_open_in_place(const char* path) {
    if (!path || !path[0]) return nullptr;
    // stat, not an open: opening a pipe for writing waits for a reader, and a device may
    // do anything. A missing name (or a link that leads nowhere) is created.
    struct stat info;
    if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) return nullptr;
    // O_NONBLOCK and the check once open, since the name may have been replaced since
    // the stat: a pipe opens at once or not at all, and is closed again.
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    // A regular file's descriptor is made a blocking one again, as the writer expects.
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const int flags = fcntl(fd, F_GETFL);
    FILE* file = regular && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) close(fd);
    return file;
}

int file_length_cut(FILE* file, uint64_t size) {
    struct stat info;
    if (!file || fflush(file) != 0 || fstat(fileno(file), &info) != 0) return 0;
    if (static_cast<uint64_t>(info.st_size) == size) return 1;
    return size <= INT64_MAX && ftruncate(fileno(file), static_cast<off_t>(size)) == 0 ? 1 : 0;
}

int own_file_permissions_take(const char* own, const char* source) {
    struct stat from;
    if (!own || !source || stat(source, &from) != 0) return 0;
    // Through a descriptor of `own` itself: a link put under its name is not followed.
    const int fd = open(own, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    // Permissions that are already the same are not set again: a file system that keeps
    // none of its own (FAT through FUSE gives every file one mode) refuses the change.
    struct stat to;
    bool taken = fstat(fd, &to) == 0 && S_ISREG(to.st_mode);
    if (taken) {
        // The group first, which an owner may give to any group it is a member of; then
        // the owner, which only root may give away. A refused one leaves the engine's own
        // group or owner, to which the source's bits do not belong: the mode is left as
        // it is, and the file is not put in the source's place. Then the mode: root may
        // still set it on a file it gave away, and only the 0777 bits are taken, which
        // the chowns before it do not clear.
        if (to.st_gid != from.st_gid) static_cast<void>(fchown(fd, static_cast<uid_t>(-1), from.st_gid) == 0);
        if (to.st_uid != from.st_uid) static_cast<void>(fchown(fd, from.st_uid, static_cast<gid_t>(-1)) == 0);
        taken = fstat(fd, &to) == 0 && to.st_uid == from.st_uid && to.st_gid == from.st_gid &&
                ((to.st_mode & 0777) == (from.st_mode & 0777) || fchmod(fd, from.st_mode & 0777) == 0);
    }
    close(fd);
    return taken ? 1 : 0;
}

namespace {

own_file_link_call link_call = link;

// renameat2 with RENAME_NOREPLACE in the form of the rename call.
int rename_no_replace(const char* from, const char* to) {
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

own_file_rename_call rename_call = rename_no_replace;

}  // namespace

void own_file_link_call_set(own_file_link_call call) { link_call = call ? call : link; }

void own_file_rename_call_set(own_file_rename_call call) { rename_call = call ? call : rename_no_replace; }

int own_file_rename_new(const char* own, const char* target) {
    if (!own || !target) return 0;
    if (rename_call(own, target) == 0) return 1;
    // The flag unknown to the file system (EINVAL), or the call unknown to the kernel or
    // refused by a filter of system calls (ENOSYS): the link path follows.
    if (errno != EINVAL && errno != ENOSYS) return 0;
    // A file system without the flag: a hard link is made only where nothing stands.
    if (link_call(own, target) == 0) {
        name_remove(own);
        return 1;
    }
    // A file system that makes no hard link either (FAT, also through FUSE): the name is
    // looked at, a link included, and then renamed onto while it is free. A name that
    // stands (EEXIST) or any other refusal ends here.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return 0;
    return !name_present(target) && rename(own, target) == 0 ? 1 : 0;
}

int name_remove(const char* path) { return path && path[0] && unlink(path) == 0 ? 1 : 0; }

int name_present(const char* path) {
    struct stat info;
    return path && lstat(path, &info) == 0 ? 1 : 0;
}

int program_run(const char* const argv[]) {
    // Once a stop is asked for, no program is started: the stop ends the program at its
    // next safe point, and the step that wanted this one fails as for a missing program.
    if (stop_requested()) return -1;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    // With no terminal to ask, gzip never stops to prompt.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
        // A stop signal came: the program is ended and counts as failed, so the caller
        // removes what it began, and the stop is taken at the next safe point.
        if (stop_requested()) {
            kill(pid, SIGTERM);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void program_exit(int status) { exit(status); }
#endif

bool program_word_acceptable(const char* word) {
    if (!word) return false;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(word); *c; ++c) {
        if (*c < 0x20 || *c == 0x7F || *c == '"') return false;
    }
    return true;
}

int program_command_line(const char* const argv[], char* out, size_t size) {
    if (!out || size == 0) return 1;
    out[0] = 0;
    if (!argv || !argv[0]) return 1;
    size_t used = 0;
    bool fits = true;
    const auto put = [&](char c) {
        if (used + 1 >= size) fits = false;
        if (fits) out[used++] = c;
    };
    for (int k = 0; argv[k] && fits; ++k) {
        if (!program_word_acceptable(argv[k])) {
            out[0] = 0;
            return 1;
        }
        if (k > 0) put(' ');
        put('"');
        size_t backslashes = 0;
        for (const char* c = argv[k]; *c; ++c) {
            put(*c);
            backslashes = *c == '\\' ? backslashes + 1 : 0;
        }
        // Backslashes right before a quote escape it, so a trailing run is doubled to
        // stay literal. The program name is read up to the next quote as it stands.
        if (k > 0) {
            for (size_t b = 0; b < backslashes; ++b) put('\\');
        }
        put('"');
    }
    if (!fits) {
        out[0] = 0;
        return 1;
    }
    out[used] = 0;
    return 0;
}

const char* gzip_program_file(platform_form form) {
    return form == platform_windows ? "..\\DATA\\engine\\gzip.exe" : nullptr;
}

int gzip_call_make(platform_form form, const char* option, const char* path, gzip_call* call) {
    if (!call) return 1;
    memset(call, 0, sizeof *call);
    if (!option || !path) return 1;
    int n = 0;
    if (form == platform_windows) {
        // The Windows gzip takes no "--": a leading '-' is kept out of option position by
        // naming the same file from the working folder.
        n = snprintf(call->path, sizeof call->path, "%s%s", path[0] == '-' ? ".\\" : "", path);
        call->argv[0] = gzip_program_file(form);
        call->argv[1] = option;
        call->argv[2] = call->path;
    } else {
        n = snprintf(call->path, sizeof call->path, "%s", path);
        // "--" keeps a name that starts with '-' from being read as an option.
        call->argv[0] = "gzip";
        call->argv[1] = option;
        call->argv[2] = "--";
        call->argv[3] = call->path;
    }
    if (n < 0 || static_cast<size_t>(n) >= sizeof call->path) {
        memset(call, 0, sizeof *call);
        return 1;
    }
    return 0;
}

const char* data_folder_prefix(platform_form form, data_folder folder) {
    static const char* const prefixes[2][5] = {
        {"../DATA/glm/", "../DATA/tex/", "../DATA/engine/", "../DATA/aud/", "../DATA/config/"},
        {"..\\DATA\\glm\\", "..\\DATA\\tex\\", "..\\DATA\\engine\\", "..\\DATA\\aud\\",
         "..\\DATA\\config\\"},
    };
    const int row = form == platform_windows ? 1 : 0;
    return folder <= data_folder_config ? prefixes[row][folder] : "";
}

size_t data_name_copy(platform_form form, const char* name, char* out, size_t limit) {
    if (!out) return 0;
    size_t n = 0;
    while (name && n < limit && name[n] && name[n] != '\n') {
        out[n] = form == platform_linux && name[n] == '\\' ? '/' : name[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

namespace {

// The .pak beside a name and the work files of one expansion of it.
struct pak_names {
    const char* name;
    char pak[path_size];
    char own[path_size];
    char own_gz[path_size];
};

// Whether `name` is one the engine expands at all: a name the list can hold, under which
// nothing stands (a file, a folder, a pipe, a device, a link: the expanded file never
// replaces it), and one the form's gzip can be given.
bool pak_name_expandable(const char* name) {
    if (!name || !name[0]) return false;
    // The list keeps 255 characters of a name; a longer one could never be deleted again.
    if (strlen(name) >= static_cast<size_t>(unpacked_name_size)) return false;
    if (name_present(name) || data_name_refused(platform_native, name)) return false;
    const char* gzip = gzip_program_file(platform_native);
    if (gzip && !file_exists(gzip)) return false;
    // A name the command line could not carry would be expanded by nobody; its .pak is
    // left exactly as it is.
    return platform_native != platform_windows || program_word_acceptable(name);
}

// Copies the .pak into the work file `own`: the .pak is read once, and gzip only ever
// works on the file the engine wrote or renamed there. Another program that renames a
// file of its own onto a work name meanwhile keeps it where it put it, nothing is packed
// or expanded, and the engine's file, which lost its name to it, leaves nothing behind.
// A .pak of no length gives nothing to expand. true with the stamps of the .pak at its
// open and of the copy.
bool pak_copy(const pak_names& names, file_stamp* pak_stamp, file_stamp* copy) {
    if (!file_copy_stamped(names.pak, names.own, pak_stamp, copy)) return false;
    if (!file_same_as(names.own, *copy)) return false;
    if (copy->length == 0) {
        file_remove_if_same(names.own, *copy);
        return false;
    }
    return true;
}

// A gzip .pak: its copy is renamed onto the packed work name, where gzip -d takes it.
// true with the stamp of the packed form there.
bool pak_copy_as_packed(const pak_names& names, const file_stamp& copy, file_stamp* packed) {
    if (!own_file_rename_new(names.own, names.own_gz)) {
        file_remove_if_same(names.own, copy);
        return false;
    }
    return file_renamed_stamp(names.own_gz, copy, packed) != 0;
}

// A raw .pak: gzip packs the copy into the packed work name, which then takes the
// .pak's place with the .pak's permissions, and the packed form is copied again as any
// gzip .pak is. A .pak that changed since it was copied (still being written), or whose
// packed form could not keep its owner and group, keeps its own bytes; the packed copy is
// expanded as it is. gzip's word alone does not make the packed form whole: its trailer
// must count the copy's bytes. true with the stamp of what gzip -d is to expand.
bool pak_pack_in_place(const pak_names& names, const file_stamp& pak_stamp, const file_stamp& copy,
                       file_stamp* packed) {
    if (!gzip_done(gzip_run("-9", names.own), names.own, names.own_gz) || !file_stamp_of(names.own_gz, packed) ||
        !packed_form_whole(names.own_gz, copy.length)) {
        own_names_remove(names.own, names.own_gz);
        return false;
    }
    if (!pak_still_as_copied(names.pak, pak_stamp) || !own_file_permissions_take(names.own_gz, names.pak) ||
        !own_file_rename(names.own_gz, names.pak))
        return true;
    // The .pak is the packed form now; its copy is what gzip -d expands.
    return file_copy_stamped(names.pak, names.own_gz, nullptr, packed) != 0;
}

// gzip -d writes the copy `own` from the packed form and deletes that; on a failure it
// removes what it began to write and keeps its input, which goes too.
bool pak_packed_expand(const pak_names& names, const file_stamp& packed) {
    if (!file_same_as(names.own_gz, packed)) return false;
    if (gzip_done(gzip_run("-d", names.own_gz), names.own_gz, names.own)) return true;
    own_names_remove(names.own, names.own_gz);
    return false;
}

// The expanded file takes the name while nothing stands there: a name taken meanwhile
// stays with whoever took it, and the expanded file goes. From a raw .pak the expanded
// file is the copy again, as long. It is listed with the stamp it has under the name.
void pak_name_take(const pak_names& names, bool raw, const file_stamp& copy) {
    file_stamp written;
    if (!file_stamp_of(names.own, &written) || (raw && written.length != copy.length) ||
        !own_file_rename_new(names.own, names.name)) {
        name_remove(names.own);
        return;
    }
    file_stamp listed;
    if (file_renamed_stamp(names.name, written, &listed)) unpacked_list_append(names.name, listed);
}

}  // namespace

void pak_expand(const char* name) {
    unpacked_list_trim();
    if (!pak_name_expandable(name)) return;
    pak_names names;
    names.name = name;
    if (!path_with_suffix(names.pak, sizeof names.pak, name, ".pak") ||
        !own_names_make(name, names.own, names.own_gz, sizeof names.own))
        return;
    file_stamp pak_stamp;
    file_stamp copy;
    if (!pak_copy(names, &pak_stamp, &copy)) return;
    const bool raw = file_is_plain(names.own);
    // What gzip -d expands: the copy renamed, or for a raw .pak the copy of its packed
    // form (gzip's own output where the .pak was not replaced).
    file_stamp packed = copy;
    const bool ready =
        raw ? pak_pack_in_place(names, pak_stamp, copy, &packed) : pak_copy_as_packed(names, copy, &packed);
    if (ready && pak_packed_expand(names, packed)) pak_name_take(names, raw, copy);
}

void unpacked_list_append(const char* name, const file_stamp& stamp) {
    if (unpacked_file_list.count >= unpacked_list_capacity - 1) return;
    ++unpacked_file_list.count;
    char* entry = unpacked_file_list.names[unpacked_file_list.count];
    snprintf(entry, unpacked_name_size, "%s", name);
    unpacked_file_list.stamps[unpacked_file_list.count] = stamp;
}

void drop_oldest_unpacked() {
    unpacked_file_list_record& list = unpacked_file_list;
    if (list.count == 0) return;
    const int count = list.count < unpacked_list_capacity ? list.count : unpacked_list_capacity - 1;
    file_remove_if_same(list.names[1], list.stamps[1]);
    for (int k = 2; k <= count; ++k) {
        memcpy(list.names[k - 1], list.names[k], unpacked_name_size);
        list.stamps[k - 1] = list.stamps[k];
    }
    memset(list.names[count], 0, unpacked_name_size);
    list.stamps[count] = file_stamp{};
    list.count = static_cast<uint16_t>(count - 1);
}

void unpacked_list_trim() {
    if (unpacked_file_list.count <= unpacked_list_limit) return;
    for (int k = 0; k < unpacked_trim_step && unpacked_file_list.count > 0; ++k) drop_oldest_unpacked();
}

void unpacked_files_delete_all() {
    for (int k = 0; k < unpacked_list_capacity - 1 && unpacked_file_list.count > 0; ++k) drop_oldest_unpacked();
}

file_writer_state file_writer_state_of(const char* path) {
    data_file file;
    file_writer_state writer = file_writer_none;
    // The lease (Linux) or the handle that shares no writing (Windows) goes with the close.
    if (data_file_open_watched(&file, path, &writer)) data_file_close(&file);
    return writer;
}

int file_exists(const char* path) {
    data_file file;
    if (!data_file_open(&file, path, "rb")) return 0;
    data_file_close(&file);
    return 1;
}

int file_has_data(const char* path) {
    data_file file;
    if (!data_file_open(&file, path, "rb")) return 0;
    const uint64_t length = data_file_length(&file);
    data_file_close(&file);
    return length > 0 ? 1 : 0;
}

int file_is_plain(const char* path) {
    data_file file;
    if (!data_file_open(&file, path, "rb")) return 0;
    const int first = data_file_getc(&file);
    const int second = data_file_getc(&file);
    data_file_close(&file);
    return !(first == 0x1F && second == 0x8B);
}

bool gzip_trailer_whole(uint64_t packed_length, const uint8_t isize[4], uint64_t raw_length) {
    const uint32_t counted = static_cast<uint32_t>(isize[0]) | static_cast<uint32_t>(isize[1]) << 8 |
                             static_cast<uint32_t>(isize[2]) << 16 | static_cast<uint32_t>(isize[3]) << 24;
    return packed_length >= gzip_stream_least && counted == static_cast<uint32_t>(raw_length);
}

bool file_stamp_same(const file_stamp& a, const file_stamp& b) {
    return a.device == b.device && a.index == b.index && a.length == b.length && a.modified == b.modified;
}

int file_same_as(const char* path, const file_stamp& stamp) {
    file_stamp now;
    return file_stamp_of(path, &now) && file_stamp_same(now, stamp) ? 1 : 0;
}

int file_renamed_stamp(const char* target, const file_stamp& before, file_stamp* after) {
    file_stamp now;
    if (!after || !file_stamp_of(target, &now) || now.device != before.device || now.index != before.index ||
        now.length != before.length)
        return 0;
    *after = now;
    return 1;
}

int file_remove_if_same(const char* path, const file_stamp& stamp) {
    return file_same_as(path, stamp) ? name_remove(path) : 0;
}

namespace {

// Opens the engine's new file `own`, made for its owner alone, to the users the data
// file `source` is open to. Linux: `own` takes the source's group where the system
// allows it (root gives any, another user a group it is a member of), and the source's
// read and write bits for the group only once it holds that group, so that a member of
// the engine's own group gains nothing the source refuses it; the source's read and
// write bits for others. The owner keeps reading and writing it, which the engine needs
// to write and remove its files. A file system that keeps no modes of its own (FAT
// through FUSE) refuses the change, and the file stays as it was made. Windows: nothing
// (a plain file).
void own_file_access_give(FILE* own, const data_file& source) {
#ifdef _WIN32
    static_cast<void>(own);
    static_cast<void>(source);
#else
    const int fd = fileno(own);
    struct stat from;
    struct stat to;
    if (!source.file || fstat(fileno(source.file), &from) != 0 || fstat(fd, &to) != 0) return;
    if (to.st_gid != from.st_gid && fchown(fd, static_cast<uid_t>(-1), from.st_gid) == 0 && fstat(fd, &to) != 0)
        return;
    const mode_t group = to.st_gid == from.st_gid ? from.st_mode & 0060 : 0;
    const mode_t wanted = 0600 | group | (from.st_mode & 0006);
    if ((to.st_mode & 0777) != wanted) static_cast<void>(fchmod(fd, wanted) == 0);
#endif
}

}  // namespace

int file_copy(const char* source, const char* target) {
    return file_copy_stamped(source, target, nullptr, nullptr);
}

int file_copy_stamped(const char* source, const char* target, file_stamp* source_stamp, file_stamp* target_stamp) {
    if (!source || !target) return 0;
    data_file in;
    if (!data_file_open(&in, source, "rb")) return 0;
    if (source_stamp) *source_stamp = in.stamp;
    // The target is made new: whatever stands under its name (a link included) is
    // neither written through nor removed. It is made for its owner alone, and only then
    // opened to the source's group and others (own_file_access_give).
    FILE* out = own_file_create(target, 0600);
    if (out) own_file_access_give(out, in);
    static char block[65536];
    uint64_t written = 0;
    bool whole = out != nullptr;
    for (size_t got; whole && (got = data_file_read(&in, block, sizeof block)) > 0;) {
        whole = fwrite(block, 1, got, out) == got;
        written += got;
    }
    data_file_close(&in);
    if (!out) return 0;
    file_stamp copy{};
    if (own_file_close(out, written, &copy) && whole) {
        if (target_stamp) *target_stamp = copy;
        return 1;
    }
    name_remove(target);
    return 0;
}

void file_get_line(char* buffer, int size, FILE* file) {
    if (!buffer || !file) return;
    int n = 0;
    while (n < size) {
        const int c = fgetc(file);
        if (c == EOF || c == '\r' || c == '\n' || c == 0) break;
        buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = 0;
}

void text_get_line(char* buffer, int size, const char* text) {
    if (!buffer || !text) return;
    buffer[0] = 0;
    if (text_cursor < 0) return;
    // A cursor past the end of the text reads nothing rather than foreign memory.
    if (strnlen(text, static_cast<size_t>(text_cursor)) < static_cast<size_t>(text_cursor)) return;
    int n = 0;
    while (n < size) {
        const char c = text[text_cursor];
        if (c == 0) break;
        ++text_cursor;
        if (c == '\r' || c == '\n') break;
        buffer[n++] = c;
    }
    buffer[n] = 0;
}
