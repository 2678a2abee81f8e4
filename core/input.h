// Keyboard, mouse and joystick input: the GLUT callbacks, the X11 keyboard grab with its
// per-frame key drain (Linux) or the per-frame Escape poll (Windows), and the pointer
// warps. Other modules only read these tables.
#pragma once

#include "core/engine_state.h"

#ifndef _WIN32
typedef union _XEvent XEvent;
#endif

void keyboard_callback(unsigned char key, int x, int y);
void key_up_callback(unsigned char key, int x, int y);
void special_key_callback(int key, int x, int y);
void special_key_up_callback(int key, int x, int y);
void joystick_callback(unsigned int buttons, int x, int y, int z);
void mouse_button_callback(int button, int state, int x, int y);
void mouse_motion_callback(int x, int y);
void function_key_latches_clear();
// The key step of a frame and of the loops that wait without drawing: a stop asked for
// from outside (stop_point), the keys that end the program, and the window manager's
// close of its window, which ends it as Escape does. On Linux the drain of the grab
// connection and the close on the window's own X connection (window_close_poll); on
// Windows the Escape poll and our GLUT layer's message pump, whose close reaches
// window_close_callback. A frame on Windows polls Escape only: its buffer swap already
// pumps the messages.
void keys_poll();

#ifdef _WIN32
// The close our GLUT layer delivers after a message pump that received WM_CLOSE, never
// inside the window procedure: ends the program through the shutdown.
void window_close_callback();
// Registers the callback for the window, after glutInit.
void window_close_register();
// The Windows program's per-frame key step: a stop asked for from outside (stop_point)
// or Escape held (GetAsyncKeyState) ends the program. It writes no table; there is no
// keyboard grab and no drain.
void escape_key_poll();
#else
// Opens the private X connection and grabs the keyboard; without a display the engine
// goes on with no grab and no drain. When another client holds the keyboard the grab
// fails, and the drain asks for it again.
void x11_keyboard_grab();
// While the keyboard is not ours yet, grabs it again (once taken, it is kept); then
// empties the X event queue of the grab connection into the input tables.
void x11_key_drain();
// One key event of the drain, by unshifted keysym (the drain's table logic).
void x11_key_event(unsigned long keysym, bool press);
// Empties the X event queue of the current GL window's connection (freeglut's, which
// gets no control once the show runs, so the queue stays small) and ends the program
// when a window manager's close of that window was among the events.
void window_close_poll();
// Whether an X event is the window manager's close (WM_PROTOCOLS with WM_DELETE_WINDOW,
// the atoms of the event's connection) of `window`.
bool window_close_event_is(const XEvent& event, unsigned long window, unsigned long protocols,
                           unsigned long delete_window);
#endif
// The pointer to (x, y) on the screen, and by (dx, dy): a connection of their own to the
// default X display on Linux, SetCursorPos on Windows. Nothing calls them; the motion
// callback brings the pointer back to the window's centre through GLUT.
void pointer_warp_to(int x, int y);
void pointer_warp_by(int dx, int dy);
