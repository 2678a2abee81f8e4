// The platform layer's Windows entry points over the real system libraries: winmm for
// MCI, opengl32 for wglGetProcAddress, user32 for device contexts, keys and the cursor,
// advapi32 for the registry, kernel32 for the console and Sleep. Windows build only;
// the Linux tests link the stand-in of win32_api.cpp in its place.
#ifdef _WIN32
#include "platform/win32/win32_api.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

#include "core/files.h"

namespace win32 {

namespace {

// The layer names HKEY_LOCAL_MACHINE by its number; the system's handle is that number
// sign-extended to a pointer, so it is mapped, never cast.
HKEY registry_root(win32_key root) {
    return root == win32_hkey_local_machine ? HKEY_LOCAL_MACHINE : nullptr;
}

}  // namespace

uint32_t mciSendStringA(const char* command, char* return_text, unsigned return_size,
                        win32_handle callback_window) {
    if (!command) return mci_error_unrecognized_command;
    return ::mciSendStringA(command, return_text, return_text ? return_size : 0,
                            static_cast<HWND>(callback_window));
}

win32_proc wglGetProcAddress(const char* name) {
    if (!name) return nullptr;
    return reinterpret_cast<win32_proc>(::wglGetProcAddress(name));
}

win32_handle GetDC(win32_handle window) { return ::GetDC(static_cast<HWND>(window)); }

int ReleaseDC(win32_handle window, win32_handle dc) {
    if (!dc) return 0;
    return ::ReleaseDC(static_cast<HWND>(window), static_cast<HDC>(dc));
}

win32_result RegOpenKeyExA(win32_key root, const char* sub_key, uint32_t options,
                           uint32_t access, win32_key* result) {
    if (!result) return win32_error_invalid_handle;
    *result = 0;
    const HKEY root_key = registry_root(root);
    if (!root_key) return win32_error_invalid_handle;
    HKEY key = nullptr;
    const LONG status = ::RegOpenKeyExA(root_key, sub_key, options, access, &key);
    if (status == ERROR_SUCCESS) *result = reinterpret_cast<win32_key>(key);
    return status;
}

win32_result RegQueryValueExA(win32_key key, const char* value_name, uint32_t* reserved,
                              uint32_t* type, uint8_t* data, uint32_t* data_size) {
    DWORD type_word = 0;
    DWORD size_word = data_size ? *data_size : 0;
    const LONG status = ::RegQueryValueExA(reinterpret_cast<HKEY>(key), value_name,
                                           reinterpret_cast<LPDWORD>(reserved), &type_word,
                                           data, data_size ? &size_word : nullptr);
    if (type) *type = type_word;
    if (data_size) *data_size = size_word;
    return status;
}

win32_result RegCloseKey(win32_key key) { return ::RegCloseKey(reinterpret_cast<HKEY>(key)); }

bool file_readable(const char* path) { return file_has_data(path) == 1; }

void console_attribute_set(uint16_t attribute) {
    const HANDLE console = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (console == nullptr || console == INVALID_HANDLE_VALUE) return;
    ::SetConsoleTextAttribute(console, attribute);
}

bool escape_key_down() { return ::GetAsyncKeyState(VK_ESCAPE) < 0; }

void cursor_position_set(int x, int y) { ::SetCursorPos(x, y); }

void cursor_position_move(int dx, int dy) {
    POINT point;
    if (!::GetCursorPos(&point)) return;
    ::SetCursorPos(point.x + dx, point.y + dy);
}

void pause_milliseconds(uint32_t milliseconds) { ::Sleep(milliseconds); }

}  // namespace win32

#endif  // _WIN32
