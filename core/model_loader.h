// The .glm model loader: reads a model text into an object slot, its triangles straight
// into the triangle pool, its options into the object table, its textures through the
// registry, and its animation frame files as keyframes through the scratch slot.
#pragma once

#include <cstdint>

#include "core/engine_state.h"
#include "core/platform_form.h"

constexpr int animation_scratch_slot = 7999;
// Models whose keyframes the tables hold.
constexpr int animated_model_first = 1;
constexpr int animated_model_last = model_slot_count - 1;
// Frame files read at most: keyframe 1 and the last keyframe are the base file.
constexpr int animation_frame_file_limit = keyframe_frame_count - 3;  // 9

// Loads the model text at `path` (relative to the working directory, else to
// ../DATA/glm) into the slot. 1 when the file opened and was read; 0 when it opened
// nowhere or the slot or the pool cannot take it, and then the slot is left as it was.
int glm_load(const char* path, int slot);

// The names a model is looked for under, in this order: attempt 0 is the path itself,
// attempt 1 the path in the model folder; at most 255 characters, the path cut at a LF.
// The one place of the platform's path form: on Linux '\' becomes '/' and the folder is
// "../DATA/glm/"; the Windows program keeps '\' and looks in "..\DATA\glm\".
void glm_model_path(const char* path, int attempt, char* out, int size,
                    platform_form form = platform_native);
