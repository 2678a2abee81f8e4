// The show timeline: the display and idle callback that plays the built-in show, the
// loop of a timed phase and the operations that many phases repeat every frame.
#include "show/show_timeline.h"

#include <cstdlib>

#include "core/engine_state.h"
#include "core/geometry.h"
#include "core/object_table.h"
#include "graphics/frame_renderer.h"
#include "graphics/overlay_layers.h"
#include "show/show_hooks.h"
#include "show/show_phases.h"

// Zero-initialised as a global; show_timeline_run clears it again before each run.
show_state_record show_state;

void frame_callback() {
    // The show never gives control back; should a callback come again, it has run.
    static bool started = false;
    if (started) return;
    started = true;
    show_timeline_run();
}

void show_timeline_run() {
    // Clearing it means a second run, from a test for example, starts with phase 0 and no ground
    // known.
    show_state = {};
    show_phases_play();
    show_hooks.shutdown();
}

void phase_run(int phase, float start, float duration, bool follow, void (*body)()) {
    // The phase number is recorded even when no frame follows.
    show_state.phase = phase;
    while (duration > show_hooks.clock() - start) {
        body();
        if (follow) show_hooks.ease();
        show_hooks.draw();
    }
}

namespace {

// Shake of a card layer: (rand() mod 100) / 18000 on top of `base`.
float card_shake(double base) { return static_cast<float>(base + (rand() % 100) / 18000.0); }

}  // namespace

void title_card(const char* background, const char* text) {
    float v[8];
    for (int layer = 0; layer < 2; ++layer) {
        // In each layer the first two values are -0.012 and the last two are 0.987, each plus 0 to
        // 0.0055 from (rand() % 100) / 18000.
        v[4 * layer + 0] = card_shake(-0.012);
        v[4 * layer + 1] = card_shake(-0.012);
        v[4 * layer + 2] = card_shake(0.987);
        v[4 * layer + 3] = card_shake(0.987);
    }
    overlay_layer_set(card_background_layer, v[0], v[1], v[2], v[3], background, 0.5f, 0.5f, 0.5f,
                      1, overlay_blend_multiply);
    overlay_layer_set(card_text_layer, v[4], v[5], v[6], v[7], text, 0.5f, 0.5f, 0.5f, 1,
                      overlay_blend_additive);
}

void noise_jitter(int layer) {
    if (layer == noise_layer_fine) {
        // The fine layer moves between -0.9 and 0; the coarse one only between 0 and 0.0045.
        const float x = static_cast<float>((rand() % 10) / 10.0 - 0.9);
        const float y = static_cast<float>((rand() % 10) / 10.0 - 0.9);
        overlay_layer_jump(layer, x, y);
    } else {
        const float x = static_cast<float>((rand() % 10) / 2000.0);
        const float y = static_cast<float>((rand() % 10) / 2000.0);
        overlay_layer_jump(layer, x, y);
    }
}

void noise_ramp(int layer, float reference) {
    // Elapsed seconds divided by 10: 2 s after the reference gives 0.2 on each channel.
    const float r = (show_hooks.clock() - reference) / 10;
    const float g = (show_hooks.clock() - reference) / 10;
    const float b = (show_hooks.clock() - reference) / 10;
    overlay_layer_set_colour(layer, r, g, b, 1);
}

void noise_layers_park() {
    overlay_layer_set(noise_layer_fine, 1, 1, 2, 2, "zaj1.tga", 0.2f, 0.2f, 0.2f, 1,
                      overlay_blend_additive);
    overlay_layer_set(noise_layer_coarse, 1, 1, 3, 3, "zaj3.tga", 0.2f, 0.2f, 0.2f, 1,
                      overlay_blend_additive);
}

void fade_flicker(float base, float level) {
    colour_fade.current[0] = static_cast<float>(base + (rand() % 30) / 10.0);
    colour_fade.current[1] = level;
    colour_fade.current[2] = level;
    colour_fade.speed = 1;
}

void sway_advance(float rate) {
    // Each call adds rate / step_rate before wrapping.
    float angle = static_cast<float>(show_state.sway_angle + rate / step_rate);
    wrap_angle(&angle);
    show_state.sway_angle = angle;
}

float object_angle_of(int object, int axis) {
    // An invalid slot, or any axis outside 0..2, gives 0.
    if (!object_slot_valid(object) || axis < 0 || axis > 2) return 0;
    return 360 - mesh_transform[object][0].rotation[axis];
}

void emitter_point_of_object(int object, float out[3]) {
    // For an invalid slot, out is left unwritten.
    if (!object_slot_valid(object)) return;
    const float* p = mesh_transform[object][0].position;
    out[0] = p[0];
    out[1] = p[1];
    out[2] = -p[2];
}
