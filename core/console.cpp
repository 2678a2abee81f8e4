// Console message forms, text encoding for the console, the error report file and
// engine_shutdown.
#include "core/console.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/engine_state.h"
#include "core/files.h"
#include "core/music.h"
#include "core/texture_registry.h"
#include "core/deformation.h"
#include "core/triangle_pool.h"

#ifdef _WIN32
#include "platform/win32/display_services.h"
#include "platform/win32/win32_api.h"
#endif

// engine_shutdown removes this file by name before releasing storage.
const char* const log_file = "ostavin.log";

namespace {

// Code points of the bytes 0xA0..0xFF of ISO-8859-2.
const unsigned short latin2_high[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164,
    0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170,
    0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Code points of the bytes 0x80..0xFF of code page 852.
const unsigned short cp852_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151,
    0x00EE, 0x0179, 0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x0104, 0x0105, 0x017D, 0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557,
    0x255D, 0x017B, 0x017C, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB,
    0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161, 0x0154, 0x00DA, 0x0155, 0x0170,
    0x00FD, 0x00DD, 0x0163, 0x00B4, 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0};

// Decodes one UTF-8 sequence at s; advances s. Malformed input gives U+FFFD.
unsigned decode_utf8(const unsigned char*& s) {
    unsigned c = *s++;
    if (c < 0x80) return c;
    // A lead byte of 0x80..0xBF is a stray continuation byte: it is consumed alone and gives
    // U+FFFD.
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 extra bytes. Example: C3 A9 gives
    // (0x03 << 6) | 0x29 = 0xE9.
    unsigned cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A bad continuation byte is not consumed, so it is read again as the next lead. A
        // terminating NUL fails this test, so a cut sequence stops at the end of the string.
        if ((*s & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (*s++ & 0x3F);
    }
    return cp;
}

// Characters below both first and 0x80 pass through as ASCII. Any other code point is searched for
// in table, and index k becomes byte first + k. Unlisted code points, including U+FFFD from
// malformed input, become '?'. A null pointer gives an empty string.
std::string encode(const char* utf8, const unsigned short* table, unsigned first, unsigned count) {
    std::string out;
    if (!utf8) return out;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        unsigned cp = decode_utf8(s);
        if (cp < first && cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        char byte = '?';
        for (unsigned k = 0; k < count; ++k)
            if (table[k] == cp) {
                byte = static_cast<char>(first + k);
                break;
            }
        out.push_back(byte);
    }
    return out;
}

// Opened on the first error_file_write and kept open. If opening fails, every later write tries
// again.
FILE* error_file = nullptr;

}  // namespace

std::string text_to_latin2(const char* utf8) { return encode(utf8, latin2_high, 0xA0, 96); }
std::string text_to_cp852(const char* utf8) { return encode(utf8, cp852_high, 0x80, 128); }

std::string text_to_console(platform_form form, const char* utf8) {
    return form == platform_windows ? text_to_cp852(utf8) : text_to_latin2(utf8);
}

void console_write_bytes(const std::string& bytes) {
    fwrite(bytes.data(), 1, bytes.size(), stdout);
    // Every write is flushed at once, so colour changes on Windows, which bypass stdout, apply
    // exactly between texts.
    fflush(stdout);
}

void console_write(const char* utf8) { console_write_bytes(text_to_console(platform_native, utf8)); }
void console_write_cp852(const char* utf8) { console_write_bytes(text_to_cp852(utf8)); }

void console_printf(const char* utf8_format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, utf8_format);
    // Output longer than 1023 bytes is cut. A cut inside a multi-byte character later shows as
    // '?'.
    vsnprintf(buffer, sizeof buffer, utf8_format, args);
    va_end(args);
    console_write(buffer);
}

const char* console_colour_escape(int code) {
    static const char* const escapes[8] = {
        "", "\033[32m", "\033[1m\033[39m", "\033[0m\033[39m", "\033[31m",
        "\033[31m", "\033[32m", "\033[34m"};
    // Index 0 is never used; codes outside 1..7 write nothing.
    return code < 1 || code > 7 ? "" : escapes[code];
}

