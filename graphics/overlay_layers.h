// Overlay layers: the table's setters, the per-frame glide toward a target and the
// drawing of every active layer over the finished frame.
#pragma once

#include "core/engine_state.h"

// Each setter returns 1, or 0 with nothing changed when the layer lies outside
// 0..1023.

// Activates a layer at (x, y) with no glide, its size, its colour, the texture slot
// registered for `name` (loaded on first use) and the low byte of `blend`.
int overlay_layer_set(int layer, float x, float y, float width, float height, const char* name,
                      float r, float g, float b, float a, int blend);
int overlay_layer_set_colour(int layer, float r, float g, float b, float a);
int overlay_layer_set_alpha(int layer, float a);
// Puts the layer and its target on (x, y): a running glide ends there.
int overlay_layer_jump(int layer, float x, float y);
// New target and speed; the position stays.
int overlay_layer_glide(int layer, float target_x, float target_y, float speed);
// Stops drawing the layer and sets its blend to 0; the other fields stay.
int overlay_layer_hide(int layer);

// One glide step of a layer at `rate` frames per second: step = speed / rate, never
// past the target and exactly onto it when within one step. Nothing moves at a speed
// of 0.002 or less, nor at a rate that is not above 0.
void overlay_layer_glide_step(overlay_layer_record& layer, double rate);

// Glides every active layer one step at frame_rate and draws them in index order
// with their own 0..1 orthographic projection and identity modelview. Leaves both
// matrix stacks as it found them with the modelview matrix selected, the depth test,
// blending and 2D texturing off and the depth function GL_LESS.
void overlay_layers_draw();
