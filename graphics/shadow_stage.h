// The shadow-map stage woven into the object walk (the light's depth view, the caster
// and receiver draws, the projected shadow texture) and the screen effects after it
// (motion trail, screen and glow captures, the composite through the colour fade).
#pragma once

#include <cstdint>

#include "core/engine_state.h"
#include "graphics/render_targets.h"

// ---- Module state ---------------------------------------------------------------------

constexpr int capture_size_default = 512;
// Side of the glow capture while the camera stands still; post_effect_set (the UB
// command) changes it.
extern int32_t capture_size;  // 8, 16, 32, 64, 128, 256 or 512

struct glow_state_record {
    int32_t size;          // g: capture_size, 512 while the camera moves
    uint8_t copy_format;   // 1: captures as GL_RGB, otherwise GL_INTENSITY
    uint8_t frame_skip;    // cleared every frame; the glow capture runs while it is 0
    uint8_t ran;           // the glow capture ran since the last ring advance
    double enlargement;    // e: the composite's second, enlarged quad grows by 1.5 e
};
extern glow_state_record glow_state;

// Nothing sets it: the second light stays off, and the frame clears it anyway where
// there are not more than three texture units.
extern uint8_t shadow_second_light;

// ---- Setters ----------------------------------------------------------------------------

// Eye of shadow light 0 (1) at world point (x, y, z), stored (-x, y, -z).
void shadow_light_place(float x, float y, float z);
void shadow_light2_place(float x, float y, float z);
// The screen colour and trail settings of the UB command: fade toward (r, g, b) at
// `speed` (below 0: at once), the trail tint and minimum, the glow capture size (other
// sizes leave it) and the camera-motion switch. 0, or -1 with nothing changed when a
// colour, speed, tint or minimum is not finite.
int post_effect_set(float r, float g, float b, float speed, float tint_r, float tint_g, float tint_b,
                    float trail_minimum, int capture, uint8_t trail_switch);
// Transposes a column-major 4 x 4 matrix in place.
void matrix_transpose(float m[16]);

// ---- Pure parts ---------------------------------------------------------------------------

// Where the camera goes to see from a shadow light: camera_position (eye form) and the
// pitch and yaw toward the light's target (the third angle stays 0).
struct shadow_light_view {
    double position[3];
    float angles[3];
};
shadow_light_view shadow_light_view_of(const shadow_light_record& light);
// Eye planes of the shadow texture (rows of bias x projection x modelview, transposed so
// that plane i is out[4i .. 4i + 3]). The bias maps the light's picture onto the S x S
// corner of the T x T shadow map that the depth copy filled.
void shadow_texture_planes_of(const float projection[16], const float modelview[16], int texture_size,
                              int side, float out[16]);

// The trail's response to the camera this frame: strength, offset and the previous pose
// move on; returns the glow size g for this frame.
int motion_trail_update(motion_trail_record* trail, const float pose[6], double rate, int capture);
// Ring advance before the glow capture: from the second frame on, when the glow capture
// ran since the last advance, the ring index moves to the next texture (4 wraps to 0).
void trail_ring_advance(motion_trail_record* trail, uint8_t* glow_ran);
// Trail ring texture of layer i (1..4) counted back from the ring index.
int trail_layer_ring(int ring_index, int layer);
// Modelview move of layer i (1..4) on top of the moves of the layers before it.
void trail_layer_shift(int layer, float offset, float out[2]);
// Quad of the trail layers in the 640 x 480 space, by copy format, screen height and S.
post_quad trail_quad_of(uint8_t copy_format, int screen_height, int side);

// Quad of the glow capture in the T x T space: (0, y0) .. (x1, T); `drawn` 0 when the
// sizes have no row (nothing is drawn or copied then).
struct glow_quad {
    uint8_t drawn;
    double y0;
    double x1;
};
glow_quad glow_quad_of(int texture_size, int side, int glow_size, int screen_height, int screen_width);
// The composite's quad in the 640 x 480 space, grown by `grow` on every side.
post_quad composite_quad_of(int texture_size, int side, double grow);
// Colours the picture passes through: the glow capture (tint x current fade) and the
// composite (current fade); alpha 1.
void glow_colour_of(const float tint[3], const colour_fade_record& fade, float out[4]);
void composite_colour_of(const colour_fade_record& fade, float out[4]);

// ---- Steps the frame renderer calls ---------------------------------------------------


// The walk begins: the eye camera is saved so that closing the light's view restores it,
// and the second light goes off where there are too few texture units for it.
void shadow_stage_begin();
// The camera becomes the shadow light, drawing into the square render-target view.
void shadow_view_open();
// Copies the depth into the shadow map, restores the eye camera and sets up the shadow
// texture; 1 when the walk must run once more for the second light.
int shadow_view_close();
// Depth-only draw of one caster mesh, placed by the caller.
void shadow_caster_draw(int object, uint32_t first, uint32_t last);
// Around a mesh draw while the shadow map is in use: the dark first pass of a receiver,
// the shadow texture off for an object that receives none, and on again after it.
void shadow_receiver_before_draw(int object, uint32_t first, uint32_t last);
void shadow_receiver_after_draw(int object);
// The shadow texture units off while something that takes no shadow is drawn inside
// the walk, and on again.
void shadow_units_suspend();
void shadow_units_resume();
// After the walk, when the shadow map was used: the shadow units back to plain state.
void shadow_units_reset();
// Frame start: clears the glow frame-skip byte.
void screen_effects_begin();
// Motion trail, screen capture, glow capture and composite, each with its own matrices
// (pushed and popped again).
void screen_effects_draw();
