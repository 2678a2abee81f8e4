// The camera: eye and look points, their velocities, the target and the angles.
#include "core/camera.h"

float camera_angles[3];
