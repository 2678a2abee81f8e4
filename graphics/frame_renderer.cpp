// The frame renderer: render_frame with its opening updates (frame clock, colour fade,
// sky, cel cadence), the distance-sorted draw list, the object walk with the shadow,
// terrain and depth-of-field hooks, and the passes after the walk up to the swap.
#include "graphics/frame_renderer.h"

#include <GL/glew.h>
#include <GL/glut.h>
#ifndef _WIN32
#include <sys/time.h>
#endif

#include <cmath>
#include <cstdint>
#include <ctime>

#include "core/camera.h"
#include "core/deformation.h"
#include "core/files.h"
#include "core/follow.h"
#include "core/geometry.h"
#include "core/input.h"
#include "core/keyframes.h"
#include "core/map_loader.h"
#include "core/physics.h"
#include "core/probe.h"
#include "graphics/gl_state.h"
#include "graphics/hud.h"
#include "graphics/lights.h"
#include "graphics/mesh_renderer.h"
#include "graphics/overlay_layers.h"
#include "graphics/particles.h"
#include "graphics/render_targets.h"
#include "graphics/terrain.h"
#include "graphics/text_lines.h"
#include "graphics/vertex_buffers.h"
#include "graphics/voxel_grid.h"
#include "show/command_file/command_file.h"
#ifdef _WIN32
#include "platform/win32/display_services.h"
#endif

// Constant: the opening, the walk and render_frame read these switches every frame, so each switch
// picks the same path in every frame.
const render_switch_record render_switches = {1, 1, 1, 1, 1, 1, 1, 48.0f};
frame_clock_record frame_clock = {30, 0, 0.0, 0.0, 25.0f, 2000.0f};
// frame_rate is the measured rate. step_rate, its copy clamped to the clock's bounds, scales each
// per-frame step (the fade and the wobble phases).
double frame_rate = 40.0;
double step_rate = 40.0;
// Recomputed each frame from frame_rate by cel_refresh_interval_of. cel_refresh_counter cycles
// through 0..interval with it.
int32_t cel_refresh_interval = 3;
uint32_t cel_refresh_counter = 0;
// Cycles through 0..254, one step per frame.
uint8_t frame_byte = 0;
// Culls only objects from slot 200 up, by their eye distance.
float draw_distance = 400.0f;
// At 1, a mesh drawn at a non-zero truform level draws without vertex buffers.
const uint8_t truform_without_buffers = 1;
draw_list_record draw_list;
// Per slot: 1 when draw_list_build found the object inside its depth-of-field range this frame,
// else 0.
uint8_t dof_result[object_slot_count];

