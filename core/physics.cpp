// Physics: once per frame the objects that opt in get gravity, stand on the terrain,
// report hard landings, are pushed out of solid objects and move by their velocity.
#include "core/physics.h"

#include <cmath>

#include "core/collision.h"
#include "core/collision_grid.h"
#include "core/geometry.h"
#include "core/player.h"
#include "core/terrain_queries.h"
#include "graphics/shadow_stage.h"

float impact_threshold = 2.3f;
float gravity[3] = {0.0f, -0.3f, 0.0f};

namespace {

constexpr int pair_scan_limit = 6;        // scans of one object per step
constexpr int pair_hits_per_scan = 4;     // one more contacted object restarts the scan
constexpr int repeat_test_limit = 255;    // further meshes of one contacted object
constexpr float bounce_restitution = 0.34f;

bool obstacle(int k) { return solid_flag[k] && object_header[k].loaded == 1; }

// Candidates of the pair scan, ascending: the solid objects the grid cannot rule out for
// i where it stands now.
int16_t scan_candidates[object_slot_count];

int scan_candidates_gather(int i) {
    collision_hull hull;
    const collision_hull_kind kind = collision_hull_of(i, &hull);
    return collision_grid_gather(kind, hull, i, scan_candidates);
}

// Pushes i out of every solid object it touches, mesh after mesh, in slot order. Five
// contacted objects restart the scan, so that an object wedged between several is looked
// at again from its new place; six scans end it.
//
// Only the grid's candidates are tested: any other object would miss, and a miss changes
// nothing but last_hit_mesh. Every contact moves i, so the candidates are gathered again
// from where it went and the scan goes on after the contacted slot.
void pair_scan(int i) {
    const int top = collision_grid_below(object_slot_count, i);
    int count = scan_candidates_gather(i);
    int c = 0;
    int next = 0;          // the slot a scan of every object would look at next
    int last_tested = -1;  // in the current scan
    int scan = 1;
    int hits = 0;
    for (;;) {
        while (c < count && scan_candidates[c] < next) ++c;
        if (c == count) break;
        const int k = scan_candidates[c];
        last_tested = k;
        last_hit_mesh = 0;
        if (!collision_test(i, k, 1, 0, 1)) {
            ++c;
            continue;
        }
        for (int n = 0; n < repeat_test_limit && last_hit_mesh <= collision_mesh_last; ++n)
            if (!collision_test(i, k, 1, 0, last_hit_mesh + 1)) break;
        next = k + 1;
        if (++hits > pair_hits_per_scan) {
            if (scan == pair_scan_limit) return;
            ++scan;
            hits = 0;
            next = 0;
            last_tested = -1;
        }
        count = scan_candidates_gather(i);
        c = 0;
    }
    // A scan of every object would end on a miss against the highest one, which leaves
    // last_hit_mesh at that object's mesh count: the same test, repeated here.
    if (top >= 0 && last_tested != top) {
        last_hit_mesh = 0;
        collision_test(i, top, 1, 0, 1);
    }
}

void landing_test(float vy) {
    if (impact_threshold > 0 && vy < -impact_threshold) {
        impact_event = 1;
        colour_fade.current[1] *= 0.5f;
        colour_fade.current[2] *= 0.5f;
    }
}

// Bounce mode on the ground: slopes speed the object up downhill, the fall reverses
// with a loss.
void bounce_ground(float* v, float slope_a, float slope_b) {
    if (slope_a != 0) v[0] += v[0] * 0.5f * sine_of_degrees(std::trunc(slope_a));
    if (slope_b != 0) v[2] += v[2] * 0.5f * sine_of_degrees(std::trunc(slope_b));
    v[1] *= -bounce_restitution;
}

// One step's move by the velocity (world z lowers the stored z).
void velocity_move(float* p, const float* v, double r) {
    p[0] = float(p[0] + v[0] * 6 / r);
    p[1] = float(p[1] + v[1] * 6 / r);
    p[2] = float(p[2] - v[2] * 6 / r);
}

// Bounce mode after the pair scan: where a push-out moved the object against its
// velocity, that component reverses with the same loss as on the ground; then the
// object moves by its velocity. pushed is the stored-frame move of the pair scan.
void bounce_move(float* p, float* v, const float* pushed, double r) {
    const float world_push[3] = {pushed[0], pushed[1], -pushed[2]};
    for (int k = 0; k < 3; ++k)
        if (world_push[k] * v[k] < 0) v[k] *= -bounce_restitution;
    velocity_move(p, v, r);
}

void object_step(int i, double r) {
    float* p = mesh_transform[i][0].position;
    float* v = object_velocity[i];
    const float y0 = p[1];
    float h = 0, slope_a = 0, slope_b = 0;  // off the map the floor is the water line
    terrain_height_at(p[0], -p[2], &h, &slope_a, &slope_b);

    if (pick_state.hit && i == player_object) {
        for (int k = 0; k < 3; ++k) v[k] = float(gravity[k] * 48 / r);
    } else if (gravity_flag[i]) {
        for (int k = 0; k < 3; ++k) v[k] = float(v[k] + gravity[k] * 6 / r);
    }

    const bool bounce = ground_follow_flag[i] != 0;
    if (h > p[1]) {
        p[1] = h;
        if (bounce) {
            bounce_ground(v, slope_a, slope_b);
        } else if (v[1] < 0) {
            landing_test(v[1]);
            v[1] = 0;
        }
    }

    const float before_scan[3] = {p[0], p[1], p[2]};
    pair_scan(i);
    if (bounce) {
        const float pushed[3] = {p[0] - before_scan[0], p[1] - before_scan[1],
                                 p[2] - before_scan[2]};
        bounce_move(p, v, pushed, r);
        return;
    }
    if (!gravity_flag[i]) return;
    if (p[1] > y0 && v[1] < 0) v[1] = 0;
    velocity_move(p, v, r);
    // Resting objects keep the height they had: without this a body on a box would
    // sink and be lifted on alternate frames.
    if (v[1] == 0) p[1] = y0;
}

// True when the object touches some other solid, loaded object where it stands.
bool touches_any(int o) {
    for (int k = 0; k < object_slot_count; ++k) {
        if (k == o || !obstacle(k)) continue;
        last_hit_mesh = 0;
        if (collision_test(o, k, 0, 0, 1)) return true;
    }
    return false;
}

}  // namespace

