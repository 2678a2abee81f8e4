// Graphics initialisation: lookup tables, fixed GL state and the engine's own objects.
#include "graphics/graphics_init.h"

void graphics_init() {}
