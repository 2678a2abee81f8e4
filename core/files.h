// Data files: packed (.pak) expansion, the list of unpacked files, the small file and
// line readers of the loaders and the command file, and the data-path forms of the two
// programs. gzip runs as a child program with an argument vector, never through a shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/engine_state.h"
#include "core/platform_form.h"

// Makes sure `name` exists when a packed form name.pak does: expands it beside itself
// and lists it in unpacked_file_list with the stamp of the file written. A raw (not
// gzip) .pak is first packed in place. Nothing is reported; a failure leaves the file
// missing and none of the engine's own work files behind. Only a missing name is
// expanded, from a .pak that is a regular file of some length: a folder, pipe or device
// under either name stays exactly as it is. The .pak is read once, no further than its
// length at the open, into a file of the engine's own beside it (name.~PID, see
// own_file_create). Work names under which anything stands, as a run that was killed
// leaves them (name.~PID or name.~PID.gz), are neither read nor removed: the expansion
// takes the first free pair of name.~PID-1, name.~PID-2, ... (up to -99), so a later run
// of the same process number loads the .pak all the same. gzip only ever works on the
// engine's own files: before each gzip run the work
// name must still lead to the file the engine wrote or renamed there (its stamp from
// own_file_close). A file another program renamed onto a work name meanwhile stays
// there, neither packed nor expanded, and nothing is replaced. gzip's warning status
// (2, such as bytes after the stream) counts as success when gzip wrote its output and
// removed its input, as it does only once the output is whole. The expanded file is
// renamed onto the name only while nothing stands there: a file someone put under the
// name meanwhile stays, and the engine's own copy goes. The packed form of a raw .pak
// replaces the .pak only while the .pak is still the file that was copied, with the
// same length and modification time, and no program is known to have it open for
// writing (file_writer_state_of gives none): a .pak still being written, or one whose
// writer cannot be seen, keeps every byte its writer gives it, and the load uses the
// copy; it is packed in place at a later load. The work files and the expanded file are
// open to no more users than the .pak (file_copy_stamped): on Linux they give the group
// bits only to the .pak's group, and the owner (the engine) reads and writes them. After
// each rename of its own files the engine takes their stamp anew (file_renamed_stamp).
// So a .pak that is a link to a file elsewhere loads, and that file is never changed or
// deleted; the packed form then stands in place of the link, with the permissions of the
// file the .pak led to (own_file_permissions_take): a read-only .pak stays read-only, and
// on Linux its owner and group stay. A raw .pak whose packed form cannot take its owner
// and group (a user that is not root, and not a member of the .pak's group) stays raw,
// and the load uses the copy. A packed form that is not whole
// (gzip_trailer_whole), or an expanded file of another length than the raw copy, ends
// the expansion as a failure: a gzip that reports success for an output cut short by a
// full disk never replaces the .pak nor gives the name a file cut short. The Windows
// program does nothing more when ..\DATA\engine\gzip.exe is not there, or for a name
// that cannot be one word of a command line (see program_word_acceptable).
void pak_expand(const char* name);

// The least a gzip stream can be: its 10-byte header, an empty deflate block (2 bytes)
// and its 8-byte trailer.
constexpr uint64_t gzip_stream_least = 20;
// Whether a one-member gzip stream of `packed_length` bytes, whose last 4 bytes are
// `isize` (the count of the bytes it packs mod 2^32, little-endian), can be the whole
// packed form of `raw_length` bytes: long enough to be a stream, and counting them.
bool gzip_trailer_whole(uint64_t packed_length, const uint8_t isize[4], uint64_t raw_length);

// Lists `name` last, with the stamp of the file the engine wrote under it; nothing once
// the list is full.
void unpacked_list_append(const char* name, const file_stamp& stamp);
// When more than 256 names are listed, drops the 16 oldest.
void unpacked_list_trim();
// Drops the oldest listed name and moves the rest down; nothing on an empty list. Its
// file is deleted only while the name still holds the file the engine wrote (its
// stamp): a file or link that was put there since stays. The frame renderer calls it
// once per frame.
void drop_oldest_unpacked();
// Deletes every listed unpacked file, oldest first (engine_shutdown).
void unpacked_files_delete_all();

// Every data file the engine opens by a name from a request or from another data file
// (models and their frames, textures, maps, shaders, music, .pak) is opened through these
// two. Only a regular file is read: a device, pipe, folder or socket counts as missing,
// so that a name such as /dev/zero, a serial port or a pipe in the data tree can neither
// block the program in an open or a read nor feed it without end. Nothing here blocks:
// the kind of file is learnt before anything is opened.
//
// Names that no form of the program opens as a file: in the Windows form the reserved
// device names (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9, LPT0-LPT9 and COM/LPT
// with a superscript 1-3) as the last part of a path, in any letter case, with or
// without an extension, also with blanks before the extension, and the device
// namespaces \\.\, \\?\ and \??\; in the Linux form none. Null and "" are refused in
// both.
bool data_name_refused(platform_form form, const char* path);
// 1 when `path` is a regular file that this program may read as data, else 0.
int data_file_is_regular(const char* path);

