// The collision test and its push-out: thin boxes (slabs) along the faces of the other
// object's mesh box, written on the reserved slot 6, tell which face the mover crosses.
#include "core/collision.h"

#include <cmath>
#include <limits>

uint16_t last_hit_mesh = 0;

namespace {

bool slot_valid(int object) { return object >= 0 && object < object_slot_count; }

// Meshes that take part: the loader keeps 1..254, anything else is clamped into it.
int mesh_count_of(int object) {
    const int32_t count = object_header[object].mesh_count;
    if (count <= 0) return 0;
    return count > collision_mesh_last ? collision_mesh_last : count;
}

bool meshes_touch(int a, int i, int b, int j) {
    const float* pa = mesh_transform[a][0].position;
    const float* pb = mesh_transform[b][0].position;
    const mesh_bounds_entry& ba = mesh_bounds[a][i];
    const mesh_bounds_entry& bb = mesh_bounds[b][j];
    for (int k = 0; k < 3; ++k)
        if (!axis_overlaps(pa[k] + ba.min[k], pa[k] + ba.max[k], pb[k] + bb.min[k],
                           pb[k] + bb.max[k]))
            return false;
    return true;
}

// The slab is one box in world coordinates: slot 6 sits at the origin.
void slab_set(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z) {
    object_header[pushout_slab].mesh_count = 1;
    float* p = mesh_transform[pushout_slab][0].position;
    p[0] = p[1] = p[2] = 0.0f;
    mesh_bounds_entry& s = mesh_bounds[pushout_slab][1];
    s.min[0] = min_x;
    s.min[1] = min_y;
    s.min[2] = min_z;
    s.max[0] = max_x;
    s.max[1] = max_y;
    s.max[2] = max_z;
}

bool touches_slab(int a) { return collision_test(a, pushout_slab, 0, 0, 1) != 0; }
bool touches_object(int a, int b) { return collision_test(a, b, 0, 0, 1) != 0; }

enum face_code : uint8_t {
    face_top = 2,
    face_min_x = 3,
    face_max_x = 4,
    face_min_z = 5,
    face_max_z = 6,
};

// Pushes a's mesh i out of b's mesh j: up onto the top unless a reaches below the
// bottom, then out through the x sides, then through the z sides, re-testing between.
void pushout(int a, int i, int b, int j) {
    const float* pb = mesh_transform[b][0].position;
    const mesh_bounds_entry& mb = mesh_bounds[b][j];
    float bmin[3], bmax[3];
    for (int k = 0; k < 3; ++k) {
        bmin[k] = pb[k] + mb.min[k];
        bmax[k] = pb[k] + mb.max[k];
    }
    const mesh_bounds_entry& ma = mesh_bounds[a][i];
    float* pa = mesh_transform[a][0].position;
    // The inset keeps a slab off the neighbouring faces; the face met last gets a
    // widened slab instead, so a resting object stays on it.
    const float inset = (ma.max[0] + ma.max[1] + ma.max[2]) / 3.0f / 10.0f;
    uint8_t& side = contact_side[a][i];
    auto t = [&](uint8_t face) { return side == face ? -inset : inset; };

    float d = inset;  // the bottom face is never recorded
    slab_set(bmin[0] + d, bmin[1], bmin[2] + d, bmax[0] - d, bmin[1], bmax[2] - d);
    if (!touches_slab(a)) {
        d = t(face_top);
        slab_set(bmin[0] + d, bmax[1], bmin[2] + d, bmax[0] - d, bmax[1], bmax[2] - d);
        if (touches_slab(a)) {
            pa[1] = bmax[1] - ma.min[1];
            side = face_top;
        }
    }
    if (!touches_object(a, b)) return;

    d = t(face_min_x);
    slab_set(bmin[0], bmin[1] + d, bmin[2] + d, bmin[0], bmax[1] - d, bmax[2] - d);
    if (touches_slab(a)) {
        pa[0] = bmin[0] - ma.max[0];
        side = face_min_x;
    } else {
        d = t(face_max_x);
        slab_set(bmax[0], bmin[1] + d, bmin[2] + d, bmax[0], bmax[1] - d, bmax[2] - d);
        if (touches_slab(a)) {
            pa[0] = bmax[0] - ma.min[0];
            side = face_max_x;
        }
    }
    if (!touches_object(a, b)) return;

    d = t(face_min_z);
    slab_set(bmin[0] + d, bmin[1] + d, bmin[2], bmax[0] - d, bmax[1] - d, bmin[2]);
    if (touches_slab(a)) {
        pa[2] = bmin[2] - ma.max[2];
        side = face_min_z;
        return;
    }
    d = t(face_max_z);
    slab_set(bmin[0] + d, bmin[1] + d, bmax[2], bmax[0] - d, bmax[1] - d, bmax[2]);
    if (touches_slab(a)) {
        pa[2] = bmax[2] - ma.min[2];
        side = face_max_z;
    }
}

}  // namespace

bool axis_overlaps(float amin, float amax, float bmin, float bmax) {
    return (bmin <= amin && bmax >= amin) || (bmin <= amax && bmax >= amax) ||
           (bmin >= amin && bmin <= amax) || (bmax >= amin && bmax <= amax);
}

collision_hull_kind collision_hull_of(int object, collision_hull* hull) {
    if (!slot_valid(object)) return hull_none;
    const int count = mesh_count_of(object);
    if (count == 0) return hull_none;
    const float* p = mesh_transform[object][0].position;
    for (int k = 0; k < 3; ++k) {
        hull->min[k] = std::numeric_limits<float>::infinity();
        hull->max[k] = -std::numeric_limits<float>::infinity();
    }
    bool finite = true;
    // Both ends of every mesh count: a reversed interval (min above max) still meets
    // others through either end, and an end that is not a number never meets anything.
    for (int m = 1; m <= count; ++m) {
        const mesh_bounds_entry& b = mesh_bounds[object][m];
        for (int k = 0; k < 3; ++k) {
            const float ends[2] = {p[k] + b.min[k], p[k] + b.max[k]};
            for (float v : ends) {
                if (!std::isfinite(v)) finite = false;
                if (std::isnan(v)) continue;
                if (v < hull->min[k]) hull->min[k] = v;
                if (v > hull->max[k]) hull->max[k] = v;
            }
        }
    }
    return finite ? hull_box : hull_wild;
}

bool collision_hulls_meet(const collision_hull& a, const collision_hull& b) {
    for (int k = 0; k < 3; ++k)
        if (!(a.min[k] <= b.max[k] && b.min[k] <= a.max[k])) return false;
    return true;
}

uint8_t collision_test(int a, int b, uint8_t resolve, uint8_t keep, int first_mesh) {
    if (!slot_valid(a) || !slot_valid(b)) return 0;
    const int count_a = mesh_count_of(a);
    if (count_a == 0) return 0;
    const int count_b = mesh_count_of(b);
    if (first_mesh < 2) first_mesh = 1;
    // Tests against the slab slot are the push-out's own and leave the walk's mesh alone.
    const bool tracked = a != pushout_slab && b != pushout_slab;
    uint16_t current = last_hit_mesh;
    for (int i = 1; i <= count_a; ++i) {
        for (int j = first_mesh; j <= count_b; ++j) {
            if (tracked) current = static_cast<uint16_t>(j);
            if (!meshes_touch(a, i, b, j)) continue;
            last_hit_mesh = current;
            // The slab slot is never pushed and never pushes: its box is rewritten
            // by the push-out itself.
            if (resolve && !keep && tracked) pushout(a, i, b, j);
            return 1;
        }
    }
    last_hit_mesh = current;
    return 0;
}
