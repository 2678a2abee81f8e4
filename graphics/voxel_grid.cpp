// The coarse voxel shadow grid around the eye (behind switches that are off).
#include "graphics/voxel_grid.h"

// The grid is switched off, so there is nothing to move or fade.
void voxel_grid_decay() {}