// An open data file. It is read no further than the length it had when it was opened:
// a file another program still writes gives what it held then, and a kernel file that
// reports no length (/proc, or Z:\proc under wine) reads as empty. Read it only through
// the functions below.
struct data_file {
    FILE* file;
    uint64_t length;       // bytes at the open
    uint64_t position;     // where the next read starts; never past length
    uint8_t text;          // Windows text mode ("r"): each CR LF is read as LF
    uint8_t watched;       // opened by data_file_open_watched with a lease held (Linux)
    uint32_t permissions;  // Linux: the permission bits (07777) at the open; Windows: 0
    file_stamp stamp;      // the file opened, as it was at the open
};
// "r" or "rb": the only modes a data file opens in.
bool data_file_mode_accepted(const char* mode);
// Opens for reading (`mode` "r" or "rb", any other mode is refused) a data file that
// data_file_is_regular accepts. 1 when it opened; else 0, as for a missing file, with
// `out` closed.
int data_file_open(data_file* out, const char* path, const char* mode);
// Reads up to `count` bytes from the position, no further than the length; returns the
// bytes stored (in text mode fewer when a CR was dropped). 0 at the length.
size_t data_file_read(data_file* file, void* out, size_t count);
// The next byte as unsigned char, or EOF at the length.
int data_file_getc(data_file* file);
// Moves to `offset` bytes from the start. 0 on success; an offset past the length, or a
// seek that fails, leaves nothing more to read and gives 1.
int data_file_seek(data_file* file, uint64_t offset);
uint64_t data_file_length(const data_file* file);
// Closes and zeroes the handle; nothing for one that is not open.
void data_file_close(data_file* file);

// Whether another program has a file open for writing, as far as this system can tell.
enum file_writer_state : uint8_t {
    file_writer_none = 0,     // no program has it open for writing
    file_writer_present = 1,  // one has: it may write on at any time
    file_writer_unknown = 2,  // it cannot be told (see data_file_open_watched)
};
// Opens `path` for reading in binary as data_file_open does, and with that same open
// tells whether another program has it open for writing, in `writer`. Linux: a read
// lease is taken on the very descriptor opened and held until the file is closed; the
// kernel refuses it while a writer has the file open, and breaks it when one opens the
// file later (data_file_writer_came). The length and the stamp are read once the lease
// stands, so a writer that closed before it is read whole. A file of another owner
// (unless this program is root) or a file system without leases gives no lease:
// unknown. Windows: the file is opened sharing no writing, which is refused while
// another handle may write to it, and which keeps any writer out until the close; under
// wine a writer that is no Windows program is not seen. 1 when the file opened (writer
// none or unknown); 0 when it did not, with `writer` present when a writer held it and
// none when the name is no regular file. `writer` may be null where only the open counts.
int data_file_open_watched(data_file* out, const char* path, file_writer_state* writer);
// 1 when a writer opened the file since its watched open (Linux: the lease's break has
// begun), so what was read may be cut short or outdated; 0 otherwise, and for a file
// opened without a lease.
int data_file_writer_came(const data_file* file);
// For the tests, which put another program's step inside a watched read: called with
// the descriptor once the file is open and before the writer check (step 0), and in
// data_file_writer_came before it looks (step 1). Linux only; null calls nothing.
using data_file_watch_hook = void (*)(int step, int descriptor);
void data_file_watch_hook_set(data_file_watch_hook hook);

