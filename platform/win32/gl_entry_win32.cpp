// The extension entry points of the Windows program and their loading through
// wglGetProcAddress, the extension string read once, and the answer our GL/glx.h gives
// the engine in place of GLX.
#include "platform/win32/gl_entry.h"

#include <windows.h>

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>

// Every pointer starts null, so gl_entry_stub_missing can tell the ones that were never fetched,
// or not found, from the ones that were found.
PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;
PFNGLMULTITEXCOORD1FARBPROC glMultiTexCoord1fARB = nullptr;
PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
PFNGLMULTITEXCOORD1FVARBPROC glMultiTexCoord1fvARB = nullptr;
PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB = nullptr;
PFNGLGENBUFFERSARBPROC glGenBuffersARB = nullptr;
PFNGLBINDBUFFERARBPROC glBindBufferARB = nullptr;
PFNGLBUFFERDATAARBPROC glBufferDataARB = nullptr;
PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB = nullptr;
PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB = nullptr;
PFNGLSHADERSOURCEARBPROC glShaderSourceARB = nullptr;
PFNGLCOMPILESHADERARBPROC glCompileShaderARB = nullptr;
PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB = nullptr;
PFNGLATTACHOBJECTARBPROC glAttachObjectARB = nullptr;
PFNGLDETACHOBJECTARBPROC glDetachObjectARB = nullptr;
PFNGLDELETEOBJECTARBPROC glDeleteObjectARB = nullptr;
PFNGLLINKPROGRAMARBPROC glLinkProgramARB = nullptr;
PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB = nullptr;
PFNGLPNTRIANGLESIATIPROC glPNTrianglesiATI = nullptr;
PFNGLPNTRIANGLESFATIPROC glPNTrianglesfATI = nullptr;

namespace {

// One entry point: its pointer (as a generic slot), its name and its group.
struct entry_record {
    // The pointer's own storage seen as a void*, so that one loop can write each typed pointer
    // through it.
    void** slot;
    const char* name;
    // A single gl_entry_group bit; a group counts as complete only when every row carrying its bit
    // resolves.
    unsigned group;
};

template <typename T>
void** slot_of(T& pointer) {
    return reinterpret_cast<void**>(&pointer);
}

// This table alone says which entry points belong to a group: fetching, completeness and stubbing
// all walk it, so a new entry point needs a row here to be loaded at all.
const entry_record entries[] = {
    {slot_of(glActiveTextureARB), "glActiveTextureARB", gl_entry_multitexture},
    {slot_of(glMultiTexCoord1fARB), "glMultiTexCoord1fARB", gl_entry_multitexture},
    {slot_of(glMultiTexCoord2fARB), "glMultiTexCoord2fARB", gl_entry_multitexture},
    {slot_of(glMultiTexCoord1fvARB), "glMultiTexCoord1fvARB", gl_entry_multitexture},
    {slot_of(glMultiTexCoord2fvARB), "glMultiTexCoord2fvARB", gl_entry_multitexture},
    {slot_of(glClientActiveTextureARB), "glClientActiveTextureARB", gl_entry_multitexture},
    {slot_of(glGenBuffersARB), "glGenBuffersARB", gl_entry_buffers},
    {slot_of(glBindBufferARB), "glBindBufferARB", gl_entry_buffers},
    {slot_of(glBufferDataARB), "glBufferDataARB", gl_entry_buffers},
    {slot_of(glDeleteBuffersARB), "glDeleteBuffersARB", gl_entry_buffers},
    {slot_of(glCreateShaderObjectARB), "glCreateShaderObjectARB", gl_entry_shaders},
    {slot_of(glShaderSourceARB), "glShaderSourceARB", gl_entry_shaders},
    {slot_of(glCompileShaderARB), "glCompileShaderARB", gl_entry_shaders},
    {slot_of(glCreateProgramObjectARB), "glCreateProgramObjectARB", gl_entry_shaders},
    {slot_of(glAttachObjectARB), "glAttachObjectARB", gl_entry_shaders},
    {slot_of(glDetachObjectARB), "glDetachObjectARB", gl_entry_shaders},
    {slot_of(glDeleteObjectARB), "glDeleteObjectARB", gl_entry_shaders},
    {slot_of(glLinkProgramARB), "glLinkProgramARB", gl_entry_shaders},
    {slot_of(glUseProgramObjectARB), "glUseProgramObjectARB", gl_entry_shaders},
    {slot_of(glPNTrianglesiATI), "glPNTrianglesiATI", gl_entry_pn_triangles},
    {slot_of(glPNTrianglesfATI), "glPNTrianglesfATI", gl_entry_pn_triangles},
};

// wglGetProcAddress answers some drivers' unknown names with small numbers instead of
// null; those are not entry points.
void* proc_address(const char* name) {
    PROC p = wglGetProcAddress(name);
    const intptr_t v = reinterpret_cast<intptr_t>(p);
    // Values -1 through 3 count as failure along with null, so such a slot stays null and later
    // takes the stub.
    if (v >= -1 && v <= 3) return nullptr;
    return reinterpret_cast<void*>(p);
}

bool extensions_fetched = false;
char* extensions_copy = nullptr;

}  // namespace

unsigned gl_entry_fetch(unsigned groups) {
    // Every asked group starts out as complete and loses its bit at its first missing entry point:
    // asking for 1 | 2 with only glBindBufferARB missing returns 1. A bit that no row carries
    // stays in the result.
    unsigned complete = groups;
    for (const entry_record& e : entries) {
        if (!(e.group & groups)) continue;
        *e.slot = proc_address(e.name);
        if (!*e.slot) complete &= ~e.group;
    }
    return complete;
}

void gl_entry_stub_missing() {
    for (const entry_record& e : entries) {
        // Only null slots change, so pointers that were found survive, and a slot that already
        // holds the stub is left as it is.
        if (!*e.slot) *e.slot = reinterpret_cast<void*>(&gl_entry_stub);
    }
}

bool gl_entry_is_stub(const void* entry) {
    // Compares addresses only; a null entry point is not reported as the stub.
    return entry == reinterpret_cast<const void*>(&gl_entry_stub);
}

const char* gl_extension_string() {
    // The flag is set only once a non-null string came back, so a call made before any context is
    // current returns "" and a later call tries again.
    if (!extensions_fetched) {
        const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (!text) return "";
        extensions_fetched = true;
        const size_t length = strlen(text);
        extensions_copy = static_cast<char*>(malloc(length + 1));
        // If the copy cannot be allocated, this call returns the driver's own string; the flag is
        // already set, so every later call returns "".
        if (!extensions_copy) return text;
        memcpy(extensions_copy, text, length + 1);
    }
    // After the first success every call returns the same copy without asking GL again.
    return extensions_copy ? extensions_copy : "";
}

// A null result means that no WGL context is current on this thread.
void* gl_context_current() { return reinterpret_cast<void*>(wglGetCurrentContext()); }
