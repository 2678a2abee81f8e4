// The command-file interface: an outside program writes one request into engine.in in
// the working folder, the engine runs it against its tables and answers queries in
// engine.out. Reading, number conversion and dispatch are pure; only the poll touches files.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/engine_state.h"

constexpr const char* command_in_file = "engine.in";
constexpr const char* command_out_file = "engine.out";

constexpr int command_line_size = 256;   // 255 characters and the terminating 0
constexpr int command_line_limit = 40;   // the longest command reads 37 lines
// A request never reads further than this: a code line of at most 3 bytes, then lines
// of at most 255 characters and their line end.
constexpr size_t command_request_max_bytes = 3 + command_line_limit * command_line_size;
constexpr uint32_t command_idle_limit = 50;  // every 51st idle call returns 1
constexpr size_t command_answer_capacity = 1024;

// One request as read: the code line (at most three characters) and the parameter
// lines L1, L2, ... in lines[0], lines[1], ...; lines past the end of the file are empty.
struct command_request {
    char code[4];
    char lines[command_line_limit][command_line_size];
};

// The answer a query leaves for engine.out; present stays false for other commands.
struct command_answer {
    bool present;
    size_t size;
    unsigned char bytes[command_answer_capacity];
};

// What a command handler reports back to the poll.
enum command_result : int {
    command_done = 0,     // ran
    command_refused = 1,  // a check failed: nothing changed
    command_leave = 2,    // the poll returns 1 at once
    command_none = 3,     // no command has this code
};

using command_handler = int (*)(const command_request* request, command_answer* answer);

// Splits request bytes into the code line and the parameter lines. A line ends at LF,
// CR or NUL (consumed, not kept) or at the end of the bytes; the code line keeps at most
// 3 characters and a parameter line at most 255, the rest being read as the next line.
void command_request_read(const unsigned char* bytes, size_t size, command_request* request);

// The request as the Windows program's C runtime reads a file in text mode: each CR LF
// pair becomes one LF, a lone CR stays, and a Ctrl-Z (0x1A) ends the text. Writes at
// most `capacity` bytes to out and returns how many.
size_t command_text_mode(const unsigned char* raw, size_t size, unsigned char* out, size_t capacity);

// Dispatch table: two capital letters select a handler; the third character is ignored.
int command_code_index(const char* code);  // 0..675, or -1 for any other code
command_handler command_handler_find(const char* code);
// Installs or (with null) removes the handler of a code. Returns 0, or 1 for a bad code.
int command_handler_set(const char* code, command_handler handler);
// Runs the request's command without touching files; command_none for an unknown code.
int command_run(const command_request* request, command_answer* answer);

// Parameter conversions, always in the C locale.
// Integer as atoi reads it (white space, sign, digits), saturated to 32 bits.
int32_t parameter_int(const char* line);
// Real as atof reads it, rounded to single precision (may be infinite or NaN).
float parameter_real(const char* line);
// The real when it is finite: returns 0 and stores it, else 1 and leaves value alone.
int parameter_real_finite(const char* line, float* value);
// `count` finite reals from the parameter lines from index `line` on: returns 0 and
// stores them all, else 1 (values may then be partly written, and the caller refuses).
int parameter_reals(const command_request* request, int line, int count, float* values);
// 1 when the integer is non-zero, else 0.
uint8_t parameter_flag(const char* line);
// An integer that indexes a table: returns 0 and stores it when first <= n <= last,
// else 1 and leaves index alone.
int parameter_index(const char* line, int32_t first, int32_t last, int32_t* index);

// Answer writers; the text is formatted in the C locale. Return 0, or 1 when the
// answer would not fit (nothing is added then).
int command_answer_printf(command_answer* answer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int command_answer_bytes(command_answer* answer, const void* bytes, size_t size);

// What one attempt to write engine.out left there.
enum answer_outcome : uint8_t {
    answer_written = 0,     // the answer, whole
    answer_none_stands = 1, // no answer at all: nothing stands under the name
    answer_neither = 2,     // something else stands there, an older answer perhaps
};
// Writes the answer into engine.out in one attempt that never blocks. Only a regular
// file (or a link to one) is written or, when the answer does not go in whole, removed;
// a pipe, folder, device or a link to one stays as it is, and so does a file another
// program holds so that it can be neither written nor removed. Returns what stands
// under the name then: the request may go after answer_written or answer_none_stands,
// while after answer_neither an older answer may still stand there.
answer_outcome answer_file_write(const command_answer* answer);

// Handles at most one request: returns 1 after "AA" and on every 51st call that ends in
// poll mode, 0 otherwise; does not return after "LA". A request is a regular file (or a
// link to one) under engine.in; a folder, pipe, socket or device there is none and stays
// where it is, and so is a file that another program still has open for writing
// (data_file_open_watched) until its writer closes it. A request runs once: while the
// file that ran stands unchanged (its stamp), each later call tries to hand it back
// (its answer, if still unwritten, then its removal) and does not run it again; a
// changed or new file there is a new request. In wait mode it blocks, sleeping
// between looks, until a request exists; between looks it runs a frame's key step, so
// Escape (and q on Linux) and a window close still end the program.
int command_file_poll();
// The looks for engine.in that the wait of wait mode has made since the program started,
// one after each pause. It tells a wait that goes on from one that has ended (the tests
// read it from another thread).
extern std::atomic<uint32_t> command_wait_looks;

// The interface's own commands: "AA" returns at once, "KA" switches poll and wait mode,
// "LA" ends the program and leaves engine.in in place.
int command_return_now(const command_request* request, command_answer* answer);
int command_mode_switch(const command_request* request, command_answer* answer);
int command_quit(const command_request* request, command_answer* answer);