// Files of the engine's own, which it writes, packs and expands. They are made new, so
// that nothing is ever written through a name that another program put there.
//
// Creates `path` for writing in binary when nothing at all stands under that name (a
// symbolic link, even a broken one, included); null otherwise. Linux: with the
// permission bits `permissions` (the umask taken off); Windows: a plain file.
FILE* own_file_create(const char* path, uint32_t permissions = 0644);
// Closes a file of the engine's own into which `size` bytes were written: 1 when the
// close succeeded and the file holds exactly those bytes, else 0. The size is read back,
// since a C runtime may report a write that found the disk full as a success. On success
// `written` (when not null) is the stamp of the file written, read through the open file
// before it is closed (Linux fstat, Windows GetFileInformationByHandle), so that it is
// that file's whatever the name leads to by then.
int own_file_close(FILE* file, uint64_t size, file_stamp* written = nullptr);
// Opens `path` for writing in binary in place (through a link there), creating it when
// missing. Only a regular file is opened, and the open never blocks: anything else
// under the name (a pipe, a folder, a device, a link to one) is looked at before any
// open and not opened (Linux stat, Windows the attributes), and what opens is checked
// again (Linux fstat, Windows GetFileType) and closed when it is no regular file. A
// refused open (a file another program holds, on Windows a sharing violation) gives
// null at once. Linux keeps what it held until it is written over; Windows truncates it
// at the open, since under wine a file on FAT through fusefat written over in place and
// then cut gives its older bytes again. Once written, the writer cuts it to the bytes written
// (file_length_cut), as FAT through fusefat carries out no truncation at the open. Null
// when it does not open.
FILE* file_open_in_place(const char* path);
// Cuts an open file that is being written to `size` bytes, once they are written. 1 when
// it is that long now.
int file_length_cut(FILE* file, uint64_t size);
// Renames the engine's own file `own` onto `target`, replacing whatever stands under that
// name: a symbolic link there is replaced, never the file it points to. 1 on success.
int own_file_rename(const char* own, const char* target);
// Renames `own` onto `target` only where nothing stands under that name, a link that
// leads nowhere included, as one step (Linux renameat2 with RENAME_NOREPLACE, or a hard
// link where the file system lacks it; Windows a hard link). A file system that makes
// no hard link (FAT, also through FUSE) gets the rename that never replaces of its own
// (Windows MoveFileEx without MOVEFILE_REPLACE_EXISTING), or on Linux two steps: the
// name is looked at (name_present) and, while free, renamed onto; FAT holds no links, so
// none that leads nowhere goes unseen. 1 on success; 0 leaves `own` where it was.
int own_file_rename_new(const char* own, const char* target);
// The hard link call of own_file_rename_new (Linux link, 0 or -1 with errno; Windows
// CreateHardLink in that form, the reason in GetLastError); null sets it again. For the
// tests, which stand in for a file system that makes no hard link, or for a peer that
// takes the name right after the link was refused.
using own_file_link_call = int (*)(const char* from, const char* to);
void own_file_link_call_set(own_file_link_call call);
#ifndef _WIN32
// The rename call of own_file_rename_new that never replaces (renameat2 with
// RENAME_NOREPLACE, 0 or -1 with errno); null sets it again. For the tests, which stand
// in for a file system without the flag (EINVAL) or a kernel without the call (ENOSYS).
using own_file_rename_call = int (*)(const char* from, const char* to);
void own_file_rename_call_set(own_file_rename_call call);
#endif
// Gives the engine's own file `own` the permissions of the file `source` leads to (a
// link followed), as gzip gives its output those of its input: Linux the permission bits,
// the owner and the group (root gives any; another user only a group it is a member of),
// all through a descriptor of `own` that follows no link under its name; bits already
// the same are not set again, which a file system with one mode for every file (FAT
// through FUSE) would refuse. Windows the read-only attribute (under wine a mode without
// write bits; wine sets it through a link). 1 when the permission bits (Linux: also the
// owner and the group) or the attribute are as wanted.
int own_file_permissions_take(const char* own, const char* source);
// Removes the name `path`, never the file a link under it points to and never a folder.
// Linux: unlink. Windows, where deleting a link deletes its target under wine: see
// platform/win32/name_remove_win32.h. 1 when the name was removed.
int name_remove(const char* path);
// The stamp of the file `path` leads to, a link followed (Linux stat; Windows the file
// the name opens, by GetFileInformationByHandle, which under wine reports a link's
// target). 1 when it was read; 0 for a missing name, and on Windows for anything but a
// plain file.
int file_stamp_of(const char* path, file_stamp* out);
// Whether another program has the regular file `path` open for writing: a watched open
// (data_file_open_watched) that is closed at once, so the check blocks neither this
// program nor a writer. none for anything but a regular file (which is not opened).
file_writer_state file_writer_state_of(const char* path);
// 1 when both stamps are of one file in one state.
bool file_stamp_same(const file_stamp& a, const file_stamp& b);
// 1 while `path` still leads to the file of `stamp`, with the same length and time: not
// when another program has written to it or put a file of its own under the name since.
int file_same_as(const char* path, const file_stamp& stamp);
// After the engine's own file of stamp `before` was renamed onto `target`: 1 while the
// name leads to that very file (the same device, index and length), with the stamp it
// has there in `after`. A file system may give a renamed file a new time (FAT through
// FUSE does), so the stamp from before the rename no longer tells that file.
int file_renamed_stamp(const char* target, const file_stamp& before, file_stamp* after);
// Removes `path` (name_remove) only while it still leads to the file of `stamp`: a file
// or link that was put under the name since is left as it is. 1 when removed.
int file_remove_if_same(const char* path, const file_stamp& stamp);
// 1 when anything stands under the name: a file of any kind, or a link (broken ones too;
// under wine a link that leads nowhere looks like a free name to every call, so what
// puts a file under a name never replaces one: own_file_create, own_file_rename_new).
int name_present(const char* path);

