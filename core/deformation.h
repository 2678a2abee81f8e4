// Mesh deformation, chunk bounds and the shared scratch buffer.
#pragma once

#include <cstdint>

// Boxes over runs of 1000 pool triangles: min x, y, z, max x, y, z of each triangle's
// first vertex, in object-local coordinates.
constexpr int chunk_bounds_count = 7000;
extern float chunk_bounds[chunk_bounds_count][6];

// Stretches the object's boxes to include height 0 when it flat-shadows or casts.
void chunk_bounds_ground(int object);

// Makes the mesh renderer's scratch buffer hold at least n entries of six floats; its
// address (null when n is not positive or the room cannot be had).
float* scratch_reserve(int64_t n);
// Frees the shared scratch buffer if it was allocated (engine_shutdown).
void scratch_buffer_free();
