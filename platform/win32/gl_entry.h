// Extension entry points of the Windows program: fetched through wglGetProcAddress by
// group, as the capability report finds each extension listed; any that the driver does
// not give is pointed at gl_entry_stub, so a stray call is harmless instead of a jump
// through null. The pointers themselves are declared in our GL/glew.h.
#pragma once

#include <cstdint>

#include "core/object_table.h"  // gl_entry_stub

enum gl_entry_group : unsigned {
    gl_entry_multitexture = 1u,  // glActiveTextureARB .. glClientActiveTextureARB (six)
    gl_entry_buffers = 2u,       // glGenBuffersARB, glBindBufferARB, glBufferDataARB, glDeleteBuffersARB
    gl_entry_shaders = 4u,       // the nine shader-object entry points
    gl_entry_pn_triangles = 8u,  // glPNTrianglesiATI, glPNTrianglesfATI
};

// Fetches every entry point of the groups; returns the groups whose entry points were
// all found. Needs a current context.
unsigned gl_entry_fetch(unsigned groups);
// Points every entry point that is still null (not fetched or not found) at gl_entry_stub.
void gl_entry_stub_missing();
// Whether an entry point currently holds gl_entry_stub.
bool gl_entry_is_stub(const void* entry);

// The GL extension string of the current context, fetched once per process; "" when
// no context was current at the first call.
const char* gl_extension_string();