// 1 if the path is a data file that opens for reading, else 0.
int file_exists(const char* path);
// 1 if the path is a data file that opens for reading and is not empty, else 0 (a
// kernel file of no length included).
int file_has_data(const char* path);
// 0 if the data file does not open or starts with the gzip magic 1F 8B, else 1.
int file_is_plain(const char* path);
// Creates `target` new (own_file_create) as a byte copy of the data file `source` as long
// as it was when opened, open to no more users than `source`. Linux: it is made for its
// owner alone (read and write), then given the source's group where the system allows
// it, the source's read and write bits for the group only once that group is the
// source's, and the source's read and write bits for others. 1 when the whole copy
// reached the target; 0 when the source
// does not open or anything stands under `target` (which is left as it is), or when the
// copy could not be written whole (a full disk: the target is removed rather than left
// cut short).
int file_copy(const char* source, const char* target);
// file_copy that also gives the stamp of `source` at its open and, on success, that of
// the copy written (own_file_close), each when its pointer is not null.
int file_copy_stamped(const char* source, const char* target, file_stamp* source_stamp, file_stamp* target_stamp);

// Reads up to `size` characters, stopping before CR, LF or NUL (which are consumed but
// not stored) or at the end of the file, and terminates the text: `buffer` must hold
// size + 1 characters. A null file writes nothing; size 0 or less gives "".
void file_get_line(char* buffer, int size, FILE* file);
// The same over an in-memory text from text_cursor, which advances past every character
// taken, the line end included. The terminating NUL is never passed, so repeated calls
// at the end of the text keep giving "".
void text_get_line(char* buffer, int size, const char* text);
extern int text_cursor;

// Runs a program with the argument vector (argv[0] is the program, the vector ends with
// null) and waits for it. Returns its exit status, or -1 when it could not run or ended
// by a signal. Linux: posix_spawnp (argv[0] found on the command path unless it holds a
// '/'), standard input from /dev/null; once a stop is asked for (core/stop_request.h)
// nothing is started, and a stop signal during the wait ends the program with SIGTERM,
// waits for its end and returns -1. Windows (platform/win32/process_win32.cpp):
// CreateProcess of the file argv[0], relative to the working folder, with the command
// line of program_command_line; a vector that line cannot carry is not started.
int program_run(const char* const argv[]);

// Ends this program with `status` once the C runtime has ended its own part (every
// stream flushed, the atexit functions run, the streams closed). Linux: exit. Windows
// (platform/win32/program_exit_win32.cpp): every stream flushed (Wine's _cexit does not
// flush them), the runtime's end without the process's, then TerminateProcess of the
// program itself. ExitProcess would go on to the system libraries' ends, and under Wine
// to the host's exit, which waits on the GL driver's threads among others; the
// wineserver kills a process whose host side is still ending half a second after it
// left (SIGKILL), and its status is lost.
[[noreturn]] void program_exit(int status);

// A word a Windows command line carries intact: not null, and no double quote or control
// character (either could end the word early and start another).
bool program_word_acceptable(const char* word);
// The Windows command line of argv: each word in double quotes, the backslashes right
// before a closing quote doubled (a run of them elsewhere is taken literally), words
// separated by one blank. Returns 0, or 1 with `out` empty when a word is not acceptable
// or the line does not fit.
int program_command_line(const char* const argv[], char* out, size_t size);

// The gzip start of one packing step: "gzip <option> -- <path>" from the command path
// (Linux), "..\DATA\engine\gzip.exe <option> <path>" (Windows; a path that starts
// with '-' is written ".\-..." so it is not read as an option).
constexpr int gzip_word_count = 5;
struct gzip_call {
    const char* argv[gzip_word_count + 1];
    char path[unpacked_name_size + 32];  // a listed name, ".~PID-NN.gz" and ".\\"
};
// Returns 0, or 1 when the path does not fit.
int gzip_call_make(platform_form form, const char* option, const char* path, gzip_call* call);
// The gzip program a form checks for before it expands anything; null when it is looked
// for on the command path.
const char* gzip_program_file(platform_form form);

// Data folders below the working folder's parent, and their prefixes in a form:
// "../DATA/glm/" (Linux) or "..\DATA\glm\" (Windows).
enum data_folder : uint8_t {
    data_folder_glm = 0,
    data_folder_tex,
    data_folder_engine,
    data_folder_aud,
    data_folder_config,
};
const char* data_folder_prefix(platform_form form, data_folder folder);
// The name a loader works with: at most `limit` characters, cut at a LF; Linux turns
// every '\' into '/', Windows keeps the name's own separators. `out` holds limit + 1
// bytes. Returns the length.
size_t data_name_copy(platform_form form, const char* name, char* out, size_t limit);
