// Point lights: the table of 128 lights and the choice of the GL lights for a point.
#pragma once

// Turns on the lights whose radius reaches the world point (x, y, z).
void lights_select(float x, float y, float z);
