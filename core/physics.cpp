// Physics: rigid-body motion of the objects that opt in, and the two global constants
// that the command file and the particles share.
#include "core/physics.h"

float impact_threshold = 2.3f;
float gravity[3] = {0.0f, -0.3f, 0.0f};

// No object moves by physics yet.
void physics_step() {}
