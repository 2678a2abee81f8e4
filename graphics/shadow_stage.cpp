// The shadow-map stage (light view, caster depth draws, projected shadow texture with a
// depth compare on unit 2, the dark first pass of receivers) and the screen effects
// (motion trail, screen capture, glow capture, composite through the colour fade).
#include "graphics/shadow_stage.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "core/camera.h"
#include "graphics/frame_renderer.h"
#include "graphics/gl_state.h"
#include "graphics/lights.h"
#include "graphics/mesh_renderer.h"

colour_fade_record colour_fade = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 1.0f};
float post_tint[3] = {1.0f, 1.0f, 1.0f};
shadow_light_record shadow_lights[2];
shadow_light_matrix_record shadow_light_matrices;
motion_trail_record motion_trail = {0.9f, 0.9f, 0.0f, 1, {0, 0, 0, 0, 0, 0}, 0, 0};
int32_t capture_size = capture_size_default;
glow_state_record glow_state = {128, 1, 0, 1, 0.8};
uint8_t shadow_second_light = 0;

namespace {

// 180 / 3.14, the factor every view angle of the camera carries.
constexpr double degrees_per_radian = 57.324840764;
constexpr int trail_ring_size = 5;
constexpr int moving_glow_size = 512;

// The walk's eye camera, kept while a light's view is set. The position is kept in
// full: a camera easing slowly on large coordinates must not lose its steps to float.
struct eye_camera_record {
    double position[3];
    float angles[3];
};
eye_camera_record eye_camera;
// The walk is on its second round, drawing the casters from light 1.
uint8_t second_light_pass = 0;

bool capture_size_valid(int size) {
    for (int s = 8; s <= 512; s *= 2) {
        if (size == s) return true;
    }
    return false;
}

bool unit_available(int unit) { return has_multitexture && texture_units > unit; }

void unit_texture_switch(int unit, bool on) {
    if (!unit_available(unit)) return;
    glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    if (on)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
}

// Unit 2, and unit 3 while the second light is on.
void shadow_units_switch(bool on) {
    unit_texture_switch(2, on);
    if (shadow_second_light) unit_texture_switch(3, on);
}

// (A x B) of column-major 4 x 4 matrices.
void matrix_multiply(const float a[16], const float b[16], float out[16]) {
    float r[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int i = 0; i < 4; ++i) sum += double(a[i * 4 + row]) * b[c * 4 + i];
            r[c * 4 + row] = float(sum);
        }
    }
    for (int i = 0; i < 16; ++i) out[i] = r[i];
}

// Eye-linear generation of s, t, r, q from the planes on the light's unit, with the
// shadow map compared against r. The modelview must hold the eye camera alone, since GL
// takes the planes through its inverse.
void shadow_texture_set(int light, const float planes[16]) {
    const int unit = 2 + light;
    const GLuint map = render_textures.shadow_maps[light];
    if (!unit_available(unit) || map == 0) return;
    glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
    const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    for (int i = 0; i < 4; ++i) {
        glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGenfv(coords[i], GL_EYE_PLANE, planes + 4 * i);
        glEnable(gens[i]);
    }
    glBindTexture(GL_TEXTURE_2D, map);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, GL_INTENSITY);
    glActiveTextureARB(GL_TEXTURE0_ARB);
}

// After the screen effects, which bind their own textures: the mesh renderer takes a reset
// cache to mean that slot 0 (no texture) is bound.
void unit_zero_unbind() {
    glBindTexture(GL_TEXTURE_2D, 0);
    bind_cache_reset();
}

void camera_restore() {
    for (int i = 0; i < 3; ++i) {
        camera_position[i] = eye_camera.position[i];
        camera_angles[i] = eye_camera.angles[i];
    }
}

