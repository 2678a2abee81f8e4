// Keyframe animation: whole-mesh copies of a model's triangles captured from its frame
// files, the blend of two keyframes back into the pool, the per-frame advance and the
// release. Models are slots 0..599; frames 1..11 and meshes 1..127 fit the tables.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

constexpr int keyframe_last = keyframe_frame_count - 1;  // 11
constexpr int keyframe_mesh_last = keyframe_mesh_count - 1;  // 127

// Copies pool triangles first..last (inclusive) into the three streams of that frame and
// mesh, replacing (and freeing) an earlier capture. 1 on success; 0 with nothing changed
// when the model, mesh, frame or range lies outside the tables or the pool.
int keyframe_capture(int model, int mesh, int64_t first, int64_t last, int frame);
// keyframe_capture for each mesh of the source object.
int keyframe_capture_object(int model, int source, int frame);
// Triangles held by a captured stream of that frame and mesh (0 when none).
int32_t keyframe_length(int model, int frame, int mesh);

// The weights of a blend: keyframes f and f + 1 with weights 1 - w and w. 0 when the
// position has no two keyframes in the table (the blend then changes nothing).
struct keyframe_weights {
    int from;
    int to;
    float weight;  // of `to`
};
int keyframe_weights_of(double position, keyframe_weights* out);

// Writes the blend at the position into the model's triangles: positions only, or with
// `all` also texture coordinates and normals; clears buffers_valid. Meshes past 127,
// missing streams and triangles past a stream's length are left as they are.
void keyframe_blend(int model, double position, uint8_t all);

// The next position of a running animation: advanced by 60 / step_rate x speed, then
// looped (clamp 0) or clamped into the keyframes 1..count - 1.
double keyframe_position_next(double position, double speed, int count, uint8_t clamp,
                              double step_rate);
// Advances (by step_rate of the frame clock) and blends, positions only, every visible
// model 1..599 with more than two keyframes and a speed above 0.00001.
void keyframe_advance_all();

// Frees every stream of the model and clears its pointers; nothing above 599.
void keyframe_free(int model);
