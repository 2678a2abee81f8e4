/* gzip.exe of the Windows data tree (DATA\engine\gzip.exe), on zlib: the engine packs
 * and expands its data files with "gzip.exe -9 NAME" and "gzip.exe -d NAME.gz", and this
 * program does those the way gzip does them:
 *   -9 NAME     writes NAME.gz (the gzip format, with the file's name and time in the
 *               header) and deletes NAME;
 *   -d NAME.gz  writes NAME (every member of the stream, one after the other) and
 *               deletes NAME.gz; -d NAME, without the suffix, expands NAME.gz.
 * Also -1 .. -9 (level), -f (replace an existing output), -k (keep the input), -c (write
 * to standard output and keep the input) and -- (end of options), for several names.
 * An existing output is never replaced without -f (nor written through a link that
 * stands under its name, even one that leads nowhere), a failed write leaves no partial
 * output behind, and the input is deleted only after the output is complete: after a
 * checked flush, its size on the disk is every byte written (under wine neither fwrite
 * nor fclose tells of a flush that met a full disk). A name is deleted, never the file a
 * link under it points to. An input is read no further than the length it had when it
 * was opened, and only a regular file is read at all: a kernel file that reports no
 * length reads as empty, and one that never ends cannot fill the disk.
 * Exit status: 0 done, 1 an error (always with a message that names it), 2 a warning
 * only (a name skipped, or an input that did not go once its output was whole: the
 * output stays, and so does the input), as gzip. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <zlib.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/win32/name_remove_win32.h"
#else
#include <unistd.h>
#endif

enum { status_ok = 0, status_error = 1, status_warning = 2 };
enum { chunk_size = 1 << 16 };

struct options {
    int decompress;
    int level;
    int force;
    int keep;
    int to_stdout;
};

static const char* program_name = "gzip";

static void complain(const char* name, const char* what) { fprintf(stderr, "%s: %s: %s\n", program_name, name, what); }

/* Deletes the name `path`, never the file a link under it points to (under wine,
 * deleting a link deletes its target; see name_remove_win32.h). 1 when it went; 0 with
 * the reason in errno. */
static int name_remove(const char* path) {
#ifdef _WIN32
    if (win32_name_remove(path)) return 1;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        errno = ENAMETOOLONG;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_WRITE_PROTECT:
        errno = EROFS;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
        errno = ENOMEM;
        break;
    default:
        errno = EACCES;
        break;
    }
    return 0;
#else
    return unlink(path) == 0;
#endif
}

/* Deletes the input once its output is whole. An input that does not go is a warning,
 * as gzip has it: the output stays, and so does the input, which the caller sees. */
static int input_remove(const char* path) {
    if (name_remove(path)) return status_ok;
    complain(path, strerror(errno));
    return status_warning;
}

static int file_exists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

static int has_gz_suffix(const char* name) {
    const size_t n = strlen(name);
    return n > 3 && name[n - 3] == '.' && (name[n - 2] == 'g' || name[n - 2] == 'G') &&
           (name[n - 1] == 'z' || name[n - 1] == 'Z');
}

/* The last path component, after '/', '\' or a drive colon. */
static const char* base_name(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
    return base;
}

/* An open input and the bytes of it still to be read. */
struct input {
    FILE* file;
    unsigned long long left;
};

/* Opens a regular file for reading, to be read up to the length it has now; 0 when it
 * does not open (the error in errno) or is not a regular file (-1). */
static int input_open(struct input* in, const char* path) {
    in->file = NULL;
    in->left = 0;
    /* Looked at before the open: opening a pipe waits for a writer. */
    struct stat named;
    if (stat(path, &named) == 0 && !S_ISREG(named.st_mode)) return -1;
    in->file = fopen(path, "rb");
    if (!in->file) return 0;
#ifdef _WIN32
    struct _stati64 info;
    const int known = _fstati64(_fileno(in->file), &info) == 0;
#else
    struct stat info;
    const int known = fstat(fileno(in->file), &info) == 0;
#endif
    if (!known || !S_ISREG(info.st_mode) || info.st_size < 0) {
        fclose(in->file);
        in->file = NULL;
        return known ? -1 : 0;
    }
    in->left = (unsigned long long)info.st_size;
    return 1;
}

