// Physics: rigid-body motion of the objects that opt in (gravity, ground, push-out from
// solid objects, hard-landing events) and the step-up test of walking objects.
#pragma once

#include "core/engine_state.h"

// One step of every loaded object with solid_flag and physics_flag, slots 1..7999.
void physics_step();
// Gives the object a hop (vy = 0.6) when it is blocked where it stands, still blocked
// 0.4 higher, but free one unit up and half a unit ahead. Moves nothing.
void collision_step_up(int object);
