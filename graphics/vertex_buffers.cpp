// Vertex buffers of object meshes: the per-mesh build and release. Buffers come with
// the mesh renderer; until then no mesh has any.
#include "graphics/vertex_buffers.h"

// Nothing to build before the renderer's buffer path exists.
void mesh_buffers_build(int, int) {}

// No GL buffer has been created yet, so only the record is cleared.
void mesh_buffers_delete(int object, int mesh) {
    if (object < 0 || object >= object_slot_count || mesh < 0 || mesh >= mesh_slot_count) return;
    mesh_buffers[object][mesh] = mesh_buffer_entry{};
}
