// Our GLUT layer over Win32 and WGL: the window and game mode with a double-buffered
// RGBA context with a 24-bit depth buffer, the callbacks the engine registers, the main
// loop, the queries, pointer and cursor, and the six bitmap fonts built from GDI's glyph
// bitmaps. Only what the engine calls is here (see GL/glut.h).
#include <windows.h>
#include <mmsystem.h>

#include <GL/glut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files.h"
#include "platform/win32/glut_mode.h"

namespace {

// ---- Module state ----

struct callback_table {
    void (*display)();
    void (*idle)();
    void (*keyboard)(unsigned char, int, int);
    void (*keyboard_up)(unsigned char, int, int);
    void (*special)(int, int, int);
    void (*special_up)(int, int, int);
    void (*mouse)(int, int, int, int);
    void (*motion)(int, int);
    void (*passive_motion)(int, int);
    void (*joystick)(unsigned int, int, int, int);
    void (*close)();
};

struct window_record {
    HWND hwnd;
    HDC dc;
    HGLRC context;
    int id;  // GLUT window number; 0 when there is no window
    int width;
    int height;
    bool game_mode;
};

struct glut_state {
    bool initialised;
    DWORD start_ms;
    unsigned display_mode;
    int init_width;
    int init_height;
    int next_window_id;
    window_record window;
    callback_table callbacks;
    bool redisplay;
    bool cursor_hidden;
    int buttons_down;           // bit per GLUT button held
    glut_mode_request game_mode_request;
    bool display_changed;       // ChangeDisplaySettings switched the mode
    int joystick_poll_ms;
    DWORD joystick_last_ms;
    bool joystick_present;
    bool close_pending;         // the system asked the window to close (WM_CLOSE)
};

glut_state state = {false, 0, 0, 300, 300, 1, {}, {}, false, false, 0, {}, false, 0, 0, false, false};

const char* const window_class_name = "engine_glut_window";

// ---- Bitmap fonts ----

struct font_face {
    void* handle;      // the GLUT_BITMAP_* value
    const char* face;  // Windows face that stands in for the X font
    int height;        // character height in pixels
    bool fixed;
};

const font_face font_faces[] = {
    {GLUT_BITMAP_9_BY_15, "Courier New", 15, true},
    {GLUT_BITMAP_8_BY_13, "Courier New", 13, true},
    {GLUT_BITMAP_TIMES_ROMAN_10, "Times New Roman", 10, false},
    {GLUT_BITMAP_TIMES_ROMAN_24, "Times New Roman", 24, false},
    {GLUT_BITMAP_HELVETICA_10, "Arial", 10, false},
    {GLUT_BITMAP_HELVETICA_12, "Arial", 12, false},
    {GLUT_BITMAP_HELVETICA_18, "Arial", 18, false},
};
constexpr int font_count = sizeof font_faces / sizeof font_faces[0];

// Display lists live in the context: they are built on first use and forgotten with it.
struct font_lists {
    GLuint base;  // 256 lists, one per byte; 0 before they are built
    HFONT font;
};
font_lists fonts[font_count] = {};

int font_index(void* handle) {
    for (int i = 0; i < font_count; ++i)
        if (font_faces[i].handle == handle) return i;
    return -1;
}

HFONT font_handle(int i) {
    if (!fonts[i].font) {
        const font_face& f = font_faces[i];
        fonts[i].font = CreateFontA(-f.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                                    (f.fixed ? FIXED_PITCH : VARIABLE_PITCH) | FF_DONTCARE, f.face);
    }
    return fonts[i].font;
}

const MAT2 glyph_identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// The advance of a character in pixels as its display list moves the raster position:
// the hinted cell advance of the glyph, or GDI's character width where the font gives no
// glyph metrics.
int glyph_advance(HDC dc, UINT c, const GLYPHMETRICS* gm) {
    if (gm && gm->gmCellIncX > 0) return gm->gmCellIncX;
    INT width = 0;
    if (!GetCharWidth32A(dc, c, c, &width)) width = 0;
    return width;
}

int glyph_advance(HDC dc, UINT c) {
    GLYPHMETRICS gm = {};
    // The metrics of the same bitmap query the lists are built from: GGO_METRICS and
    // GetCharWidth32 put some glyphs a pixel off the hinted advance the lists use.
    const DWORD size = GetGlyphOutlineA(dc, c, GGO_BITMAP, &gm, 0, nullptr, &glyph_identity);
    return glyph_advance(dc, c, size == GDI_ERROR ? nullptr : &gm);
}

// One display list per byte, each drawing its glyph and moving the raster position on by
// the glyph's advance, as GLUT's bitmap fonts do. The lists are built here from the
// glyph bitmaps rather than with wglUseFontBitmaps: Wine's version records nothing for a
// glyph without ink, so a space did not move the raster position at all.
void glyph_lists_build(HDC dc, GLuint base) {
    // GDI's glyph rows are DWORD-aligned and top-down, 1 bit a pixel, high bit first:
    // with an unpack alignment of 4 they need only their order reversed.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    static unsigned char rows[64 * 1024];
    static unsigned char flipped[64 * 1024];
    const GLubyte none = 0;
    for (UINT c = 0; c < 256; ++c) {
        GLYPHMETRICS gm = {};
        const DWORD size = GetGlyphOutlineA(dc, c, GGO_BITMAP, &gm, 0, nullptr, &glyph_identity);
        const bool ink = size != GDI_ERROR && size > 0 && size <= sizeof rows && gm.gmBlackBoxX > 0 &&
                         gm.gmBlackBoxY > 0 &&
                         GetGlyphOutlineA(dc, c, GGO_BITMAP, &gm, size, rows, &glyph_identity) != GDI_ERROR;
        const int advance = glyph_advance(dc, c, size == GDI_ERROR ? nullptr : &gm);
        glNewList(base + c, GL_COMPILE);
        if (ink) {
            const UINT pitch = ((gm.gmBlackBoxX + 31) / 32) * 4;
            const UINT height = gm.gmBlackBoxY;
            if (static_cast<DWORD>(pitch) * height <= size) {
                for (UINT y = 0; y < height; ++y)
                    memcpy(flipped + (height - 1 - y) * pitch, rows + y * pitch, pitch);
                glBitmap(static_cast<GLsizei>(gm.gmBlackBoxX), static_cast<GLsizei>(height),
                         static_cast<GLfloat>(-gm.gmptGlyphOrigin.x),
                         static_cast<GLfloat>(static_cast<int>(height) - gm.gmptGlyphOrigin.y),
                         static_cast<GLfloat>(advance), 0.0f, flipped);
            } else {
                glBitmap(0, 0, 0.0f, 0.0f, static_cast<GLfloat>(advance), 0.0f, &none);
            }
        } else {
            // A glyph without ink (the space) still moves the raster position on.
            glBitmap(0, 0, 0.0f, 0.0f, static_cast<GLfloat>(advance), 0.0f, &none);
        }
        glEndList();
    }
    glPopClientAttrib();
}

GLuint font_lists_of(int i) {
    if (fonts[i].base || !state.window.dc || !state.window.context) return fonts[i].base;
    const GLuint base = glGenLists(256);
    if (!base) return 0;
    HGDIOBJ old = SelectObject(state.window.dc, font_handle(i));
    glyph_lists_build(state.window.dc, base);
    SelectObject(state.window.dc, old);
    fonts[i].base = base;
    return base;
}

void font_lists_forget() {
    for (font_lists& f : fonts) f.base = 0;
}

// ---- Keys ----

// The GLUT special-key code of a virtual key, or 0 when it has none.
int special_key_of(WPARAM vk) {
    if (vk >= VK_F1 && vk <= VK_F12) return GLUT_KEY_F1 + static_cast<int>(vk - VK_F1);
    switch (vk) {
        case VK_LEFT: return GLUT_KEY_LEFT;
        case VK_UP: return GLUT_KEY_UP;
        case VK_RIGHT: return GLUT_KEY_RIGHT;
        case VK_DOWN: return GLUT_KEY_DOWN;
        case VK_PRIOR: return GLUT_KEY_PAGE_UP;
        case VK_NEXT: return GLUT_KEY_PAGE_DOWN;
        case VK_HOME: return GLUT_KEY_HOME;
        case VK_END: return GLUT_KEY_END;
        case VK_INSERT: return GLUT_KEY_INSERT;
        default: return 0;
    }
}

// The character a released key stood for, through the current keyboard state; -1 when
// it gives none.
int released_character(WPARAM vk, LPARAM lparam) {
    BYTE keys[256];
    if (!GetKeyboardState(keys)) return -1;
    WORD chars[2] = {0, 0};
    const UINT scan = (static_cast<UINT>(lparam) >> 16) & 0xFF;
    if (ToAscii(static_cast<UINT>(vk), scan, keys, chars, 0) != 1) return -1;
    return chars[0] & 0xFF;
}

void pointer_position(int* x, int* y) {
    POINT p;
    if (!GetCursorPos(&p) || !state.window.hwnd || !ScreenToClient(state.window.hwnd, &p)) {
        *x = *y = 0;
        return;
    }
    *x = p.x;
    *y = p.y;
}

// ---- Window procedure ----

void mouse_button(int button, bool down, LPARAM lparam) {
    const int bit = 1 << button;
    if (down) {
        if (!state.buttons_down) SetCapture(state.window.hwnd);
        state.buttons_down |= bit;
    } else {
        state.buttons_down &= ~bit;
        if (!state.buttons_down) ReleaseCapture();
    }
    if (state.callbacks.mouse)
        state.callbacks.mouse(button, down ? GLUT_DOWN : GLUT_UP, static_cast<short>(LOWORD(lparam)),
                              static_cast<short>(HIWORD(lparam)));
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    int x = 0;
    int y = 0;
    switch (message) {
        case WM_SIZE:
            if (hwnd == state.window.hwnd) {
                state.window.width = LOWORD(lparam);
                state.window.height = HIWORD(lparam);
                // GLUT's own reshape when the program registers none: the whole window.
                if (state.window.context && wglGetCurrentContext() == state.window.context)
                    glViewport(0, 0, state.window.width, state.window.height);
                state.redisplay = true;
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            state.redisplay = true;
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_SETCURSOR:
            if (state.cursor_hidden && LOWORD(lparam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (state.callbacks.keyboard) {
                pointer_position(&x, &y);
                state.callbacks.keyboard(static_cast<unsigned char>(wparam), x, y);
            }
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            const int special = special_key_of(wparam);
            if (special && state.callbacks.special) {
                pointer_position(&x, &y);
                state.callbacks.special(special, x, y);
                return 0;
            }
            if (special) return 0;
            break;  // TranslateMessage makes the WM_CHAR of a character key
        }
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            pointer_position(&x, &y);
            const int special = special_key_of(wparam);
            if (special) {
                if (state.callbacks.special_up) state.callbacks.special_up(special, x, y);
                return 0;
            }
            const int c = released_character(wparam, lparam);
            if (c >= 0 && state.callbacks.keyboard_up)
                state.callbacks.keyboard_up(static_cast<unsigned char>(c), x, y);
            if (message == WM_SYSKEYUP) break;
            return 0;
        }
        case WM_LBUTTONDOWN: mouse_button(GLUT_LEFT_BUTTON, true, lparam); return 0;
        case WM_LBUTTONUP: mouse_button(GLUT_LEFT_BUTTON, false, lparam); return 0;
        case WM_MBUTTONDOWN: mouse_button(GLUT_MIDDLE_BUTTON, true, lparam); return 0;
        case WM_MBUTTONUP: mouse_button(GLUT_MIDDLE_BUTTON, false, lparam); return 0;
        case WM_RBUTTONDOWN: mouse_button(GLUT_RIGHT_BUTTON, true, lparam); return 0;
        case WM_RBUTTONUP: mouse_button(GLUT_RIGHT_BUTTON, false, lparam); return 0;
        case WM_MOUSEMOVE: {
            x = static_cast<short>(LOWORD(lparam));
            y = static_cast<short>(HIWORD(lparam));
            if (state.buttons_down) {
                if (state.callbacks.motion) state.callbacks.motion(x, y);
            } else if (state.callbacks.passive_motion) {
                state.callbacks.passive_motion(x, y);
            }
            return 0;
        }
        case WM_CLOSE:
            // Only noted here: the message may arrive in the middle of any call that
            // pumps (a swap during the show), so the program hears of it once the pump
            // is over (window_close_deliver). The window stays until then.
            state.close_pending = true;
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// ---- Windows and contexts ----

bool window_class_register() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = window_class_name;
    registered = RegisterClassA(&wc) != 0;
    return registered;
}

// The engine hands its titles over as ISO-8859-2 bytes.
void window_title_set(HWND hwnd, const char* title) {
    wchar_t wide[256];
    const int n = MultiByteToWideChar(28592, 0, title ? title : "", -1, wide, 256);
    if (n > 0) {
        wide[255] = L'\0';
        SetWindowTextW(hwnd, wide);
    } else {
        SetWindowTextA(hwnd, title ? title : "");
    }
}

bool context_create(window_record& w) {
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (state.display_mode & GLUT_DOUBLE) pfd.dwFlags |= PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = (state.display_mode & GLUT_DEPTH) ? 24 : 0;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(w.dc, &pfd);
    if (!format || !SetPixelFormat(w.dc, format, &pfd)) return false;
    w.context = wglCreateContext(w.dc);
    if (!w.context) return false;
    if (!wglMakeCurrent(w.dc, w.context)) {
        wglDeleteContext(w.context);
        w.context = nullptr;
        return false;
    }
    return true;
}

void messages_handle(bool input_too);

// Makes the one window of the program; returns its GLUT number, 0 on failure.
int window_open(const char* title, int x, int y, int width, int height, bool popup) {
    if (!window_class_register()) return 0;
    DWORD style = popup ? (WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)
                        : (WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    DWORD ex_style = popup ? WS_EX_TOPMOST : WS_EX_APPWINDOW;
    RECT r = {0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
    window_record w = {};
    w.hwnd = CreateWindowExA(ex_style, window_class_name, "", style, popup ? x : CW_USEDEFAULT,
                             popup ? y : CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!w.hwnd) return 0;
    window_title_set(w.hwnd, title);
    w.dc = GetDC(w.hwnd);
    w.width = width;
    w.height = height;
    w.game_mode = popup;
    if (!w.dc || !context_create(w)) {
        if (w.dc) ReleaseDC(w.hwnd, w.dc);
        DestroyWindow(w.hwnd);
        return 0;
    }
    w.id = state.next_window_id++;
    state.window = w;
    font_lists_forget();
    ShowWindow(w.hwnd, SW_SHOW);
    UpdateWindow(w.hwnd);
    SetForegroundWindow(w.hwnd);
    SetFocus(w.hwnd);
    // A close that comes now stays pending: the program hears of it at its own next
    // pump, once the window, its context and the program's close callback are all there.
    messages_handle(false);
    RECT client;
    if (GetClientRect(w.hwnd, &client)) {
        state.window.width = client.right - client.left;
        state.window.height = client.bottom - client.top;
    }
    glViewport(0, 0, state.window.width, state.window.height);
    return w.id;
}

void window_close() {
    window_record& w = state.window;
    if (!w.hwnd) return;
    if (wglGetCurrentContext() == w.context) wglMakeCurrent(nullptr, nullptr);
    if (w.context) wglDeleteContext(w.context);
    if (w.dc) ReleaseDC(w.hwnd, w.dc);
    DestroyWindow(w.hwnd);
    font_lists_forget();
    state.buttons_down = 0;
    w = window_record{};
}

// A close the system asked for during the last pump, handed to the program outside
// the window procedure and outside any message dispatch: its close callback (the
// engine's ends the program and does not come back), then, should the callback return
// or be missing, the end of the program, as with GLUT.
void window_close_deliver() {
    if (!state.close_pending) return;
    state.close_pending = false;
    if (state.callbacks.close) state.callbacks.close();
    if (state.display_changed) ChangeDisplaySettingsA(nullptr, 0);
    program_exit(0);
}

// Handles the waiting messages. Without input_too, keyboard and mouse messages stay
// queued: while the show runs inside one callback, keys reach the program only through
// its own per-frame poll, as with GLUT elsewhere, yet the window must go on answering
// the system (painting, moving, activation, closing) and the key state must stay
// current. A close among them is only noted.
void messages_handle(bool input_too) {
    MSG msg;
    if (input_too) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) program_exit(static_cast<int>(msg.wParam));
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    } else {
        const UINT ranges[][2] = {{0, WM_KEYFIRST - 1}, {WM_KEYLAST + 1, WM_MOUSEFIRST - 1}, {WM_MOUSELAST + 1, 0xFFFFFFFFu}};
        for (const auto& range : ranges) {
            while (PeekMessageA(&msg, nullptr, range[0], range[1], PM_REMOVE)) {
                if (msg.message == WM_QUIT) program_exit(static_cast<int>(msg.wParam));
                DispatchMessageA(&msg);
            }
        }
    }
}

// The pump of the program's own calls (the swap, the message pump, the main loop): the
// waiting messages, then a close among them.
void messages_pump(bool input_too) {
    messages_handle(input_too);
    window_close_deliver();
}

// ---- Game mode ----

bool display_mode_find(const glut_mode_request& want, DEVMODEA* found) {
    DEVMODEA dm = {};
    dm.dmSize = sizeof dm;
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &dm); ++i) {
        glut_display_mode mode = {static_cast<int>(dm.dmPelsWidth), static_cast<int>(dm.dmPelsHeight),
                                  static_cast<int>(dm.dmBitsPerPel), static_cast<int>(dm.dmDisplayFrequency)};
        if (glut_mode_matches(want, mode)) {
            *found = dm;
            return true;
        }
        dm = DEVMODEA{};
        dm.dmSize = sizeof dm;
    }
    return false;
}

glut_display_mode display_mode_current() {
    DEVMODEA dm = {};
    dm.dmSize = sizeof dm;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm)) {
        return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 32, 60};
    }
    return {static_cast<int>(dm.dmPelsWidth), static_cast<int>(dm.dmPelsHeight),
            static_cast<int>(dm.dmBitsPerPel), static_cast<int>(dm.dmDisplayFrequency)};
}

