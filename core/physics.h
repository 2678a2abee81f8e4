// Rigid-body motion of the objects that opt in: gravity, ground, landings and push-out.
#pragma once

// One step of every solid object with physics on.
void physics_step();