namespace {

constexpr int mesh_last = mesh_table_width - 1;  // meshes 1..254
// Sky objects: frame_opening moves each one to sky_position_of every frame.
constexpr int sky_slots[3] = {3, 4, 5};

#ifdef _WIN32
// The Windows C library's clock() counts milliseconds of wall time since the process
// started: both the frame clock and the show clock read it.
double frame_clock_now() { return double(clock()) * 1000.0 / CLOCKS_PER_SEC; }
constexpr frame_clock_units frame_clock_native = frame_clock_c_clock;
#else
// Wall time in milliseconds; clock_seconds subtracts clock_origin from it.
int64_t wall_milliseconds() {
    timeval now;
    gettimeofday(&now, nullptr);
    return int64_t{now.tv_sec} * 1000 + now.tv_usec / 1000;
}

// Wall time in seconds with a microsecond fraction; frame_clock_native tells frame_clock_measure
// to read it in these units.
double frame_clock_now() {
    timeval now;
    gettimeofday(&now, nullptr);
    return double(now.tv_sec) + double(now.tv_usec) / 1000000.0;
}
constexpr frame_clock_units frame_clock_native = frame_clock_wall;

// Taken while the program starts, before main.
const int64_t clock_origin = wall_milliseconds();
#endif

bool post_effects_on() { return post_effects > 0; }

// Clamps the stored count to 0..mesh_last, so per-mesh arrays of mesh_table_width entries always
// hold meshes 1..count.
int mesh_count_of(int object) {
    int n = object_header[object].mesh_count;
    if (n < 0) return 0;
    return n > mesh_last ? mesh_last : n;
}

// First vertex (x, y, z) of a pool triangle; the index must be inside the pool.
const float* first_vertex(int64_t triangle) { return triangle_pool[triangle]->f + 5; }

// Centre of a mesh's box placed by the object position, in the occluder test's frame.
void mesh_box_centre(int object, int mesh, float out[3]) {
    const mesh_bounds_entry& b = mesh_bounds[object][mesh];
    const float* p = mesh_transform[object][0].position;
    out[0] = (b.max[0] + b.min[0]) * 0.5f + p[0];
    out[1] = (b.max[1] + b.min[1]) * 0.5f + p[1];
    out[2] = (b.max[2] + b.min[2]) * 0.5f - p[2];
}

float distance_between(const float a[3], const float b[3]) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Zeroes the output first, so any angle look_angles does not write reads as 0.
void angles_toward(const float eye[3], const float point[3], float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    look_angles(eye[0], eye[1], eye[2], point[0], point[1], point[2], &out[0], &out[1], &out[2]);
}

// ---- The object walk ------------------------------------------------------------------

struct walk_entry {
    int slot;
    // Chosen by walk_pass_of: a normal pass draws the mesh itself, while the caster and flat
    // passes draw only their shadow forms.
    walk_pass pass;
    float d;  // eye distance; 0 for slots 0..199
};

// Modelview placement of the object: position, then the three stored angles; the held
// pick object turns by the player's heading instead.
void object_place(int s) {
    const mesh_transform_entry& t = mesh_transform[s][0];
    glPushMatrix();
    glTranslatef(t.position[0], t.position[1], t.position[2]);
    for (int i = 0; i < 3; ++i) draw_state.cull_origin[i] = t.position[i];
    if (pick_state.hit && pick_state.object != 0 && s == pick_state.object) {
        float b = t.rotation[1];
        wrap_angle(&b);
        float c = 360.0f - t.rotation[1];
        wrap_angle(&c);
        const double radians = M_PI / 180.0;
        const float z = float(360.0 - std::sin(b * radians) * t.rotation[0]);
        const float x = float(std::cos(c * radians) * t.rotation[0]);
        glRotatef(x, 1, 0, 0);
        glRotatef(z, 0, 0, 1);
        glRotatef(t.rotation[1], 0, 1, 0);
        return;
    }
    glRotatef(t.rotation[0], 1, 0, 0);
    glRotatef(t.rotation[1], 0, 1, 0);
    glRotatef(t.rotation[2], 0, 0, 1);
}

// The flattened dark copies of a flat-shadow entry, on top of the placement.
void flat_shadow_copies_draw(int s, float d, uint32_t first, uint32_t last) {
    const render_switch_record& sw = render_switches;
    if (!sw.flat_shadows || !flat_shadow_flag[s] || !(d < sw.flat_shadow_range)) return;
    for (int i = 1; i <= sw.flat_shadow_copies; ++i) {
        glPushMatrix();
        const float spread = 1.0f - 0.02f * i;
        glScalef(spread, 0.008f, spread);
        draw_state.override_on = 1;
        const float grey = 0.1f * sw.flat_shadow_copies;
        for (float& c : draw_state.override_colour) c = grey;
        if (black_texture_slot != 0) draw_state.primary_texture = black_texture_slot;
        draw_state.blend_mode = 4;
        draw_state.alpha = sw.flat_shadow_copies < 3 ? 0.4f : 0.2f;
        draw_state.outline_on = 0;
        draw_state.object_cel = 0;
        cel_refresh_parity[s] = uint8_t(s & 1);
        draw_mesh(first, last);
        glPopMatrix();
    }
    // Blend, alpha and the colour override go back to the values a plain mesh expects.
    draw_state.blend_mode = 0;
    draw_state.alpha = 1.0f;
    draw_state.override_on = 0;
    for (float& c : draw_state.override_colour) c = 1.0f;
}

// The range and occlusion tests return before object_place, so those paths push no matrix. Once
// the object is placed, every path reaches the glPopMatrix at the end. The draw-state fields set
// for this mesh are cleared there, so the next mesh starts plain.
void mesh_draw(const walk_entry& e, int m, const float eye[3], const walk_state& state) {
    const int s = e.slot;
    draw_state_record& ds = draw_state;
    const mesh_record_entry& rec = mesh_record[s][m];
    const int64_t first = rec.first_triangle, last = rec.last_triangle;
    if (!mesh_range_valid(first, first) || !mesh_range_valid(last, last)) return;
    if (occlusion_flag[s] && !occlusion_skip[s] && mesh_occluded(s, m, eye)) return;

    const float* position = mesh_transform[s][0].position;
    // Slots 0..80 keep the lights already selected; higher slots select by their position, z
    // negated.
    if (s > 80) lights_select(position[0], position[1], -position[2]);

    const float mesh_alpha = mesh_transform[s][m].alpha;
    // Example: alpha 0.5 draws blended at 0.5, while 0.02 or less, including 0, draws opaque at 1.
    if (mesh_alpha > 0.02f) {
        ds.alpha = mesh_alpha;
        ds.blend_mode = 1;
    } else {
        ds.alpha = 1.0f;
        ds.blend_mode = 0;
    }
    const int cel_mode = object_header[s].cel_mode;
    // cel_mode 1 gives neither cel shading nor outline. cel_mode 2 gives cel shading without an
    // outline. Any other value gives both.
    ds.object_cel = cel_mode != 1;
    ds.outline_on = cel_mode != 1 && cel_mode != 2;

    // A slot outside the id table draws with slot 0.
    auto texture_of = [](int64_t slot) {
        return slot >= 0 && slot < texture_id_capacity ? int32_t(slot) : 0;
    };
    ds.primary_texture = texture_of(rec.primary_texture);
    // A second texture turns cel shading off for this mesh. With cel_mode 0 it also outlines the
    // two-texture draw.
    if (rec.second_texture != 0) {
        ds.object_cel = 0;
        ds.two_texture = 1;
        ds.second_texture = texture_of(rec.second_texture);
        if (cel_mode == 0) ds.two_texture_outline = 1;
    }

    object_place(s);

    const outline_band band = outline_band_of(e.d, outline_range, outline_base_width);
    ds.outline_near = band.near;
    if (band.near) ds.outline_width = band.width;

    ds.use_buffers = object_header[s].buffers_valid ? 1 : 0;
    ds.object = uint32_t(s);
    ds.mesh = m;

    // The phases move once per drawn mesh, so several meshes advance them several times.
    long double* wobble = wobble_params[s];
    // Example: wobble[5] = 2 at a step rate of 40 gives 2 x 60 / 40 = 3 degrees per mesh draw; at
    // a step rate of 60 it gives 2.
    const long double wobble_step = wobble[5] * 60.0L / step_rate;
    wobble[2] = wobble_phase_next(wobble[2], wobble_step);
    wobble[3] = wobble_phase_next(wobble[3], wobble_step);

    bool temporary_buffers = false;
    // These buffers exist only for this draw and are deleted at the end. They are built for an
    // object without valid buffers under VP 1 whose cel refresh flag is set and that does not
    // wobble.
    if (ds.use_buffers == 0 && VP == 1 && cel_refresh_flag[s] && wobble_flag[s] == 0) {
        mesh_buffers_delete(s, m);
        build_mesh_vbos(s, m, first, last);
        object_header[s].buffers_valid = 1;
        temporary_buffers = true;
    }
    ds.use_buffers = object_header[s].buffers_valid ? 1 : 0;

    bool wobbled = false;
    // wobble_apply moves the pool vertices themselves, so buffers built before would show the
    // unmoved shape. Buffers are therefore off, and wobble_restore puts the vertices back after
    // the draw.
    if (wobble_flag[s] != 0 || wobble_mesh_flag[s * mesh_table_width + m] != 0) {
        wobbled = wobble_apply(first, last, float(wobble[0]), float(wobble[1]), float(wobble[2]),
                               float(wobble[3]), double(wobble[4])) != 0;
        ds.use_buffers = 0;
    }

    if (colour_override[s].on) {
        for (int i = 0; i < 3; ++i) ds.override_colour[i] = colour_override[s].colour[i];
        ds.override_on = 1;
    }

    const uint8_t object_mode = truform_mode[s];
    const uint8_t mesh_mode = truform_mesh_mode[s * mesh_table_width + m];
    // Truform turns on only from slot 100 up.
    if ((object_mode || mesh_mode) && truform_enabled == 1 && s >= 100) {
        const int level = truform_level_of(object_mode, mesh_mode, e.d, truform_distance);
        if (level != 0) {
            truform_on(level);
            if (truform_without_buffers == 1) ds.use_buffers = 0;
        }
    }

    // The receiver setup wraps the draw only once the light's view has closed (state 2) and a
    // caster was drawn.
    const bool shadow_map_in_use = state.shadow_state == 2 && state.shadow_used;
    if (shadow_map_in_use) shadow_receiver_before_draw(s, uint32_t(first), uint32_t(last));
    if (e.pass == walk_pass_normal) draw_mesh(uint32_t(first), uint32_t(last));

    ds.depth_lequal = 0;
    if (shadow_map_in_use) shadow_receiver_after_draw(s);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    if ((object_mode || mesh_mode) && truform_enabled == 1) truform_off();

    if (e.pass == walk_pass_caster) shadow_caster_draw(s, uint32_t(first), uint32_t(last));
    if (e.pass == walk_pass_flat) flat_shadow_copies_draw(s, e.d, uint32_t(first), uint32_t(last));

    if (temporary_buffers) {
        if (VP == 1) mesh_buffers_delete(s, m);
        object_header[s].buffers_valid = 0;
    }
    if (wobbled) wobble_restore(first, last);
    ds.use_buffers = 0;
    ds.override_on = 0;
    ds.two_texture = 0;
    ds.two_texture_outline = 0;
    glPopMatrix();
}

// The ground passes leave their last cell texture bound on unit 0. The mesh renderer
// takes a reset cache to mean that nothing is bound there and skips the bind for an
// untextured mesh, which would then sample the ground: unbind together with the reset.
void ground_texture_release() {
    glBindTexture(GL_TEXTURE_2D, 0);
    bind_cache_reset();
}

// Terrain passes 5 and 0 from inside the walk: drawn from the eye with the shadow
// texture off, the ground's texture released before the next mesh.
void terrain_in_walk_draw(const terrain_due& due) {
    if (due.suspend_units) shadow_units_suspend();
    draw_terrain(5);
    draw_terrain(0);
    if (due.suspend_units) shadow_units_resume();
    ground_texture_release();
}

// Walks draw_list in order. Each entry first passes the shadow transition: the view opens at the
// first caster and closes at the first normal entry. Then come the terrain check and the distance
// cull. Last come the depth-of-field step and the object's meshes, nearest first.
void object_walk(const float eye[3], bool shadows, walk_state* state) {
    const bool dof_on = post_effects_on() && render_switches.depth_of_field;
    const bool terrain_on = map_loaded == 1 && render_switches.terrain_in_walk;
    int32_t order[mesh_table_width];
    for (int k = 0; k < draw_list.count; ++k) {
        const int s = draw_list.slots[k];
        const bool caster = shadow_caster_flag[s] && shadows;
        walk_entry e{s, walk_pass_of(k, draw_list.sorted_count, caster, shadows), 0.0f};

        const shadow_transition step = walk_shadow_transition(state, e.pass);
        if (step == shadow_open) shadow_view_open();
        // Restart: k = -1 becomes 0 at the loop step, and shadow_state -1 lets the first caster
        // open the view again. terrain_drawn and the depth-of-field state are kept, so neither the
        // terrain nor that pass repeats.
        if (step == shadow_close && shadow_view_close() && !state->second_light) {
            // Once more from the top, the casters now drawn from the second light.
            state->second_light = 1;
            state->shadow_used = 0;
            state->shadow_state = -1;
            k = -1;
            continue;
        }
        const terrain_due due = walk_terrain_due(state, e.pass, s, terrain_on);
        if (due.draw) terrain_in_walk_draw(due);

        // Slots below 200 keep d = 0 and are never culled. A NaN distance culls.
        if (s >= 200) {
            const float* p = mesh_transform[s][0].position;
            const float dx = eye[0] - p[0], dy = eye[1] - p[1], dz = eye[2] - p[2];
            e.d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (!(e.d < draw_distance)) continue;
        }

        // No depth-of-field step is taken while the light's view is open. post_pass(4) runs when
        // the walk first reaches an in-range object after an out-of-range one.
        if (dof_on && state->shadow_state != 1) {
            const bool out_of_range = dof_flag[s] && dof_result[s] == 0;
            if (dof_state_step(state, out_of_range)) post_pass(4);
        }

        draw_state.two_texture_outline = 0;
        const int meshes = mesh_order_build(s, eye, order);
        for (int i = 0; i < meshes; ++i) mesh_draw(e, order[i], eye, *state);
    }
}

// Pops both matrix stacks back to the depths the frame started with; the passes after
// the walk each set their own projection and view.
void matrix_stacks_restore(GLint modelview_depth, GLint projection_depth) {
    GLint depth = 0;
    glMatrixMode(GL_PROJECTION);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    for (; depth > projection_depth; --depth) glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    for (; depth > modelview_depth; --depth) glPopMatrix();
}

// Runs once per frame, before the draw list is built. The key poll can end the program through
// stop_point. The rate is measured only every window + 1 frames, but step_rate is clamped from it
// every frame. The sky objects are placed after camera_apply.
void frame_opening() {
    voxel_grid_decay();
    follow_targets_all();
    if (render_switches.physics) physics_step();
    drop_oldest_unpacked();
    follow_held_object();
    view_switch_apply();
    apply_object_links();
    if (render_switches.particles) update_attached_points();
#ifdef _WIN32
    // Without screen effects the fade reaches the screen through the hardware gamma ramp
    // (when the capability report switched it on).
    win32::gamma_ramp_frame(colour_fade);
#endif
    keyframe_advance_all();
    frame_byte = frame_byte_next(frame_byte);
#ifdef _WIN32
    escape_key_poll();
#else
    keys_poll();
#endif
    colour_fade_step(&colour_fade, step_rate);
    bind_cache_reset();
    if (frame_clock_count(&frame_clock)) {
        frame_rate = frame_clock_measure(&frame_clock, frame_clock_now(), frame_rate, frame_clock_native);
    }
    step_rate = step_rate_of(frame_rate, frame_clock);
    screen_effects_begin();
    camera_apply();
    // post_effects -1 draws to the window size; any other value draws to the render target's
    // square side.
    if (post_effects == -1) {
        glViewport(0, 0, screen_width, screen_height);
    } else {
        const int side = render_square_side();
        glViewport(0, 0, side, side);
    }
    float sky[3];
    sky_position_of(camera_position, camera_angles, sky);
    for (int slot : sky_slots) {
        for (int i = 0; i < 3; ++i) mesh_transform[slot][0].position[i] = sky[i];
    }
    cel_refresh_interval = cel_refresh_interval_of(frame_rate);
    cel_refresh_counter = cel_refresh_counter_next(cel_refresh_counter, cel_refresh_interval);
}

}  // namespace