// The mode the game mode would take: the request with the desktop's values where it
// names none.
glut_display_mode game_mode_resolved() {
    return glut_mode_resolve(state.game_mode_request, display_mode_current());
}

// The display mode the game-mode request names, with the fields a switch to it sets
// (the refresh rate only when the request names one); false when the display has none.
bool game_mode_display_mode(DEVMODEA* dm) {
    const glut_mode_request& want = state.game_mode_request;
    if (!want.valid || !display_mode_find(want, dm)) return false;
    dm->dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    if (want.refresh > 0) dm->dmFields |= DM_DISPLAYFREQUENCY;
    return true;
}

// A game mode is possible when the display offers the requested mode and the system
// would switch to it (tested without switching).
bool game_mode_possible() {
    DEVMODEA dm;
    if (!game_mode_display_mode(&dm)) return false;
    return ChangeDisplaySettingsExA(nullptr, &dm, nullptr, CDS_FULLSCREEN | CDS_TEST, nullptr) ==
           DISP_CHANGE_SUCCESSFUL;
}

// ---- Joystick ----

void joystick_poll() {
    if (!state.callbacks.joystick || !state.joystick_present) return;
    JOYINFOEX info = {};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    if (joyGetPosEx(JOYSTICKID1, &info) != JOYERR_NOERROR) return;
    JOYCAPSA caps = {};
    if (joyGetDevCapsA(JOYSTICKID1, &caps, sizeof caps) != JOYERR_NOERROR) return;
    // GLUT reports each axis in -1000..1000.
    auto axis = [](DWORD v, UINT lo, UINT hi) {
        if (hi <= lo) return 0;
        return static_cast<int>((static_cast<long long>(v) - lo) * 2000 / (hi - lo)) - 1000;
    };
    int x, y;
    pointer_position(&x, &y);
    state.callbacks.joystick(static_cast<unsigned int>(info.dwButtons), axis(info.dwXpos, caps.wXmin, caps.wXmax),
                             axis(info.dwYpos, caps.wYmin, caps.wYmax), axis(info.dwZpos, caps.wZmin, caps.wZmax));
}

}  // namespace

