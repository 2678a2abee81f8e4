// The .glm model loader: reads a model text into an object slot, its triangles straight
// into the triangle pool, its options into the object table, its textures through the
// registry, and its animation frame files as keyframes through the scratch slot.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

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

// The name the loader opens first: at most 255 characters of the path, cut at a LF,
// with every '\' turned into '/'.
void glm_name_of(const char* path, char* out, int size);