// ---- Frame clock and per-frame counters ---------------------------------------------

#ifdef _WIN32
float clock_seconds() { return clock_seconds_of_ticks(clock()); }
#else
// Seconds since clock_origin, which is taken during static initialisation.
float clock_seconds() { return float(double(wall_milliseconds() - clock_origin) / 1000.0); }
#endif

// Ticks are taken as milliseconds: 2500 gives 2.5.
float clock_seconds_of_ticks(long ticks) { return float(double(ticks) / 1000.0); }

// Returns -1 and changes nothing for a negative, NaN or infinite distance. 0 is accepted and culls
// every object from slot 200 up, since no distance is below 0.
int draw_distance_set(float distance) {
    // A NaN distance would cull every object from slot 200 up.
    if (!(distance >= 0) || !std::isfinite(distance)) return -1;
    draw_distance = distance;
    return 0;
}

// Returns 1 once every window + 1 calls. Example with window 30: calls 1..30 return 0, and call 31
// returns 1 and starts the count over. A window of 0 or less is first set to 1.
int frame_clock_count(frame_clock_record* clock) {
    if (clock->window <= 0) clock->window = 1;
    clock->counter += 1;
    if (clock->counter < uint32_t(clock->window) + 1) return 0;
    clock->counter = 0;
    return 1;
}

