// Operations and tables of the frame renderer, the shadow stage and the particles that
// the show calls. Their modules are being written; this header goes once they are in.
#pragma once

#include <cstdint>

// Frame renderer: one whole frame, the wall clock and the object draw distance.
void render_frame();
float clock_seconds();
extern float draw_distance;
// Sets draw_distance: 0, or -1 with nothing changed for a negative or non-finite value.
int draw_distance_set(float distance);

// Shadow stage and screen effects.
struct colour_fade_record {
    float current[3];
    float target[3];
    float speed;
};
extern colour_fade_record colour_fade;
extern float post_tint[3];
struct motion_trail_record {
    float minimum;
    float strength;
    float offset;
};
extern motion_trail_record motion_trail;
struct shadow_light_record {
    float eye[3];     // stored (-x, y, -z)
    float target[3];
};
extern shadow_light_record shadow_lights[2];
void shadow_light_place(float x, float y, float z);

// Particles: emitters 0..127.
void emitter_set(int k, float x, float y, float z, float spread_x, float spread_y, float spread_z,
                 float type, float r, float g, float b, float lifetime);
void emitter_set_textured(int k, float x, float y, float z, float spread_x, float spread_y,
                          float spread_z, float ignored, float r, float g, float b,
                          float lifetime, const char* texture, float half_size, float count);
void emitter_move(int k, float x, float y, float z);
void emitter_remove(int k);
void particles_prewarm();
