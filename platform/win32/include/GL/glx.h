// The Windows program has no GLX. The one GLX call the engine makes, asking whether a
// GL context is current, is answered from WGL (platform/win32/gl_entry_win32.cpp).
#pragma once
#ifndef ENGINE_WIN32_GLX_H
#define ENGINE_WIN32_GLX_H

#include <GL/glew.h>

// Null when no GL context is current on this thread.
void* gl_context_current();
#define glXGetCurrentContext gl_context_current

#endif
