// Stand-in Windows entry points for the Linux tests: an interpreter of the MCI command
// forms the program sends (played through SDL_mixer), the WGL look-ups, the screen
// device context and the processor key of the registry. Each call is recorded in a
// bounded log. The answers follow what the real calls gave under wine 8: "repeat" only
// for MPEGVideo, 275 or 277 for a file that is not there, no 3dfx gamma entry point.
// The Windows program links win32_api_real.cpp instead.
#ifndef _WIN32
#include "platform/win32/win32_api.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/cpu_dispatch.h"
#include "core/files.h"
#include "graphics/gl_caps.h"

namespace win32 {

gamma_ramp_record gamma_ramp_loaded = {};
int swap_interval_last = -1;

namespace {

call_record call_log[call_log_capacity];
int call_log_used = 0;

void call_note(const char* function, const char* text, long long number) {
    if (call_log_used >= call_log_capacity) return;
    call_record& record = call_log[call_log_used++];
    snprintf(record.function, sizeof record.function, "%s", function);
    snprintf(record.text, sizeof record.text, "%s", text ? text : "");
    record.number = number;
}

// ---- MCI devices ----

constexpr int device_count = 16;
constexpr int alias_size = 32;
constexpr int type_size = 16;
constexpr int path_size = 512;

struct device_record {
    uint8_t open;
    uint8_t playing;
    uint8_t looping;
    char alias[alias_size];
    char type[type_size];
    Mix_Music* music;
};
device_record devices[device_count];
uint8_t audio_on = 1;
uint8_t gamma_control_offered = 0;
uint8_t audio_state = 0;  // 0 not tried, 1 open, 255 failed for the run

bool audio_ready() {
    if (!audio_on || audio_state == 255) return false;
    if (audio_state == 1) return true;
    int frequency = 0;
    uint16_t format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) != 0) {
        audio_state = 1;
        return true;
    }
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096) != 0) {
        audio_state = 255;
        return false;
    }
    audio_state = 1;
    return true;
}

device_record* device_find(const char* alias) {
    for (auto& device : devices) {
        if (device.open && strcasecmp(device.alias, alias) == 0) return &device;
    }
    return nullptr;
}

void device_close(device_record& device) {
    if (device.music) {
        if (device.playing) Mix_HaltMusic();
        Mix_FreeMusic(device.music);
    }
    device = device_record{};
}

// Splits the next word off the command; a word in double quotes may hold blanks.
// Returns false at the end of the text or when the word does not fit.
bool word_next(const char*& cursor, char* word, size_t word_size) {
    while (*cursor == ' ') ++cursor;
    if (*cursor == 0) return false;
    size_t used = 0;
    if (*cursor == '"') {
        ++cursor;
        while (*cursor && *cursor != '"') {
            if (used + 1 >= word_size) return false;
            word[used++] = *cursor++;
        }
        if (*cursor != '"') return false;
        ++cursor;
    } else {
        while (*cursor && *cursor != ' ') {
            if (used + 1 >= word_size) return false;
            word[used++] = *cursor++;
        }
    }
    word[used] = 0;
    return true;
}

bool words_done(const char* cursor) {
    while (*cursor == ' ') ++cursor;
    return *cursor == 0;
}

void path_local(const char* path, char* out, size_t out_size) {
    snprintf(out, out_size, "%s", path);
    for (char* c = out; *c; ++c) {
        if (*c == '\\') *c = '/';
    }
}

uint32_t mci_open(const char* cursor, char* return_text, unsigned return_size) {
    char path[path_size], word[alias_size], type[type_size], alias[alias_size];
    if (!word_next(cursor, path, sizeof path)) return mci_error_unrecognized_command;
    if (!word_next(cursor, word, sizeof word) || strcasecmp(word, "type") != 0 ||
        !word_next(cursor, type, sizeof type) || !word_next(cursor, word, sizeof word) ||
        strcasecmp(word, "alias") != 0 || !word_next(cursor, alias, sizeof alias) ||
        !words_done(cursor)) {
        return mci_error_unrecognized_command;
    }
    if (strcasecmp(type, "MPEGVideo") != 0 && strcasecmp(type, "waveaudio") != 0 &&
        strcasecmp(type, "sequencer") != 0) {
        return mci_error_cannot_load_driver;
    }
    if (device_find(alias)) return mci_error_duplicate_alias;
    device_record* free_device = nullptr;
    for (auto& device : devices) {
        if (!device.open) {
            free_device = &device;
            break;
        }
    }
    if (!free_device) return mci_error_cannot_load_driver;
    // The MPEGVideo driver reports every file it cannot play, missing or not, as an
    // internal error; the others tell a missing file apart.
    const bool mpeg = strcasecmp(type, "MPEGVideo") == 0;
    if (!file_readable(path)) return mpeg ? mci_error_internal : mci_error_file_not_found;
    Mix_Music* music = nullptr;
    if (audio_ready()) {
        char local[path_size];
        path_local(path, local, sizeof local);
        music = Mix_LoadMUS(local);
        if (!music) return mci_error_internal;
    }
    free_device->open = 1;
    free_device->music = music;
    snprintf(free_device->alias, sizeof free_device->alias, "%s", alias);
    snprintf(free_device->type, sizeof free_device->type, "%s", type);
    if (return_text && return_size > 0) {
        snprintf(return_text, return_size, "%d", static_cast<int>(free_device - devices) + 1);
    }
    return 0;
}