// The rate is window + 1 frames over the time since the previous measurement, times
// units.per_second. A previous time below 1 marks the first call.
double frame_clock_measure(frame_clock_record* clock, double now, double rate, const frame_clock_units& units) {
    clock->current = now;
    // The first window has no start time: it is given a fixed length (0.2 s on the wall
    // clock, 800 ms on the C library's clock).
    if (clock->previous < 1.0) clock->previous = now - units.first_window;
    // A clock that stands still or steps back gives no rate (never a negative one).
    if (now > clock->previous) rate = double(clock->window + 1) * units.per_second / (now - clock->previous);
    clock->previous = now;
    return rate;
}

double step_rate_of(double rate, const frame_clock_record& clock) {
    if (rate < clock.lower) return clock.lower;
    if (rate > clock.upper) return clock.upper;
    return rate;
}

// The thresholds rise, so the last row whose threshold the rate exceeds wins. Example: 65 gives 5
// (above 40 and 60), and above 1000 gives 80. Exactly 40 gives 3, because the test is strict.
int32_t cel_refresh_interval_of(double rate) {
    static const struct {
        double above;
        int32_t interval;
    } rows[] = {{40, 4},   {60, 5},   {70, 6},   {100, 8},  {140, 10}, {190, 12},
                {240, 16}, {300, 26}, {400, 30}, {600, 40}, {800, 60}, {1000, 80}};
    int32_t interval = 3;
    for (const auto& row : rows) {
        if (rate > row.above) interval = row.interval;
    }
    return interval;
}