// ---- Start-up and windows ----

void glutInit(int* argc, char** argv) {
    if (state.initialised) return;
    state.initialised = true;
    state.start_ms = GetTickCount();
    state.display_mode = GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH;
}

void glutInitDisplayMode(unsigned int mode) { state.display_mode = mode; }

void glutInitWindowSize(int width, int height) {
    if (width > 0 && height > 0) {
        state.init_width = width;
        state.init_height = height;
    }
}

int glutCreateWindow(const char* title) {
    if (state.window.hwnd) window_close();
    return window_open(title, 0, 0, state.init_width, state.init_height, false);
}

void glutDestroyWindow(int window) {
    if (window == 0 || window != state.window.id) return;
    const bool game = state.window.game_mode;
    window_close();
    if (game && state.display_changed) {
        ChangeDisplaySettingsA(nullptr, 0);
        state.display_changed = false;
    }
}

int glutGetWindow() { return state.window.id; }

void glutSetWindowTitle(const char* title) {
    if (state.window.hwnd) window_title_set(state.window.hwnd, title);
}

void glutSetCursor(int cursor) {
    state.cursor_hidden = cursor == GLUT_CURSOR_NONE;
    if (!state.window.hwnd) return;
    POINT p;
    RECT r;
    if (GetCursorPos(&p) && ScreenToClient(state.window.hwnd, &p) && GetClientRect(state.window.hwnd, &r) &&
        PtInRect(&r, p))
        SetCursor(state.cursor_hidden ? nullptr : LoadCursor(nullptr, IDC_ARROW));
}

