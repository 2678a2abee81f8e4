// Data files: packed (.pak) expansion, the list of unpacked files, and the small file
// and line readers of the loaders and the command file. gzip runs as a child program
// with an argument vector, never through a shell.
#pragma once

#include <cstdio>

#include "core/engine_state.h"

// Makes sure `name` exists when a packed form name.pak does: expands it beside itself
// and lists it in unpacked_file_list. A raw (not gzip) .pak is first packed in place.
// Nothing is reported; a failure leaves the file missing.
void pak_expand(const char* name);

// When more than 256 names are listed, deletes the 16 oldest files.
void unpacked_list_trim();
// Deletes the oldest listed file and moves the rest down; nothing on an empty list.
// The frame renderer calls it once per frame.
void drop_oldest_unpacked();
// Deletes every listed unpacked file, oldest first (engine_shutdown).
void unpacked_files_delete_all();

// 1 if the file opens for reading, else 0.
int file_exists(const char* path);
// 0 if the file does not open or starts with the gzip magic 1F 8B, else 1.
int file_is_plain(const char* path);
// Replaces `target` with a byte copy of `source`; nothing when the source does not open.
void file_copy(const char* source, const char* target);

// Reads up to `size` characters, stopping before CR, LF or NUL (which are consumed but
// not stored) or at the end of the file, and terminates the text: `buffer` must hold
// size + 1 characters. A null file writes nothing; size 0 or less gives "".
void file_get_line(char* buffer, int size, FILE* file);
// The same over an in-memory text from text_cursor, which advances past every character
// taken, the line end included. The terminating NUL is never passed, so repeated calls
// at the end of the text keep giving "".
void text_get_line(char* buffer, int size, const char* text);
extern int text_cursor;

// Runs a program found on the command path with the argument vector (argv[0] is the
// program name, the vector ends with null), standard input from /dev/null; waits for
// it. Returns its exit status, or -1 when it could not run or ended by a signal.
int program_run(const char* const argv[]);
