// Test meshes written straight into the triangle pool and the object table, as the
// model loader would leave them: a small private pool, a UV sphere and flat quads.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/engine_state.h"

// A pool of `capacity` zeroed records installed in place of the engine's for the life
// of the object.
struct test_pool {
    explicit test_pool(int32_t capacity) : records(static_cast<size_t>(capacity)), pointers(records.size()) {
        for (size_t i = 0; i < records.size(); ++i) pointers[i] = &records[i];
        saved_pool = triangle_pool;
        saved_capacity = pool_capacity;
        triangle_pool = pointers.data();
        pool_capacity = capacity;
    }
    ~test_pool() {
        triangle_pool = saved_pool;
        pool_capacity = saved_capacity;
    }
    test_pool(const test_pool&) = delete;
    test_pool& operator=(const test_pool&) = delete;

    std::vector<triangle_record> records;
    std::vector<triangle_record*> pointers;
    triangle_record** saved_pool;
    int32_t saved_capacity;
};

// Vertex k of a pool triangle: u, v, normal, position.
inline void vertex_write(triangle_record* t, int k, float u, float v, const float n[3], const float p[3]) {
    float* f = t->f + 8 * k;
    f[0] = u;
    f[1] = v;
    f[2] = n[0];
    f[3] = n[1];
    f[4] = n[2];
    f[5] = p[0];
    f[6] = p[1];
    f[7] = p[2];
}

// A UV sphere about the origin, poles on the y axis, counter-clockwise seen from
// outside, written from pool index `first`; returns its triangle count,
// 2 x slices x (stacks - 1), always even.
inline int64_t sphere_write(int64_t first, int stacks, int slices, float radius) {
    auto point = [&](int i, int j, float n[3], float p[3]) {
        const double theta = M_PI * i / stacks;        // from the north pole
        const double phi = 2 * M_PI * j / slices;
        n[0] = static_cast<float>(std::sin(theta) * std::sin(phi));
        n[1] = static_cast<float>(std::cos(theta));
        n[2] = static_cast<float>(std::sin(theta) * std::cos(phi));
        for (int a = 0; a < 3; ++a) p[a] = radius * n[a];
    };
    int64_t t = first;
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            float n[4][3], p[4][3];
            point(i, j, n[0], p[0]);
            point(i + 1, j, n[1], p[1]);
            point(i + 1, j + 1, n[2], p[2]);
            point(i, j + 1, n[3], p[3]);
            const float u0 = static_cast<float>(j) / slices, u1 = static_cast<float>(j + 1) / slices;
            const float v0 = static_cast<float>(i) / stacks, v1 = static_cast<float>(i + 1) / stacks;
            if (i != 0) {  // the cap rows hold one triangle per slice
                triangle_record* r = triangle_pool[t++];
                vertex_write(r, 0, u0, v0, n[0], p[0]);
                vertex_write(r, 1, u0, v1, n[1], p[1]);
                vertex_write(r, 2, u1, v0, n[3], p[3]);
            }
            if (i != stacks - 1) {
                triangle_record* r = triangle_pool[t++];
                vertex_write(r, 0, u1, v0, n[3], p[3]);
                vertex_write(r, 1, u0, v1, n[1], p[1]);
                vertex_write(r, 2, u1, v1, n[2], p[2]);
            }
        }
    }
    return t - first;
}

// Two triangles covering x0..x1, y0..y1 at depth z, normal (0, 0, 1); counter-clockwise
// (front) toward +z, or clockwise when `facing_away`. Written at `first` and first + 1.
inline void quad_write(int64_t first, float x0, float y0, float x1, float y1, float z, bool facing_away = false) {
    const float n[3] = {0, 0, 1};
    float a[3] = {x0, y0, z}, b[3] = {x1, y0, z}, c[3] = {x1, y1, z}, d[3] = {x0, y1, z};
    triangle_record* r0 = triangle_pool[first];
    triangle_record* r1 = triangle_pool[first + 1];
    if (!facing_away) {
        vertex_write(r0, 0, 0, 0, n, a);
        vertex_write(r0, 1, 1, 0, n, b);
        vertex_write(r0, 2, 1, 1, n, c);
        vertex_write(r1, 0, 0, 0, n, a);
        vertex_write(r1, 1, 1, 1, n, c);
        vertex_write(r1, 2, 0, 1, n, d);
    } else {
        vertex_write(r0, 0, 0, 0, n, a);
        vertex_write(r0, 1, 1, 1, n, c);
        vertex_write(r0, 2, 1, 0, n, b);
        vertex_write(r1, 0, 0, 0, n, a);
        vertex_write(r1, 1, 0, 1, n, d);
        vertex_write(r1, 2, 1, 1, n, c);
    }
}

// Object `object` loaded and visible with one more mesh covering first..last.
inline void object_mesh_set(int object, int mesh, int64_t first, int64_t last) {
    object_header[object].loaded = 1;
    object_header[object].visible = 1;
    if (object_header[object].mesh_count < mesh) object_header[object].mesh_count = mesh;
    mesh_record[object][mesh].reserved1 = 1;
    mesh_record[object][mesh].first_triangle = first;
    mesh_record[object][mesh].last_triangle = last;
}
