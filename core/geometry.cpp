// Angle wrapping, sine-table look-ups, rotations and the box view test shared by the
// object table, camera and renderers.
#include "core/geometry.h"

#include <cmath>

#include "core/engine_state.h"

namespace {

// One turn at a time would hang on a huge angle; fmod gives the same closed range.
template <typename T>
void wrap_degrees(T* angle) {
    T a = *angle;
    if (!std::isfinite(a)) {
        *angle = 0;
        return;
    }
    if (a > 360) {
        a = std::fmod(a, T(360));
        if (a == 0) a = 360;
    } else if (a < 0) {
        a = std::fmod(a, T(360));
        if (a < 0) a += 360;
        if (a == 0) a = 0;  // no negative zero
    }
    *angle = a;
}

// Whole degrees 0..360 of an angle: a float just below 0 can wrap to exactly 360.0f,
// so the index is clamped as well.
int degree_index(float angle) {
    wrap_degrees(&angle);
    int index = static_cast<int>(angle);
    if (index < 0) index = 0;
    if (index > 360) index = 360;
    return index;
}

constexpr double radians_per_degree = 0.017453292519943295;

// One elementary turn in the plane of (a, b): a' = a cos - b sin, b' = b cos + a sin, from
// the coordinates as they were before it. About x the pair is (y, z), about y (z, x),
// about z (x, y).
void turn(float* a, float* b, float degrees) {
    if (degrees == 0) return;
    wrap_degrees(&degrees);
    const double r = degrees * radians_per_degree;
    const double c = std::cos(r), s = std::sin(r);
    const double a0 = *a, b0 = *b;
    *a = float(a0 * c - b0 * s);
    *b = float(b0 * c + a0 * s);
}

void turn_x(float* y, float* z, float degrees) { turn(y, z, degrees); }
void turn_y(float* x, float* z, float degrees) { turn(z, x, degrees); }
void turn_z(float* x, float* y, float degrees) { turn(x, y, degrees); }

float distance(float ax, float ay, float az, float bx, float by, float bz) {
    const float dx = ax - bx, dy = ay - by, dz = az - bz;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void wrap_angle(float* angle) { wrap_degrees(angle); }
void wrap_angle_double(double* angle) { wrap_degrees(angle); }

float sine_of_degrees(float angle) { return sine_table.sines[degree_index(angle)]; }
float cosine_of_degrees(float angle) { return sine_table.cosines[degree_index(angle)]; }

void rotate_vector(const float* m, const float* v, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = m[i] * v[0] + m[i + 4] * v[1] + m[i + 8] * v[2];
}

void rotate_by_angles(float* x, float* y, float* z, float ax, float ay, float az, uint8_t order) {
    switch (order) {
        case 0:
            turn_x(y, z, ax);
            turn_y(x, z, ay);
            turn_z(x, y, az);
            break;
        case 1:
            turn_y(x, z, ay);
            turn_x(y, z, ax);
            turn_z(x, y, az);
            break;
        case 2:
            turn_z(x, y, az);
            turn_y(x, z, ay);
            turn_x(y, z, ax);
            break;
        default:
            break;
    }
}

uint8_t box_visibility_test(float px, float py, float pz, float a1, float a2, float,
                            float min_x, float min_y, float min_z, float max_x, float max_y,
                            float max_z) {
    if (min_x < px && px < max_x && min_y < py && py < max_y && min_z < pz && pz < max_z) return 1;
    const float s1 = sine_of_degrees(a1), c1 = cosine_of_degrees(a1);
    const float s2 = sine_of_degrees(a2), c2 = cosine_of_degrees(a2);
    // A point 7 % of the box's extent ahead of the eye along the view direction; the
    // y step takes the z extent and the z step the y extent.
    const float fx = -0.07f * (max_x - min_x) * s2 * c1;
    const float fy = 0.07f * (max_z - min_z) * s1;
    const float fz = 0.07f * (max_y - min_y) * c2 * c1;
    const float qx = px - fx, qy = py - fy, qz = pz - fz;
    const float corners[8][3] = {
        {min_x, min_y, min_z}, {max_x, min_y, min_z}, {min_x, max_y, min_z}, {min_x, min_y, max_z},
        {max_x, max_y, min_z}, {max_x, min_y, max_z}, {min_x, max_y, max_z}, {max_x, max_y, max_z},
    };
    for (const auto& c : corners) {
        const float n = distance(c[0], c[1], c[2], px, py, pz);
        const float s = distance(c[0], c[1], c[2], qx, qy, qz);
        if (s <= n) return 1;
    }
    return 0;
}
