// The coarse voxel shadow grid around the eye: cells of points, the marked rays behind
// caster vertices, the fading of marks and the shade of receiver vertices.
#include "graphics/voxel_grid.h"

#include <cmath>

#include "core/camera.h"
#include "graphics/mesh_renderer.h"

uint8_t voxel_shadow_grid[voxel_grid_cells];
float voxel_grid_origin[3] = {0, 0, 0};
extern const uint8_t voxel_shadows_on = 0;
extern const uint8_t voxel_marking_on = 0;
float voxel_last_point[3] = {-99999.0f, -99999.0f, -99999.0f};
int8_t voxel_mark_phase = 0;
uint16_t voxel_decay_phase = 0;

namespace {

constexpr int centre_i = 48;
constexpr int centre_j = 24;
constexpr int centre_k = 48;
constexpr uint8_t marked = 255;
constexpr float degrees_per_radian = 57.324840764f;  // 180 / 3.14, as look_angles has it

// Whole-number difference of a coordinate to the origin's, or false when either is not
// finite or the difference is far beyond any grid (so that no cast can overflow).
bool whole_difference(float p, float o, int32_t* out) {
    if (!std::isfinite(p) || !std::isfinite(o)) return false;
    const double d = std::trunc(double(p)) - std::trunc(double(o));
    if (d < -1000.0 || d > 1000.0) return false;
    *out = static_cast<int32_t>(d);
    return true;
}

// Sine-table entry of whole degrees, wrapped into 0..359.
int table_degrees(float angle) {
    int d = static_cast<int>(std::trunc(angle)) % 360;
    if (d < 0) d += 360;
    return d;
}

}  // namespace

int32_t voxel_cell_of(const float origin[3], float x, float y, float z) {
    int32_t dx = 0, dy = 0, dz = 0;
    if (!whole_difference(x, origin[0], &dx) || !whole_difference(y, origin[1], &dy) ||
        !whole_difference(z, origin[2], &dz))
        return -1;
    const int32_t i = dx + centre_i, j = dy + centre_j, k = dz + centre_k;
    if (i < 1 || i >= voxel_grid_side_x || j < 1 || j >= voxel_grid_side_y || k < 1 || k >= voxel_grid_side_z)
        return -1;
    return (i * voxel_grid_side_y + j) * voxel_grid_side_z + k;
}

int voxel_cell_mark(uint8_t* grid, const float origin[3], float x, float y, float z) {
    const int32_t cell = voxel_cell_of(origin, x, y, z);
    if (cell < 0) return 0;
    grid[cell] = marked;
    return 1;
}

float voxel_shade_of(const uint8_t* grid, const float origin[3], float x, float y, float z) {
    const int32_t cell = voxel_cell_of(origin, x, y, z);
    return cell >= 0 && grid[cell] != 0 ? 0.1f : 1.0f;
}

int voxel_mark_due(float last_point[3], int8_t* phase, float x, float y, float z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;
    // The whole parts are compared with the stored point as it was given: only a last
    // point with whole-number coordinates can match.
    if (std::trunc(x) == last_point[0] && std::trunc(y) == last_point[1] && std::trunc(z) == last_point[2])
        return 0;
    last_point[0] = x;
    last_point[1] = y;
    last_point[2] = z;
    *phase = static_cast<int8_t>(*phase + 1);
    if (*phase == 1) return 0;
    *phase = 0;
    return 1;
}

