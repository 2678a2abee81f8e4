// Graphics initialisation: lookup tables, fixed GL state and the engine's own objects.
#pragma once

void graphics_init();
