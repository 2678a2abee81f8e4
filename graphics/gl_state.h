// Small GL state helpers shared by the renderers: PN-triangle tessellation (TruForm),
// back-face culling by an object's cull mode and the bind of the current ground texture.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

// One glPNTrianglesiATI call.
struct truform_call {
    uint32_t name;  // GL_PN_TRIANGLES_* parameter
    int32_t value;
};
// What truform_on does for a level: enable the capability, then the calls in order.
struct truform_plan {
    uint8_t enable;      // glEnable(GL_PN_TRIANGLES_ATI)
    uint8_t call_count;  // 0..3
    truform_call calls[3];
};
// The plan for `level` (-1 stands for 1) given the extension flag and whether the
// entry point is there: nothing without the extension, only the enable without the
// entry point, otherwise the level, the normal mode and the point mode.
truform_plan truform_plan_for(int level, uint8_t pn_triangles, bool entry_present);

// Tessellation on at `level` (the frame renderer passes 2 or 3); nothing without
// GL_ATI_pn_triangles, which is how it runs on drivers without it (Mesa).
void truform_on(int level);
void truform_off();
// Culling by cull_mode[object]: 0 none, 1 and 2 both cull back faces. An object
// outside the table changes nothing.
void cull_mode_apply(int object);
// GL name of a texture slot; 0 (no texture) for a slot outside the table.
uint32_t texture_gl_name(int32_t slot);
// Binds the ground texture `slot` on GL_TEXTURE_2D whatever the cache holds, and notes
// it in ground_bind_cache; texture_bind_current does so for current_texture.
void texture_bind_slot(int32_t slot);
void texture_bind_current();

// Screen space for panels and text drawn over the frame: (0, 0) top left, (1, 1) bottom
// right; ortho_space_push puts (width, height) at the bottom right instead. A push saves
// both matrices (and leaves modelview selected); screen_space_pop gives them back.
void screen_space_push();
void ortho_space_push(double width, double height);
void screen_space_pop();
