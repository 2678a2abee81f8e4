// The command-file interface: request reading, parameter conversion, the dispatch table
// with the interface's own commands, the answer file and the poll with its two modes.
// The peer hands requests over by file name alone, so the poll never blocks on a file.
#include "show/command_file/command_file.h"

#include <errno.h>
#include <sched.h>
#ifndef _WIN32
#include <locale.h>
#endif

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/console.h"
#include "core/files.h"
#include "core/input.h"
#include "show/command_file/map_commands.h"
#include "show/command_file/object_commands.h"
#include "show/command_file/player_commands.h"
#include "show/command_file/query_commands.h"
#include "show/command_file/screen_commands.h"

uint8_t command_poll_mode = 1;
uint32_t command_idle_count = 0;
std::atomic<uint32_t> command_wait_looks{0};

namespace {

constexpr int command_table_size = 26 * 26;

struct command_entry {
    const char* code;
    command_handler handler;
};

// Every command the engine knows, by code; the families of commands add their lines here.
constexpr command_entry command_entries[] = {
    {"AA", command_return_now},
    {"KA", command_mode_switch},
    {"LA", command_quit},
    {"BA", command_object_load},
    {"CA", command_object_remove},
    {"MC", command_object_clone},
    {"MA", command_object_position},
    {"RA", command_object_rotation},
    {"FB", command_object_forward},
    {"TB", command_object_visible},
    {"NC", command_object_parent},
    {"HB", command_mesh_primary},
    {"IB", command_mesh_second},
    {"HC", command_object_shader},
    {"JC", command_cel_refresh},
    {"PA", command_keyframe_speed},
    {"QA", command_keyframe_position},
    {"OB", command_keyframe_clamp},
    {"GB", command_follow_target},
    {"VA", command_physics_flags},
    {"AC", command_impact_threshold},
    {"LC", command_gravity},
    {"EA", command_layer_set},
    {"HA", command_layer_jump},
    {"JA", command_layer_glide},
    {"IA", command_layer_hide},
    {"GA", command_text_set},
    {"FA", command_text_hide},
    {"RB", command_emitter_set},
    {"SB", command_emitter_remove},
    {"VB", command_light_set},
    {"PB", command_colour_fade},
    {"UB", command_post_effect},
    {"SA", command_map_switch},
    {"KC", command_terrain_switches},
    {"PC", command_terrain_tiling},
    {"OC", command_ground_texture},
    {"QC", command_cell_texture},
    {"IC", command_shader_build},
    {"DA", command_music_play},
    {"FC", command_camera_pose},
    {"OA", command_camera_target},
    {"WA", command_player_object},
    {"NA", command_mouse_look_mode},
    {"EC", command_mouse_look_view},
    {"JB", command_movement_model},
    {"BC", command_player_move_switch},
    {"KB", command_walk_speed},
    {"LB", command_walk_anim},
    {"MB", command_turn_speed},
    {"QB", command_movement_option},
    {"WB", command_view_and_picking},
    {"ZA", command_query_position},
    {"AB", command_query_angles},
    {"GC", command_query_camera},
    {"DB", command_query_distance},
    {"EB", command_query_object_distance},
    {"TA", command_query_collision},
    {"UA", command_query_touching},
    {"DC", command_query_probe_object},
    {"CC", command_query_probe_any},
    {"NB", command_query_map_cell},
    {"BB", command_query_keys},
    {"CB", command_query_mouse},
    {"XB", command_query_view},
    {"YB", command_query_pick},
    {"ZB", command_query_impact},
};

struct command_table_record {
    command_handler handlers[command_table_size];
};

constexpr int code_index(const char* code) {
    const char a = code[0];
    const char b = a ? code[1] : 0;
    if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z') return -1;
    return (a - 'A') * 26 + (b - 'A');
}

constexpr command_table_record command_table_build() {
    command_table_record table{};
    for (const auto& entry : command_entries) table.handlers[code_index(entry.code)] = entry.handler;
    return table;
}

command_table_record command_table = command_table_build();

// Pause between looks for engine.in in wait mode.
constexpr long wait_pause_ns = 1000000;

void pause_for(long nanoseconds) {
    timespec rest = {0, nanoseconds};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

#ifndef _WIN32
// The C locale for numbers, whatever the program's locale says. glibc hands out its
// built-in object for "C", so nothing is allocated.
locale_t c_locale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}
#endif

bool line_end(unsigned char c) { return c == '\n' || c == '\r' || c == 0; }

// engine.in is opened as a data file is: a name that is not a regular file (a folder, a
// pipe, a device) is no request yet and stays, and no more is read than the file held at
// the open, so a kernel file that never ends reads as an empty request. The stamp is the
// one of the open, taken before the read: bytes a peer adds after it make the file
// another one than the request read, which is then not deleted but read again.
//
// An engine.in that another program still has open for writing is no request yet
// either, since its writer may not have written all of it; it is read once the writer
// has closed it, whole. The one open that reads it tells (data_file_open_watched), so a
// poll that finds no request looks at the name once; a writer that opens the file while
// it is read makes what was read no request, and the file is read again at the next
// look. Where the system cannot tell (Linux, a file of another owner or a file system
// without leases; under wine, a writer that is no Windows program) the file is read as
// it stands. Returns the byte count, or -1 when there is no request.
long request_file_read(unsigned char* bytes, file_stamp* stamp) {
    data_file file;
    // The open alone tells what the poll needs: it fails while a writer holds the file,
    // and opens one whose writer cannot be seen.
    if (!data_file_open_watched(&file, command_in_file, nullptr)) return -1;
    *stamp = file.stamp;
#ifdef _WIN32
    // The Windows program reads engine.in as its C runtime's text mode gives it (CR LF as
    // LF, Ctrl-Z as the end), so a request written with either line end reads the same.
    // The raw bytes are read whole and converted here, where the conversion is our own
    // and tested: a text of command_request_max_bytes takes at most twice as many raw bytes.
    static unsigned char raw[2 * command_request_max_bytes];
    const size_t size = data_file_read(&file, raw, sizeof raw);
#else
    // Enough for every line a command can take.
    const size_t size = data_file_read(&file, bytes, command_request_max_bytes);
#endif
    // The lease goes with the close, which lets a writer that came meanwhile go on.
    const bool outdated = data_file_writer_came(&file);
    data_file_close(&file);
    if (outdated) return -1;
#ifdef _WIN32
    return static_cast<long>(command_text_mode(raw, size, bytes, command_request_max_bytes));
#else
    return static_cast<long>(size);
#endif
}

}  // namespace

