// Particle emitters: their setters, the spraying and ageing of each emitter's fixed block
// of particles, the streak and billboard drawing, and the emitters attached to vertices.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

constexpr int particles_per_emitter = 2048;

// Positions in the stored frame (z negated); age in the emitter's lifetime units.
struct particle_record {
    float x, y, z;
    float r, g, b;
    float age;
    float vx, vy, vz;
};
static_assert(sizeof(particle_record) == 40, "ten floats");

// Every emitter's block always exists; the emitter's count says how many are used.
extern particle_record particles[emitter_count][particles_per_emitter];

// ---- Setters: 1 on success; 0 with nothing changed when the emitter lies outside
// ---- 0..127 or a value is refused (a non-finite number and the limits named).

// Kind = type + 1 (type 0 streaks, 1 billboards; other types refused); stores x, y, -z,
// the spreads, the type and the lifetime. A free emitter gets its 2048 particles seeded
// at (x, y, z), due to be sprayed at once, with their colours: (r, g, b) varied by
// -0.175..+0.0725 per channel for type 1, flame yellow or orange for type 0. An emitter
// in use keeps its particles and their colours.
int emitter_set(int k, float x, float y, float z, float spread_x, float spread_y,
                float spread_z, int type, float r, float g, float b, float lifetime);
// emitter_set with type 1 (the eighth argument is not used), then the billboard's
// half-size, the particle count (0..2048, used truncated) and the texture slot that
// texture_register gives for `name`.
int emitter_set_textured(int k, float x, float y, float z, float spread_x, float spread_y,
                         float spread_z, int unused_type, float r, float g, float b,
                         float lifetime, const char* name, float half_size, float count);
// Stores x, y and -z; running particles take the new place when next sprayed.
int emitter_move(int k, float x, float y, float z);
// Frees the emitter: kind 0, blend 0, attachment off; its particles and values stay.
int emitter_remove(int k);
// Zeroes the texture, the spreads, the lifetime, the half-size and the count.
int emitter_clear(int k);
// 0 additive, 1 alpha; other values refused.
int emitter_set_blend(int k, int blend);
// Attaches the emitter to the first vertex of triangle `offset` (0..32767) of the mesh
// (0..255) of the object (0..7999) and switches the attachment on.
int emitter_attach(int k, int object, int mesh, int offset);
// The low byte of `flag` becomes the attachment's on field (only 1 follows the vertex).
int emitter_attach_enable(int k, int flag);

// ---- Stepping, apart from GL ----------------------------------------------------------

// What one step adds at a given step rate (steps per second): dvy to vy, move x the
// velocity to the position, and age to the age.
struct particle_step_factors {
    float dvy;   // 24 x gravity / rate
    float move;  // 0.5 / rate
    float age;   // 2 / rate
    uint8_t valid;  // 0 when the rate is not a finite number above 0: nothing steps
};
particle_step_factors particle_factors(double rate, float gravity_y);

// One random initial speed bounded by `spread`: (random mod trunc(100 x |spread|)) / 100,
// and 0 when that bound is 0 (a spread below 0.01) or not finite.
float spray_speed(int random, float spread);
// Sprays a particle from the emitter: new age, speeds and the emitter's position.
void particle_spray(particle_record& p, const emitter_values_record& values);
// Sprays what has outlived the emitter's lifetime, then moves and ages every used
// particle of every emitter in use by one step.
void particles_step(const particle_step_factors& factors);
// Number of particles used: the count truncated, within 0..2048.
int emitter_used_count(const emitter_values_record& values);
// Brightness of a particle: 1 - age / lifetime, and 1 when the lifetime truncates to 0.
float particle_fade(float age, float lifetime);

// ---- Corners, apart from GL ----------------------------------------------------------

// One corner of a drawn particle as the batch hands it to GL: texture coordinates,
// colour, position (stored frame).
struct particle_vertex {
    float s, t;
    float r, g, b, a;
    float x, y, z;
};
static_assert(sizeof(particle_vertex) == 36, "nine floats");

constexpr int billboard_vertex_count = 4;  // one square (GL_QUADS)
constexpr int streak_vertex_count = 6;     // two triangles (GL_TRIANGLES)

// The square of a billboard of half-size h, turned by -yaw about y and then by -third
// about z (degrees) around the particle, coloured (f r, f g, f b, f) with f its fade
// over `lifetime`; texture corners (0, 0), (1, 0), (1, 1), (0, 1).
void billboard_corners(const particle_record& p, float yaw, float third, float half_size,
                       float lifetime, particle_vertex out[billboard_vertex_count]);
// The two flame triangles of a streak particle, coloured (r, g, b, f); texture
// coordinates 0 (streaks draw untextured).
void streak_corners(const particle_record& p, float lifetime,
                    particle_vertex out[streak_vertex_count]);

// ---- Per frame ----------------------------------------------------------------------

// Draws every emitter in use (streaks as triangles, billboards as textured squares
// turned toward the eye) without depth writes; restores depth writes and face culling,
// leaves blending and 2D texturing off and the modelview stack as it found it.
void particles_draw();
// Steps every emitter at step_rate with the physics gravity, and draws them unless
// no_draw is non-zero.
void particles_update(uint8_t no_draw);
// 128 silent steps at a step rate of 3, so that emitters set before a scene are already
// running when it is first drawn; step_rate comes back rounded to float precision.
void particles_prewarm();
// Moves every attached emitter to its vertex.
void update_attached_points();

