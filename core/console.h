// Console status lines, the error report file and the one way the program ends.
// Texts are given as UTF-8 in the sources and written as ISO-8859-2 bytes on Linux (code
// page 852 for the few lines that need it) and as code page 852 bytes on Windows; every
// write is flushed at once.
#pragma once

#include <string>

#include "core/platform_form.h"

// The colour switch of a console code 1..7; any other code changes nothing. Linux writes
// an ANSI escape, Windows sets the console text attribute of standard output.
void console_colour(int code);
// The two forms of a code: its escape (empty for other codes), and its text attribute
// (-1 for other codes).
const char* console_colour_escape(int code);
int console_colour_attribute(int code);

// The byte form of console text: ISO-8859-2 for Linux, code page 852 for Windows.
std::string text_to_console(platform_form form, const char* utf8);

// Converters from UTF-8 source text to the console's single-byte encodings.
// A character that the encoding lacks becomes '?'.
std::string text_to_latin2(const char* utf8);
std::string text_to_cp852(const char* utf8);

// Raw writes of already converted bytes, and converted writes of UTF-8 text (in this
// program's console form, or in code page 852 in every build).
void console_write_bytes(const std::string& bytes);
void console_write(const char* utf8);
void console_write_cp852(const char* utf8);
void console_printf(const char* utf8_format, ...) __attribute__((format(printf, 1, 2)));

// Line forms: bold prefix, normal text, newline.
void engine_line(const char* text);
void graphics_line(const char* text);
// Bold prefix only ("e_Int: ", "\ng_Int:" ...), leaving the colour at normal weight.
void console_prefix(const char* prefix);

// Result words: the bracket is the caller's padding ("  [", " [", "   [" or "[").
void console_result_ok(const char* bracket);      // ends the line
void console_result_error();                      // "[HIBA]" without newline
void console_result_na();                         // " [N/A]" without newline
void console_failure();                           // red " SIKERTELEN", BEL, newline, bold
void console_memory_failure();                    // red "MEMORIAFOGLALAS SIKERTELEN", BEL, newline, bold

// The error report file ../INFO/hibakezel.txt (..\INFO\hibakezel.txt on Windows):
// emptied on the first message of a run, kept open, each message flushed at once. Text
// is given as UTF-8 and written in the console form.
void error_file_write(const char* utf8);
const char* error_file_path();
const char* error_file_path_of(platform_form form);

// The log file that the engine never writes, only deletes.
extern const char* const log_file;

// Ends the program: closes the window, deletes the log and unpacked files, frees
// textures and the triangle pool, prints the closing lines, exits with status 0.
[[noreturn]] void engine_shutdown();
