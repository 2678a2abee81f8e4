// Vertex buffers of object meshes. The pool keeps each triangle interleaved (u, v,
// normal, position per vertex); the buffers hold the three streams apart and tightly
// packed, in the pool's triangle and vertex order.
#include "graphics/vertex_buffers.h"

#include <GL/glew.h>

#include <cstdlib>

namespace {

bool record_valid(int object, int mesh) {
    return object >= 0 && object < object_slot_count && mesh >= 0 && mesh < mesh_slot_count;
}

// The buffer entry points exist only once the extension loader has run for a context;
// before that (or in a program without one) the records are only cleared.
bool buffer_calls_available() { return glDeleteBuffersARB != nullptr && glGenBuffersARB != nullptr; }

void record_release(mesh_buffer_entry& r) {
    if (r.vertex_count != 0 && buffer_calls_available()) {
        GLuint names[3] = {static_cast<GLuint>(r.position_buffer), static_cast<GLuint>(r.texcoord_buffer),
                           static_cast<GLuint>(r.normal_buffer)};
        for (GLuint& name : names) glDeleteBuffersARB(1, &name);
        if (r.intensity_valid == 1) {
            GLuint name = static_cast<GLuint>(r.intensity_buffer);
            glDeleteBuffersARB(1, &name);
        }
    }
    r = mesh_buffer_entry{};
}

int32_t buffer_upload(const float* data, int64_t bytes) {
    GLuint name = 0;
    glGenBuffersARB(1, &name);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
    return static_cast<int32_t>(name);
}

}  // namespace

void mesh_buffers_delete(int object, int mesh) {
    if (!VP || !record_valid(object, mesh)) return;
    record_release(mesh_buffers[object][mesh]);
}

int build_mesh_vbos(int object, int mesh, int64_t first, int64_t last) {
    if (!VP || !record_valid(object, mesh) || !triangle_pool || !buffer_calls_available()) return buffers_refused;
    // The vertex count is a 32-bit field: three per triangle must fit.
    if (first < 0 || last < first || last >= pool_capacity || last - first >= 0x2AAAAAAA)
        return buffers_refused;
    mesh_buffer_entry& r = mesh_buffers[object][mesh];
    record_release(r);

    const int64_t n = last - first + 1;
    // One block for the three streams: positions (9 floats a triangle), texture
    // coordinates (6), normals (9).
    float* block = static_cast<float*>(malloc(static_cast<size_t>(n) * 24 * sizeof(float)));
    if (!block) return buffers_refused;
    float* positions = block;
    float* texcoords = positions + 9 * n;
    float* normals = texcoords + 6 * n;
    for (int64_t t = first; t <= last; ++t) {
        const float* f = triangle_pool[t]->f;
        for (int k = 0; k < 3; ++k, f += 8) {
            *texcoords++ = f[0];
            *texcoords++ = f[1];
            *normals++ = f[2];
            *normals++ = f[3];
            *normals++ = f[4];
            *positions++ = f[5];
            *positions++ = f[6];
            *positions++ = f[7];
        }
    }
    r.position_buffer = buffer_upload(block, 36 * n);
    r.texcoord_buffer = buffer_upload(block + 9 * n, 24 * n);
    r.normal_buffer = buffer_upload(block + 15 * n, 36 * n);
    r.vertex_count = static_cast<int32_t>(3 * n);
    // Client arrays drawn after this must not be read as offsets into the last buffer.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    free(block);
    return buffers_ok;
}

int mesh_buffers_build(int object, int mesh) {
    if (!record_valid(object, mesh)) return buffers_refused;
    const mesh_record_entry& m = mesh_record[object][mesh];
    return build_mesh_vbos(object, mesh, m.first_triangle, m.last_triangle);
}

int build_object_vbos(int object) {
    if (object < 0 || object >= object_slot_count) return buffers_refused;
    object_header[object].buffers_valid = 1;
    int meshes = object_header[object].mesh_count;
    if (meshes > mesh_table_width - 1) meshes = mesh_table_width - 1;
    int result = buffers_ok;
    for (int m = 1; m <= meshes; ++m)
        if (build_mesh_vbos(object, m, mesh_record[object][m].first_triangle,
                            mesh_record[object][m].last_triangle) != buffers_ok)
            result = buffers_refused;
    return result;
}
