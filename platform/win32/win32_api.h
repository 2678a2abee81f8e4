// The few Windows entry points the platform layer calls (MCI strings, WGL extension
// look-up, screen device context, registry read), under names of our own in namespace
// win32. The Windows program defines them over the real winmm, opengl32, user32 and
// advapi32 (win32_api_real.cpp). The Linux tests link a stand-in (win32_api.cpp) that
// answers as the real calls answered under wine 8 and records every call.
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
constexpr uint32_t mci_error_unrecognized_command = 261;  // also "repeat" on waveaudio
constexpr uint32_t mci_error_device_not_open = 263;       // an alias nobody opened
constexpr uint32_t mci_error_cannot_load_driver = 266;
constexpr uint32_t mci_error_file_not_found = 275;        // waveaudio, sequencer
constexpr uint32_t mci_error_internal = 277;  // MPEGVideo: missing or undecodable file
constexpr uint32_t mci_error_duplicate_alias = 289;

constexpr win32_key win32_hkey_local_machine = 0x80000002u;
constexpr uint32_t win32_key_query_value = 0x0001;
constexpr uint32_t win32_reg_sz = 1;

// Media Control Interface: the open, close, play [repeat], pause and resume forms with
// aliases. Returns 0 or an MCI error number; an open writes the device number into the
// return text when one is given.
uint32_t mciSendStringA(const char* command, char* return_text, unsigned return_size,
                        win32_handle callback_window);

// "wglSwapIntervalEXT" (int interval -> int) and, only on a board with the 3dfx gamma
// control, "wglSetDeviceGammaRamp3DFX" (device context, 3 x 256 16-bit entries -> int).
win32_proc wglGetProcAddress(const char* name);
#ifdef _WIN32
#define WIN32_ENTRY __stdcall  // the system's calling convention (the same on x64)
#else
#define WIN32_ENTRY
#endif
using swap_interval_proc = int(WIN32_ENTRY*)(int interval);
using gamma_ramp_proc = int(WIN32_ENTRY*)(win32_handle dc, void* ramp);

win32_handle GetDC(win32_handle window);
int ReleaseDC(win32_handle window, win32_handle dc);

// Only HKEY_LOCAL_MACHINE\HARDWARE\DESCRIPTION\System\CentralProcessor\0 exists, with
// the text value ProcessorNameString (this processor's brand text).
win32_result RegOpenKeyExA(win32_key root, const char* sub_key, uint32_t options,
                           uint32_t access, win32_key* result);
win32_result RegQueryValueExA(win32_key key, const char* value_name, uint32_t* reserved,
                              uint32_t* type, uint8_t* data, uint32_t* data_size);
win32_result RegCloseKey(win32_key key);

// Whether a path in the platform's form ('\' separators) is a data file that opens for
// reading here (core/files.h) and is not empty: never a reserved device name, a device,
// pipe or folder, nor a kernel file of no length such as Z:\proc\kmsg.
bool file_readable(const char* path);

// ---- Windows build only (no stand-in: the Linux program never calls them) ----

// The text attribute of the console on standard output (SetConsoleTextAttribute of
// GetStdHandle(STD_OUTPUT_HANDLE)); nothing when standard output is no console.
void console_attribute_set(uint16_t attribute);
// GetAsyncKeyState(VK_ESCAPE) reports the key down (its result is negative).
bool escape_key_down();
// SetCursorPos to (x, y), and by (dx, dy) from where the cursor is; screen pixels.
void cursor_position_set(int x, int y);
void cursor_position_move(int dx, int dy);
// Sleep.
void pause_milliseconds(uint32_t milliseconds);

// ---- Stand-in only: records and settings for tests ----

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

// Whether wglGetProcAddress offers wglSetDeviceGammaRamp3DFX: 0 (the default) as wine
// and today's drivers answer, 1 as a 3dfx board's driver did.
void gamma_control_offer_set(uint8_t offered);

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