// Counts 1..interval, then 0: interval 3 gives 1, 2, 3, 0, a cycle of interval + 1 frames. A
// negative interval gives 0 on every call.
uint32_t cel_refresh_counter_next(uint32_t counter, int32_t interval) {
    counter += 1;
    return int64_t{counter} > interval ? 0 : counter;
}

// 254 and 255 both go to 0.
uint8_t frame_byte_next(uint8_t value) { return value >= 254 ? 0 : uint8_t(value + 1); }

// Each channel moves toward its target by 0.2 / rate x speed per call. Example: at rate 40 and
// speed 10, d = 0.05, so a channel at 0.5 with target 1 moves to 0.55.
void colour_fade_step(colour_fade_record* fade, double rate) {
    const double d = 0.2 / rate * fade->speed;
    for (int c = 0; c < 3; ++c) {
        float& current = fade->current[c];
        const float target = fade->target[c];
        if (current == target) continue;
        // A negative (or unusable) speed means "at once", as the fade setter reads it;
        // stepping by it would carry the colour away from its target for ever.
        if (!(d >= 0) || !std::isfinite(d)) {
            current = target;
            continue;
        }
        if (target > current) current = float(current + d);
        if (current > target) current = float(current - d);
    }
}

// The sky goes to the negated camera position, shifted along the view heading: 0.2 x sin(yaw) x
// cos(pitch) in x and cos(yaw) x cos(pitch) in z. Example: yaw 0, pitch 0 and camera (1, 2, 3)
// give (-1, -2, -2).
void sky_position_of(const double position[3], const float angles[3], float out[3]) {
    const double yaw = angles[1] / 180.0 * 3.14;
    const double pitch = angles[0] / 180.0 * 3.14;
    out[0] = float(-(position[0] + 0.2 * std::sin(yaw) * std::cos(pitch)));
    out[1] = float(-position[1]);
    out[2] = float(-(position[2] - std::cos(yaw) * std::cos(pitch)));
}