int voxel_ray_step(const float light_eye[3], float x, float y, float z, float step[3]) {
    step[0] = step[1] = step[2] = 0;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(light_eye[i])) return 0;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;
    float pitch = 0, yaw = 0, third = 0;
    look_angles(light_eye[0], light_eye[1], light_eye[2], x, y, z, &pitch, &yaw, &third);
    if (!std::isfinite(yaw)) return 0;
    // The pitch comes from the two points themselves (look_angles takes its sign from
    // the camera): a point below the light sends the ray further down.
    const double dx = double(x) + light_eye[0];
    const double dz = double(z) - light_eye[2];
    const double h = std::sqrt(dx * dx + dz * dz);
    const double rise = double(y) - light_eye[1];
    double b = 0;
    if (h > 0)
        b = std::atan(std::fabs(rise) / h) * degrees_per_radian;
    else if (rise != 0)
        b = 90;
    if (!std::isfinite(b)) return 0;
    pitch = static_cast<float>(rise < 0 ? 360.0 - b : (rise > 0 ? b : 0.0));
    const int p = table_degrees(pitch + 180.0f);
    const int w = table_degrees(yaw);
    const float c = sine_table.cosines[p];
    const float s = sine_table.sines[p];
    step[0] = -c * sine_table.sines[w];
    step[1] = -s;
    step[2] = -c * sine_table.cosines[w];
    return 1;
}

int voxel_ray_mark(uint8_t* grid, const float origin[3], const float light_eye[3], float x, float y,
                   float z) {
    float d[3];
    if (!voxel_ray_step(light_eye, x, y, z, d)) return 0;
    float p[3] = {x + 2 * d[0], y + 2 * d[1], z + 2 * d[2]};
    int count = voxel_cell_mark(grid, origin, p[0], p[1], p[2]);
    for (int n = 0; n < 6; ++n) {
        for (int i = 0; i < 3; ++i) p[i] += d[i];
        count += voxel_cell_mark(grid, origin, p[0], p[1], p[2]);
    }
    return count;
}

void voxel_grid_fade(uint8_t* grid) {
    for (int c = 0; c < voxel_grid_cells; ++c) {
        const int v = grid[c];
        if (v == 0) continue;
        grid[c] = v - 64 < 128 ? 0 : static_cast<uint8_t>(v - 64);
    }
}

int voxel_decay_due(uint16_t* phase) {
    *phase = static_cast<uint16_t>(*phase + 1);
    if (*phase < 2) return 0;
    *phase = 0;
    return 1;
}

void voxel_grid_decay() {
    if (!voxel_shadows_on) return;
    for (int i = 0; i < 3; ++i) voxel_grid_origin[i] = static_cast<float>(-camera_position[i]);
    if (voxel_marking_on && voxel_decay_due(&voxel_decay_phase)) voxel_grid_fade(voxel_shadow_grid);
}

void voxel_grid_mark_ray(float x, float y, float z) {
    if (!voxel_marking_on) return;
    if (!voxel_mark_due(voxel_last_point, &voxel_mark_phase, x, y, z)) return;
    voxel_ray_mark(voxel_shadow_grid, voxel_grid_origin, shadow_lights[0].eye, x, y, z);
}

float voxel_grid_shade(float x, float y, float z) {
    return voxel_shade_of(voxel_shadow_grid, voxel_grid_origin, x, y, z);
}

void voxel_triangle_mark(int object, const float* vertex) {
    if (object < 0 || object >= object_slot_count || !voxel_shadow_flags[voxel_flag_caster][object]) return;
    // Every cel loop places the vertex the same way, adding the stored position.
    const float* p = mesh_transform[object][0].position;
    voxel_grid_mark_ray(vertex[5] + p[0], vertex[6] + p[1], vertex[7] + p[2]);
}

float voxel_cel_intensity(int object, const float* modelview, const float* vertex) {
    const float* light = cel_light_direction;
    if (object < 0 || object >= object_slot_count)
        return cel_intensity(modelview, vertex[2], vertex[3], vertex[4], light);
    float s = 1.0f;
    if (voxel_shadow_flags[voxel_flag_receiver][object]) {
        const float* p = mesh_transform[object][0].position;
        s = voxel_grid_shade(vertex[5] + p[0], vertex[6] + p[1], vertex[7] + p[2]);
    }
    if (voxel_shadow_flags[voxel_flag_self_lit][object]) return s;
    const float shaded[3] = {light[0], light[1], light[2] * s};
    return cel_intensity(modelview, vertex[2], vertex[3], vertex[4], shaded);
}
