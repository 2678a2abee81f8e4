// The camera state and its operations: setters, the follow step, look_angles with its
// memo, and camera_apply / camera_apply_rt.
#include "core/camera.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "graphics/frame_renderer.h"

// Stored in eye form: camera_set_position and camera_target_set negate x and y, and camera_load
// translates by these values as they stand. Example: a position of (3, 2, 5) is kept as (-3, -2,
// 5).
double camera_position[3];
double camera_look_point[3];
double camera_eye_velocity[3];
double camera_look_velocity[3];
camera_target_record camera_target;
// Degrees for glRotatef in camera_load. Index 0 turns about x, index 1 about y, and index 2 about
// the axis (0, 1, 1).
float camera_angles[3];

namespace {

// 180 / 3.14, not 180 / pi: every angle look_angles gives carries this factor.
constexpr double degrees_per_radian = 57.324840764;

// The last computing call of look_angles, shared by all its callers.
struct look_angles_memo_record {
    float inputs[6];
    float results[3];
};
look_angles_memo_record look_angles_memo;

// Sets up the projection and view for a frame. camera_apply clears first; camera_apply_rt does
// not, and then replaces the viewport set here.
void camera_load(bool clear) {
    glViewport(0, 0, screen_width, screen_height);
    if (clear) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A zero or negative height gives aspect 1 instead of dividing by zero.
    const double aspect = screen_height > 0 ? double(screen_width) / screen_height : 1.0;
    gluPerspective(65.0, aspect, double(0.02f), 5000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLoadIdentity();
    // GL multiplies each rotation onto the right, so a vertex is translated first, then turned
    // about (0, 1, 1), then by yaw, then by pitch.
    glRotatef(camera_angles[0], 1, 0, 0);
    glRotatef(camera_angles[1], 0, 1, 0);
    glRotatef(camera_angles[2], 0, 1, 1);
    glTranslatef(float(camera_position[0]), float(camera_position[1]), float(camera_position[2]));
}

}  // namespace

void camera_set_position(float x, float y, float z) {
    camera_position[0] = -x;
    camera_position[1] = -y;
    camera_position[2] = z;
}

void camera_set_angles(float pitch, float yaw, float third) {
    camera_angles[0] = pitch;
    camera_angles[1] = yaw;
    camera_angles[2] = third;
}

void camera_target_set(float ex, float ey, float ez, float lx, float ly, float lz, float speed,
                       float damping) {
    camera_target.eye[0] = -ex;
    camera_target.eye[1] = -ey;
    camera_target.eye[2] = ez;
    camera_target.look[0] = lx;
    camera_target.look[1] = -ly;
    camera_target.look[2] = lz;
    camera_target.follow_speed = speed;
    double d = damping;
    if (d > 1.0) d = 1.0;
    if (d < 0.0) d = 0.0;
    camera_target.damping = d;
}

void camera_follow() {
    // The step size per call scales inversely with step_rate. Example: speed 0.6 at step_rate 60
    // gives g = 1. A negative speed snaps both points onto the target and zeroes both velocities;
    // with zero distance left, the step below then moves nothing.
    double g = 100.0 * camera_target.follow_speed / step_rate;
    if (g < 0) {
        for (int i = 0; i < 3; ++i) {
            camera_position[i] = camera_target.eye[i];
            camera_look_point[i] = camera_target.look[i];
            camera_eye_velocity[i] = 0;
            camera_look_velocity[i] = 0;
        }
        g = 0.01;
    }
    double* points[2] = {camera_position, camera_look_point};
    double* velocities[2] = {camera_eye_velocity, camera_look_velocity};
    const double* targets[2] = {camera_target.eye, camera_target.look};
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < 3; ++i) {
            // Each step adds g/20 of the remaining distance to the velocity, caps it at ±g, then
            // scales it by damping. Example: g = 1, target 10 away, velocity 0: 0.5 is capped to
            // 0.5, and damping 0.9 gives 0.45. With damping 0 the point never moves.
            double v = velocities[p][i] + g * (targets[p][i] - points[p][i]) / 20.0;
            if (v > g) v = g;
            if (v < -g) v = -g;
            v *= camera_target.damping;
            velocities[p][i] = v;
            points[p][i] += v;
        }
    }
    // The third angle is passed through: look_angles never computes it.
    look_angles(float(camera_position[0]), float(camera_position[1]), float(camera_position[2]),
                float(camera_look_point[0]), float(camera_look_point[1]), float(camera_look_point[2]),
                &camera_angles[0], &camera_angles[1], &camera_angles[2]);
}