void screen_copy_bind() {
    glBindTexture(GL_TEXTURE_2D, render_textures.screen_copy);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

int ring_index_valid(int index) { return index >= 0 && index < trail_ring_size ? index : 0; }

// Earlier frames laid over the picture: four layers of the ring, newest first, each
// fainter and drifted further by the offset.
void motion_trail_draw(int side) {
    const float pose[6] = {float(camera_position[0]), float(camera_position[1]), float(camera_position[2]),
                           camera_angles[0],          camera_angles[1],          camera_angles[2]};
    glow_state.size = motion_trail_update(&motion_trail, pose, step_rate, capture_size);
    if (!capture_size_valid(glow_state.size)) glow_state.size = capture_size_default;

    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    ortho_space_push(640, 480);
    const post_quad q = trail_quad_of(glow_state.copy_format, screen_height, side);
    float a = 1.0f;
    for (int layer = 1; layer <= 4; ++layer) {
        glBindTexture(GL_TEXTURE_2D, render_textures.trail[trail_layer_ring(motion_trail.ring_index, layer)]);
        float shift[2];
        trail_layer_shift(layer, motion_trail.offset, shift);
        glTranslatef(shift[0], shift[1], 0);
        glColor4f(post_tint[0], post_tint[1], post_tint[2], a * motion_trail.strength);
        post_quad_draw(q);
        a -= 0.17f;
    }
    screen_space_pop();
    trail_ring_advance(&motion_trail, &glow_state.ran);
}

// The picture, tinted and squeezed, into the ring texture of this frame: the next
// frames lay it over theirs.
void glow_capture(int texture_size, int side) {
    camera_apply();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    ortho_space_push(texture_size, texture_size);
    const int g = glow_state.size;
    const glow_quad quad = glow_quad_of(texture_size, side, g, screen_height, screen_width);
    if (quad.drawn) {
        screen_copy_bind();
        float colour[4];
        glow_colour_of(post_tint, colour_fade, colour);
        glColor4fv(colour);
        post_quad_draw({0.0f, float(quad.x1), float(quad.y0), float(texture_size)});
        glBindTexture(GL_TEXTURE_2D, render_textures.trail[ring_index_valid(motion_trail.ring_index)]);
        const GLenum format = glow_state.copy_format == 1 ? GL_RGB : GL_INTENSITY;
        glCopyTexImage2D(GL_TEXTURE_2D, 0, format, 0, 0, g, g, 0);
    }
    screen_space_pop();
}

// The captured picture over the whole window through the fade colour, once as it is
// and once slightly enlarged on top (both added).
void composite_draw(int texture_size, int side) {
    camera_apply();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    float colour[4];
    composite_colour_of(colour_fade, colour);
    for (double grow : {0.0, glow_state.enlargement * 1.5}) {
        ortho_space_push(640, 480);
        screen_copy_bind();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glEnable(GL_BLEND);
        glColor4fv(colour);
        const post_quad q = composite_quad_of(texture_size, side, grow);
        post_quad_draw(q);
        screen_space_pop();
    }
}

// A light's eye at world point (x, y, z), stored (-x, y, -z).
void light_eye_set(shadow_light_record& light, float x, float y, float z) {
    light.eye[0] = -x;
    light.eye[1] = y;
    light.eye[2] = -z;
}

}  // namespace

// ---- Setters ------------------------------------------------------------------------------

void shadow_light_place(float x, float y, float z) { light_eye_set(shadow_lights[0], x, y, z); }
void shadow_light2_place(float x, float y, float z) { light_eye_set(shadow_lights[1], x, y, z); }

int post_effect_set(float r, float g, float b, float speed, float tint_r, float tint_g, float tint_b,
                    float trail_minimum, int capture, uint8_t trail_switch) {
    const float values[8] = {r, g, b, speed, tint_r, tint_g, tint_b, trail_minimum};
    for (float v : values) {
        if (!std::isfinite(v)) return -1;
    }
    motion_trail.camera_motion = trail_switch;
    const float colour[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        colour_fade.target[c] = colour[c];
        if (speed < 0) colour_fade.current[c] = colour[c];
    }
    colour_fade.speed = speed;
    if (capture_size_valid(capture)) capture_size = capture;
    post_tint[0] = tint_r;
    post_tint[1] = tint_g;
    post_tint[2] = tint_b;
    motion_trail.minimum = trail_minimum;
    return 0;
}

