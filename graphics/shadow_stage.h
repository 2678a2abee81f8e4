// The shadow-map stage woven into the object walk, the screen effects after it, and the
// colour fade that the final picture is drawn through.
#pragma once

#include <cstdint>

// Current colour of the picture, the target the frame steps it toward, and the speed.
struct colour_fade_record {
    float current[3];
    float target[3];
    float speed;
};
extern colour_fade_record colour_fade;

// Colour of the motion-trail layers and of the glow capture.
extern float post_tint[3];
// Strength of the motion trail: it never sinks below the minimum.
struct motion_trail_record {
    float minimum;
    float strength;
    float offset;
};
extern motion_trail_record motion_trail;
// The shadow lights: eye stored (-x, y, -z) of the point placed, and the target point.
struct shadow_light_record {
    float eye[3];
    float target[3];
};
extern shadow_light_record shadow_lights[2];
// The eye of shadow light 0.
void shadow_light_place(float x, float y, float z);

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
// Motion trail, screen capture, glow capture and composite, each with its own matrices.
void screen_effects_draw();
