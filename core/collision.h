// The collision test: mesh boxes of two objects against each other, moved by the
// objects' positions and never rotated, with an optional push-out of the first object.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

// 1 when the closed intervals [amin, amax] and [bmin, bmax] overlap. A reversed interval
// (min above max, a slab narrower than its inset) overlaps only when one of its bounds
// lies inside the other interval.
bool axis_overlaps(float amin, float amax, float bmin, float bmax);

// 1 when a mesh of a touches one of b's meshes first_mesh..count (first_mesh below 2
// means 1). On contact with resolve set and keep 0, a is pushed out of b's mesh axis by
// axis (never downward, b never moves). Slots outside the table never touch anything.
uint8_t collision_test(int a, int b, uint8_t resolve, uint8_t keep, int first_mesh);

// World box around every mesh of an object, built from the same sums as the test
// (position plus local bound), so that objects whose hulls are apart never touch.
// min and max per axis take only the sums that are numbers (an axis without one is
// empty: min above max).
struct collision_hull {
    float min[3];
    float max[3];
};
enum collision_hull_kind : uint8_t {
    hull_none,  // no meshes (or a slot outside the table): never touches anything
    hull_box,   // every sum finite
    hull_wild,  // some sum infinite or not a number
};
collision_hull_kind collision_hull_of(int object, collision_hull* hull);
// 1 when the hulls meet on every axis (closed intervals).
bool collision_hulls_meet(const collision_hull& a, const collision_hull& b);
