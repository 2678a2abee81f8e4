// Input tables and everything that writes them: GLUT callbacks, the X11 keyboard grab
// and key drain (Linux) or the Escape poll (Windows), the window close, the pointer
// warps.
#include "core/input.h"

#include <GL/freeglut.h>
#ifdef _WIN32
#include "platform/win32/win32_api.h"
#else
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

#include "core/console.h"
#include "core/engine_state.h"
#include "core/stop_request.h"
#include "graphics/hud.h"

// Indexed by an unsigned char, so every key code has its own entry.
uint8_t key_state[256];
// Held follows F1..F12 up and down; the pressed latches are set on a press and cleared only by
// function_key_latches_clear.
uint8_t function_key_held[12];
uint8_t function_key_pressed[12];
uint8_t arrow_keys[4];
uint8_t joystick_directions[4];
uint8_t joystick_buttons[8];
// At 0 the axis branch of joystick_callback does not run, so joystick_directions keep their zeros.
const uint8_t joystick_axes_on = 0;
// An axis counts as pushed only when its value goes beyond plus or minus 50.
const int joystick_dead_zone = 50;
float mouse_position[2];
uint8_t mouse_buttons[2];
float mouse_last_delta[2];
// At 1 pointer motion turns camera_angles.
const uint8_t mouse_look_on = 1;

// Holds no display until x11_keyboard_grab opens one, and every X key routine returns early while
// it is null.
x_display_record x_display = {nullptr, 0, false};

namespace {

// Index of an arrow key in arrow_keys for a GLUT special code, or -1.
int glut_arrow_index(int key) {
    // The index order (left, right, up, down) is the order of arrow_keys, shared with
    // x11_arrow_index.
    switch (key) {
        case GLUT_KEY_LEFT: return 0;
        case GLUT_KEY_RIGHT: return 1;
        case GLUT_KEY_UP: return 2;
        case GLUT_KEY_DOWN: return 3;
        default: return -1;
    }
}

#ifndef _WIN32
int x11_arrow_index(unsigned long keysym) {
    switch (keysym) {
        case XK_Left: return 0;
        case XK_Right: return 1;
        case XK_Up: return 2;
        case XK_Down: return 3;
        default: return -1;
    }
}
#endif

// GLUT reports window coordinates, so the pointer goes back to the centre of the
// window: a root-window warp would land elsewhere whenever the window is not at the
// screen's origin, and mouse look would spin. Without a GLUT window nothing is warped.
void pointer_warp_to_window_centre(int cx, int cy) {
    // glutGet(GLUT_INIT_STATE) is false before glutInit, and glutGetWindow gives 0 without a
    // current window.
    if (!glutGet(GLUT_INIT_STATE) || glutGetWindow() == 0) return;
    glutWarpPointer(cx, cy);
}

}  // namespace

void keyboard_callback(unsigned char key, int, int) {
    key_state[key] = 1;
    // 'q' and the Escape byte end the program; '0' turns the HUD and its text on.
    if (key == 'q' || key == 0x1B) engine_shutdown();
    if (key == '0') {
        hud_master = 1;
        hud_text = 1;
    }
}

void key_up_callback(unsigned char key, int, int) {
    key_state[key] = 0;
    // Releasing '0' turns only hud_master off; hud_text stays as it was.
    if (key == '0') hud_master = 0;
}

void special_key_callback(int key, int, int) {
    // A release clears only the held entry, so a press stays latched until the latches are
    // cleared.
    if (key >= GLUT_KEY_F1 && key <= GLUT_KEY_F12) {
        function_key_held[key - GLUT_KEY_F1] = 1;
        function_key_pressed[key - GLUT_KEY_F1] = 1;
    }
    const int arrow = glut_arrow_index(key);
    if (arrow >= 0) arrow_keys[arrow] = 1;
}

void special_key_up_callback(int key, int, int) {
    if (key >= GLUT_KEY_F1 && key <= GLUT_KEY_F12) function_key_held[key - GLUT_KEY_F1] = 0;
    const int arrow = glut_arrow_index(key);
    if (arrow >= 0) arrow_keys[arrow] = 0;
}

void joystick_callback(unsigned int buttons, int x, int y, int) {
    if (joystick_axes_on == 1) {
        joystick_directions[0] = x < -joystick_dead_zone;
        joystick_directions[1] = x > joystick_dead_zone;
        joystick_directions[2] = y < -joystick_dead_zone;
        joystick_directions[3] = y > joystick_dead_zone;
    }
    // Only the four lowest button bits are stored, into the first four of the eight entries.
    for (int i = 0; i < 4; ++i) joystick_buttons[i] = (buttons >> i) & 1u;
}

void mouse_button_callback(int button, int state, int, int) {
    const uint8_t down = state == GLUT_DOWN;
    if (button == GLUT_LEFT_BUTTON) mouse_buttons[0] = down;
    if (button == GLUT_RIGHT_BUTTON) mouse_buttons[1] = down;
}

void mouse_motion_callback(int x, int y) {
    // The centre is taken from screen_width and screen_height; with 800 x 600 and the pointer at
    // (410, 300), dx is -10 and camera_angles[1] grows by 1.25.
    const int cx = screen_width / 2;
    const int cy = screen_height / 2;
    const int dx = cx - x;
    const int dy = cy - y;
    // The warp is asked for only when the pointer is off centre.
    if (dx != 0 || dy != 0) {
        if (mouse_look_on == 1) {
            camera_angles[0] += dy * -0.125f;
            camera_angles[1] += dx * -0.125f;
        }
        pointer_warp_to_window_centre(cx, cy);
    }
    mouse_position[0] += static_cast<float>(dx);
    mouse_position[1] += static_cast<float>(dy);
    // The last deltas keep the most recent nonzero movement on each axis.
    if (dx != 0) mouse_last_delta[0] = static_cast<float>(dx);
    if (dy != 0) mouse_last_delta[1] = static_cast<float>(dy);
}