void matrix_transpose(float m[16]) {
    for (int row = 0; row < 4; ++row) {
        for (int c = row + 1; c < 4; ++c) {
            const float t = m[row * 4 + c];
            m[row * 4 + c] = m[c * 4 + row];
            m[c * 4 + row] = t;
        }
    }
}

// ---- Pure parts -----------------------------------------------------------------------------

shadow_light_view shadow_light_view_of(const shadow_light_record& light) {
    shadow_light_view v{};
    const double ex = light.eye[0], ey = light.eye[1], ez = light.eye[2];
    const double tx = light.target[0], ty = light.target[1], tz = light.target[2];
    v.position[0] = ex;
    v.position[1] = -ey;
    v.position[2] = -ez;
    // The yaw of look_angles from (-ex, ey, -ez) toward (tx, ty, -tz): that pairing
    // mirrors x, so the yaw is mirrored back as 360 - yaw.
    const double dx = -ex + tx;
    const double dz = -tz + ez;
    v.angles[1] = float(360.0 - look_yaw_of(dx, dz));
    // The pitch turns the light toward its own target: down when the target is lower,
    // up when it is higher, whatever the eye camera looks at. Straight above or below
    // the target the light looks straight at it.
    const double h = std::sqrt(dx * dx + dz * dz);
    const double rise = std::fabs(ty - ey);
    const double b = h > 0 ? std::atan(rise / h) * degrees_per_radian : (rise > 0 ? 90.0 : 0.0);
    double pitch = 0.0;
    if (ty < ey)
        pitch = b;
    else if (ty > ey)
        pitch = 360.0 - b;
    v.angles[0] = float(pitch);
    v.angles[2] = 0.0f;
    return v;
}

void shadow_texture_planes_of(const float projection[16], const float modelview[16], int texture_size,
                              int side, float out[16]) {
    // The light's picture fills only the lower-left S x S of the T x T map.
    const double k = texture_size > 0 && side > 0 && side < texture_size ? double(side) / texture_size : 1.0;
    const float half = float(0.5 * k);
    const float bias[16] = {half, 0, 0, 0, 0, half, 0, 0, 0, 0, 0.5f, 0, half, half, 0.5f, 1};
    float light[16];
    matrix_multiply(projection, modelview, light);
    matrix_multiply(bias, light, out);
    matrix_transpose(out);
}

int motion_trail_update(motion_trail_record* trail, const float pose[6], double rate, int capture) {
    int g = capture;
    if (trail->camera_motion) {
        float m = 0;
        for (int i = 0; i < 6; ++i) m += std::fabs(pose[i] - trail->previous_pose[i]);
        m *= 16;
        if (m > 1.0f) m = float(60.0 / rate);
        const float strength_step = float(0.3 / rate);
        const float offset_step = float(2.0 / rate);
        if (m > 0.4f) {
            g = moving_glow_size;
            trail->strength += strength_step;
            trail->offset -= offset_step;
        } else {
            trail->strength -= strength_step;
            trail->offset += offset_step;
        }
        if (trail->strength < trail->minimum) trail->strength = trail->minimum;
        if (trail->strength > 1.3f * trail->minimum) trail->strength = 1.3f * trail->minimum;
        if (trail->offset > 1.5f) trail->offset = 1.5f;
        if (trail->offset < 0.0f) trail->offset = 0.0f;
    }
    for (int i = 0; i < 6; ++i) trail->previous_pose[i] = pose[i];
    return g;
}

void trail_ring_advance(motion_trail_record* trail, uint8_t* glow_ran) {
    trail->ring_index = ring_index_valid(trail->ring_index);
    if (trail->frame_toggle && *glow_ran) trail->ring_index = (trail->ring_index + 1) % trail_ring_size;
    *glow_ran = 0;
    trail->frame_toggle = 1;
}

int trail_layer_ring(int ring_index, int layer) {
    int r = ring_index_valid(ring_index) - (layer - 1);
    while (r < 0) r += trail_ring_size;
    return r % trail_ring_size;
}

