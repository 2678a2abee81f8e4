// Mesh deformation and chunk bounds: boxes over runs of pool triangles (grown with the
// pool), their stretch to the ground, the blast/dent deformation, halving, the wobble
// around a draw, attached points and the mesh renderer's scratch buffer.
#include "core/deformation.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/geometry.h"
#include "core/platform_form.h"

namespace {

// The first table covers the pool's first 7,000,000 indices without any allocation.
constexpr int initial_box_count = 7000;
float initial_boxes[initial_box_count][6];

// The wobble keeps its buffer between draws and grows it for a larger mesh.
constexpr bool wobble_keep = true;
float* wobble_buffer = nullptr;
int64_t wobble_capacity = 0;  // triangles
int64_t wobble_saved_first = 0;
int64_t wobble_saved_count = 0;  // 0 = nothing to restore

float* scratch_buffer = nullptr;
int64_t scratch_capacity = 0;  // entries of six floats

bool slot_valid(int object) { return object >= 0 && object < object_slot_count; }

int mesh_total(int object) {
    int meshes = object_header[object].mesh_count;
    return meshes > mesh_table_width - 1 ? mesh_table_width - 1 : meshes;
}

// The mesh's range clipped to the pool; false when nothing of it is inside.
bool mesh_range(int object, int mesh, int64_t* first, int64_t* last) {
    int64_t f = mesh_record[object][mesh].first_triangle;
    int64_t l = mesh_record[object][mesh].last_triangle;
    if (f < 0) f = 0;
    if (l >= pool_capacity) l = int64_t{pool_capacity} - 1;
    *first = f;
    *last = l;
    return triangle_pool && f <= l;
}

float* box_of(int64_t t) {
    const int64_t c = t / chunk_run;
    return c < chunk_bounds_count ? chunk_bounds[c] : nullptr;
}

void box_set(float* box, const float* p) {
    box[0] = box[3] = p[0];
    box[1] = box[4] = p[1];
    box[2] = box[5] = p[2];
}

void box_take(float* box, const float* p) {
    for (int i = 0; i < 3; ++i) {
        if (p[i] < box[i]) box[i] = p[i];
        if (p[i] > box[3 + i]) box[3 + i] = p[i];
    }
}

// Wrapped in double first: a large frequency times y must not lose its whole degrees.
float sine_of(double degrees) {
    wrap_angle_double(&degrees);
    return sine_of_degrees(static_cast<float>(static_cast<int>(degrees)));
}

}  // namespace

float (*chunk_bounds)[6] = initial_boxes;
int32_t chunk_bounds_count = initial_box_count;

int chunk_bounds_fit() {
    const int64_t needed = (int64_t{pool_capacity} + chunk_run - 1) / chunk_run;
    if (needed <= chunk_bounds_count) return 1;
    auto* grown = static_cast<float(*)[6]>(calloc(static_cast<size_t>(needed), sizeof(float[6])));
    if (!grown) return 0;
    std::memcpy(grown, chunk_bounds, sizeof(float[6]) * static_cast<size_t>(chunk_bounds_count));
    if (chunk_bounds != initial_boxes) free(chunk_bounds);
    chunk_bounds = grown;
    chunk_bounds_count = static_cast<int32_t>(needed);
    return 1;
}

void chunk_bounds_update() {
    if (!triangle_pool) return;
    chunk_bounds_fit();
    // Up to the end of the used pool: triangle_count stops at the last mesh's start.
    int64_t last = triangle_count;
    if (int64_t{pool_used_end} - 1 > last) last = int64_t{pool_used_end} - 1;
    if (last >= pool_capacity) last = int64_t{pool_capacity} - 1;
    for (int64_t t = 0; t <= last; ++t) {
        float* box = box_of(t);
        if (!box) break;
        const float* p = triangle_pool[t]->f + 5;
        if (t % chunk_run == 0)
            box_set(box, p);
        else
            box_take(box, p);
    }
}

void chunk_bounds_update_object(int object) {
    if (!slot_valid(object) || !triangle_pool) return;
    chunk_bounds_fit();
    const int meshes = mesh_total(object);
    int64_t first, last;
    // Each box the object touches starts over from one of its triangles, then takes in
    // all of them: another object's triangles in a shared run drop out of it.
    for (int m = 1; m <= meshes; ++m) {
        if (!mesh_range(object, m, &first, &last)) continue;
        for (int64_t c = first / chunk_run; c <= last / chunk_run && c < chunk_bounds_count; ++c) {
            const int64_t t = c * chunk_run > first ? c * chunk_run : first;
            box_set(chunk_bounds[c], triangle_pool[t]->f + 5);
        }
    }
    for (int m = 1; m <= meshes; ++m) {
        if (!mesh_range(object, m, &first, &last)) continue;
        for (int64_t t = first; t <= last; ++t) {
            float* box = box_of(t);
            if (!box) break;
            box_take(box, triangle_pool[t]->f + 5);
        }
    }
    chunk_bounds_ground(object);
}