int console_colour_attribute(int code) {
    // Red on light grey, bright white, grey, dark grey, bright red, green, blue.
    static const int attributes[8] = {-1, 0x74, 0x0F, 0x07, 0x08, 0x0C, 0x02, 0x01};
    // −1 means no attribute change.
    return code < 1 || code > 7 ? -1 : attributes[code];
}

void console_colour(int code) {
#ifdef _WIN32
    // Every write is flushed already, so the attribute starts exactly here.
    const int attribute = console_colour_attribute(code);
    if (attribute >= 0) win32::console_attribute_set(static_cast<uint16_t>(attribute));
#else
    if (code < 1 || code > 7) return;
    console_write_bytes(console_colour_escape(code));
#endif
}

void console_prefix(const char* prefix) {
    // The prefix is shown in colour 2; the text after it is shown in colour 3.
    console_colour(2);
    console_write(prefix);
    console_colour(3);
}

void engine_line(const char* text) {
    console_prefix("e_Int: ");
    console_write(text);
    console_write("\n");
}

void graphics_line(const char* text) {
    console_prefix("g_Int: ");
    console_write(text);
    console_write("\n");
}

// The caller supplies the opening bracket text; only this form ends the line.
void console_result_ok(const char* bracket) {
    console_colour(2);
    console_write(bracket);
    console_colour(6);
    console_write("OK");
    console_colour(2);
    console_write("]\n");
}

void console_result_error() {
    console_colour(2);
    console_write("[");
    console_colour(5);
    console_write("HIBA");
    console_colour(2);
    console_write("]");
}

void console_result_na() {
    console_colour(2);
    console_write(" [");
    console_colour(3);
    console_write("N/A");
    console_colour(2);
    console_write("]");
}

void console_failure() {
    console_colour(5);
    // '\a' rings the terminal bell along with the message.
    console_write(" SIKERTELEN\a\n");
    console_colour(2);
}

void console_memory_failure() {
    console_colour(5);
    console_write("MEMORIAFOGLALAS SIKERTELEN\a\n");
    console_colour(2);
}

const char* error_file_path_of(platform_form form) {
    return form == platform_windows ? "..\\INFO\\hibakezel.txt" : "../INFO/hibakezel.txt";
}

const char* error_file_path() { return error_file_path_of(platform_native); }

void error_file_write(const char* utf8) {
    // The file is truncated on open, once per run, because the handle is kept.
    if (!error_file) error_file = fopen(error_file_path(), "w");
    if (!error_file) return;
    std::string bytes = text_to_console(platform_native, utf8);
    fwrite(bytes.data(), 1, bytes.size(), error_file);
    fflush(error_file);
}

void engine_shutdown() {
    console_prefix("g_Int: ");
    console_write("Ablakok bezárása...");
#ifdef _WIN32
    // The screen keeps a faded gamma ramp after the process: put back gamma 1 first.
    if (post_effects < 0) win32::gamma_ramp_shutdown();
#endif
    // Textures go while the window's context still exists; before glutInit (a failed
    // pool reservation) there is neither a context nor a window to close.
    if (glut_started) {
        texture_delete_all();
        if (windowed) {
            if (window_id > 0) glutDestroyWindow(window_id);
        } else if (glutGameModeGet(GLUT_GAME_MODE_ACTIVE)) {
            glutLeaveGameMode();
        }
    }
    name_remove(log_file);
    console_prefix("\ne_Int: ");
    console_write("Tárolók felszabadítása...\n");
    scratch_buffer_free();
    unpacked_files_delete_all();
    pool_release();
    engine_line("Program lezárása...");
#ifdef _WIN32
    // An MCI device still open at exit crashes the process under Wine (status 139
    // instead of 0); closing every device first ends it cleanly.
    music_close();
#endif
    // Runs last, after every store is released and, on Windows, after the music devices are
    // closed.
    program_exit(0);
}