// ---- Draw list ------------------------------------------------------------------------

uint32_t distance_key_of(long double squared) {
    // The key is the squared distance truncated to 32 bits. Example: 12.7 gives 12 and a negative
    // value gives 0, while NaN and anything from 4294967295 up give UINT32_MAX.
    if (!(squared >= 0.0L)) return squared < 0.0L ? 0 : UINT32_MAX;
    if (squared >= 4294967295.0L) return UINT32_MAX;
    return uint32_t(squared);
}

// The band sits above the distance, so an ascending sort orders by band first. Casters (band 7 or
// less) come before every non-caster, opaque before blended, sky before the rest, and out-of-focus
// before in-range. Within a band the nearest comes first. Example: a non-caster, opaque, non-sky,
// in-range object at key 10 gets band 8|2|1 = 11 and key (11 << 32) | 10.
int64_t draw_key_of(const draw_key_parts& parts, uint32_t distance_key) {
    const int64_t band = (parts.caster ? 0 : 8) | (parts.blended ? 4 : 0) | (parts.sky ? 0 : 2) |
                         (parts.dof_out ? 0 : 1);
    return (band << 32) | int64_t{distance_key};
}

// Shell sort with halving gaps; each slot moves with its key. Equal keys may come out in any
// order.
void draw_list_sort(int64_t* keys, int32_t* slots, int count) {
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < count; ++i) {
            const int64_t key = keys[i];
            const int32_t slot = slots[i];
            int j = i;
            for (; j >= gap && keys[j - gap] > key; j -= gap) {
                keys[j] = keys[j - gap];
                slots[j] = slots[j - gap];
            }
            keys[j] = key;
            slots[j] = slot;
        }
    }
}

// Objects with loaded and visible both 1 are listed in slot order, keyed by squared eye distance.
// For depth of field, a range r of 0, or one whose square is below the key, marks the object out
// of range. Example: r = 20 and key 500 exceed 400, so dof_out is set and dof_result stays 0.
// After the sort, sorted_count marks the end of the sorted part; the entries appended next all get
// key 100 and stay unsorted.
void draw_list_build(const draw_list_inputs& inputs) {
    draw_list_record& list = draw_list;
    list.count = 0;
    const float* eye = inputs.eye;
    for (int s = 0; s < object_slot_count && list.count < object_slot_count; ++s) {
        if (object_header[s].loaded != 1 || object_header[s].visible != 1) continue;
        const float* p = mesh_transform[s][0].position;
        const long double dx = (long double)eye[0] - p[0];
        const long double dy = (long double)eye[1] - p[1];
        const long double dz = (long double)eye[2] - p[2];
        const uint32_t distance = distance_key_of(dx * dx + dy * dy + dz * dz);

        draw_key_parts parts{};
        // Blended when mesh 0 or mesh 1 of the object has alpha above 0.02.
        parts.blended = mesh_transform[s][0].alpha > 0.02f || mesh_transform[s][1].alpha > 0.02f;
        parts.sky = s < 100;
        dof_result[s] = 0;
        if (inputs.depth_of_field && dof_flag[s]) {
            const int64_t r = dof_range[s][0];
            if (r == 0 || r * r < int64_t{distance})
                parts.dof_out = 1;
            else
                dof_result[s] = 1;
        }
        parts.caster = shadow_caster_flag[s] && inputs.shadows;
        list.keys[list.count] = draw_key_of(parts, distance);
        list.slots[list.count] = s;
        ++list.count;
    }
    draw_list_sort(list.keys, list.slots, list.count);
    list.sorted_count = list.count;
    // Casters come again to be drawn normally; flat-shadow objects for their copies,
    // which only the shadow pass draws.
    for (int k = 0; k < list.sorted_count && list.count < draw_list_capacity; ++k) {
        const int s = list.slots[k];
        if (!inputs.shadows || !(shadow_caster_flag[s] || flat_shadow_flag[s])) continue;
        list.keys[list.count] = 100;
        list.slots[list.count] = s;
        ++list.count;
    }
}

// ---- Object walk ----------------------------------------------------------------------

walk_pass walk_pass_of(int k, int sorted_count, bool caster, bool shadows) {
    if (!shadows) return walk_pass_normal;
    if (k < sorted_count) return caster ? walk_pass_caster : walk_pass_normal;
    return caster ? walk_pass_normal : walk_pass_flat;
}

walk_state walk_state_start() { return walk_state{-1, 0, 0, 0, 0}; }