size_t command_text_mode(const unsigned char* raw, size_t size, unsigned char* out, size_t capacity) {
    size_t n = 0;
    for (size_t at = 0; at < size && n < capacity; ++at) {
        const unsigned char c = raw[at];
        if (c == 0x1A) break;  // Ctrl-Z ends a text file
        if (c == '\r' && at + 1 < size && raw[at + 1] == '\n') continue;  // CR LF reads as LF
        out[n++] = c;
    }
    return n;
}

void command_request_read(const unsigned char* bytes, size_t size, command_request* request) {
    memset(request, 0, sizeof *request);
    size_t at = 0;
    for (int k = 0; k < 3 && at < size; ++k) {
        const unsigned char c = bytes[at++];
        if (line_end(c)) break;
        request->code[k] = static_cast<char>(c);
    }
    for (int line = 0; line < command_line_limit && at < size; ++line) {
        char* text = request->lines[line];
        for (int k = 0; k < command_line_size - 1 && at < size; ++k) {
            const unsigned char c = bytes[at++];
            if (line_end(c)) break;
            text[k] = static_cast<char>(c);
        }
    }
}

int command_code_index(const char* code) { return code_index(code); }

command_handler command_handler_find(const char* code) {
    const int index = code_index(code);
    return index < 0 ? nullptr : command_table.handlers[index];
}

int command_handler_set(const char* code, command_handler handler) {
    const int index = code_index(code);
    if (index < 0) return 1;
    command_table.handlers[index] = handler;
    return 0;
}

int command_run(const command_request* request, command_answer* answer) {
    const command_handler handler = command_handler_find(request->code);
    if (!handler) return command_none;
    return handler(request, answer);
}

int32_t parameter_int(const char* line) {
    const char* p = line;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) value = limit;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

float parameter_real(const char* line) {
#ifdef _WIN32
    // The Windows program never leaves the C locale it starts in.
    const double value = strtod(line, nullptr);
#else
    const locale_t locale = c_locale();
    const double value = locale ? strtod_l(line, nullptr, locale) : strtod(line, nullptr);
#endif
    // Out of float range the rounding gives the largest float or infinity, as IEEE
    // rounding does; spelt out because the plain conversion is undefined there.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        const double overflow = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
        const float magnitude = std::fabs(value) >= overflow ? INFINITY : FLT_MAX;
        return value < 0 ? -magnitude : magnitude;
    }
    return static_cast<float>(value);
}

int parameter_real_finite(const char* line, float* value) {
    const float real = parameter_real(line);
    if (!std::isfinite(real)) return 1;
    *value = real;
    return 0;
}

int parameter_reals(const command_request* request, int line, int count, float* values) {
    if (line < 0 || count < 0 || line + count > command_line_limit) return 1;
    for (int k = 0; k < count; ++k)
        if (parameter_real_finite(request->lines[line + k], &values[k]) != 0) return 1;
    return 0;
}

uint8_t parameter_flag(const char* line) { return parameter_int(line) != 0 ? 1 : 0; }

int parameter_index(const char* line, int32_t first, int32_t last, int32_t* index) {
    const int32_t value = parameter_int(line);
    if (value < first || value > last) return 1;
    *index = value;
    return 0;
}

int command_answer_printf(command_answer* answer, const char* format, ...) {
    const size_t room = command_answer_capacity - answer->size;
    char* at = reinterpret_cast<char*>(answer->bytes + answer->size);
#ifndef _WIN32
    const locale_t locale = c_locale();
    const locale_t previous = locale ? uselocale(locale) : static_cast<locale_t>(0);
#endif
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(at, room, format, args);
    va_end(args);
#ifndef _WIN32
    if (previous) uselocale(previous);
#endif
    if (written < 0 || static_cast<size_t>(written) >= room) {
        if (room > 0) at[0] = 0;
        return 1;
    }
    answer->size += static_cast<size_t>(written);
    answer->present = true;
    return 0;
}

