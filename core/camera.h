// The camera: eye and look points, their velocities, the target and the angles.
#pragma once

// Pitch, yaw and roll in degrees; stored unwrapped, wrapped before any table look-up.
extern float camera_angles[3];