void trail_layer_shift(int layer, float offset, float out[2]) {
    out[0] = out[1] = 0.0f;
    switch (layer) {
        case 1: out[0] = offset; break;
        case 2: out[0] = -0.5f * offset, out[1] = 0.5f * offset; break;
        case 3: out[1] = -offset; break;
        default: break;
    }
}

post_quad trail_quad_of(uint8_t copy_format, int screen_height, int side) {
    if (copy_format == 1 && screen_height != 600) {
        if (side == 864) return {0, 640, -80, 480};
        if (side == 960) return {0, 1100, -350, 480};
        if (side != 1024) return {0, 640, -240, 480};
    }
    return {0, 640, 0, 480};
}

glow_quad glow_quad_of(int texture_size, int side, int glow_size, int screen_height, int screen_width) {
    glow_quad q{0, 0.0, 0.0};
    if (screen_height <= 0 || screen_width <= 0) return q;
    const double t = texture_size, g = glow_size;
    if (texture_size == 512) {
        q.y0 = t + (g / 1.7) * (-864.0) / screen_height;
        q.x1 = (g / 2.25) * 1152.0 / screen_width;
    } else if (texture_size == 1024 && side == 768) {
        q.y0 = t + ((t - 768) / -258.0) * g * 1.2;
        q.x1 = (t - 768) * (g / (screen_width == 1280 ? 1.4 : 1.12)) / 172.0;
    } else if (texture_size == 1024 && side == 864) {
        const int whole = (texture_size - 864) / 137;
        q.y0 = t + whole * g * -1.2;
        q.x1 = (t - 864) * (g / 1.12) / 135.0;
    } else if (texture_size == 1024 && side == 960) {
        q.y0 = t + ((t - 960) / -117.0) * g * 1.2;
        q.x1 = (t - 960) * (g / 1.12) / 115.0;
    } else if (texture_size == 1024 && side == 1024) {
        q.y0 = t - g;
        q.x1 = g / 1.25;
    } else {
        return q;
    }
    q.drawn = 1;
    return q;
}

post_quad composite_quad_of(int texture_size, int side, double grow) {
    if (side < 1) side = 1;
    const int w = texture_size * 640 / side;
    const int h = texture_size * 480 / side;
    const float e = float(grow);
    return {-e, float(w) + e, float(480 - h) - e, 480.0f + e};
}

void glow_colour_of(const float tint[3], const colour_fade_record& fade, float out[4]) {
    for (int c = 0; c < 3; ++c) out[c] = tint[c] * fade.current[c];
    out[3] = 1.0f;
}

void composite_colour_of(const colour_fade_record& fade, float out[4]) {
    for (int c = 0; c < 3; ++c) out[c] = fade.current[c];
    out[3] = 1.0f;
}

// ---- Steps of the frame -------------------------------------------------------------------

void shadow_stage_begin() {
    if (texture_units <= 3) shadow_second_light = 0;
    second_light_pass = 0;
    for (int i = 0; i < 3; ++i) {
        eye_camera.position[i] = camera_position[i];
        eye_camera.angles[i] = camera_angles[i];
    }
}

void shadow_view_open() {
    const shadow_light_view v = shadow_light_view_of(shadow_lights[second_light_pass ? 1 : 0]);
    for (int i = 0; i < 3; ++i) {
        camera_position[i] = v.position[i];
        camera_angles[i] = v.angles[i];
    }
    camera_apply();
    post_pass(3);
    glGetFloatv(GL_PROJECTION_MATRIX, shadow_light_matrices.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, shadow_light_matrices.modelview);
}

int shadow_view_close() {
    const int light = second_light_pass ? 1 : 0;
    post_pass(light ? 15 : 5);
    camera_restore();
    camera_apply();
    post_pass(3);
    float planes[16];
    shadow_texture_planes_of(shadow_light_matrices.projection, shadow_light_matrices.modelview,
                             copy_texture_size, render_square_side(), planes);
    shadow_texture_set(light, planes);
    if (shadow_second_light && !second_light_pass) {
        second_light_pass = 1;
        return 1;
    }
    return 0;
}

