// Mesh deformation and chunk bounds: the boxes over runs of 1000 pool triangles and
// their stretch to the ground, the blast/dent deformation, triangle halving, the wobble
// around a mesh draw, vertex-attached points and the mesh renderer's scratch buffer.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

constexpr int chunk_run = 1000;  // triangles per box

// Makes the box table cover every index of the pool (it grows with pool_capacity).
// 1 when it does; 0 when a larger table could not be had (the old one stays).
int chunk_bounds_fit();
// Recomputes every box from the used pool.
void chunk_bounds_update();
// Recomputes the boxes of the object's triangles, then stretches them to the ground
// when the object casts or flat-shadows.
void chunk_bounds_update_object(int object);
// Stretches the object's boxes to include height 0 when it flat-shadows or casts.
void chunk_bounds_ground(int object);
// chunk_bounds_ground for every loaded object.
void chunk_bounds_ground_all();

// Shadow switches with the ground stretch of the boxes. 0 on success, -1 refused.
int object_set_shadow(int object, uint8_t caster, uint8_t receiver);
int object_set_flat_shadow(int object, uint8_t flat, uint8_t caster);

// Random displacement of the triangles near a centre (see deformation.cpp); clears
// buffers_valid and rebuilds the object's boxes. 0 on success, -1 refused.
int object_deform(int object, double sx, double sy, double sz, float centre_x, float centre_y,
                  float centre_z, float strength, float radius, float floor, uint8_t move_all,
                  uint8_t weld, uint8_t per_vertex);

// Keeps every second triangle of first..end - 1 (end exclusive), moving them together;
// the number of records copied (0 when end is not above first).
int64_t triangles_halve(int64_t first, int64_t end);

// Displaces x and z of the mesh's vertices (first..last inclusive) by the sine wave of
// sine_table and saves the rest positions; 1 when wobbled, 0 when not (the range or the
// buffer).
int wobble_apply(int64_t first, int64_t last, float ax, float az, float px, float pz,
                 double frequency);
// Puts back the positions saved by the last wobble_apply of the same range.
void wobble_restore(int64_t first, int64_t last);

// Makes the mesh renderer's scratch buffer hold at least n entries of six floats; its
// address (null when n is not positive or the room cannot be had).
float* scratch_reserve(int64_t n);
// Frees the shared scratch and wobble buffers if they were allocated (engine_shutdown).
void scratch_buffer_free();

// The first vertex of triangle `offset` of the object's mesh, in object-local
// coordinates; 1 when that triangle lies inside the mesh table and the pool.
int attached_point_vertex(int object, int mesh, int offset, float out[3]);
// Where an emitter attached to that vertex stands: the vertex turned by the object's
// stored rotation (rotate_by_angles in `order`: 2 while the object is the held pick
// object, else 0) and moved to the object's place, z of the stored frame. 1 when the
// vertex exists (attached_point_vertex), else 0 with `out` unchanged.
int attached_point_place(int object, int mesh, int offset, uint8_t order, float out[3]);