void look_angles(float ex, float ey, float ez, float lx, float ly, float lz, float* pitch,
                 float* yaw, float* third) {
    const float inputs[6] = {ex, ey, ez, lx, ly, lz};
    bool same = true;
    // The comparison is exact, so a NaN input never matches and always recomputes.
    for (int i = 0; i < 6; ++i) same = same && inputs[i] == look_angles_memo.inputs[i];
    if (same) {
        *pitch = look_angles_memo.results[0];
        *yaw = look_angles_memo.results[1];
        *third = look_angles_memo.results[2];
        return;
    }
    // The eye is in eye form (-x), the look point in look form (x): their sum is the
    // world x difference.
    const double dx = double(ex) + double(lx);
    const double dz = double(lz) - double(ez);
    const double y = look_yaw_of(dx, dz);
    const double h = std::sqrt(dx * dx + dz * dz);
    // Elevation magnitude in degrees. Example: a rise of 1 over a level distance of 1 gives
    // atan(1) × 57.3248 ≈ 45.02, not 45. An eye straight above or below the point (h = 0) gives 0.
    const double b = h > 0 ? std::atan(std::fabs(double(ly) - double(ey)) / h) * degrees_per_radian : 0.0;
    // The sign comes from the stored camera points, not from the arguments: callers
    // that aim a light place it in camera_position first.
    double p = 0.0;
    // Equal heights leave pitch 0. A look point below the eye gives 360 − b, e.g. 314.98.
    if (camera_look_point[1] > camera_position[1])
        p = b;
    else if (camera_look_point[1] < camera_position[1])
        p = 360.0 - b;
    *pitch = float(p);
    *yaw = float(y);
    for (int i = 0; i < 6; ++i) look_angles_memo.inputs[i] = inputs[i];
    look_angles_memo.results[0] = *pitch;
    look_angles_memo.results[1] = *yaw;
    look_angles_memo.results[2] = *third;
}

double look_yaw_of(double dx, double dz) {
    // Example: dx = 1, dz = 1 gives w ≈ 45.02. The branches below then give 45.02; with dx = −1
    // they give 314.98; with dz < 0 and dx < 0 they give 180 + w.
    const double w = std::fabs(dz) > 0 ? std::atan(std::fabs(dx) / std::fabs(dz)) * degrees_per_radian : 0.0;
    if (dz > 0) return dx >= 0 ? w : 360.0 - w;
    if (dz == 0) return dx >= 0 ? 90.0 : 270.0;
    return dx < 0 ? 180.0 + w : 180.0 - w;
}

void camera_apply() { camera_load(true); }

int render_square_side() {
    // Example: copy_texture_size 512 with height 600 gives 512. A zero or negative result becomes
    // 1, so the viewport is never empty.
    const int side = copy_texture_size < screen_height ? copy_texture_size : screen_height;
    return side > 0 ? side : 1;
}

void camera_apply_rt() {
    camera_load(false);
    // When post_effects is −1, the render target is the full screen, which is the same viewport
    // camera_load set.
    if (post_effects == -1) {
        glViewport(0, 0, screen_width, screen_height);
    } else {
        const int side = render_square_side();
        glViewport(0, 0, side, side);
    }
}
