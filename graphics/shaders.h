// GLSL shader programs: the 128 slots, the built-in "vcells" and "dof" texts, loading
// source files and building a vertex and fragment pair into a slot.
#pragma once

#include "core/engine_state.h"
#include "core/platform_form.h"

// The path as the loader opens it, into out (256 bytes): at most 255 characters, cut at
// the first line feed; the Linux program turns each '\' into '/', the Windows program
// opens the path as written.
void shader_path_form(const char* path, char* out, platform_form form);
// The built-in text that a path names by one of "vcells.vs", "vcells.ps", "dof.vs",
// "dof.ps" (tested in that order, anywhere in the path), or null.
const char* shader_builtin_source(const char* path);
// A newly allocated, NUL-terminated source text for the path (in shader_path_form's
// form for this program), or null for a missing or empty file.
// The caller frees it with free().
char* shader_source_load(const char* path);
// Builds the pair into the slot when GLSL is available. Returns 1 when the slot got new
// objects, the ones it held before being deleted; 0 when GLSL is missing, the slot is
// outside 0..127 or a source is missing, and then the slot keeps what it had. Compile
// and link status are not checked.
int shader_slot_build(int slot, const char* vertex_path, const char* fragment_path);
// Builds the five standard slots 0..4 from ../DATA/shd and the built-in texts.
void shaders_load_standard();
// Makes the slot's program current (an empty or unknown slot: none).
void shader_use(int slot);
void shader_none();
