// The Windows program's extension loader interface. Debian ships no Windows GLEW, so
// this header gives the engine the same names it uses on Linux: the extension entry
// points as pointers and the GLEW_* flags as bools. They are filled from the context's
// extension string and wglGetProcAddress (platform/win32/gl_entry.cpp); an entry point
// the driver does not offer stays null until the capability report points it at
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

#define GLEW_OK 0
#define GLEW_NO_ERROR 0
#define GLEW_ERROR_NO_GL_VERSION 1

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
extern PFNGLLINKPROGRAMARBPROC glLinkProgramARB;
extern PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB;
// PN triangles.
extern PFNGLPNTRIANGLESIATIPROC glPNTrianglesiATI;
extern PFNGLPNTRIANGLESFATIPROC glPNTrianglesfATI;

// Extension flags, set from the extension string by glewInit.
extern bool GLEW_ARB_multitexture;
extern bool GLEW_ARB_vertex_buffer_object;
extern bool GLEW_ARB_shader_objects;
extern bool GLEW_ARB_vertex_shader;
extern bool GLEW_ARB_fragment_shader;
extern bool GLEW_ATI_pn_triangles;
extern bool GLEW_ARB_depth_texture;
extern bool GLEW_ARB_shadow;

// Reads the current context's extension string into the flags and fetches every entry
// point above through wglGetProcAddress (null where the driver has none). GLEW_OK, or
// GLEW_ERROR_NO_GL_VERSION when no context is current.
GLenum glewInit();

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