void glutWarpPointer(int x, int y) {
    if (!state.window.hwnd) return;
    POINT p = {x, y};
    ClientToScreen(state.window.hwnd, &p);
    SetCursorPos(p.x, p.y);
}

void glutSwapBuffers() {
    if (!state.window.dc) return;
    glFlush();
    SwapBuffers(state.window.dc);
    messages_pump(false);
}

void glutMessagesPump() { messages_pump(false); }

void glutPostRedisplay() { state.redisplay = true; }

int glutGet(GLenum query) {
    switch (query) {
        case GLUT_INIT_STATE: return state.initialised ? 1 : 0;
        case GLUT_WINDOW_WIDTH: return state.window.hwnd ? state.window.width : 0;
        case GLUT_WINDOW_HEIGHT: return state.window.hwnd ? state.window.height : 0;
        case GLUT_SCREEN_WIDTH: return GetSystemMetrics(SM_CXSCREEN);
        case GLUT_SCREEN_HEIGHT: return GetSystemMetrics(SM_CYSCREEN);
        case GLUT_ELAPSED_TIME: return static_cast<int>(GetTickCount() - state.start_ms);
        default: return -1;
    }
}

// ---- Game mode ----

void glutGameModeString(const char* mode) { state.game_mode_request = glut_mode_parse(mode); }

