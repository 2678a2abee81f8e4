// Physics: rigid-body motion of the objects that opt in, and the two global constants
// that the command file and the particles share.
#pragma once

extern float impact_threshold;  // speed above which a landing counts as an impact
extern float gravity[3];        // added to falling velocities every step

// One step of every solid object with physics on.
void physics_step();