// shadow_state runs -1, 1, 2. The first non-normal entry opens the light's view, and the first
// normal entry after it closes the view. From 2 nothing opens again. Example: caster A, caster B,
// normal C give open, keep, close.
shadow_transition walk_shadow_transition(walk_state* state, walk_pass pass) {
    if (pass != walk_pass_normal && state->shadow_state == -1) {
        state->shadow_state = 1;
        state->shadow_used = 1;
        return shadow_open;
    }
    if (pass == walk_pass_normal && state->shadow_state == 1) {
        state->shadow_state = 2;
        return shadow_close;
    }
    return shadow_keep;
}

// Due once per walk state: at the first non-caster entry above slot 100 while the light's view is
// not open. The shadow units are suspended around it when the shadow map has been used.
terrain_due walk_terrain_due(walk_state* state, walk_pass pass, int slot, bool terrain_on) {
    terrain_due due{};
    if (!terrain_on || state->terrain_drawn || pass == walk_pass_caster || slot <= 100) return due;
    if (state->shadow_state == 1) return due;  // the light's view is still open
    state->terrain_drawn = 1;
    due.draw = 1;
    due.suspend_units = state->shadow_state == 2 && state->shadow_used;
    return due;
}

// dof_state moves from 0 to 1 at the first out-of-range entry and from 1 to 2 at the next in-range
// one, returning 1 only on that second move. render_frame runs the pass when the walk ends at 1,
// so the pass runs at most once a frame.
int dof_state_step(walk_state* state, bool dof_out_object) {
    if (dof_out_object && state->dof_state == 0) {
        state->dof_state = 1;
        return 0;
    }
    if (state->dof_state == 1 && !dof_out_object) {
        state->dof_state = 2;
        return 1;
    }
    return 0;
}

// Example with range 100 and base width 4: d 40 gives width 4 and d 55 gives 4 / 1.5. d 70 gives
// 1.6, d 90 gives 1, and d 101 gives no outline.
outline_band outline_band_of(float d, float range, float base_width) {
    // In double, so that the band edges fall where R names them (1.2 x 100 is 120).
    const double e = d, r = range, w = base_width;
    if (e > r) return outline_band{0, 0.0f};
    double width = 0.25 * w;
    if (2.0 * e <= r)
        width = w;
    else if (1.6 * e <= r)
        width = w / 1.5;
    else if (1.2 * e <= r)
        width = w / 2.5;
    return outline_band{1, float(width)};
}

// Callers test each end on its own, as (first, first) and (last, last), so there each call checks
// only that one index lies inside the pool.
int mesh_range_valid(int64_t first, int64_t last) {
    return triangle_pool != nullptr && first >= 0 && last >= first && last < pool_capacity;
}

// Each mesh's key is the squared eye distance to the midpoint of the first vertices of its first
// and last triangles, offset by the object position. A mesh with an invalid range keeps key
// UINT32_MAX and sorts last; mesh_draw then skips it. Returns the mesh count, with order holding
// the meshes nearest first.
int mesh_order_build(int object, const float eye[3], int32_t* order) {
    const int meshes = mesh_count_of(object);
    uint32_t keys[mesh_table_width];
    const float* p = mesh_transform[object][0].position;
    for (int m = 1; m <= meshes; ++m) {
        const int64_t first = mesh_record[object][m].first_triangle;
        const int64_t last = mesh_record[object][m].last_triangle;
        order[m - 1] = m;
        keys[m - 1] = UINT32_MAX;
        if (!mesh_range_valid(first, first) || !mesh_range_valid(last, last)) continue;
        const float* a = first_vertex(first);
        const float* b = first_vertex(last);
        float mid[3];
        for (int i = 0; i < 3; ++i) mid[i] = (a[i] + b[i]) / 2 + p[i];
        const float dx = mid[0] - eye[0], dy = mid[1] - eye[1], dz = mid[2] - eye[2];
        keys[m - 1] = distance_key_of((long double)(dx * dx + dy * dy + dz * dz));
    }
    for (int gap = meshes / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < meshes; ++i) {
            const uint32_t key = keys[i];
            const int32_t mesh = order[i];
            int j = i;
            for (; j >= gap && keys[j - gap] > key; j -= gap) {
                keys[j] = keys[j - gap];
                order[j] = order[j - gap];
            }
            keys[j] = key;
            order[j] = mesh;
        }
    }
    return meshes;
}

