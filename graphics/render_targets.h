// Render-target textures that capture the framebuffer, and post_pass, which ends each
// render pass: the square view, the shadow-map depth copies and the full-screen redraw
// through a shader slot (or the blur of the depth-of-field pass without GLSL).
#pragma once

#include "core/engine_state.h"

// The quad of one full-screen redraw in the 640 x 480 orthographic space; texture
// corners (0, 1), (0, 0), (1, 0), (1, 1) go to (left, top), (left, bottom),
// (right, bottom), (right, top).
struct post_quad {
    float left;
    float right;
    float top;
    float bottom;
};
// Redraw 0 is the one through a shader; 1..4 the four redraws of the blur without
// GLSL. T = copy texture size, S = square side.
post_quad post_redraw_quad(int texture_size, int side, int redraw);
// Draws the quad with those texture corners in the current colour.
void post_quad_draw(const post_quad& q);

// Creates the render textures (nothing when post effects are off). Calling it again
// replaces the textures it made before.
void render_targets_create();
// Ends render pass `pass`: 3 square view; 5 and 15 shadow-map depth copies; 4 the
// depth-of-field blur; 19 the capture into render_target; then the full-screen redraw
// through shader slot `pass`. Leaves the matrix stacks at their depth.
void post_pass(int pass);
