// Vertex buffers of object meshes: the capability flag that allows them and the build
// and release of one mesh's buffers (mesh_buffers of the object table).
#pragma once

#include <cstdint>

// 1 when vertex buffer objects are usable; set by the capability report.
extern uint8_t VP;

// Builds the buffers of one mesh from its pool triangles.
void mesh_buffers_build(int object, int mesh);
// Deletes the buffers one mesh names and zeroes its mesh_buffers record.
void mesh_buffers_delete(int object, int mesh);
