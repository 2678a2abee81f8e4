// Vertex buffers of object meshes: the build and release of one mesh's buffers
// (mesh_buffers of the object table), used while the capability flag VP is set.
#pragma once

#include "core/engine_state.h"

// Builds the buffers of one mesh from its pool triangles.
void mesh_buffers_build(int object, int mesh);
// Deletes the buffers one mesh names and zeroes its mesh_buffers record.
void mesh_buffers_delete(int object, int mesh);
