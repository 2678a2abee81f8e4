// Overlay layers: the table's setters, the per-frame glide toward a target and the
// drawing of every active layer over the finished frame.
#include "graphics/overlay_layers.h"

#include <GL/glew.h>

#include <cmath>

#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/gl_state.h"

overlay_layer_record overlay_layers[overlay_layer_count];

namespace {

overlay_layer_record* layer_at(int layer) {
    if (layer < 0 || layer >= overlay_layer_count) return nullptr;
    return &overlay_layers[layer];
}

// Moves one coordinate toward its target, storing as float, and snaps onto the target
// once the rest is within one step. Both directions are tried in the given order so
// that a coordinate already on its target stays.
void coordinate_step_down_first(float& value, float target, double step) {
    if (value > target) {
        value = static_cast<float>(value - step);
        if (std::fabs(value - target) <= step) value = target;
    }
    if (value < target) {
        value = static_cast<float>(value + step);
        if (std::fabs(value - target) <= step) value = target;
    }
}

void coordinate_step_up_first(float& value, float target, double step) {
    if (value < target) {
        value = static_cast<float>(value + step);
        if (std::fabs(value - target) <= step) value = target;
    }
    if (value > target) {
        value = static_cast<float>(value - step);
        if (std::fabs(value - target) <= step) value = target;
    }
}

void blend_apply(uint8_t blend) {
    switch (blend) {
    case overlay_blend_none:
        glDisable(GL_BLEND);
        return;
    case overlay_blend_additive:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case overlay_blend_alpha:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    default:
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
        break;
    }
    glEnable(GL_BLEND);
}

// The rectangle twice: drawing it again doubles an additive layer and deepens an
// alpha or multiplying one. Texture row 0 lies along the bottom edge.
void layer_quads_send(const overlay_layer_record& layer) {
    const float left = layer.x, right = layer.x + layer.width;
    const float top = layer.y, bottom = layer.y + layer.height;
    glBegin(GL_QUADS);
    for (int copy = 0; copy < 2; ++copy) {
        glTexCoord2f(0, 1);
        glVertex2f(left, top);
        glTexCoord2f(0, 0);
        glVertex2f(left, bottom);
        glTexCoord2f(1, 0);
        glVertex2f(right, bottom);
        glTexCoord2f(1, 1);
        glVertex2f(right, top);
    }
    glEnd();
}

}  // namespace

int overlay_layer_set(int layer, float x, float y, float width, float height, const char* name,
                      float r, float g, float b, float a, int blend) {
    overlay_layer_record* entry = layer_at(layer);
    if (!entry) return 0;
    entry->active = 1;
    entry->x = entry->target_x = x;
    entry->y = entry->target_y = y;
    entry->speed = 0;
    entry->width = width;
    entry->height = height;
    entry->r = r;
    entry->g = g;
    entry->b = b;
    entry->a = a;
    // Slots stay below the registry's 2048 names, so they fit the 16-bit field.
    entry->texture = static_cast<uint16_t>(texture_register(name));
    entry->blend = static_cast<uint8_t>(blend);
    return 1;
}

int overlay_layer_set_colour(int layer, float r, float g, float b, float a) {
    overlay_layer_record* entry = layer_at(layer);
    if (!entry) return 0;
    entry->r = r;
    entry->g = g;
    entry->b = b;
    entry->a = a;
    return 1;
}

int overlay_layer_set_alpha(int layer, float a) {
    overlay_layer_record* entry = layer_at(layer);
    if (!entry) return 0;
    entry->a = a;
    return 1;
}

int overlay_layer_jump(int layer, float x, float y) {
    overlay_layer_record* entry = layer_at(layer);
    if (!entry) return 0;
    entry->x = entry->target_x = x;
    entry->y = entry->target_y = y;
    return 1;
}

int overlay_layer_glide(int layer, float target_x, float target_y, float speed) {
    overlay_layer_record* entry = layer_at(layer);
    if (!entry) return 0;
    entry->target_x = target_x;
    entry->target_y = target_y;
    entry->speed = speed;
    return 1;
}

int overlay_layer_hide(int layer) {
    overlay_layer_record* entry = layer_at(layer);
    if (!entry) return 0;
    entry->active = 0;
    entry->blend = 0;
    return 1;
}

void overlay_layer_glide_step(overlay_layer_record& layer, double rate) {
    // Compared as float: a stored speed of 0.002 must not count as above 0.002.
    if (!(layer.speed > overlay_glide_threshold)) return;
    // Before the first measurement, or with a broken clock, a step would be infinite,
    // negative or NaN: a negative one would drive the layer away without end.
    if (!(rate > 0)) return;
    const double step = layer.speed / rate;
    coordinate_step_down_first(layer.x, layer.target_x, step);
    coordinate_step_up_first(layer.y, layer.target_y, step);
}

void overlay_layers_draw() {
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    screen_space_push();
    glEnable(GL_TEXTURE_2D);
    if (nvidia_card) glDepthFunc(GL_LEQUAL);

    for (overlay_layer_record& layer : overlay_layers) {
        if (!layer.active) continue;
        overlay_layer_glide_step(layer, frame_rate);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_ids[layer.texture]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glColor4f(layer.r, layer.g, layer.b, layer.a);
        blend_apply(layer.blend);
        layer_quads_send(layer);
    }

    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDepthFunc(GL_LESS);
    // Each pass over the finished frame brings its own matrices and gives them back,
    // so the stacks end every frame where they started.
    screen_space_pop();
}