void function_key_latches_clear() {
    for (auto& latch : function_key_pressed) latch = 0;
}

void keys_poll() {
#ifdef _WIN32
    escape_key_poll();
    glutMessagesPump();
#else
    // stop_point comes first, so an outside stop is honoured before any key is drained.
    stop_point();
    x11_key_drain();
    window_close_poll();
#endif
}

#ifdef _WIN32

void window_close_callback() { engine_shutdown(); }

void window_close_register() { glutCloseFunc(window_close_callback); }

void escape_key_poll() {
    stop_point();
    if (win32::escape_key_down()) engine_shutdown();
}

void pointer_warp_to(int x, int y) { win32::cursor_position_set(x, y); }

void pointer_warp_by(int dx, int dy) { win32::cursor_position_move(dx, dy); }

#else

namespace {

// Asks for the keyboard once more unless it is ours already. Another client may hold it
// when the program starts (a launcher closing, a screen lock, the previous run still
// ending); then the server refuses, and no key would ever reach the drain.
void x11_keyboard_take() {
    if (x_display.grabbed) return;
    // Async on both pointer and keyboard with owner events on; `grabbed` becomes true only on
    // GrabSuccess, so any refusal is retried by the next drain.
    x_display.grabbed = XGrabKeyboard(x_display.display, x_display.root, True, GrabModeAsync, GrabModeAsync,
                                      CurrentTime) == GrabSuccess;
}

}  // namespace

void x11_keyboard_grab() {
    // A private connection of its own, kept open for the drain; the GL window's connection is left
    // alone.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    x_display.display = display;
    x_display.root = DefaultRootWindow(display);
    x_display.grabbed = false;
    x11_keyboard_take();
}

void x11_key_event(unsigned long keysym, bool press) {
    const int arrow = x11_arrow_index(keysym);
    const bool function = keysym >= XK_F1 && keysym <= XK_F10;
    // Every keysym also writes key_state at its low byte, so arrows, function keys and others
    // share entries with characters of the same low byte.
    const uint8_t low = keysym & 0xFF;
    if (press) {
        if (keysym == XK_Escape) engine_shutdown();
        if (arrow >= 0) arrow_keys[arrow] = 1;
        if (function) {
            function_key_held[keysym - XK_F1] = 1;
            function_key_pressed[keysym - XK_F1] = 1;
        }
        // Keypad 0 acts as '0' on key_state and the HUD.
        if (keysym == XK_KP_0) {
            key_state['0'] = 1;
            hud_master = 1;
            hud_text = 1;
        }
        key_state[low] = 1;
        if (low == 'q' || low == 0x1B) engine_shutdown();
        if (low == '0') {
            hud_master = 1;
            hud_text = 1;
        }
        return;
    }
    if (arrow >= 0) arrow_keys[arrow] = 0;
    if (function) function_key_held[keysym - XK_F1] = 0;
    if (keysym == XK_KP_0) {
        key_state['0'] = 0;
        hud_master = 0;
    }
    key_state[low] = 0;
    if (low == '0') hud_master = 0;
}

void x11_key_drain() {
    Display* display = x_display.display;
    if (!display) return;
    x11_keyboard_take();
    // XFlush sends any grab request before the queue is read.
    XFlush(display);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != KeyPress && event.type != KeyRelease) continue;
        // Keysym index 0 is the unshifted symbol, so a shifted letter lands on its lower-case
        // entry.
        x11_key_event(XLookupKeysym(&event.xkey, 0), event.type == KeyPress);
    }
}

bool window_close_event_is(const XEvent& event, unsigned long window, unsigned long protocols,
                           unsigned long delete_window) {
    if (event.type != ClientMessage) return false;
    const XClientMessageEvent& message = event.xclient;
    // A close message carries 32-bit data whose first long is the WM_DELETE_WINDOW atom.
    return message.window == window && message.message_type == protocols && message.format == 32 &&
           static_cast<unsigned long>(message.data.l[0]) == delete_window;
}

void window_close_poll() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    // Without a current GLX display and drawable, which means no GL context on this thread,
    // nothing is read.
    if (!display || !window) return;
    // The atoms are the connection's: asked for once for each connection.
    static Display* atoms_display = nullptr;
    static Atom protocols = 0, delete_window = 0;
    if (display != atoms_display) {
        protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
        atoms_display = display;
    }
    bool close = false;
    // Every pending event is taken from the queue and all that are not the close are dropped; the
    // shutdown waits until the queue is empty.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (window_close_event_is(event, window, protocols, delete_window)) close = true;
    }
    if (close) engine_shutdown();
}

namespace {

template <typename Warp>
void pointer_warp(Warp warp) {
    // Each warp opens and closes a connection of its own.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    warp(display);
    XCloseDisplay(display);
}

}  // namespace

void pointer_warp_to(int x, int y) {
    // The target is given in root-window coordinates, so (x, y) are screen coordinates.
    pointer_warp([=](Display* d) { XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y); });
}

void pointer_warp_by(int dx, int dy) {
    // A destination of None moves the pointer by (dx, dy) from where it is.
    pointer_warp([=](Display* d) { XWarpPointer(d, None, None, 0, 0, 0, 0, dx, dy); });
}

#endif  // _WIN32
