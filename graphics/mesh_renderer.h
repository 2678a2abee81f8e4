// The mesh renderer: draw_mesh, the only way object meshes reach the screen, with its
// blend table, the cel, two-texture and plain vertex loops, the run walk that culls
// runs of 1000 triangles, the outline pass, and the vertex-buffer way with its cel
// intensity cache. The decisions (blend table, run walk, refresh gate, intensity) are
// pure functions, apart from the GL calls that carry them out.
#pragma once

#include <cstdint>

#include "core/engine_state.h"
#include "core/platform_form.h"

// ---- Blend table --------------------------------------------------------------------

// GL state one blend mode sets before drawing. Fields left at their "unchanged" value
// are not touched.
struct blend_state {
    int8_t blend;            // -1 unchanged, 0 GL_BLEND off, 1 on
    uint32_t source;         // glBlendFunc factors; 0 with destination 0 = unchanged
    uint32_t destination;
    int8_t depth_writes;     // -1 unchanged, 0 off, 1 on
    uint32_t depth_function; // 0 unchanged
    uint8_t colour_kind;     // 0 none, 3 glColor3f, 4 glColor4f
    float colour[4];
    uint8_t stencil_pass;    // modes 7 and 8: lighting off, stencil on, colour mask off
    uint32_t front_face;     // with stencil_pass
    uint32_t stencil_op;     // depth-pass operation with stencil_pass (GL_INCR, GL_DECR)
};

// Copies of the flat shadow (a frame renderer switch, compiled in as 1): mode 4 turns
// depth writes off only for more than one copy.
constexpr int flat_shadow_copy_count = 1;

blend_state blend_mode_state(uint8_t mode, float alpha, uint8_t override_on, const float override_colour[3]);
void blend_state_apply(const blend_state& state);

// ---- Cel intensity ------------------------------------------------------------------

// Intensity of a vertex: the normal turned by the upper 3 x 3 of the column-major
// modelview m, each component clamped into 0.05..0.99, dotted with the light vector.
inline float cel_intensity(const float* m, float nx, float ny, float nz, const float* light) {
    float ex = m[0] * nx + m[4] * ny + m[8] * nz;
    float ey = m[1] * nx + m[5] * ny + m[9] * nz;
    float ez = m[2] * nx + m[6] * ny + m[10] * nz;
    if (ex < 0.05f) ex = 0.05f;
    if (ex > 0.99f) ex = 0.99f;
    if (ey < 0.05f) ey = 0.05f;
    if (ey > 0.99f) ey = 0.99f;
    if (ez < 0.05f) ez = 0.05f;
    if (ez > 0.99f) ez = 0.99f;
    return ex * light[0] + ey * light[1] + ez * light[2];
}

// ---- Run walk -----------------------------------------------------------------------

constexpr int triangle_run_length = 1000;  // triangles per chunk box and per culled run
constexpr int run_list_capacity = 8192;

// Triangles begin..end - 1 of one run.
struct run_extent {
    int64_t begin;
    int64_t end;
};

// Verdict of the chunk box c: 1 draw, 0 skip.
using run_test_function = uint8_t (*)(int64_t chunk, const void* context);
// Draws triangles begin..end - 1.
using run_draw_function = void (*)(int64_t begin, int64_t end, void* context);

// Where a walk stores its runs. Entry 1 is the single leading triangle of the
// two-texture loop (verdict 1) or empty (verdict 0); entries 2..run_count are the
// tested runs with their verdicts and the triangles they cover: drawn for verdict 1
// (after the odd-run extension), skipped for verdict 0. Entries beyond the capacity
// are drawn but not stored.
struct run_walk_tables {
    uint8_t* verdicts;
    run_extent* extents;
    int capacity;
};

// Walks first..last in runs of 1000, testing the chunk of each run's first triangle;
// visible runs are drawn, an odd run starts one triangle earlier (never below index 0)
// and a skipped run moves on by 1000. With `leading_single` (the two-texture loop)
// triangle `first` is drawn before any test. The last test looks at the chunk of
// last + 1. Returns run_count, the index of the last stored verdict (1 when nothing was
// tested).
int32_t run_walk(int64_t first, int64_t last, uint8_t leading_single, run_test_function test,
                 const void* test_context, run_draw_function draw, void* draw_context,
                 const run_walk_tables& tables);

// The buffers way: the first triangle of the mesh from which some run passes the test
// (leading invisible runs are skipped only for objects above 199), or -1 when the mesh
// is not drawn at all.
int64_t buffer_walk_start(int64_t first, int64_t last, uint32_t object, run_test_function test,
                          const void* context);

// Box c of the chunk table, or null for an index outside it (such a run is drawn).
const float* chunk_box(int64_t chunk);

// ---- Cel refresh gate ---------------------------------------------------------------

struct cel_refresh_decision {
    uint8_t gate_open;  // the parity flips only when the gate is open
    uint8_t parity;     // the object's new parity
    uint8_t due;        // the intensities are recomputed on this draw
};
cel_refresh_decision cel_refresh_decide(uint32_t counter, int32_t interval, uint8_t refresh_flag,
                                        uint8_t parity, uint32_t object, uint8_t cel_on,
                                        uint8_t object_cel, uint8_t sh_a);

// The object whose mesh_buffers a draw of `object` uses: the end of its clone_source
// chain, so that a clone always draws with its source's current buffer names.
int buffer_owner(int object);

// ---- Drawing ------------------------------------------------------------------------

// Draws pool triangles first..last (inclusive) with the current draw_state, the
// object's placement already on the modelview matrix. Afterwards: depth function
// GL_LESS, depth writes on, blending off, back faces culled, polygons filled, no
// texture on units 0 and 1, unit 0 active (modes 7 and 8 keep their stencil, colour
// mask, front face and lighting). An object or mesh outside the tables draws nothing.
void draw_mesh(uint32_t first, uint32_t last);
// The buffers way's draw of the whole mesh from the record it resolves for `object`.
void mesh_part_draw(int object, int mesh);

// Forget the texture bound on unit 0 (someone else bound one).
void bind_cache_reset();
// Every run verdict back to 1 (graphics initialisation).
void mesh_renderer_tables_reset();
// The compiled-in draw_state: alpha 1.0, cel and outline on, outline width 2.15, the
// rest zero.
void draw_state_defaults();
// The cel-shading switch kept for the graphics API of the settings file: the Windows
// program clears it for APIs 2 and 4; otherwise it stays as it is.
uint8_t cel_shading_for_api(uint8_t cel_on, uint8_t api, platform_form form);

// Runs of the last immediate draw (see run_walk_tables).
extern uint8_t run_verdict_list[run_list_capacity];
extern run_extent run_extent_list[run_list_capacity];
extern int32_t run_count;
