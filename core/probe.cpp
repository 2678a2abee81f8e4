// Probe queries (the cube of slot 7 marched along a heading), parent links, picking and
// the view switch.
#include "core/probe.h"

#include <cmath>
#include <cstring>

#include "core/collision.h"
#include "core/collision_grid.h"
#include "core/geometry.h"
#include "core/object_table.h"
#include "core/player.h"

pick_state_record pick_state;
int32_t pick_candidates[pick_candidate_count];
view_switch_record view_switch;

namespace {

constexpr double radians_per_degree = M_PI / 180.0;

// Stored angle of an angle: wrapped into 0..360, then 360 minus it.
float stored_of(float angle) {
    wrap_angle(&angle);
    return 360.0f - angle;
}

// The same stored angle written back in its wrapped form.
float stored_rewrap(float stored) { return stored_of(360.0f - stored); }

// Slot 0 and numbers outside the table count as unset.
bool slot_set(int object) { return object > 0 && object < object_slot_count; }

void visible_set(int object, int value) {
    if (slot_set(object)) object_header[object].visible = value;
}

struct probe_march {
    float start[3];  // stored frame, after the offset
    float step[3];   // one move: half_size along the direction
    float half_size;
    int steps;
};

// Loads the probe cube at world (x, y, z) and moves it by the offset; false (probe
// parked) when the march could never meet anything.
bool probe_prepare(float x, float y, float z, float pitch, float yaw, float roll, float offset,
                   int steps, float half_size, probe_march* march) {
    object_header[probe_object].mesh_count = 1;
    mesh_bounds_entry& box = mesh_bounds[probe_object][1];
    for (int k = 0; k < 3; ++k) {
        box.max[k] = half_size;
        box.min[k] = -half_size;
    }
    float* p = mesh_transform[probe_object][0].position;
    p[0] = x;
    p[1] = y;
    p[2] = -z;
    float* rotation = mesh_transform[probe_object][0].rotation;
    rotation[0] = stored_of(pitch);
    rotation[1] = stored_of(yaw);
    rotation[2] = stored_of(roll);

    const double a = pitch * radians_per_degree, b = yaw * radians_per_degree;
    const float direction[3] = {float(std::cos(a) * std::sin(b)), float(std::sin(a)),
                                float(-std::cos(a) * std::cos(b))};
    march->half_size = half_size;
    march->steps = steps;
    for (int k = 0; k < 3; ++k) {
        p[k] += offset * direction[k];
        march->start[k] = p[k];
        march->step[k] = half_size * direction[k];
    }
    // A non-finite start, heading or size never touches anything: no march at all.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(p[k]) || !std::isfinite(direction[k])) return false;
    return std::isfinite(half_size) && steps > 0;
}

void probe_place(const float* at) {
    float* p = mesh_transform[probe_object][0].position;
    for (int k = 0; k < 3; ++k) p[k] = at[k];
}

void probe_position_after(const probe_march& march, int64_t n, float* at) {
    for (int k = 0; k < 3; ++k) at[k] = probe_axis_after(march.start[k], march.step[k], n);
}

// The probe where the march's last step leaves it.
void probe_place_last(const probe_march& march) {
    float at[3];
    probe_position_after(march, march.steps, at);
    probe_place(at);
}

void probe_park() {
    object_header[probe_object].mesh_count = 0;
    float* p = mesh_transform[probe_object][0].position;
    p[0] = p[1] = p[2] = 0.0f;
    float* rotation = mesh_transform[probe_object][0].rotation;
    rotation[0] = rotation[1] = rotation[2] = 360.0f;
}

// The cube's interval on one axis with its centre at x, from the sums the collision
// test makes.
void probe_interval(float x, int axis, float* low, float* high) {
    const mesh_bounds_entry& box = mesh_bounds[probe_object][1];
    const float a = x + box.min[axis], b = x + box.max[axis];
    *low = a < b ? a : b;
    *high = a < b ? b : a;
}

// The first n in 0..limit - 1 where a test that turns true once and stays true holds;
// limit when it never does.
template <typename test_fn>
int64_t first_true(int64_t limit, test_fn test) {
    int64_t low = 0, high = limit;
    while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        if (test(mid)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

// The steps first..last of the march (within 1..steps) outside which the cube lies
// wholly beside the box on some axis; false when there are none. Each coordinate of the
// march only ever moves one way (adding the same float again never turns back), so on
// each axis the cube is beside the box for a run of first steps, or of last steps, or
// both, and the steps in between are found by bisection.
bool probe_window(const probe_march& march, const collision_hull& box, int64_t* first, int64_t* last) {
    const int64_t limit = int64_t(march.steps) + 1;
    int64_t from = 1, to = march.steps;
    for (int k = 0; k < 3; ++k) {
        auto below = [&](int64_t n) {
            float low, high;
            probe_interval(probe_axis_after(march.start[k], march.step[k], n), k, &low, &high);
            return high < box.min[k];
        };
        auto above = [&](int64_t n) {
            float low, high;
            probe_interval(probe_axis_after(march.start[k], march.step[k], n), k, &low, &high);
            return low > box.max[k];
        };
        int64_t enter = 0, leave = limit;
        if (march.step[k] > 0) {
            enter = first_true(limit, [&](int64_t n) { return !below(n); });
            leave = first_true(limit, above);
        } else if (march.step[k] < 0) {
            enter = first_true(limit, [&](int64_t n) { return !above(n); });
            leave = first_true(limit, below);
        } else if (below(0) || above(0)) {
            return false;
        }
        if (enter > from) from = enter;
        if (leave - 1 < to) to = leave - 1;
    }
    *first = from;
    *last = to;
    return from <= to;
}

// Marches through the window of steps where the cube may reach the box, calling hit_at
// after each move until it reports contact. A march that stands still (every coordinate
// too large for its step) has nothing new to meet and ends.
template <typename hit_fn>
uint8_t probe_walk(const probe_march& march, const collision_hull& box, hit_fn hit_at) {
    int64_t first = 0, last = 0;
    if (!probe_window(march, box, &first, &last)) return 0;
    float at[3];
    probe_position_after(march, first, at);
    for (int64_t s = first; s <= last; ++s) {
        probe_place(at);
        ++probe_steps_tested;
        if (hit_at()) return 1;
        bool moved = false;
        for (int k = 0; k < 3; ++k) {
            const float next = at[k] + march.step[k];
            moved = moved || next != at[k];
            at[k] = next;
        }
        if (!moved) return 0;
    }
    return 0;
}

constexpr uint16_t mesh_unset = 0xFFFF;  // never a mesh number

// Candidates of one step of probe_hits_any, ascending.
int16_t probe_candidates[object_slot_count];

// 2^e for the exponents of floats, built straight from the bits of a double.
double power_of_two(int e) {
    const uint64_t bits = uint64_t(e + 1023) << 52;
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    return d;
}

// The magnitudes that share one float spacing around |x|: [low, high), with the spacing.
// Below 2^-125 the spacing is the smallest one throughout.
void spacing_region(float x, double* low, double* high, double* spacing) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    const int exponent = int((bits >> 23) & 0xFF) - 127;  // of |x| in 2^e .. 2^(e+1)
    if (exponent < -126) {  // the smallest floats: one spacing all the way up to 2^-125
        *low = 0;
        *high = 0x1p-125;
        *spacing = 0x1p-149;
        return;
    }
    *low = power_of_two(exponent);
    *high = power_of_two(exponent + 1);
    *spacing = power_of_two(exponent - 23);
}

// True when the exact sum x + step lies inside x's spacing region, a spacing away from
// both ends, on x's side of zero.
bool step_inside_region(float x, float step) {
    if (x == 0) return false;
    double low, high, u;
    spacing_region(x, &low, &high, &u);
    const double sum = (x < 0 ? -1.0 : 1.0) * (double(x) + double(step));
    return sum >= low + u && sum <= high - u;
}

}  // namespace

int64_t probe_steps_tested = 0;

// Inside one spacing region every sum rounds to a multiple of the spacing u. With step
// = (n + f) u the result moves by round(n + f) u whatever x is, unless f is one half:
// then the tie goes to the even multiple, so after one such step x is even and every
// further step moves it by the same even count. Two steps inside the region therefore
// fix the move of all the following ones while their sums stay inside, and those are
// taken at once. Each region is crossed with a few single steps and one jump.
float probe_axis_after(float x, float step, int64_t n) {
    int inside = 0;  // consecutive single steps whose sums stayed inside one region
    float previous = x;
    while (n > 0) {
        if (inside >= 2) {
            inside = 0;
            const double sign = x < 0 ? -1.0 : 1.0;
            const double move = sign * (double(x) - double(previous));
            const double at = sign * double(x), d = sign * double(step);
            double low, high, u;
            spacing_region(x, &low, &high, &u);
            // Jumps of m steps whose last sum at + (m - 1) move + d stays inside.
            const double room = move > 0 ? (high - u - at - d) / move : (at + d - low - u) / -move;
            const double m = std::floor(room);  // one short of the bound: a margin
            if (m >= 1) {
                const int64_t jump = m < double(n) ? int64_t(m) : n;
                x = float(double(x) + double(jump) * (double(x) - double(previous)));
                n -= jump;
                continue;
            }
        }
        const float next = x + step;
        --n;
        if (next == x || next != next) return next;  // stands still (or is lost) for good
        inside = step_inside_region(x, step) ? inside + 1 : 0;
        previous = x;
        x = next;
    }
    return x;
}

uint8_t probe_hits_object(int object, float x, float y, float z, float pitch, float yaw,
                          float roll, float offset, int steps, float half_size) {
    probe_march march;
    probe_steps_tested = 0;
    uint8_t hit = 0;
    if (probe_prepare(x, y, z, pitch, yaw, roll, offset, steps, half_size, &march) &&
        object >= 0 && object < object_slot_count) {
        if (object == probe_object) {
            // The probe against itself meets when on every axis centre - half <= centre +
            // half. With a half size of 0 or more that holds at once; below 0 only where
            // both sums round to the centre, and there the step (no larger than the half
            // size) is lost too, so the probe stands still from then on. Either way the
            // last step answers for the march.
            probe_place_last(march);
            probe_steps_tested = 1;
            hit = collision_test(probe_object, object, 0, 0, 1);
        } else {
            collision_hull box;
            if (collision_hull_of(object, &box) != hull_none)
                hit = probe_walk(march, box, [&] { return collision_test(probe_object, object, 0, 0, 1); });
            if (!hit) {
                // A march of every step would end on a miss at the last one: the same
                // test leaves last_hit_mesh as that one would.
                probe_place_last(march);
                collision_test(probe_object, object, 0, 0, 1);
            }
        }
    }
    probe_park();
    return hit;
}

int probe_hits_any(float x, float y, float z, float pitch, float yaw, float roll, float offset,
                   int steps, float half_size) {
    probe_march march;
    probe_steps_tested = 0;
    int hit = 0;
    if (probe_prepare(x, y, z, pitch, yaw, roll, offset, steps, half_size, &march)) {
        collision_grid_build(probe_object);
        collision_hull extent;
        if (collision_grid_extent(&extent)) {
            hit = probe_walk(march, extent, [] {
                collision_hull hull;
                const collision_hull_kind kind = collision_hull_of(probe_object, &hull);
                const int count = collision_grid_gather(kind, hull, probe_object, probe_candidates);
                for (int n = 0; n < count; ++n)
                    if (collision_test(probe_object, probe_candidates[n], 0, 0, 1)) return true;
                return false;
            });
        }
        if (!hit) {
            // A march of every step would end on misses against every target at the last
            // step; the highest one that leaves a mesh number behind decides last_hit_mesh.
            probe_place_last(march);
            const uint16_t before = last_hit_mesh;
            bool left = false;
            for (int t = collision_grid_below(object_slot_count, probe_object); t >= 0 && !left;
                 t = collision_grid_below(t, probe_object)) {
                last_hit_mesh = mesh_unset;
                collision_test(probe_object, t, 0, 0, 1);
                left = last_hit_mesh != mesh_unset;
            }
            if (!left) last_hit_mesh = before;
        }
    }
    probe_park();
    return hit;
}

void apply_object_links() {
    for (int j = 0; j < object_slot_count; ++j) {
        const int parent = parent_slot[j];
        if (parent == 0 || parent >= object_slot_count) continue;
        mesh_transform_entry& child = mesh_transform[j][0];
        const mesh_transform_entry& from = mesh_transform[parent][0];
        if (link_flags[j][link_position])
            for (int k = 0; k < 3; ++k) child.position[k] = from.position[k];
        if (link_flags[j][link_yaw]) {
            child.rotation[0] = stored_rewrap(child.rotation[0]);
            child.rotation[1] = stored_rewrap(from.rotation[1]);
            child.rotation[2] = stored_rewrap(child.rotation[2]);
        }
        if (link_flags[j][link_pitch_roll]) {
            child.rotation[0] = stored_rewrap(from.rotation[0]);
            child.rotation[1] = stored_rewrap(child.rotation[1]);
            child.rotation[2] = stored_rewrap(from.rotation[2]);
        }
    }
}

uint8_t pick_test() {
    for (int n = 0; n < pick_candidate_count && pick_candidates[n] != 0; ++n) {
        visible_set(pick_state.object, 0);
        visible_set(player_object, 1);
        if (collision_test(player_object, pick_candidates[n], 0, 0, 1)) {
            visible_set(pick_state.object, 1);
            visible_set(player_object, 0);
            pick_state.hit = 1;
            break;
        }
    }
    return pick_state.hit;
}

void follow_held_object() {
    if (!pick_state.enabled) return;
    pick_state.hit = 0;
    pick_test();
    const int held = pick_state.object;
    if (!slot_set(held) || player_object < 0 || player_object >= object_slot_count) return;
    mesh_transform_entry& pick = mesh_transform[held][0];
    const mesh_transform_entry& player = mesh_transform[player_object][0];
    for (int k = 0; k < 3; ++k) pick.position[k] = player.position[k];
    pick.rotation[0] = stored_rewrap(pick.rotation[0]);
    pick.rotation[1] = stored_rewrap(player.rotation[1]);
    pick.rotation[2] = stored_rewrap(player.rotation[2]);
}

int picking_set(uint8_t on, const int32_t* candidates, uint16_t pick_object) {
    if (pick_object >= object_slot_count) return object_refused;
    if (on && candidates)
        for (int n = 0; n < pick_candidate_count && candidates[n] != 0; ++n)
            if (!object_slot_valid(candidates[n])) return object_refused;
    pick_state.enabled = on;
    pick_state.object = pick_object;
    if (on)
        for (int n = 0; n < pick_candidate_count; ++n)
            pick_candidates[n] = candidates ? candidates[n] : 0;
    return object_ok;
}

int view_switch_arm(uint8_t armed, int object) {
    if (armed && !object_slot_valid(object)) return object_refused;
    view_switch.armed = armed;
    if (armed) view_switch.object = static_cast<uint16_t>(object);
    return object_ok;
}

void view_switch_apply() {
    if (function_key_held[0] && view_switch.armed) view_switch.mode = 1;
    if (function_key_held[1] && view_switch.armed) view_switch.mode = 0;
    if (view_switch.mode) {
        visible_set(pick_state.object, 0);
        visible_set(player_object, 0);
        visible_set(view_switch.object, 1);
        return;
    }
    visible_set(view_switch.object, 0);
    const bool held = pick_state.hit != 0;
    visible_set(pick_state.object, held ? 1 : 0);
    visible_set(player_object, held ? 0 : 1);
}
