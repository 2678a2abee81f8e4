// Our own stand-in for the few Windows entry points the Windows program calls (MCI
// strings, WGL extension look-up, screen device context, registry read), backed by
// this machine's facilities, with every call recorded so that tests can check it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win32 {

using win32_handle = void*;    // a window, a console or a device context
using win32_key = uintptr_t;   // an open registry key
using win32_result = long;     // 0 is success, as the platform reports it
using win32_proc = void (*)();  // an entry point found by name

constexpr win32_result win32_success = 0;
constexpr win32_result win32_error_file_not_found = 2;
constexpr win32_result win32_error_invalid_handle = 6;
constexpr win32_result win32_error_more_data = 234;
constexpr uint32_t mci_error_unrecognized_command = 261;
constexpr uint32_t mci_error_device_not_open = 263;
constexpr uint32_t mci_error_cannot_load_driver = 266;
constexpr uint32_t mci_error_duplicate_alias = 289;

constexpr win32_key win32_hkey_local_machine = 0x80000002u;
constexpr uint32_t win32_key_query_value = 0x0001;
constexpr uint32_t win32_reg_sz = 1;

// Media Control Interface: the open, close, play [repeat], pause and resume forms with
// aliases. Returns 0 or an MCI error number; a return text is never written.
uint32_t mciSendStringA(const char* command, char* return_text, unsigned return_size,
                        win32_handle callback_window);

// "wglSwapIntervalEXT" (int interval -> int) and "wglSetDeviceGammaRamp3DFX"
// (device context, 3 x 256 16-bit entries -> int); any other name gives null.
win32_proc wglGetProcAddress(const char* name);
using swap_interval_proc = int (*)(int interval);
using gamma_ramp_proc = int (*)(win32_handle dc, void* ramp);

win32_handle GetDC(win32_handle window);
int ReleaseDC(win32_handle window, win32_handle dc);

// Only HKEY_LOCAL_MACHINE\HARDWARE\DESCRIPTION\System\CentralProcessor\0 exists, with
// the text value ProcessorNameString (this processor's brand text).
win32_result RegOpenKeyExA(win32_key root, const char* sub_key, uint32_t options,
                           uint32_t access, win32_key* result);
win32_result RegQueryValueExA(win32_key key, const char* value_name, uint32_t* reserved,
                              uint32_t* type, uint8_t* data, uint32_t* data_size);
win32_result RegCloseKey(win32_key key);

// Whether a path in the platform's form ('\' separators) opens for reading here.
bool file_readable(const char* path);

// ---- Records for tests ----

constexpr int call_log_capacity = 256;
constexpr int call_text_size = 600;
struct call_record {
    char function[32];
    char text[call_text_size];  // the command, the looked-up name, the key or value name
    long long number;           // an interval, a key, a device context; 0 otherwise
};
int call_log_count();                  // calls recorded since the last clear
const call_record* call_log_entry(int index);  // null outside 0..count-1
void call_log_clear();

// The last ramp handed to wglSetDeviceGammaRamp3DFX and how many were handed over.
struct gamma_ramp_record {
    uint16_t entries[3][256];
    int loads;
};
extern gamma_ramp_record gamma_ramp_loaded;

// The last interval handed to wglSwapIntervalEXT (-1 before the first).
extern int swap_interval_last;

// Real playback through SDL_mixer on (1, the default) or off (0: commands are only
// interpreted and recorded).
void mci_audio_set(uint8_t on);
// The interpreter's view of an alias: 1 and its type when open, else 0.
int mci_device_query(const char* alias, char* type, size_t type_size, uint8_t* playing,
                     uint8_t* looping);
void mci_devices_reset();  // closes every device

// Registry contents: the processor key present (1) or absent (0); a null name
// returns to the processor's own brand text.
void registry_processor_set(uint8_t present, const char* name);

}  // namespace win32
