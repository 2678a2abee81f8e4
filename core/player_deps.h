// The player object of the player movement, declared here for the physics step and the
// picking until the player module is part of the build.
#pragma once

#include <cstdint>

extern int32_t player_object;  // the object the player moves; 200 at start