int glutEnterGameMode() {
    if (state.window.game_mode) glutLeaveGameMode();
    DEVMODEA dm;
    if (!game_mode_display_mode(&dm)) return 0;
    if (ChangeDisplaySettingsExA(nullptr, &dm, nullptr, CDS_FULLSCREEN, nullptr) != DISP_CHANGE_SUCCESSFUL)
        return 0;
    state.display_changed = true;
    if (state.window.hwnd) window_close();
    const int id = window_open("", 0, 0, static_cast<int>(dm.dmPelsWidth), static_cast<int>(dm.dmPelsHeight), true);
    if (!id) {
        ChangeDisplaySettingsA(nullptr, 0);
        state.display_changed = false;
    }
    return id;
}

void glutLeaveGameMode() {
    if (!state.window.game_mode) return;
    window_close();
    if (state.display_changed) {
        ChangeDisplaySettingsA(nullptr, 0);
        state.display_changed = false;
    }
}

int glutGameModeGet(GLenum query) {
    switch (query) {
        case GLUT_GAME_MODE_ACTIVE: return state.window.game_mode ? 1 : 0;
        case GLUT_GAME_MODE_POSSIBLE: return game_mode_possible() ? 1 : 0;
        case GLUT_GAME_MODE_DISPLAY_CHANGED: return state.display_changed ? 1 : 0;
        case GLUT_GAME_MODE_WIDTH: return game_mode_resolved().width;
        case GLUT_GAME_MODE_HEIGHT: return game_mode_resolved().height;
        case GLUT_GAME_MODE_PIXEL_DEPTH: return game_mode_resolved().depth;
        case GLUT_GAME_MODE_REFRESH_RATE: return game_mode_resolved().refresh;
        default: return -1;
    }
}

