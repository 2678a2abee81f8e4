// Keyboard, mouse and joystick input: the GLUT callbacks, the X11 keyboard grab with its
// per-frame key drain (Linux) or the per-frame Escape poll (Windows), and the pointer
// warps. Other modules only read these tables.
#pragma once

#include "core/engine_state.h"

void keyboard_callback(unsigned char key, int x, int y);
void key_up_callback(unsigned char key, int x, int y);
void special_key_callback(int key, int x, int y);
void special_key_up_callback(int key, int x, int y);
void joystick_callback(unsigned int buttons, int x, int y, int z);
void mouse_button_callback(int button, int state, int x, int y);
void mouse_motion_callback(int x, int y);
void function_key_latches_clear();
// The window manager's close of the window (WM_DELETE_WINDOW, WM_CLOSE): ends the
// program as Escape does. GLUT calls it between events, never in the middle of a
// frame's drawing: freeglut only while it has control, the Windows program's layer
// also after the message pump of a frame's buffer swap. A window that GLUT tears down
// because the process is exiting is no close request and is let go.
void window_close_callback();
// Registers the callback for the current window, after glutInit; GLUT itself never
// ends the program on a close.
void window_close_register();
// The key step of a frame, for loops that wait without drawing: the drain (Linux) or
// the Escape poll (Windows), so the keys that end the program still do.
void keys_poll();

#ifdef _WIN32
// The Windows program's per-frame key step: Escape held (GetAsyncKeyState) ends the
// program. It writes no table; there is no keyboard grab and no drain.
void escape_key_poll();
#else
// Opens the private X connection and grabs the keyboard; without a display the engine
// goes on with no grab and no drain.
void x11_keyboard_grab();
// Empties the X event queue of the grab connection into the input tables.
void x11_key_drain();
// One key event of the drain, by unshifted keysym (the drain's table logic).
void x11_key_event(unsigned long keysym, bool press);
#endif
// The pointer to (x, y) on the screen, and by (dx, dy): a connection of their own to the
// default X display on Linux, SetCursorPos on Windows. Nothing calls them; the motion
// callback brings the pointer back to the window's centre through GLUT.
void pointer_warp_to(int x, int y);
void pointer_warp_by(int dx, int dy);
