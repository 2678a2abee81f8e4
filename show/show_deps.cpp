// Stand-ins for the frame renderer, shadow stage and particle operations the show calls,
// so the program links and plays until those modules are in; this file goes with them.
#include "show/show_deps.h"

#include <cmath>
#include <sys/time.h>
#include <unistd.h>

#include "core/input.h"

float draw_distance = 400.0f;
colour_fade_record colour_fade = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 1.0f};
float post_tint[3] = {1.0f, 1.0f, 1.0f};
motion_trail_record motion_trail = {0.9f, 0.9f, 0.0f};
shadow_light_record shadow_lights[2];

// Nothing is drawn yet; the keys are still taken so Escape and q end the program, and
// the processor is given back between frames.
void render_frame() {
    x11_key_drain();
    usleep(10000);
}

int draw_distance_set(float distance) {
    if (!std::isfinite(distance) || distance < 0) return -1;
    draw_distance = distance;
    return 0;
}

float clock_seconds() {
    static double origin = -1.0;
    timeval now{};
    gettimeofday(&now, nullptr);
    const double ms = static_cast<double>(now.tv_sec) * 1000.0 + now.tv_usec / 1000;
    if (origin < 0) origin = ms;
    return static_cast<float>((ms - origin) / 1000.0);
}

void shadow_light_place(float x, float y, float z) {
    shadow_lights[0].eye[0] = -x;
    shadow_lights[0].eye[1] = y;
    shadow_lights[0].eye[2] = -z;
}

// No particles are drawn yet: the emitter calls change nothing.
void emitter_set(int, float, float, float, float, float, float, float, float, float, float,
                 float) {}
void emitter_set_textured(int, float, float, float, float, float, float, float, float, float,
                          float, float, const char*, float, float) {}
void emitter_move(int, float, float, float) {}
void emitter_remove(int) {}
void particles_prewarm() {}
