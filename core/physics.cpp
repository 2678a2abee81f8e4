// Physics: the two global constants that the command file and the particles share.
#include "core/physics.h"

float impact_threshold = 2.3f;
float gravity[3] = {0.0f, -0.3f, 0.0f};
