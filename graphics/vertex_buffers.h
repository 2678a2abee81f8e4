// Vertex buffers of object meshes: per mesh three static GL buffers (positions, texture
// coordinates, normals) copied from the triangle pool into the mesh_buffers record, and
// their deletion. Everything does nothing while VP is 0.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

constexpr int buffers_ok = 1;
constexpr int buffers_refused = 0;

// Rebuilds the record of (object, mesh) from triangles first..last (inclusive): the
// old buffers (and the intensity buffer when valid) are deleted first. buffers_refused
// with nothing changed when VP is 0, the slot or mesh lies outside the tables, or the
// range is empty or outside the pool; when the arrays cannot be allocated the record
// is left empty and buffers_refused returned (the renderer then draws immediately).
int build_mesh_vbos(int object, int mesh, int64_t first, int64_t last);
// The model loader's entry: builds the mesh from its own first_triangle..last_triangle.
int mesh_buffers_build(int object, int mesh);
// buffers_valid = 1, then every mesh 1..mesh_count.
int build_object_vbos(int object);
// Deletes the record's buffers and zeroes it; nothing at all while VP is 0.
void mesh_buffers_delete(int object, int mesh);
