// The coarse voxel shadow grid around the eye (behind switches that are off).
#pragma once

// Frame start: the grid follows the eye and its marks fade.
void voxel_grid_decay();