void chunk_bounds_ground(int object) {
    if (!slot_valid(object)) return;
    if (!flat_shadow_flag[object] && !shadow_caster_flag[object]) return;
    const int meshes = mesh_total(object);
    const int64_t covered = int64_t{chunk_bounds_count} * chunk_run;
    for (int m = 1; m <= meshes; ++m) {
        int64_t first = mesh_record[object][m].first_triangle;
        int64_t last = mesh_record[object][m].last_triangle;
        if (first < 0) first = 0;
        if (last >= covered) last = covered - 1;
        // Every box holding one of the mesh's triangles, each visited once.
        for (int64_t c = first / chunk_run; first <= last && c <= last / chunk_run; ++c) {
            float* box = chunk_bounds[c];
            if (box[1] > 0) box[1] = 0;
            if (box[4] < 0) box[4] = 0;
        }
    }
}

void chunk_bounds_ground_all() {
    for (int object = 0; object < object_slot_count; ++object)
        if (object_header[object].loaded == 1) chunk_bounds_ground(object);
}

int object_set_shadow(int object, uint8_t caster, uint8_t receiver) {
    if (!slot_valid(object)) return -1;
    if (caster) {
        shadow_caster_flag[object] = 1;
        chunk_bounds_ground(object);
    } else {
        shadow_caster_flag[object] = 0;
        flat_shadow_flag[object] = 0;
    }
    shadow_receiver_flag[object] = receiver;
    return 0;
}

int object_set_flat_shadow(int object, uint8_t flat, uint8_t caster) {
    if (!slot_valid(object)) return -1;
    if (flat || caster) {
        if (flat) flat_shadow_flag[object] = 1;
        if (caster) shadow_caster_flag[object] = 1;
        chunk_bounds_ground(object);
    } else {
        flat_shadow_flag[object] = 0;
        shadow_caster_flag[object] = 0;
    }
    return 0;
}

// Each triangle whose first vertex lies within the radius of the centre moves by a
// random share of (sx, sy, sz) that grows toward the centre: w = strength x (radius -
// distance), each axis w x s x 0.001 x a factor 0.80..1.19. Vertices at or below the
// floor stay unless move_all is set, and per-vertex movement never sinks one below it.
// With weld, the third vertex snaps to the next triangle's third vertex when its x or
// z lies within 0.2 (not for a mesh's last triangle, whose next belongs elsewhere).
int object_deform(int object, double sx, double sy, double sz, float centre_x, float centre_y,
                  float centre_z, float strength, float radius, float floor, uint8_t move_all,
                  uint8_t weld, uint8_t per_vertex) {
    if (!slot_valid(object)) return -1;
    object_header[object].buffers_valid = 0;
    const int meshes = mesh_total(object);
    for (int m = 1; m <= meshes; ++m) {
        int64_t first, last;
        if (!mesh_range(object, m, &first, &last)) continue;
        for (int64_t t = first; t <= last; ++t) {
            float* r = triangle_pool[t]->f;
            const double ddx = r[5] - centre_x, ddy = r[6] - centre_y, ddz = r[7] - centre_z;
            const double w = strength * (radius - std::sqrt(ddx * ddx + ddy * ddy + ddz * ddz));
            if (w > 0) {
                const int r1 = rand(), r2 = rand(), r3 = rand();
                const float d[3] = {static_cast<float>(sx * 0.001 * w * (r1 % 40 + 80) * 0.01),
                                    static_cast<float>(sy * 0.001 * w * (r2 % 40 + 80) * 0.01),
                                    static_cast<float>(sz * 0.001 * w * (r3 % 40 + 80) * 0.01)};
                if (per_vertex) {
                    for (int v = 0; v < 3; ++v) {
                        float* p = r + 8 * v + 5;
                        if (!(p[1] > floor) && !move_all) continue;
                        for (int j = 0; j < 3; ++j) p[j] += d[j];
                        if (p[1] < floor) p[1] = floor;
                    }
                } else if (r[6] > floor || move_all) {
                    for (int v = 0; v < 3; ++v)
                        for (int j = 0; j < 3; ++j) r[8 * v + 5 + j] += d[j];
                }
            }
            if (weld && t < last) {
                const float* next = triangle_pool[t + 1]->f;
                if (std::fabs(r[21] - next[21]) < 0.2f) r[21] = next[21];
                if (std::fabs(r[23] - next[23]) < 0.2f) r[23] = next[23];
            }
        }
    }
    chunk_bounds_update_object(object);
    return 0;
}

