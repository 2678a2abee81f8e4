// Keyboard, mouse and joystick input: the GLUT callbacks, the X11 keyboard grab with its
// per-frame key drain, and the pointer warps. Other modules only read these tables.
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

// Opens the private X connection and grabs the keyboard; without a display the engine
// goes on with no grab and no drain.
void x11_keyboard_grab();
// Empties the X event queue of the grab connection into the input tables.
void x11_key_drain();
// One key event of the drain, by unshifted keysym (the drain's table logic).
void x11_key_event(unsigned long keysym, bool press);
void pointer_warp_to(int x, int y);
void pointer_warp_by(int dx, int dy);
