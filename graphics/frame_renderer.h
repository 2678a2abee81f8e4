// The frame renderer: the per-frame updates with the frame clock, the draw list with
// its sort keys, the object walk and the passes after it. The rules that decide what is
// drawn and in which order are plain functions here, apart from the GL calls.
#pragma once

#include <cstdint>

#include "core/engine_state.h"
#include "graphics/shadow_stage.h"

// Draws one whole frame and advances everything that moves once per frame.
void render_frame();
// Seconds since the program started, from the wall clock in milliseconds (the Windows
// program: the C library's clock, clock_seconds_of_ticks).
float clock_seconds();
// Seconds of a clock() reading in milliseconds: ticks / 1000 as a float.
float clock_seconds_of_ticks(long ticks);
// Sets draw_distance: 0, or -1 with nothing changed for a negative or non-finite value.
int draw_distance_set(float distance);

// ---- Frame clock and per-frame counters ---------------------------------------------
// Counts this frame; 1 when it is the one that measures (every window + 1 frames).
int frame_clock_count(frame_clock_record* clock);
// The unit a frame clock counts in and the length it gives the first window, which has
// no start time: the wall clock in seconds (0.2 s), or the C library's clock() in
// milliseconds as the Windows program reads it (800 ms).
struct frame_clock_units {
    double per_second;
    double first_window;
};
constexpr frame_clock_units frame_clock_wall = {1.0, 0.2};
constexpr frame_clock_units frame_clock_c_clock = {1000.0, 800.0};
// A measurement at clock time `now`: the new frame rate, or `rate` unchanged when the
// clock has not moved on since the last one.
double frame_clock_measure(frame_clock_record* clock, double now, double rate,
                           const frame_clock_units& units = frame_clock_wall);
// frame_rate held within the clock's clamp (25..2000).
double step_rate_of(double rate, const frame_clock_record& clock);
// Frames between two cel-intensity refreshes at a frame rate (3 up to 80).
int32_t cel_refresh_interval_of(double rate);
uint32_t cel_refresh_counter_next(uint32_t counter, int32_t interval);
uint8_t frame_byte_next(uint8_t value);
// One step of the colour fade toward its target at d = 0.2 / step_rate x speed.
void colour_fade_step(colour_fade_record* fade, double rate);
// Stored position of the sky objects for the camera: around the eye, slightly ahead.
void sky_position_of(const double position[3], const float angles[3], float out[3]);

// ---- Draw list ------------------------------------------------------------------------
// Squared distance truncated toward zero, saturated to 0..UINT32_MAX (NaN gives the
// maximum): a distance never wraps into another object's place.
uint32_t distance_key_of(long double squared);

// What places an object in the drawing order, besides its distance.
struct draw_key_parts {
    uint8_t caster;   // drawn first, into the shadow map
    uint8_t blended;  // after every opaque object
    uint8_t sky;      // slots 0..99: before the other objects of their band
    uint8_t dof_out;  // out of its sharp range: before the sharp ones, to be blurred
};
// Bands in the high bits, the distance in the low 32: casters, then opaque objects
// (sky, out-of-range depth of field, the rest near to far), then blended ones in the
// same inner order; the bands never mix, whatever the distance.
int64_t draw_key_of(const draw_key_parts& parts, uint32_t distance_key);
// Ascending Shell sort by key (gaps count / 2 halving to 1), carrying the slots along.
void draw_list_sort(int64_t* keys, int32_t* slots, int count);

// Eye in the stored frame, the shadow switch of this frame and what the build found.
struct draw_list_inputs {
    float eye[3];
    uint8_t shadows;         // shadows_enabled and the shadow pass with post effects on
    uint8_t depth_of_field;  // the switch with post effects on
};
// Builds, sorts and appends the copies from the object table; no GL.
void draw_list_build(const draw_list_inputs& inputs);

// ---- Object walk ----------------------------------------------------------------------
enum walk_pass : uint8_t { walk_pass_normal = 0, walk_pass_caster = 1, walk_pass_flat = 2 };
// Kind of entry k of a list with `sorted_count` sorted entries.
walk_pass walk_pass_of(int k, int sorted_count, bool caster, bool shadows);

// The walk's running state: the shadow stage (-1 not started, 1 the light's view open,
// 2 shadow texture set), the depth-of-field state (0, 1 blurred group open, 2 blur done).
struct walk_state {
    int shadow_state;
    uint8_t shadow_used;
    uint8_t second_light;
    uint8_t terrain_drawn;
    int dof_state;
};
walk_state walk_state_start();

enum shadow_transition : uint8_t { shadow_keep = 0, shadow_open = 1, shadow_close = 2 };
// The shadow-stage step an entry causes, applied to the state.
shadow_transition walk_shadow_transition(walk_state* state, walk_pass pass);
// Whether the terrain passes run at this entry (marking them drawn): only from the eye's
// view, never into the light's; `suspend_units` says the shadow texture must be off.
struct terrain_due {
    uint8_t draw;
    uint8_t suspend_units;
};
terrain_due walk_terrain_due(walk_state* state, walk_pass pass, int slot, bool terrain_on);
// The depth-of-field step of an entry: 1 when the blur runs now.
int dof_state_step(walk_state* state, bool dof_out_object);

// Outline of an object at eye distance d, with R = outline_range, W = outline_base_width.
struct outline_band {
    uint8_t near;
    float width;  // only meaningful when near
};
outline_band outline_band_of(float d, float range, float base_width);

// Meshes of an object ordered near to far by the midpoint of their first vertices;
// returns how many (order holds mesh numbers 1..254).
int mesh_order_build(int object, const float eye[3], int32_t* order);
// 1 when the triangle range lies inside the pool.
int mesh_range_valid(int64_t first, int64_t last);
// 1 when the object's occluders hide the mesh from the eye.
int mesh_occluded(int object, int mesh, const float eye[3]);
// Wobble phase after a step: above 360 it comes back into 0..360 (360 itself stays).
long double wobble_phase_next(long double phase, long double step);
// TruForm level for an object at eye distance d (0 = none).
int truform_level_of(uint8_t object_mode, uint8_t mesh_mode, float d, float distance);
