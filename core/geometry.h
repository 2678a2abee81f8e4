// Small pure helpers on angles and points.
#pragma once

// Wraps an angle in degrees into 0..360, closed at both ends: 360 stays 360, 720 gives
// 360, -360 gives 0. A non-finite angle becomes 0.
void wrap_angle(float* angle);
void wrap_angle_double(double* angle);
