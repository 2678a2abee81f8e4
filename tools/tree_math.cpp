// Rotations, the seeded random source and the value noise of the data-tree generator.
#include "tools/tree_math.h"

affine affine_identity() { return affine{}; }

// Only the y and z rows change; at 90 degrees c is 0 and s is 1, so affine_direction sends (0,1,0)
// to (0,0,1).
affine affine_rotation_x(float degrees) {
    const float c = std::cos(radians_f(degrees)), s = std::sin(radians_f(degrees));
    affine a;
    a.m[1][1] = c;
    a.m[1][2] = -s;
    a.m[2][1] = s;
    a.m[2][2] = c;
    return a;
}

// The sine sits at m[0][2] with the minus at m[2][0], so 90 degrees sends +z (0,0,1) to +x
// (1,0,0).
affine affine_rotation_y(float degrees) {
    const float c = std::cos(radians_f(degrees)), s = std::sin(radians_f(degrees));
    affine a;
    a.m[0][0] = c;
    a.m[0][2] = s;
    a.m[2][0] = -s;
    a.m[2][2] = c;
    return a;
}

// At 90 degrees m[1][0] is 1, so +x goes to +y.
affine affine_rotation_z(float degrees) {
    const float c = std::cos(radians_f(degrees)), s = std::sin(radians_f(degrees));
    affine a;
    a.m[0][0] = c;
    a.m[0][1] = -s;
    a.m[1][0] = s;
    a.m[1][1] = c;
    return a;
}

affine affine_translation(vec3 offset) {
    affine a;
    a.t = offset;
    return a;
}

affine affine_scale(vec3 factors) {
    affine a;
    a.m[0][0] = factors.x;
    a.m[1][1] = factors.y;
    a.m[2][2] = factors.z;
    return a;
}

// The matrix product second.m * first.m turns a direction by first, then by second. The offset is
// first's offset carried through second plus second's own offset. With first a translation by
// (1,0,0) and second a z rotation of 90 degrees, t comes out (0,1,0).
affine affine_then(const affine& first, const affine& second) {
    affine r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) sum += second.m[i][k] * first.m[k][j];
            r.m[i][j] = sum;
        }
    }
    r.t = affine_direction(second, first.t) + second.t;
    return r;
}

// For the rotations built above, the transpose undoes the turn. The offset is zeroed, so the
// result is only fit for directions.
affine affine_transpose_linear(const affine& a) {
    affine r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
    r.t = vec3{};
    return r;
}

// Unlike affine_direction, this adds the offset, so only points move with a translation.
vec3 affine_point(const affine& a, vec3 p) { return affine_direction(a, p) + a.t; }

vec3 affine_direction(const affine& a, vec3 d) {
    return {a.m[0][0] * d.x + a.m[0][1] * d.y + a.m[0][2] * d.z,
            a.m[1][0] * d.x + a.m[1][1] * d.y + a.m[1][2] * d.z,
            a.m[2][0] * d.x + a.m[2][1] * d.y + a.m[2][2] * d.z};
}

// The seed is scrambled before use. A zero result is replaced by 1, because a zero xorshift state
// would stay zero forever.
random_source random_seeded(uint64_t seed) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    random_source source;
    source.state = z ? z : 1;
    return source;
}

// Only the shifts feed back into the state. The multiply shapes the returned high 32 bits and
// nothing else.
uint32_t random_next(random_source& source) {
    uint64_t x = source.state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    source.state = x;
    return static_cast<uint32_t>((x * 0x2545F4914F6CDD1Dull) >> 32);
}

// The top 24 bits are scaled by 2^-24. The largest value is 16777215/16777216, so 1 is never
// reached.
float random_unit(random_source& source) {
    return static_cast<float>(random_next(source) >> 8) * (1.0f / 16777216.0f);
}

// hi is excluded, so random_range(r, 0, 360) never gives 360.
float random_range(random_source& source, float lo, float hi) { return lo + (hi - lo) * random_unit(source); }

// hi equal to lo gives span 1 and always returns lo.
int random_int(random_source& source, int lo, int hi) {
    const uint32_t span = static_cast<uint32_t>(hi - lo + 1);
    return lo + static_cast<int>(random_next(source) % span);
}

namespace {

// Negative cell coordinates are reinterpreted as unsigned, so they hash like any others.
uint32_t lattice_hash(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    uint32_t h = seed * 0x27D4EB2Du;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h = (h << 17) | (h >> 15);
    h ^= static_cast<uint32_t>(z) * 0x165667B1u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float lattice_value(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    // The top 24 bits are scaled into 0..2 and shifted, giving -1 up to just under 1.
    return static_cast<float>(lattice_hash(x, y, z, seed) >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

// This maps 0 to 0 and 1 to 1 with zero slope at both ends, so blended cells meet without a
// crease. fade(0.75) is 0.84375.
float fade(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

float noise_value_2d(float x, float y, uint32_t seed) { return noise_value_3d(x, y, 0.0f, seed); }

float noise_value_3d(float x, float y, float z, uint32_t seed) {
    // floor rather than truncation picks the cell below for negatives. For x = -0.25, ix is -1 and
    // tx is fade(0.75).
    const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy), iz = static_cast<int32_t>(fz);
    const float tx = fade(x - fx), ty = fade(y - fy), tz = fade(z - fz);
    float layer[2];
    // Each z layer blends its four corners along x and then y. The two layers are then blended
    // along z.
    for (int dz = 0; dz < 2; ++dz) {
        const float a =
            lerp_f(lattice_value(ix, iy, iz + dz, seed), lattice_value(ix + 1, iy, iz + dz, seed), tx);
        const float b = lerp_f(lattice_value(ix, iy + 1, iz + dz, seed),
                               lattice_value(ix + 1, iy + 1, iz + dz, seed), tx);
        layer[dz] = lerp_f(a, b, ty);
    }
    return lerp_f(layer[0], layer[1], tz);
}

float noise_fractal_2d(float x, float y, int octaves, uint32_t seed) {
    return noise_fractal_3d(x, y, 0.0f, octaves, seed);
}

// Each octave offsets the seed by 977, so it reads a different lattice. Dividing by the summed
// amplitudes keeps the result in -1..1; three octaves divide by 1.75.
float noise_fractal_3d(float x, float y, float z, int octaves, uint32_t seed) {
    float sum = 0, amplitude = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * noise_value_3d(x, y, z, seed + static_cast<uint32_t>(i) * 977u);
        norm += amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        z *= 2.0f;
    }
    return sum / norm;
}

float noise_tile_2d(float x, float y, int period, int octaves, uint32_t seed) {
    float sum = 0, amplitude = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        const float fx = std::floor(x), fy = std::floor(y);
        const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
        const float tx = fade(x - fx), ty = fade(y - fy);
        const uint32_t octave_seed = seed + static_cast<uint32_t>(i) * 977u;
        auto at = [&](int32_t a, int32_t b) {
            // Wrapping twice maps negative cells into 0..period-1. With period 4, -1 becomes 3.
            a = ((a % period) + period) % period;
            b = ((b % period) + period) % period;
            return lattice_value(a, b, 0, octave_seed);
        };
        const float value = lerp_f(lerp_f(at(ix, iy), at(ix + 1, iy), tx),
                                   lerp_f(at(ix, iy + 1), at(ix + 1, iy + 1), tx), ty);
        sum += amplitude * value;
        norm += amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        // Doubling the period with the coordinates keeps each octave repeating over the same span
        // of input.
        period *= 2;
    }
    return sum / norm;
}
