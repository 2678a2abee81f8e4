// The Windows program's extension loader interface. Debian ships no Windows GLEW, so
// this header gives the engine the same names it uses on Linux for the extension entry
// points, as pointers. The capability report fills them through wglGetProcAddress
// (platform/win32/gl_entry_win32.cpp) and points any that the driver does not offer at
// gl_entry_stub. windows.h is deliberately not pulled in: its macros (near, far, min,
// max, ERROR ...) would leak into every engine module.
#pragma once
#ifndef ENGINE_WIN32_GLEW_H
#define ENGINE_WIN32_GLEW_H

#if !defined(APIENTRY)
#define APIENTRY __stdcall
#define ENGINE_GLEW_DEFINED_APIENTRY
#endif
#if !defined(WINGDIAPI)
#define WINGDIAPI __declspec(dllimport)
#define ENGINE_GLEW_DEFINED_WINGDIAPI
#endif
#if !defined(CALLBACK)
#define CALLBACK __stdcall
#define ENGINE_GLEW_DEFINED_CALLBACK
#endif

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>

// Multitexture (six entry points, fetched together).
extern PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
extern PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
extern PFNGLMULTITEXCOORD1FARBPROC glMultiTexCoord1fARB;
extern PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB;
extern PFNGLMULTITEXCOORD1FVARBPROC glMultiTexCoord1fvARB;
extern PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB;
// Vertex buffer objects.
extern PFNGLGENBUFFERSARBPROC glGenBuffersARB;
extern PFNGLBINDBUFFERARBPROC glBindBufferARB;
extern PFNGLBUFFERDATAARBPROC glBufferDataARB;
extern PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB;
// Shader objects.
extern PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB;
extern PFNGLSHADERSOURCEARBPROC glShaderSourceARB;
extern PFNGLCOMPILESHADERARBPROC glCompileShaderARB;
extern PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB;
extern PFNGLATTACHOBJECTARBPROC glAttachObjectARB;
extern PFNGLDETACHOBJECTARBPROC glDetachObjectARB;
extern PFNGLDELETEOBJECTARBPROC glDeleteObjectARB;
extern PFNGLLINKPROGRAMARBPROC glLinkProgramARB;
extern PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB;
// PN triangles.
extern PFNGLPNTRIANGLESIATIPROC glPNTrianglesiATI;
extern PFNGLPNTRIANGLESFATIPROC glPNTrianglesfATI;

#ifdef ENGINE_GLEW_DEFINED_APIENTRY
#undef APIENTRY
#undef ENGINE_GLEW_DEFINED_APIENTRY
#endif
#ifdef ENGINE_GLEW_DEFINED_WINGDIAPI
#undef WINGDIAPI
#undef ENGINE_GLEW_DEFINED_WINGDIAPI
#endif
#ifdef ENGINE_GLEW_DEFINED_CALLBACK
#undef CALLBACK
#undef ENGINE_GLEW_DEFINED_CALLBACK
#endif

#endif