static size_t input_read(struct input* in, void* bytes, size_t count) {
    if (count > in->left) count = (size_t)in->left;
    const size_t got = count ? fread(bytes, 1, count, in->file) : 0;
    in->left = got < count ? 0 : in->left - got;
    return got;
}

/* Opens the input `path` or says why not; 1 when it opened. */
static int input_open_or_complain(struct input* in, const char* path, int* status) {
    const int opened = input_open(in, path);
    if (opened > 0) return 1;
    if (opened < 0) {
        complain(path, "is not a regular file - ignored");
        *status = status_warning;
    } else {
        complain(path, strerror(errno));
        *status = status_error;
    }
    return 0;
}

/* A new file for writing, made only when nothing stands under the name. */
static FILE* output_create(const char* path) {
#ifdef _WIN32
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    FILE* out = fd >= 0 ? _fdopen(fd, "wb") : NULL;
    if (fd >= 0 && !out) _close(fd);
#else
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : NULL;
    if (fd >= 0 && !out) close(fd);
#endif
    return out;
}

/* An open output, its name, and the bytes written into it. */
struct output {
    FILE* file;
    const char* path;
    unsigned long long written;
};

/* A write that failed, in gzip's words: the output's name and the system's reason. A
 * short write that set no error of its own is what a full disk gives (wine's C runtime
 * sets EINVAL for it). */
static void write_complain(const struct output* out, int error) {
    complain(out->path, strerror(error == 0 || error == EINVAL ? ENOSPC : error));
}

/* Writes `count` bytes; 0, said once, when they were not all taken. */
static int output_write(struct output* out, const void* bytes, size_t count) {
    errno = 0;
    const size_t put = fwrite(bytes, 1, count, out->file);
    out->written += put;
    if (put == count) return 1;
    write_complain(out, errno);
    return 0;
}

/* Opens the output: standard output (named "stdout" in messages, as gzip names it), or
 * a new file that must not exist unless -f. */
static int output_open(struct output* out, const char* path, const struct options* o, int* status) {
    out->file = NULL;
    out->path = path;
    out->written = 0;
    if (o->to_stdout) {
        out->path = "stdout";
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        out->file = stdout;
        return 1;
    }
    if (o->force) name_remove(path);
    out->file = output_create(path);
    if (!out->file && errno == EEXIST) {
        complain(path, "already exists; not overwritten");
        *status = status_warning;
    } else if (!out->file) {
        complain(path, strerror(errno));
        *status = status_error;
    }
    return out->file != NULL;
}

/* The bytes the open output holds on the disk; -1 when that cannot be told. */
static long long output_size_on_disk(const struct output* out) {
#ifdef _WIN32
    const HANDLE handle = (HANDLE)_get_osfhandle(_fileno(out->file));
    LARGE_INTEGER length;
    return handle != INVALID_HANDLE_VALUE && GetFileSizeEx(handle, &length) ? (long long)length.QuadPart : -1;
#else
    struct stat info;
    return fstat(fileno(out->file), &info) == 0 ? (long long)info.st_size : -1;
#endif
}

/* Closes the output. It is whole only when the flush succeeds and the file on the disk
 * holds every byte written: a C runtime may report a flush that met a full disk as a
 * success (wine's fclose does), which leaves the file short. One that is not whole (ok
 * 0, or any of those checks fails) is deleted again. */
static int output_close(struct output* out, const struct options* o, int ok) {
    if (o->to_stdout) {
        errno = 0;
        if (ok && fflush(stdout) != 0) {
            write_complain(out, errno);
            ok = 0;
        }
        return ok;
    }
    if (ok) {
        errno = 0;
        if (fflush(out->file) != 0) {
            write_complain(out, errno);
            ok = 0;
        } else if (output_size_on_disk(out) != (long long)out->written) {
            /* What a full disk leaves when nothing reported it. */
            write_complain(out, ENOSPC);
            ok = 0;
        }
    }
    if (fclose(out->file) != 0 && ok) {
        write_complain(out, errno);
        ok = 0;
    }
    if (!ok) name_remove(out->path);
    return ok;
}