int command_answer_bytes(command_answer* answer, const void* bytes, size_t size) {
    if (size > command_answer_capacity - answer->size) return 1;
    memcpy(answer->bytes + answer->size, bytes, size);
    answer->size += size;
    answer->present = true;
    return 0;
}

answer_outcome answer_file_write(const command_answer* answer) {
    // One attempt, which never blocks: a file that another program holds is tried again
    // at a later look rather than waited for here.
    FILE* file = file_open_in_place(command_out_file);
    if (file) {
        // In place: a link there is written through. An older answer's bytes past the end
        // of this one are cut once it is written.
        const bool whole = fwrite(answer->bytes, 1, answer->size, file) == answer->size &&
                           file_length_cut(file, answer->size);
        // The size read back tells whether every byte reached the disk, also where the C
        // runtime reports a flush into a full disk as a success.
        if (own_file_close(file, answer->size) && whole) return answer_written;
    }
    // An older, partial or empty answer must not pass for this one: a regular file under
    // the name goes (a link to one as a link, its target stays). A pipe, folder or device
    // there, or a link to one, is none of the engine's and stays as it is.
    if (data_file_is_regular(command_out_file)) name_remove(command_out_file);
    return name_present(command_out_file) ? answer_neither : answer_none_stands;
}

namespace {

// The request that ran and whose file has not gone yet: the stamp of the file read, and
// its answer while that is still to be written. It is handed back at each look that
// finds that same file under engine.in, and never run again.
struct request_done_record {
    bool stands;
    bool answer_due;
    file_stamp stamp;
    command_answer answer;
};
request_done_record request_done = {};

// Hands back the request that ran: its answer, then its file. The removal of engine.in
// is the peer's signal that engine.out holds the answer whole, or, after a query, that
// no engine.out stands; so the request stays while neither can be made so (another
// program holds an older answer, or something that is no file stands there). What
// cannot be done now is tried again at a later look.
void request_hand_back() {
    if (request_done.answer_due) {
        if (answer_file_write(&request_done.answer) == answer_neither) return;
        request_done.answer_due = false;
    }
    // A request another program put under the name meanwhile stays, and is a new one at
    // the next look; a link is removed, never the file it points to.
    if (file_remove_if_same(command_in_file, request_done.stamp)) request_done.stands = false;
}

// One look at engine.in: the byte count of a request to run, or -1 when there is none.
// The file of the request that ran, unchanged, is handed back instead of run again. A
// changed or new file is a new request, and one that has gone takes its answer with it.
long request_look(unsigned char* bytes, file_stamp* stamp) {
    const long size = request_file_read(bytes, stamp);
    if (!request_done.stands) return size;
    if (size >= 0 && file_stamp_same(*stamp, request_done.stamp)) {
        request_hand_back();
        return -1;
    }
    if (size >= 0 || !name_present(command_in_file)) request_done.stands = false;
    return size;
}

// One call of the interface: look for (or wait for) a request, run it, hand it back,
// then count the call when it ends in poll mode.
int request_poll() {
    static unsigned char bytes[command_request_max_bytes];
    // The request file as it was read: only that file is deleted once it is done.
    file_stamp read = {};
    long size = request_look(bytes, &read);
    if (size < 0 && command_poll_mode == 0) {
        do {
            // Nothing is drawn while the engine waits, yet the keys that end the program
            // must still do so: a peer that died would otherwise leave it for good.
            keys_poll();
            pause_for(wait_pause_ns);
            size = request_look(bytes, &read);
            command_wait_looks.fetch_add(1, std::memory_order_relaxed);
        } while (size < 0);
    }
    if (size >= 0) {
        command_request request;
        command_answer answer;
        command_request_read(bytes, static_cast<size_t>(size), &request);
        answer.present = false;
        answer.size = 0;
        const int result = command_run(&request, &answer);
        request_done.stands = true;
        request_done.stamp = read;
        request_done.answer_due = answer.present;
        if (answer.present) request_done.answer = answer;
        request_hand_back();
        if (result == command_leave) return 1;
    }
    sched_yield();
    if (command_poll_mode != 0 && ++command_idle_count > command_idle_limit) {
        command_idle_count = 0;
        return 1;
    }
    return 0;
}

}  // namespace

int command_file_poll() {
    // A command that draws frames (a loader's progress) may reach the poll again while
    // its own request still exists; running it twice would recurse without end.
    static bool running = false;
    if (running) return 0;
    running = true;
    const int result = request_poll();
    running = false;
    return result;
}

int command_return_now(const command_request*, command_answer*) { return command_leave; }

int command_mode_switch(const command_request* request, command_answer*) {
    command_poll_mode = parameter_flag(request->lines[0]);
    return command_done;
}

int command_quit(const command_request*, command_answer*) { engine_shutdown(); }