// Occluders come from the object's list up to its first 0, and entries outside the table are
// skipped. Only occluder meshes no farther from the eye than this mesh can occlude it. With a
// negative extra they must also lie within -extra of its centre. A centre closer than 0.1 occludes
// outright; otherwise each eye angle must match within tolerance x f.
int mesh_occluded(int object, int mesh, const float eye[3]) {
    float centre[3];
    mesh_box_centre(object, mesh, centre);
    const float reach = distance_between(eye, centre);
    float angles[3];
    angles_toward(eye, centre, angles);
    const occlusion_params_entry& params = occlusion_params[object];
    for (int k = 0; k < occluder_list_length; ++k) {
        const int o = occluder_list[object][k];
        if (o == 0) break;
        if (o < 0 || o >= object_slot_count) continue;
        const int meshes = mesh_count_of(o);
        for (int m = 1; m <= meshes; ++m) {
            float other[3];
            mesh_box_centre(o, m, other);
            const float distance = distance_between(eye, other);
            if (distance > reach) continue;
            if (params.extra < 0 && distance_between(other, centre) > float(-int64_t{params.extra}))
                continue;
            const float gap[3] = {other[0] - centre[0], other[1] - centre[1], other[2] - centre[2]};
            if (gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2] < 0.01f) return 1;
            float toward[3];
            angles_toward(eye, other, toward);
            // Example: extra 50 at distance 100 gives f = 0.5, extra 300 at distance 100 is cut to
            // 2, and a negative extra gives 0.1.
            float f = distance > 0 ? float(params.extra) / distance : (params.extra > 0 ? 2.0f : 0.1f);
            if (!(f >= 0.1f)) f = 0.1f;
            if (f > 2.0f) f = 2.0f;
            bool within = true;
            for (int i = 0; i < 3; ++i) {
                float a = angles[i], b = toward[i];
                if (b > 300) {
                    a -= 180;
                    b -= 180;
                }
                if (b < 60) {
                    a += 180;
                    b += 180;
                }
                within = within && std::fabs(a - b) <= params.tolerance[i] * f;
            }
            if (within) return 1;
        }
    }
    return 0;
}

// Example: 350 + 25 gives 15, and 700 + 20 gives 360 rather than 0. An infinite or NaN sum starts
// over at 0.
long double wobble_phase_next(long double phase, long double step) {
    phase += step;
    if (!std::isfinite(phase)) return 0.0L;
    if (phase > 360.0L) {
        // The same as taking 360 away while above 360, without looping on huge phases.
        phase = std::fmod(phase, 360.0L);
        if (phase == 0.0L) phase = 360.0L;
    }
    return phase;
}

// Example with distance 50: if either mode is 1, the level is 2 below 50 and 0 beyond. Other modes
// give 3 up to 50, 2 below 100 and 0 beyond.
int truform_level_of(uint8_t object_mode, uint8_t mesh_mode, float d, float distance) {
    if (!object_mode && !mesh_mode) return 0;
    if (object_mode == 1 || mesh_mode == 1) return d < distance ? 2 : 0;
    if (d <= distance) return 3;
    return d < 2.0f * distance ? 2 : 0;
}

// ---- The frame ------------------------------------------------------------------------

void render_frame() {
    // The stack depths are recorded first, so matrix_stacks_restore can undo any pushes the passes
    // leave behind.
    GLint modelview_depth = 1, projection_depth = 1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview_depth);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection_depth);

    // A request of the outside program changes the tables before this frame's updates,
    // as a script does before it calls for a frame.
    command_file_poll();
    frame_opening();

    const bool shadow_pass = render_switches.shadow_pass && post_effects_on();
    const bool shadows = shadows_enabled == 1 && shadow_pass;
    draw_list_inputs inputs{};
    // The list and the walk share one eye, the negated camera position.
    for (int i = 0; i < 3; ++i) inputs.eye[i] = float(-camera_position[i]);
    inputs.shadows = shadows;
    inputs.depth_of_field = render_switches.depth_of_field && post_effects_on();
    draw_list_build(inputs);

    walk_state state = walk_state_start();
    shadow_stage_begin();
    object_walk(inputs.eye, shadows, &state);

    // A light's view still open (flat-shadow entries only) goes back to the eye first.
    if (state.shadow_state == 1) {
        shadow_view_close();
        state.shadow_state = 2;
    }
    // The shadow units are reset only when a caster opened the light's view.
    if (state.shadow_used) shadow_units_reset();
    if (inputs.depth_of_field && state.dof_state == 1) post_pass(4);
    bind_cache_reset();
    if (map_loaded == 1) {
        // With terrain in the walk, passes 5 and 0 are drawn here only if no entry triggered them,
        // then pass 1; otherwise pass 3 is drawn alone.
        if (render_switches.terrain_in_walk) {
            if (!state.terrain_drawn) {
                draw_terrain(5);
                draw_terrain(0);
            }
            draw_terrain(1);
        } else {
            draw_terrain(3);
        }
        ground_texture_release();
    }
    if (render_switches.particles) particles_update(0);
    screen_effects_draw();
    overlay_layers_draw();
    text_lines_draw();
    hud_draw();

    matrix_stacks_restore(modelview_depth, projection_depth);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A render target of 0 presents the frame with a buffer swap; any other value hands it to
    // post_pass(19).
    if (render_target == 0)
        glutSwapBuffers();
    else
        post_pass(19);
}