void physics_step() {
    const double r = step_rate;
    if (!(r > 0) || !std::isfinite(r)) return;  // a broken clock moves nothing
    // Objects step one after another and each meets the others where they are now: the
    // grid follows every object as soon as its step is done. It is built for the first
    // object that steps, so a frame in which none does leaves the solid objects alone.
    bool grid_built = false;
    for (int i = 1; i < object_slot_count; ++i) {
        if (!(solid_flag[i] && physics_flag[i] && object_header[i].loaded == 1)) continue;
        if (!grid_built) {
            collision_grid_build(-1);
            grid_built = true;
        }
        object_step(i, r);
        collision_grid_update(i);
    }
}

void collision_step_up(int o) {
    if (o < 0 || o >= object_slot_count) return;
    float* p = mesh_transform[o][0].position;
    const float saved[3] = {p[0], p[1], p[2]};
    if (!touches_any(o)) return;
    p[1] = saved[1] + 0.4f;
    if (touches_any(o)) {
        const float* rot = mesh_transform[o][0].rotation;
        float ax = 360.0f - rot[0];
        float ay = 360.0f - rot[1];
        wrap_angle(&ax);
        wrap_angle(&ay);
        const float reach = 0.5f * cosine_of_degrees(ax);
        p[0] = saved[0] + reach * sine_of_degrees(ay);
        p[1] = saved[1] + 1.0f;
        p[2] = saved[2] - reach * cosine_of_degrees(ay);
        if (!touches_any(o)) object_velocity[o][1] = 0.6f;
    }
    p[0] = saved[0];
    p[1] = saved[1];
    p[2] = saved[2];
}
