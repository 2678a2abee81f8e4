// Vectors, rotations, a seeded random source and value noise for the data-tree generator.
// Everything is deterministic: the same seed gives the same bytes on every machine, so the
// generated tree never changes between runs.
#pragma once

#include <cmath>
#include <cstdint>

constexpr float pi_f = 3.14159265358979f;

struct vec3 {
    float x = 0, y = 0, z = 0;
};

inline vec3 v3(float x, float y, float z) { return vec3{x, y, z}; }
inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator-(vec3 a) { return {-a.x, -a.y, -a.z}; }
inline vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline vec3 operator*(float s, vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(vec3 a, vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(vec3 a) { return std::sqrt(dot(a, a)); }
// A zero vector has no direction; up is as good an answer as any for a normal.
inline vec3 normalize(vec3 a) {
    const float l = length(a);
    return l > 1e-12f ? a * (1.0f / l) : v3(0, 1, 0);
}
inline vec3 lerp(vec3 a, vec3 b, float t) { return a + (b - a) * t; }
inline float lerp_f(float a, float b, float t) { return a + (b - a) * t; }
inline float clamp_f(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float smoothstep_f(float e0, float e1, float x) {
    const float t = clamp_f((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
inline float radians_f(float degrees) { return degrees * pi_f / 180.0f; }

// A 3 x 3 linear part and a translation: p' = m p + t.
struct affine {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    vec3 t;
};

affine affine_identity();
// Right-handed rotations by degrees, as glRotatef turns about the axes.
affine affine_rotation_x(float degrees);
affine affine_rotation_y(float degrees);
affine affine_rotation_z(float degrees);
affine affine_translation(vec3 offset);
affine affine_scale(vec3 factors);
// The transform that applies `second` after `first`.
affine affine_then(const affine& first, const affine& second);
affine affine_transpose_linear(const affine& a);
vec3 affine_point(const affine& a, vec3 p);
vec3 affine_direction(const affine& a, vec3 d);

// A small, fast generator (splitmix64 for seeding, xorshift64* for the stream).
struct random_source {
    uint64_t state = 1;
};

random_source random_seeded(uint64_t seed);
uint32_t random_next(random_source& source);
float random_unit(random_source& source);  // 0 <= r < 1
float random_range(random_source& source, float lo, float hi);
int random_int(random_source& source, int lo, int hi);  // lo..hi inclusive

// Smooth value noise in -1..1 on an integer lattice hashed with the seed, and sums of
// octaves of it (each octave doubles the frequency and halves the amplitude).
float noise_value_2d(float x, float y, uint32_t seed);
float noise_value_3d(float x, float y, float z, uint32_t seed);
float noise_fractal_2d(float x, float y, int octaves, uint32_t seed);
float noise_fractal_3d(float x, float y, float z, int octaves, uint32_t seed);
// Value noise whose lattice repeats every `period` cells in x and y, so a texture painted
// over one period tiles without a seam; octaves double the period with the frequency.
float noise_tile_2d(float x, float y, int period, int octaves, uint32_t seed);
