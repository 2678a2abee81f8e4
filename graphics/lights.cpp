// Point lights: the table of 128 lights and the choice of the GL lights for a point.
#include "graphics/lights.h"

// There are no lights yet, so no GL light is turned on.
void lights_select(float, float, float) {}