static int deflate_file(struct input* in, struct output* out, const char* path, time_t mtime, int level) {
    z_stream z;
    memset(&z, 0, sizeof z);
    /* 16 + window bits: the gzip wrapper rather than zlib's own. */
    if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        complain(path, "out of memory");
        return 0;
    }
    gz_header header;
    memset(&header, 0, sizeof header);
    header.name = (Bytef*)base_name(path);
    header.time = (uLong)mtime;
    header.os = 0; /* FAT file system, as gzip for Windows writes */
    deflateSetHeader(&z, &header);
    static unsigned char source[chunk_size], target[chunk_size];
    int ok = 1, flush = Z_NO_FLUSH;
    while (ok && flush != Z_FINISH) {
        z.avail_in = (uInt)input_read(in, source, sizeof source);
        if (ferror(in->file)) {
            complain(path, "read error");
            ok = 0;
        }
        flush = in->left == 0 || !ok ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = source;
        do {
            z.next_out = target;
            z.avail_out = sizeof target;
            deflate(&z, flush);
            if (!output_write(out, target, sizeof target - z.avail_out)) ok = 0;
        } while (ok && z.avail_out == 0);
    }
    deflateEnd(&z);
    return ok;
}

/* Expands every gzip member of the input. 1 done, 0 corrupt or unreadable input, -1
 * done with bytes after the last member that are not another member (a warning). */
static int inflate_file(struct input* in, struct output* out, const char* path) {
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        complain(path, "out of memory");
        return 0;
    }
    static unsigned char source[chunk_size], target[chunk_size];
    int result = 1, members = 0, in_member = 0;
    for (;;) {
        if (z.avail_in == 0) {
            z.avail_in = (uInt)input_read(in, source, sizeof source);
            z.next_in = source;
            if (ferror(in->file)) {
                complain(path, "read error");
                result = 0;
                break;
            }
            if (z.avail_in == 0) {
                /* The end of the input: fine between members, not inside one. */
                if (in_member || members == 0) {
                    complain(path, members == 0 && !in_member ? "not in gzip format" : "unexpected end of file");
                    result = 0;
                }
                break;
            }
        }
        if (!in_member) {
            /* A new member must start with the magic bytes; anything else after at
             * least one whole member is trailing garbage, as gzip calls it. */
            if (z.avail_in < 2 && in->left > 0) {
                /* Read on so that both magic bytes are at hand. */
                memmove(source, z.next_in, z.avail_in);
                z.avail_in += (uInt)input_read(in, source + z.avail_in, sizeof source - z.avail_in);
                z.next_in = source;
            }
            if (z.avail_in < 2 || z.next_in[0] != 0x1F || z.next_in[1] != 0x8B) {
                if (members == 0) {
                    complain(path, "not in gzip format");
                    result = 0;
                } else {
                    complain(path, "decompression OK, trailing garbage ignored");
                    result = -1;
                }
                break;
            }
            in_member = 1;
        }
        z.next_out = target;
        z.avail_out = sizeof target;
        const int code = inflate(&z, Z_NO_FLUSH);
        const size_t have = sizeof target - z.avail_out;
        if (have && !output_write(out, target, have)) {
            result = 0;
            break;
        }
        if (code == Z_STREAM_END) {
            ++members;
            in_member = 0;
            inflateReset(&z);
        } else if (code != Z_OK && code != Z_BUF_ERROR) {
            complain(path, "invalid compressed data--format violated");
            result = 0;
            break;
        }
    }
    inflateEnd(&z);
    return result;
}

