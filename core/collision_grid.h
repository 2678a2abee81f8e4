// Broad phase of the collision scans: a hashed uniform grid over the hulls of the solid,
// loaded objects, so that a scan runs the exact test only on objects near the mover.
#pragma once

#include <cstdint>

#include "core/collision.h"

// Builds the grid over every solid, loaded object except skip (-1: none). The cell is
// about twice the mean hull size. The reserved slots 6 and 7, objects with a wild hull
// and objects spanning more than three cells an axis are kept apart and always handed
// out.
void collision_grid_build(int skip);
// Puts an object of the grid where its hull is now; others are left out.
void collision_grid_update(int object);
// Objects of the grid other than skip, ascending, that may touch an object with the
// given hull: all of them for a wild hull, none for hull_none. out has room for
// object_slot_count slots. Returns the count.
int collision_grid_gather(collision_hull_kind kind, const collision_hull& hull, int skip, int16_t* out);
// The highest slot of the grid below slot other than skip; -1 when there is none.
int collision_grid_below(int slot, int skip);
// The union of the hulls (numbers only) of the objects of the grid that can touch
// anything; false when none can.
bool collision_grid_extent(collision_hull* extent);