void shadow_caster_draw(int object, uint32_t first, uint32_t last) {
    if (object < 0 || object >= object_slot_count) return;
    draw_state_record& ds = draw_state;
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    ds.blend_mode = 0;
    ds.override_on = 1;
    for (float& c : ds.override_colour) c = 1.0f;
    ds.primary_texture = 0;
    ds.second_texture = 0;
    ds.two_texture = 0;
    cel_refresh_parity[object] = uint8_t(rand() & 1);
    const uint8_t cel = cel_shading_on;
    cel_shading_on = 0;
    glShadeModel(GL_FLAT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    const uint8_t cull = cull_mode[object];
    cull_mode[object] = 1;
    glDisable(GL_ALPHA_TEST);
    // Casters go into the depth map a little farther from the light than they are, so a
    // lit surface never shades itself in stripes where its depth meets its own map value.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 4.0f);
    draw_mesh(first, last);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_ALPHA_TEST);
    cull_mode[object] = cull;
    glShadeModel(GL_SMOOTH);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    cel_shading_on = cel;
    ds.override_on = 0;
    for (float& c : ds.override_colour) c = 1.0f;
}

void shadow_receiver_before_draw(int object, uint32_t first, uint32_t last) {
    if (object < 0 || object >= object_slot_count) return;
    shadow_units_switch(false);
    const uint8_t receives = shadow_receiver_flag[object];
    if (!receives) return;
    draw_state_record& ds = draw_state;
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    const uint8_t blend = ds.blend_mode, override_on = ds.override_on;
    const float alpha = ds.alpha;
    float colour[3];
    for (int c = 0; c < 3; ++c) colour[c] = ds.override_colour[c];
    // The dark pass: what the shadow texture then leaves uncovered stays this grey.
    float grey = 0.3f;
    if (blend != 0) {
        ds.blend_mode = 1;
        grey = 0.2f;
    } else {
        ds.alpha = 1.0f;
    }
    for (float& c : ds.override_colour) c = grey;
    ds.override_on = 1;
    draw_mesh(first, last);
    unit_texture_switch(2, true);
    if (receives > 1 && shadow_second_light) unit_texture_switch(3, true);
    ds.blend_mode = blend;
    ds.override_on = override_on;
    ds.alpha = alpha;
    for (int c = 0; c < 3; ++c) ds.override_colour[c] = colour[c];
    if (object > 80) {
        const float* p = mesh_transform[object][0].position;
        lights_select(p[0], p[1], -p[2]);
    }
    // The lit draw lands exactly on the dark one.
    ds.depth_lequal = 1;
}

void shadow_receiver_after_draw(int object) {
    if (object < 0 || object >= object_slot_count) return;
    if (!shadow_receiver_flag[object]) unit_texture_switch(2, true);
}

void shadow_units_suspend() { shadow_units_switch(false); }

void shadow_units_resume() { unit_texture_switch(2, true); }

void shadow_units_reset() {
    for (int unit = 2; unit <= (shadow_second_light ? 3 : 2); ++unit) {
        if (!unit_available(unit)) continue;
        glActiveTextureARB(GL_TEXTURE0_ARB + unit);
        glAlphaFunc(GL_GREATER, 0.01f);
        glEnable(GL_ALPHA_TEST);
        glDisable(GL_TEXTURE_2D);
    }
    if (has_multitexture) glActiveTextureARB(GL_TEXTURE0_ARB);
}

void screen_effects_begin() { glow_state.frame_skip = 0; }

void screen_effects_draw() {
    // Without the render textures there is nothing to capture into or draw from.
    if (post_effects <= 0 || render_textures.screen_copy == 0) return;
    const int t = copy_texture_size;
    const int side = render_square_side();
    motion_trail_draw(side);
    glBindTexture(GL_TEXTURE_2D, render_textures.screen_copy);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, t, t, 0);
    if (post_effects == 1 && glow_state.frame_skip == 0) {
        glow_state.ran = 1;
        glow_capture(t, side);
    }
    composite_draw(t, side);
    unit_zero_unbind();
}
