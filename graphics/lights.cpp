// Point lights: the 128-record light table and its setter, the choice of up to eight GL
// lights for a point, and lights_select, which the frame and terrain renderers call
// before each object mesh and each terrain pass.
#include "graphics/lights.h"

#include <GL/glew.h>

#include <cmath>
#include <initializer_list>

light_record light_table[light_count];
const uint8_t head_light_mode = 0;

namespace {

constexpr float head_light_colour[4] = {2.0f, 2.0f, 1.9f, 1.0f};
constexpr float head_light_quadratic = 0.1010101f;  // 1 / 9.9
constexpr float dark[4] = {0.0f, 0.0f, 0.0f, 1.0f};

bool record_lights(const light_record& l, float x, float y, float z) {
    if (l.on != 1.0f || !(l.radius > 0.0f)) return false;
    const float dx = l.x - x, dy = l.y - y, dz = l.z - z;
    return l.radius * l.radius > dx * dx + dy * dy + dz * dz;
}

// A GL light that gives exactly what its plan says: its ambient colour, attenuated,
// and nothing left over from an earlier use or from GL's white default of light 0
// (which light0_defaults_restore gives back when light 0 next serves as the ambient).
void gl_light_load(GLenum light, const float position[4], const float colour[4],
                   float quadratic) {
    glLightfv(light, GL_POSITION, position);
    glLightfv(light, GL_AMBIENT, colour);
    glLightfv(light, GL_DIFFUSE, dark);
    glLightfv(light, GL_SPECULAR, dark);
    glLightf(light, GL_QUADRATIC_ATTENUATION, quadratic);
    glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    glEnable(light);
}

// Light 0 as the ambient is GL's own light 0: white diffuse and specular, shining along
// -z of the eye. An earlier point light may have used it, so its start values are put
// back; the position is given in eye coordinates, as GL's initial one is.
void light0_defaults_restore() {
    constexpr float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    constexpr float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    constexpr float toward_eye[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    constexpr float down_z[3] = {0.0f, 0.0f, -1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    GLint matrix_mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, toward_eye);
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, down_z);
    glPopMatrix();
    glMatrixMode(GLenum(matrix_mode));
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0.0f);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.0f);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.0f);
}

// The lit surface takes the drawn colour. Tracking is started from the current colour
// by hand: drivers need not copy it when tracking is switched on, nor when the next
// glColor repeats it, and the material would keep whatever it held before.
void material_follow_colour() {
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glDisable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
    glEnable(GL_COLOR_MATERIAL);
}

}  // namespace

int light_set(int k, int on, float x, float y, float z, float r, float g, float b,
              float radius) {
    const int record = k & 0xff;
    if (record >= light_count) return 0;
    for (float v : {x, y, z, r, g, b, radius}) {
        if (!std::isfinite(v)) return 0;
    }
    light_table[record] = light_record{float(uint8_t(on)), x, y, z, r, g, b, radius};
    return 1;
}

light_plan lights_plan(float x, float y, float z, uint8_t mode, const float head_position[3]) {
    light_plan plan{};
    int n = 0;
    const light_record& first = light_table[0];
    if (first.on == 1.0f && mode == 0) {
        plan.ambient_set = 1;
        plan.ambient[0] = first.r;
        plan.ambient[1] = first.g;
        plan.ambient[2] = first.b;
        plan.ambient[3] = 1.0f;
        plan.ambient_light0 = 1;
        n = 1;
    } else if (mode == 1 || mode == 2) {
        plan.ambient_set = 1;
        plan.ambient[3] = 1.0f;
        gl_light_plan& head = plan.lights[0];
        head.used = 1;
        head.record = -1;
        for (int i = 0; i < 3; ++i) head.position[i] = head_position[i];
        head.position[3] = 1.0f;
        for (int i = 0; i < 4; ++i) head.colour[i] = head_light_colour[i];
        head.quadratic = head_light_quadratic;
        n = 2;  // the GL light after the head light stays off
    }
    for (int k = 0; k < light_count && n < gl_light_count; ++k) {
        const light_record& l = light_table[k];
        if (!record_lights(l, x, y, z)) continue;
        gl_light_plan& g = plan.lights[n];
        g.used = 1;
        g.record = k;
        g.position[0] = l.x;
        g.position[1] = l.y;
        g.position[2] = -l.z;  // the stored frame negates z
        g.position[3] = 1.0f;
        g.colour[0] = l.r;
        g.colour[1] = l.g;
        g.colour[2] = l.b;
        g.colour[3] = 1.0f;
        g.quadratic = 1.0f / (l.radius / 3.0f);
        ++n;
    }
    plan.used_count = n;
    plan.lighting = n != 0;
    return plan;
}

void lights_apply(const light_plan& plan) {
    for (int i = 0; i < gl_light_count; ++i) glDisable(GLenum(GL_LIGHT0 + i));
    if (plan.ambient_set) glLightModelfv(GL_LIGHT_MODEL_AMBIENT, plan.ambient);
    if (plan.ambient_light0) {
        light0_defaults_restore();
        glEnable(GL_LIGHT0);
    }
    for (int i = 0; i < gl_light_count; ++i) {
        const gl_light_plan& g = plan.lights[i];
        if (g.used) gl_light_load(GLenum(GL_LIGHT0 + i), g.position, g.colour, g.quadratic);
    }
    if (plan.lighting) {
        material_follow_colour();
        glEnable(GL_LIGHTING);
    }
}

void lights_select(float x, float y, float z) {
    float head[3] = {0.0f, 0.0f, 0.0f};
    if (head_light_mode == 1) {
        for (int i = 0; i < 3; ++i) head[i] = mesh_transform[head_light_object][0].position[i];
    } else if (head_light_mode == 2) {
        for (int i = 0; i < 3; ++i) head[i] = -float(camera_position[i]);
    }
    lights_apply(lights_plan(x, y, z, head_light_mode, head));
}
