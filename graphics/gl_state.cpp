// Small GL state helpers shared by the renderers: TruForm on and off, culling by cull
// mode and the ground texture bind. The TruForm decisions are a pure plan so that they
// can be checked on drivers without the extension.
#include "graphics/gl_state.h"

#include <GL/glew.h>
#ifdef _WIN32
#include "platform/win32/gl_entry.h"
#endif

int32_t ground_bind_cache = 0;

namespace {

// Whether the driver gave the PN-triangle entry point: the Linux loader leaves a missing
// one null, the Windows program points it at gl_entry_stub.
bool pn_entry_present() {
#ifdef _WIN32
    return glPNTrianglesiATI != nullptr && !gl_entry_is_stub(reinterpret_cast<const void*>(glPNTrianglesiATI));
#else
    return glPNTrianglesiATI != nullptr;
#endif
}

}  // namespace

truform_plan truform_plan_for(int level, uint8_t pn_triangles, bool entry_present) {
    truform_plan plan{};
    if (!pn_triangles) return plan;
    plan.enable = 1;
    if (!entry_present) return plan;
    plan.calls[0] = {GL_PN_TRIANGLES_TESSELATION_LEVEL_ATI, level == -1 ? 1 : level};
    plan.calls[1] = {GL_PN_TRIANGLES_NORMAL_MODE_ATI, GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ATI};
    plan.calls[2] = {GL_PN_TRIANGLES_POINT_MODE_ATI, GL_PN_TRIANGLES_POINT_MODE_CUBIC_ATI};
    plan.call_count = 3;
    return plan;
}

void truform_on(int level) {
    const truform_plan plan = truform_plan_for(level, has_pn_triangles, pn_entry_present());
    if (plan.enable) glEnable(GL_PN_TRIANGLES_ATI);
    for (int i = 0; i < plan.call_count; ++i)
        glPNTrianglesiATI(plan.calls[i].name, plan.calls[i].value);
}

void truform_off() {
    if (has_pn_triangles) glDisable(GL_PN_TRIANGLES_ATI);
}

void cull_mode_apply(int object) {
    if (object < 0 || object >= object_slot_count) return;
    if (cull_mode[object] != 0) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

uint32_t texture_gl_name(int32_t slot) {
    return slot >= 0 && slot < texture_id_capacity ? static_cast<uint32_t>(texture_ids[slot]) : 0;
}

void texture_bind_slot(int32_t slot) {
    ground_bind_cache = slot;
    glBindTexture(GL_TEXTURE_2D, texture_gl_name(slot));
}

void texture_bind_current() { texture_bind_slot(current_texture); }

void screen_space_push() { ortho_space_push(1, 1); }

void ortho_space_push(double width, double height) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void screen_space_pop() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