int64_t triangles_halve(int64_t first, int64_t end) {
    if (!triangle_pool || first < 0 || end <= first) return 0;
    if (end > pool_capacity) end = pool_capacity;
    int64_t k = 0;
    for (; first + 2 * k < end; ++k) *triangle_pool[first + k] = *triangle_pool[first + 2 * k];
    return k;
}

int wobble_apply(int64_t first, int64_t last, float ax, float az, float px, float pz,
                 double frequency) {
    if (!triangle_pool || first < 0 || last < first || last >= pool_capacity) return 0;
    const int64_t n = last - first + 1;
    if (!wobble_keep || wobble_capacity < n) {
        free(wobble_buffer);
        wobble_buffer = nullptr;
        wobble_capacity = 0;
        for (int attempt = 0; attempt < 3 && !wobble_buffer; ++attempt) {
            if (attempt > 0) usleep(100000);
            wobble_buffer = static_cast<float*>(malloc(static_cast<size_t>(n) * 6 * sizeof(float)));
        }
        if (!wobble_buffer) return 0;
        wobble_capacity = n;
    }
    for (int64_t k = 0; k < n; ++k) {
        float* r = triangle_pool[first + k]->f;
        for (int v = 0; v < 3; ++v) {
            float* p = r + 8 * v + 5;
            const double o = frequency * p[1];
            wobble_buffer[6 * k + 2 * v] = p[0];
            wobble_buffer[6 * k + 2 * v + 1] = p[2];
            p[0] = p[0] + ax * sine_of(px + o);
            p[2] = p[2] + az * sine_of(pz + o);
        }
    }
    wobble_saved_first = first;
    wobble_saved_count = n;
    return 1;
}

void wobble_restore(int64_t first, int64_t last) {
    if (!wobble_buffer || wobble_saved_count == 0 || !triangle_pool) return;
    // Only what the last apply saved goes back, into the range it was saved from.
    if (first == wobble_saved_first && last - first + 1 <= wobble_saved_count) {
        for (int64_t k = 0; k <= last - first; ++k) {
            float* r = triangle_pool[first + k]->f;
            for (int v = 0; v < 3; ++v) {
                r[8 * v + 5] = wobble_buffer[6 * k + 2 * v];
                r[8 * v + 7] = wobble_buffer[6 * k + 2 * v + 1];
            }
        }
    }
    wobble_saved_count = 0;
    if (!wobble_keep) {
        free(wobble_buffer);
        wobble_buffer = nullptr;
        wobble_capacity = 0;
    }
}

float* scratch_reserve(int64_t n) {
    if (n <= 0) return nullptr;
    if (scratch_capacity != 0 && scratch_capacity >= n) return scratch_buffer;
    free(scratch_buffer);
    scratch_buffer = nullptr;
    scratch_capacity = 0;
    // The renderer cannot draw without it: wait for memory (a second between tries on
    // Linux, 100 ms on Windows), but not for ever.
    for (int attempt = 0; attempt < 10 && !scratch_buffer; ++attempt) {
        if (attempt > 0) allocation_retry_pause();
        scratch_buffer = static_cast<float*>(malloc(static_cast<size_t>(n) * 6 * sizeof(float)));
    }
    if (scratch_buffer) scratch_capacity = n;
    return scratch_buffer;
}

void scratch_buffer_free() {
    free(scratch_buffer);
    scratch_buffer = nullptr;
    scratch_capacity = 0;
    free(wobble_buffer);
    wobble_buffer = nullptr;
    wobble_capacity = 0;
    wobble_saved_count = 0;
}

int attached_point_vertex(int object, int mesh, int offset, float out[3]) {
    if (!slot_valid(object) || mesh < 0 || mesh >= mesh_slot_count || !triangle_pool) return 0;
    const int64_t t = mesh_record[object][mesh].first_triangle + offset;
    if (t < 0 || t >= pool_capacity) return 0;
    const float* p = triangle_pool[t]->f + 5;
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    return 1;
}

int attached_point_place(int object, int mesh, int offset, uint8_t order, float out[3]) {
    float p[3];
    if (!attached_point_vertex(object, mesh, offset, p)) return 0;
    const mesh_transform_entry& placement = mesh_transform[object][0];
    rotate_by_angles(&p[0], &p[1], &p[2], placement.rotation[0], placement.rotation[1],
                     placement.rotation[2], order);
    out[0] = placement.position[0] + p[0];
    out[1] = placement.position[1] + p[1];
    out[2] = placement.position[2] - p[2];
    return 1;
}