// ---- Callbacks and the main loop ----

void glutDisplayFunc(void (*callback)()) {
    state.callbacks.display = callback;
    state.redisplay = true;
}
void glutIdleFunc(void (*callback)()) { state.callbacks.idle = callback; }
void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) { state.callbacks.keyboard = callback; }
void glutKeyboardUpFunc(void (*callback)(unsigned char, int, int)) { state.callbacks.keyboard_up = callback; }
void glutSpecialFunc(void (*callback)(int, int, int)) { state.callbacks.special = callback; }
void glutSpecialUpFunc(void (*callback)(int, int, int)) { state.callbacks.special_up = callback; }
void glutMouseFunc(void (*callback)(int, int, int, int)) { state.callbacks.mouse = callback; }
void glutMotionFunc(void (*callback)(int, int)) { state.callbacks.motion = callback; }
void glutPassiveMotionFunc(void (*callback)(int, int)) { state.callbacks.passive_motion = callback; }

void glutJoystickFunc(void (*callback)(unsigned int, int, int, int), int poll_interval) {
    state.callbacks.joystick = callback;
    state.joystick_poll_ms = poll_interval;
    state.joystick_last_ms = GetTickCount();
    // Without a joystick the callback is never called.
    JOYINFOEX info = {};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    state.joystick_present = callback && joyGetPosEx(JOYSTICKID1, &info) == JOYERR_NOERROR;
}