static int compress_one(const char* name, const struct options* o) {
    if (has_gz_suffix(name)) {
        complain(name, "already has .gz suffix -- unchanged");
        return status_warning;
    }
    struct stat info;
    if (stat(name, &info) != 0) {
        complain(name, strerror(errno));
        return status_error;
    }
    int status = status_ok;
    struct input in;
    if (!input_open_or_complain(&in, name, &status)) return status;
    const size_t n = strlen(name);
    char* target = (char*)malloc(n + 4);
    if (!target) {
        complain(name, "out of memory");
        fclose(in.file);
        return status_error;
    }
    memcpy(target, name, n);
    memcpy(target + n, ".gz", 4);
    struct output out;
    if (!output_open(&out, target, o, &status)) {
        fclose(in.file);
        free(target);
        return status;
    }
    int ok = deflate_file(&in, &out, name, info.st_mtime, o->level);
    fclose(in.file);
    ok = output_close(&out, o, ok);
    free(target);
    if (!ok) return status_error;
    return !o->keep && !o->to_stdout ? input_remove(name) : status_ok;
}

static int decompress_one(const char* name, const struct options* o) {
    /* NAME.gz expands to NAME; a NAME without the suffix means NAME.gz. */
    const size_t n = strlen(name);
    char* source = (char*)malloc(n + 4);
    char* target = (char*)malloc(n + 1);
    if (!source || !target) {
        complain(name, "out of memory");
        free(source);
        free(target);
        return status_error;
    }
    int status = status_ok;
    if (has_gz_suffix(name)) {
        memcpy(source, name, n + 1);
        memcpy(target, name, n - 3);
        target[n - 3] = 0;
    } else {
        memcpy(source, name, n);
        memcpy(source + n, ".gz", 4);
        memcpy(target, name, n + 1);
        if (!file_exists(source)) {
            if (file_exists(name)) {
                complain(name, "unknown suffix -- ignored");
                status = status_warning;
            } else {
                complain(source, strerror(ENOENT));
                status = status_error;
            }
        }
    }
    struct input in = {NULL, 0};
    if (status == status_ok) input_open_or_complain(&in, source, &status);
    struct output out;
    if (in.file && output_open(&out, target, o, &status)) {
        const int result = inflate_file(&in, &out, source);
        fclose(in.file);
        in.file = NULL;
        if (output_close(&out, o, result != 0)) {
            status = result < 0 ? status_warning : status_ok;
            if (!o->keep && !o->to_stdout && input_remove(source) != status_ok) status = status_warning;
        } else {
            status = status_error;
        }
    }
    if (in.file) fclose(in.file);
    free(source);
    free(target);
    return status;
}

int main(int argc, char** argv) {
    struct options o = {0, 6, 0, 0, 0};
    int names = 0, status = status_ok, options_end = 0;
    /* Options first, gathered from every argument that precedes "--". */
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options_end || a[0] != '-' || a[1] == 0) {
            ++names;
            continue;
        }
        if (strcmp(a, "--") == 0) {
            options_end = 1;
            continue;
        }
        for (const char* p = a + 1; *p; ++p) {
            if (*p >= '1' && *p <= '9')
                o.level = *p - '0';
            else if (*p == 'd')
                o.decompress = 1;
            else if (*p == 'f')
                o.force = 1;
            else if (*p == 'k')
                o.keep = 1;
            else if (*p == 'c')
                o.to_stdout = 1;
            else {
                fprintf(stderr, "%s: invalid option -- '%c'\n", program_name, *p);
                return status_error;
            }
        }
    }
    if (names == 0) {
        fprintf(stderr, "usage: %s [-d] [-1..-9] [-f] [-k] [-c] [--] NAME...\n", program_name);
        return status_error;
    }
    options_end = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!options_end && strcmp(a, "--") == 0) {
            options_end = 1;
            continue;
        }
        if (!options_end && a[0] == '-' && a[1] != 0) continue;
        const int one = o.decompress ? decompress_one(a, &o) : compress_one(a, &o);
        if (one == status_error || (one == status_warning && status == status_ok)) status = one;
    }
    return status;
}
