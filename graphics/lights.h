// Point lights: the setter of the 128-record light table, the choice of the GL lights
// for one point as a plain table, and lights_select that puts that choice into GL.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

constexpr int gl_light_count = 8;  // GL_LIGHT0..GL_LIGHT7

// Head light: 0 none, 1 at the player object, 2 at the eye. A compiled-in switch, 0.
extern const uint8_t head_light_mode;
// The object the player moves, where head-light mode 1 stands.
constexpr int head_light_object = 200;

// Record (k's low 8 bits) = {on's low 8 bits as a float, x, y, z, r, g, b, radius}: only
// on = 1 lights. 1, or 0 with nothing changed when that record lies beyond 127 or a
// number is not finite.
int light_set(int k, int on, float x, float y, float z, float r, float g, float b,
              float radius);

// One GL light as lights_select sets it up.
struct gl_light_plan {
    uint8_t used;
    int32_t record;       // light_table record, -1 for the head light
    float position[4];    // stored frame (z negated), w = 1
    float colour[4];      // ambient colour of the light, a = 1
    float quadratic;      // quadratic attenuation
};

struct light_plan {
    uint8_t ambient_set;      // GL_LIGHT_MODEL_AMBIENT is set to `ambient`
    float ambient[4];
    uint8_t ambient_light0;   // record 0 as the ambient: GL_LIGHT0 on with GL's start values
    gl_light_plan lights[gl_light_count];  // by GL light number; 0 and 1 may be skipped
    int32_t used_count;       // n: GL lights taken, a skipped one included
    uint8_t lighting;         // GL_LIGHTING is enabled (n above 0)
};

// The lights for the world point (x, y, z): record 0 as the ambient (unless a head light
// is on), the head light of `mode` at `head_position` (stored frame), then every record
// that is on, has a radius above 0 and reaches the point strictly within it, in record
// order, until the eight GL lights are taken.
light_plan lights_plan(float x, float y, float z, uint8_t mode, const float head_position[3]);
// Puts a plan into GL: all eight lights off, then the planned ones, positions through
// the current modelview matrix. Never disables GL_LIGHTING.
void lights_apply(const light_plan& plan);
// Turns on the lights whose radius reaches the world point (x, y, z).
void lights_select(float x, float y, float z);
