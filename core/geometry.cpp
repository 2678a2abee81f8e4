// Angle wrapping and point helpers shared by the object table, camera and renderers.
#include "core/geometry.h"

#include <cmath>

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

}  // namespace

void wrap_angle(float* angle) { wrap_degrees(angle); }
void wrap_angle_double(double* angle) { wrap_degrees(angle); }
