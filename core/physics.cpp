// Rigid-body motion of the objects that opt in: gravity, ground, landings and push-out.
#include "core/physics.h"

// No object moves by physics yet.
void physics_step() {}