uint32_t mci_on_device(const char* verb, const char* cursor) {
    char alias[alias_size], word[alias_size];
    if (!word_next(cursor, alias, sizeof alias)) return mci_error_unrecognized_command;
    bool repeat = false;
    if (word_next(cursor, word, sizeof word)) {
        if (strcasecmp(verb, "play") != 0 || strcasecmp(word, "repeat") != 0 ||
            !words_done(cursor)) {
            return mci_error_unrecognized_command;
        }
        repeat = true;
    }
    device_record* device = device_find(alias);
    if (!device) return mci_error_device_not_open;
    // "repeat" belongs to the digital-video command table: the wave and MIDI drivers do
    // not know the word and refuse the whole command.
    if (repeat && strcasecmp(device->type, "MPEGVideo") != 0) {
        return mci_error_unrecognized_command;
    }
    if (strcasecmp(verb, "close") == 0) {
        device_close(*device);
        return 0;
    }
    if (strcasecmp(verb, "play") == 0) {
        // One music plays at a time here: starting a device silences the others.
        for (auto& other : devices) other.playing = 0;
        device->playing = 1;
        device->looping = repeat ? 1 : 0;
        if (device->music) Mix_PlayMusic(device->music, repeat ? -1 : 1);
        return 0;
    }
    if (strcasecmp(verb, "pause") == 0) {
        if (device->playing && device->music) Mix_PauseMusic();
        return 0;
    }
    if (device->playing && device->music) Mix_ResumeMusic();  // resume
    return 0;
}

// ---- Registry ----

constexpr const char* processor_key = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr win32_key processor_key_handle = 0x1000;
uint8_t processor_present = 1;
uint8_t processor_name_own = 0;
char processor_name[cpu_text_size];
int open_keys = 0;

// The text that ProcessorNameString holds: the name set by the test, else this
// processor's brand text.
void processor_value_text(char* out, size_t out_size) {
    if (processor_name_own) {
        snprintf(out, out_size, "%s", processor_name);
        return;
    }
    // The brand text follows the vendor word and one blank.
    char text[cpu_text_size] = {};
    cpu_brand_string(text);
    const char* brand = strchr(text, ' ');
    snprintf(out, out_size, "%s", brand ? brand + 1 : text);
}

// ---- WGL ----

int swap_interval_entry(int interval) {
    swap_interval_last = interval;
    call_note("wglSwapIntervalEXT", "", interval);
    return ::swap_interval_set(interval);
}

int gamma_ramp_entry(win32_handle dc, void* ramp) {
    call_note("wglSetDeviceGammaRamp3DFX", "", reinterpret_cast<intptr_t>(dc));
    if (!ramp) return 0;
    memcpy(gamma_ramp_loaded.entries, ramp, sizeof gamma_ramp_loaded.entries);
    ++gamma_ramp_loaded.loads;
    return 1;
}

win32_handle const screen_dc = reinterpret_cast<win32_handle>(static_cast<uintptr_t>(0xdc));

}  // namespace

uint32_t mciSendStringA(const char* command, char* return_text, unsigned return_size,
                        win32_handle) {
    call_note("mciSendStringA", command, 0);
    if (return_text && return_size > 0) return_text[0] = 0;
    if (!command) return mci_error_unrecognized_command;
    const char* cursor = command;
    char verb[16];
    if (!word_next(cursor, verb, sizeof verb)) return mci_error_unrecognized_command;
    if (strcasecmp(verb, "open") == 0) return mci_open(cursor, return_text, return_size);
    if (strcasecmp(verb, "close") == 0 || strcasecmp(verb, "play") == 0 ||
        strcasecmp(verb, "pause") == 0 || strcasecmp(verb, "resume") == 0) {
        return mci_on_device(verb, cursor);
    }
    return mci_error_unrecognized_command;
}

