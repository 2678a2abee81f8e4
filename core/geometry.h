// Small pure helpers on angles and points: angle wrapping, sine-table look-ups, the
// rotations and the view test of bounding boxes.
#pragma once

#include <cstdint>

// Wraps an angle in degrees into 0..360, closed at both ends: 360 stays 360, 720 gives
// 360, -360 gives 0. A non-finite angle becomes 0.
void wrap_angle(float* angle);
void wrap_angle_double(double* angle);

// Sine and cosine of an angle in degrees from sine_table: the angle is wrapped, then
// truncated to whole degrees, so any angle (unwrapped, huge, non-finite) reads inside
// the table.
float sine_of_degrees(float angle);
float cosine_of_degrees(float angle);

// out = upper-left 3 x 3 of a column-major GL matrix times v; translation is ignored.
void rotate_vector(const float* matrix, const float* v, float* out);
// Turns the point in place by the three angles (degrees) in one order: 0 = x, y, z;
// 1 = y, x, z; 2 = z, y, x; any other order leaves the point alone. A zero angle is
// skipped.
void rotate_by_angles(float* x, float* y, float* z, float ax, float ay, float az, uint8_t order);
// 1 when the box is to be drawn from the eye (GL coordinates) looking with pitch a1 and
// yaw a2; 0 when it lies wholly behind the viewer. a3 is not used.
uint8_t box_visibility_test(float px, float py, float pz, float a1, float a2, float a3,
                            float min_x, float min_y, float min_z, float max_x, float max_y,
                            float max_z);
