// The shadow-map stage woven into the object walk, the screen effects after it, and the
// colour fade that the final picture is drawn through.
#include "graphics/shadow_stage.h"

colour_fade_record colour_fade = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 1.0f};
float post_tint[3] = {1.0f, 1.0f, 1.0f};
motion_trail_record motion_trail = {0.9f, 0.9f, 0.0f};
shadow_light_record shadow_lights[2];

void shadow_light_place(float x, float y, float z) {
    shadow_lights[0].eye[0] = -x;
    shadow_lights[0].eye[1] = y;
    shadow_lights[0].eye[2] = -z;
}

// There is no shadow map yet: every stage step below leaves the GL as it is.
void shadow_stage_begin() {}
// The light's view is never set up yet.
void shadow_view_open() {}
// Nothing to copy or restore yet; no second light.
int shadow_view_close() { return 0; }
// Casters draw nothing into the missing shadow map.
void shadow_caster_draw(int, uint32_t, uint32_t) {}
// Receivers get no dark pass yet.
void shadow_receiver_before_draw(int, uint32_t, uint32_t) {}
// No shadow texture to switch back on.
void shadow_receiver_after_draw(int) {}
// No shadow texture unit is in use yet.
void shadow_units_suspend() {}
// No shadow texture unit is in use yet.
void shadow_units_resume() {}
// No shadow texture unit is in use yet.
void shadow_units_reset() {}
// There is no glow capture yet.
void screen_effects_begin() {}
// No screen effect is drawn yet: the picture stays as the walk left it.
void screen_effects_draw() {}