win32_proc wglGetProcAddress(const char* name) {
    call_note("wglGetProcAddress", name, 0);
    if (!name) return nullptr;
    if (strcmp(name, "wglSwapIntervalEXT") == 0) {
        return reinterpret_cast<win32_proc>(&swap_interval_entry);
    }
    if (gamma_control_offered && strcmp(name, "wglSetDeviceGammaRamp3DFX") == 0) {
        return reinterpret_cast<win32_proc>(&gamma_ramp_entry);
    }
    return nullptr;
}

win32_handle GetDC(win32_handle window) {
    call_note("GetDC", "", reinterpret_cast<intptr_t>(window));
    return window ? nullptr : screen_dc;
}

int ReleaseDC(win32_handle window, win32_handle dc) {
    call_note("ReleaseDC", "", reinterpret_cast<intptr_t>(dc));
    return !window && dc == screen_dc ? 1 : 0;
}

win32_result RegOpenKeyExA(win32_key root, const char* sub_key, uint32_t, uint32_t access,
                           win32_key* result) {
    call_note("RegOpenKeyExA", sub_key, static_cast<long long>(root));
    if (!result) return win32_error_invalid_handle;
    *result = 0;
    if (root != win32_hkey_local_machine || !sub_key || !processor_present ||
        strcasecmp(sub_key, processor_key) != 0) {
        return win32_error_file_not_found;
    }
    if (!(access & win32_key_query_value)) return win32_error_invalid_handle;
    *result = processor_key_handle;
    ++open_keys;
    return win32_success;
}

win32_result RegQueryValueExA(win32_key key, const char* value_name, uint32_t*,
                              uint32_t* type, uint8_t* data, uint32_t* data_size) {
    call_note("RegQueryValueExA", value_name, static_cast<long long>(key));
    if (key != processor_key_handle || open_keys <= 0) return win32_error_invalid_handle;
    if (!value_name || strcasecmp(value_name, "ProcessorNameString") != 0) {
        return win32_error_file_not_found;
    }
    char text[cpu_text_size];
    processor_value_text(text, sizeof text);
    // The value is stored with its terminator, as text values are.
    const uint32_t needed = static_cast<uint32_t>(strlen(text) + 1);
    if (type) *type = win32_reg_sz;
    if (!data_size) return data ? win32_error_invalid_handle : win32_success;
    if (!data) {
        *data_size = needed;
        return win32_success;
    }
    if (*data_size < needed) {
        *data_size = needed;
        return win32_error_more_data;
    }
    memcpy(data, text, needed);
    *data_size = needed;
    return win32_success;
}

win32_result RegCloseKey(win32_key key) {
    call_note("RegCloseKey", "", static_cast<long long>(key));
    if (key != processor_key_handle || open_keys <= 0) return win32_error_invalid_handle;
    --open_keys;
    return win32_success;
}

bool file_readable(const char* path) {
    // The reserved names are refused as the Windows program refuses them, before the
    // name is turned into a local one.
    if (!path || data_name_refused(platform_windows, path)) return false;
    char local[path_size];
    if (strlen(path) >= sizeof local) return false;
    path_local(path, local, sizeof local);
    return file_has_data(local) == 1;
}

int call_log_count() { return call_log_used; }

const call_record* call_log_entry(int index) {
    if (index < 0 || index >= call_log_used) return nullptr;
    return &call_log[index];
}

void call_log_clear() { call_log_used = 0; }

void mci_audio_set(uint8_t on) { audio_on = on ? 1 : 0; }

void gamma_control_offer_set(uint8_t offered) { gamma_control_offered = offered ? 1 : 0; }

int mci_device_query(const char* alias, char* type, size_t type_size_out, uint8_t* playing,
                     uint8_t* looping) {
    const device_record* device = alias ? device_find(alias) : nullptr;
    if (!device) return 0;
    if (type && type_size_out > 0) snprintf(type, type_size_out, "%s", device->type);
    if (playing) *playing = device->playing;
    if (looping) *looping = device->looping;
    return 1;
}

void mci_devices_reset() {
    for (auto& device : devices) {
        if (device.open) device_close(device);
    }
}

void registry_processor_set(uint8_t present, const char* name) {
    processor_present = present ? 1 : 0;
    processor_name_own = name ? 1 : 0;
    snprintf(processor_name, sizeof processor_name, "%s", name ? name : "");
}

}  // namespace win32

#endif  // _WIN32
