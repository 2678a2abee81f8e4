// The GLUT interface of the Windows program: exactly the calls and constants the engine
// uses, implemented over Win32 and WGL in platform/win32/glut_win32.cpp (Debian ships no
// Windows GLUT). The values of the constants are those of the Linux freeglut, so code
// that stores or compares them behaves the same in both programs.
#pragma once
#ifndef ENGINE_WIN32_GLUT_H
#define ENGINE_WIN32_GLUT_H

#include <GL/glew.h>

// Display mode bits.
#define GLUT_RGB 0x0000
#define GLUT_RGBA 0x0000
#define GLUT_SINGLE 0x0000
#define GLUT_DOUBLE 0x0002
#define GLUT_DEPTH 0x0010

// Special keys.
#define GLUT_KEY_F1 0x0001
#define GLUT_KEY_F2 0x0002
#define GLUT_KEY_F3 0x0003
#define GLUT_KEY_F4 0x0004
#define GLUT_KEY_F5 0x0005
#define GLUT_KEY_F6 0x0006
#define GLUT_KEY_F7 0x0007
#define GLUT_KEY_F8 0x0008
#define GLUT_KEY_F9 0x0009
#define GLUT_KEY_F10 0x000A
#define GLUT_KEY_F11 0x000B
#define GLUT_KEY_F12 0x000C
#define GLUT_KEY_LEFT 0x0064
#define GLUT_KEY_UP 0x0065
#define GLUT_KEY_RIGHT 0x0066
#define GLUT_KEY_DOWN 0x0067
#define GLUT_KEY_PAGE_UP 0x0068
#define GLUT_KEY_PAGE_DOWN 0x0069
#define GLUT_KEY_HOME 0x006A
#define GLUT_KEY_END 0x006B
#define GLUT_KEY_INSERT 0x006C

// Mouse buttons and their states.
#define GLUT_LEFT_BUTTON 0x0000
#define GLUT_MIDDLE_BUTTON 0x0001
#define GLUT_RIGHT_BUTTON 0x0002
#define GLUT_DOWN 0x0000
#define GLUT_UP 0x0001

// glutGet queries.
#define GLUT_WINDOW_WIDTH 0x0066
#define GLUT_WINDOW_HEIGHT 0x0067
#define GLUT_SCREEN_WIDTH 0x00C8
#define GLUT_SCREEN_HEIGHT 0x00C9
#define GLUT_ELAPSED_TIME 0x02BC
#define GLUT_INIT_STATE 0x007C

// glutGameModeGet queries.
#define GLUT_GAME_MODE_ACTIVE 0x0000
#define GLUT_GAME_MODE_POSSIBLE 0x0001
#define GLUT_GAME_MODE_WIDTH 0x0002
#define GLUT_GAME_MODE_HEIGHT 0x0003
#define GLUT_GAME_MODE_PIXEL_DEPTH 0x0004
#define GLUT_GAME_MODE_REFRESH_RATE 0x0005
#define GLUT_GAME_MODE_DISPLAY_CHANGED 0x0006

// Cursors.
#define GLUT_CURSOR_LEFT_ARROW 0x0001
#define GLUT_CURSOR_INHERIT 0x0064
#define GLUT_CURSOR_NONE 0x0065

// The six bitmap fonts, as opaque handles (GLUT's own form on Windows).
#define GLUT_BITMAP_9_BY_15 ((void*)0x0002)
#define GLUT_BITMAP_8_BY_13 ((void*)0x0003)
#define GLUT_BITMAP_TIMES_ROMAN_10 ((void*)0x0004)
#define GLUT_BITMAP_TIMES_ROMAN_24 ((void*)0x0005)
#define GLUT_BITMAP_HELVETICA_10 ((void*)0x0006)
#define GLUT_BITMAP_HELVETICA_12 ((void*)0x0007)
#define GLUT_BITMAP_HELVETICA_18 ((void*)0x0008)

// Start-up and windows.
void glutInit(int* argc, char** argv);
void glutInitDisplayMode(unsigned int mode);
void glutInitWindowSize(int width, int height);
int glutCreateWindow(const char* title);
void glutDestroyWindow(int window);
int glutGetWindow();
void glutSetWindowTitle(const char* title);
void glutSetCursor(int cursor);
void glutWarpPointer(int x, int y);
void glutSwapBuffers();
void glutPostRedisplay();
int glutGet(GLenum query);

// Game mode.
void glutGameModeString(const char* mode);
int glutEnterGameMode();
void glutLeaveGameMode();
int glutGameModeGet(GLenum query);

// Callbacks and the main loop.
void glutDisplayFunc(void (*callback)());
void glutIdleFunc(void (*callback)());
void glutKeyboardFunc(void (*callback)(unsigned char key, int x, int y));
void glutKeyboardUpFunc(void (*callback)(unsigned char key, int x, int y));
void glutSpecialFunc(void (*callback)(int key, int x, int y));
void glutSpecialUpFunc(void (*callback)(int key, int x, int y));
void glutMouseFunc(void (*callback)(int button, int state, int x, int y));
void glutMotionFunc(void (*callback)(int x, int y));
void glutPassiveMotionFunc(void (*callback)(int x, int y));
void glutJoystickFunc(void (*callback)(unsigned int buttons, int x, int y, int z), int poll_interval);
void glutForceJoystickFunc();
// The window close the system asks for (WM_CLOSE), delivered after the message pump
// that received it.
void glutCloseFunc(void (*callback)());
// One pump of the window's waiting messages, as a buffer swap runs it (keyboard and
// mouse messages stay queued), then a close it received: for a program that waits
// without drawing and without giving control back to the main loop.
void glutMessagesPump();
void glutMainLoop();

// Bitmap text at the current raster position.
void glutBitmapCharacter(void* font, int character);
int glutBitmapWidth(void* font, int character);

#endif
