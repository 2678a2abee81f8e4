// Read-only questions about the loaded terrain: the ground height and slopes under a
// world point.
#pragma once

// Height and the two slope angles of the ground under world (x, z). Writes its outputs
// only when the point lies on the loaded map; otherwise the caller's values stay.
void terrain_height_at(float x, float z, float* height, float* slope_a, float* slope_b);
