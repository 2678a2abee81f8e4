// The coarse voxel shadow grid around the eye (behind switches that are off): the pure
// cell, marking, fading and shade functions over a grid given to them, and the hooks
// that the frame and mesh renderers call on the engine's own grid.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

// ---- Pure parts: the grid and its origin are parameters -----------------------------

// Offset of the cell holding the stored-frame point (x, y, z), the differences to the
// origin cut toward zero; -1 when the point is not finite or lies outside cells 1..95,
// 1..47, 1..95.
int32_t voxel_cell_of(const float origin[3], float x, float y, float z);
// Sets the point's cell to 255; 0 (and nothing written) outside the grid.
int voxel_cell_mark(uint8_t* grid, const float origin[3], float x, float y, float z);
// 0.1 when the point's cell is inside the grid and marked, else 1.0.
float voxel_shade_of(const uint8_t* grid, const float origin[3], float x, float y, float z);
// The rate limit of marking: 1 when the point (x, y, z) is due to mark. A point whose
// whole parts equal the stored last point is skipped; otherwise it becomes the last
// point and only every second such point is due. Non-finite points are never due.
int voxel_mark_due(float last_point[3], int8_t* phase, float x, float y, float z);
// Unit step of the ray from the light (its eye in the shadow-light form (-x, y, -z))
// through the stored-frame point, from whole degrees of yaw and pitch. 0 when the
// inputs are not finite (the step is left zero).
int voxel_ray_step(const float light_eye[3], float x, float y, float z, float step[3]);
// Marks the seven cells at 2..8 steps beyond the point on the ray from the light;
// returns how many lay inside the grid.
int voxel_ray_mark(uint8_t* grid, const float origin[3], const float light_eye[3], float x, float y,
                   float z);
// One fade of every cell: 255 becomes 191, anything below 192 becomes 0.
void voxel_grid_fade(uint8_t* grid);
// The decay's every-second-frame toggle: 1 when this frame fades.
int voxel_decay_due(uint16_t* phase);

// ---- The engine's grid (voxel_shadow_grid and its companions) -----------------------

// Frame start: with voxel_shadows_on the origin takes the eye; with voxel_marking_on as
// well, every second frame fades the marks.
void voxel_grid_decay();
// With voxel_marking_on: the rate-limited ray from shadow light 0 through the point.
void voxel_grid_mark_ray(float x, float y, float z);
// Shade factor of a stored-frame point in the engine's grid.
float voxel_grid_shade(float x, float y, float z);

// Mesh renderer hooks, called only while voxel_shadows_on is set. `vertex` is a pool
// vertex (u, v, nx, ny, nz, x, y, z), placed in the world by the object's position.
// The caster hook marks the ray through the triangle's first vertex.
void voxel_triangle_mark(int object, const float* vertex);
// Cel intensity of a vertex with the object's receiver and self-lit flags applied.
float voxel_cel_intensity(int object, const float* modelview, const float* vertex);
