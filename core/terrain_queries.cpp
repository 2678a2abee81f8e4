// Read-only questions about the loaded terrain: the ground height and slopes under a
// world point.
#include "core/terrain_queries.h"

// No terrain is ever loaded yet, so no point lies on a map and nothing is written.
void terrain_height_at(float, float, float*, float*, float*) {}