void glutForceJoystickFunc() { joystick_poll(); }

void glutCloseFunc(void (*callback)()) { state.callbacks.close = callback; }

void glutMainLoop() {
    for (;;) {
        messages_pump(true);
        // A poll interval of 0 or less polls only on glutForceJoystickFunc, as in GLUT.
        if (state.joystick_poll_ms > 0 && GetTickCount() - state.joystick_last_ms >= static_cast<DWORD>(state.joystick_poll_ms)) {
            state.joystick_last_ms = GetTickCount();
            joystick_poll();
        }
        if (state.redisplay && state.callbacks.display && state.window.hwnd) {
            state.redisplay = false;
            state.callbacks.display();
        }
        if (state.callbacks.idle) {
            state.callbacks.idle();
        } else if (!state.redisplay) {
            WaitMessage();
        }
    }
}

// ---- Bitmap text ----

void glutBitmapCharacter(void* font, int character) {
    const int i = font_index(font);
    if (i < 0) return;
    const GLuint base = font_lists_of(i);
    if (!base) return;
    glCallList(base + static_cast<GLuint>(character & 0xFF));
}

int glutBitmapWidth(void* font, int character) {
    const int i = font_index(font);
    if (i < 0 || !state.window.dc) return 0;
    HGDIOBJ old = SelectObject(state.window.dc, font_handle(i));
    // The same advance the character's display list moves the raster position by.
    const int width = glyph_advance(state.window.dc, static_cast<UINT>(character & 0xFF));
    SelectObject(state.window.dc, old);
    return width;
}
