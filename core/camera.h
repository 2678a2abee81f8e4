// The camera: eye and look points with their velocities, the target the camera eases
// toward, the view angles, and the loading of projection and view into GL.
#pragma once

#include "core/engine_state.h"

// Setters of the stored forms: position (-x, -y, z); angles unchanged and unwrapped.
void camera_set_position(float x, float y, float z);
void camera_set_angles(float pitch, float yaw, float third);
// Eye target (-ex, -ey, ez), look target (lx, -ly, lz), speed, damping clamped to 0..1.
// The camera moves only in the next camera_follow.
void camera_target_set(float ex, float ey, float ez, float lx, float ly, float lz, float speed,
                       float damping);
// One easing step toward camera_target (a damped spring with a speed limit, per
// step_rate), then the view angles from the new points.
void camera_follow();
// Pitch and yaw in degrees looking from an eye (eye form) toward a point (look form).
// The pitch sign follows the stored camera points; the third output is not computed.
// A call with the same six inputs as the last computing call returns its results.
void look_angles(float ex, float ey, float ez, float lx, float ly, float lz, float* pitch,
                 float* yaw, float* third);
// The yaw look_angles gives for the level difference (dx, dz) from eye to point, in
// degrees 0..360 (of 180 / 3.14 each).
double look_yaw_of(double dx, double dz);
// Clears the screen, then loads projection and camera for the frame.
void camera_apply();
// Loads projection and camera without clearing and sets the render-target viewport.
void camera_apply_rt();
// Side S of the square the scene is drawn into: min(copy_texture_size, screen_height).
int render_square_side();
