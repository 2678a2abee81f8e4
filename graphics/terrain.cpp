// The terrain renderer: the ground of the loaded map around the eye, the grass tufts that
// sway on its green cells, the mirrored ground below the water line and the water surface
// (behind a compiled-in switch). Every pass leaves the common GL state behind it.
#include "graphics/terrain.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>

#include "core/geometry.h"
#include "core/object_table.h"
#include "core/terrain_queries.h"
#include "graphics/gl_state.h"
#include "graphics/lights.h"
#include "graphics/mesh_renderer.h"

// Half-width, in cells, of the ground window, and the scale of how far ahead of the eye that
// window is centred (range x 3.8 units). terrain_range_set rejects NaN, infinite and negative
// values, so it stays finite and at least 0.
float terrain_range = 64.0f;
// Only the value 1 turns on the 0.4 alpha of low ground cells; ground_alpha compares it with == 1.
uint8_t ground_transparency_on = 1;
// The reflection pass (pass 5) draws only while this is exactly 1.
uint8_t terrain_reflection_on = 1;
// water_draw is reached only when this is 0.
const uint8_t water_skip = 1;
terrain_animation_record terrain_animation = {1.0f, 9, 0.0f, 0.0, 0.005, 0.01};

namespace {

// Degrees to radians as the renderer has always turned them: 3.14, not pi.
constexpr double radians_per_degree = 3.14 / 180.0;
// Exact degrees-to-radians factor, used only by reflection_corner for the ripple offsets.
constexpr double radians_exact = 0.017453292519943295;
// tuft_place multiplies atanf results by this to get glRotatef tilts: a height step of 2 on the
// back side gives atanf(1) x about 18.25, about 14.3 degrees.
constexpr double slope_degrees = 57.29577 / 3.14;

constexpr int grass_object_first = 1;  // objects 1 and 2; only 1 is drawn as tufts
constexpr int grass_object_count = 2;
// Made visible for the tuft walk and hidden again after it.
constexpr int scratch_object = 6;
// Cap on the triangles saved and swayed per grass object; grass_range clamps longer ranges to it.
constexpr int sway_triangle_max = 4096;

// Snapshot of the positions of a grass object's triangles. grass_sway moves the pool's vertices
// and grass_sway_restore copies these values back. Each row holds three vertices x (x, y, z),
// taken from floats 5..7 of each 8-float vertex.
struct sway_record {
    int64_t first;   // first triangle of mesh 1
    int32_t count;   // triangles first .. first + count - 1
    uint8_t swayed;  // moved and not yet put back
    float positions[sway_triangle_max][9];
};
// One record per grass object, indexed by k - grass_object_first.
sway_record sway_buffers[grass_object_count];

// Whether a glBegin(GL_QUADS) is open, so quads_end can be called again harmlessly: pass_end calls
// it after passes that already closed their batch.
bool quads_open = false;

// A window bound as an int, saturated: the windows only compare it against the map.
int cell_trunc(double v) {
    if (std::isnan(v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return int(v);
}

// The point `distance` ahead of the eye along the view, level, in GL x and z.
void point_ahead(double eye_x, double eye_z, float pitch, float yaw, double distance, double* x, double* z) {
    // The level distance is distance x cos(pitch). For example, with yaw 90, pitch 0 and distance
    // 18, x grows by about 18 and z barely changes.
    const double cp = std::cos(pitch * radians_per_degree);
    *x = eye_x + distance * std::sin(yaw * radians_per_degree) * cp;
    *z = eye_z - distance * std::cos(yaw * radians_per_degree) * cp;
}

// The cell of the point 18 units ahead: each sum truncated, then divided by 4.
void cell_ahead(double eye_x, double eye_z, float pitch, float yaw, int* gi, int* gj) {
    // For example, eye (10, 20) with yaw 0 and pitch 0 gives (10, 2), so cell (2, 0). Integer
    // division truncates toward zero, so sums from -7 to 7 all give cell 0.
    double x = 0, z = 0;
    point_ahead(eye_x, eye_z, pitch, yaw, 18.0, &x, &z);
    *gi = cell_trunc(x) / 4;
    *gj = cell_trunc(z) / 4;
}

void quads_begin() {
    glBegin(GL_QUADS);
    quads_open = true;
}

void quads_end() {
    if (quads_open) glEnd();
    quads_open = false;
}

// The cell's own ground texture, or current_texture; a change breaks the batch of quads.
void ground_texture_choose(int i, int j) {
    // Cells outside the grid, and cells whose entry is 0, fall back to current_texture. A texture
    // cannot be bound between glBegin and glEnd, so a change closes the batch, binds, and opens a
    // new one.
    const bool inside = i >= 0 && i < cell_grid_side && j >= 0 && j < cell_grid_side;
    const int32_t own = inside ? cell_texture_grid[i * cell_grid_side + j] : 0;
    const int32_t t = own != 0 ? own : current_texture;
    if (t == ground_bind_cache) return;
    quads_end();
    texture_bind_slot(t);
    quads_begin();
}

// Texture coordinate of corner (di, dj) of quad (i, j): the texture repeats every T cells.
void ground_texcoord(int i, int j, int di, int dj) {
    // Both tiling values are raised to at least 1 so that the modulo and the division never see 0.
    // For example, with tiling 4, quad i = 6 and di = 1, the coordinate is (2 + 1) / 4 = 0.75.
    const int t = terrain_tiling >= 1 ? terrain_tiling : 1;
    const float tf = terrain_tiling_float >= 1.0f ? terrain_tiling_float : 1.0f;
    glTexCoord2f(float((i % t) + di) / tf, float((j % t) + dj) / tf);
}

// Shaded colour of the vertex at cell (a, b), over 255.
void vertex_colour(int a, int b, float out[3]) { terrain_cell_colour(a, b, 255.0f, out); }

// Corners in the same winding for ground, reflection and water. The front-face culling in
// ground_draw and reflection_draw depends on this order.
constexpr int corner_offsets[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// ---- Grass ----

// Triangles of grass object k from the first of mesh 1 to the last of its last mesh:
// |last - first| of them, at most 4096, all inside the pool; false when there are none.
bool grass_range(int k, int64_t* first, int32_t* count) {
    const object_header_entry& header = object_header[k];
    const int meshes = header.mesh_count;
    if (header.loaded < 1 || meshes < 1 || meshes >= mesh_table_width || !triangle_pool) return false;
    const int64_t f = mesh_record[k][1].first_triangle, l = mesh_record[k][meshes].last_triangle;
    int64_t n = l >= f ? l - f : f - l;
    if (n > sway_triangle_max) n = sway_triangle_max;
    if (f < 0 || f + n > pool_capacity) return false;
    *first = f;
    *count = int32_t(n);
    return true;
}

// Saves the positions of grass object k; fewer than three triangles are not swayed.
void sway_save_one(int k) {
    // swayed and count are cleared first, so a failed range leaves nothing for grass_sway or
    // grass_sway_restore to touch.
    sway_record& s = sway_buffers[k - grass_object_first];
    s.swayed = 0;
    s.count = 0;
    int64_t first = 0;
    int32_t count = 0;
    if (!grass_range(k, &first, &count) || count <= 2) return;
    s.first = first;
    s.count = count;
    for (int32_t t = 0; t < count; ++t) {
        const float* f = triangle_pool[first + t]->f;
        for (int v = 0; v < 3; ++v) std::memcpy(&s.positions[t][3 * v], f + 8 * v + 5, 3 * sizeof(float));
    }
}

// Meshes 1 .. count - 2 of the tuft model: its last two meshes are not drawn.
bool tuft_mesh_range(uint32_t* first, uint32_t* last) {
    const object_header_entry& header = object_header[grass_object_first];
    const int top = header.mesh_count - 2;
    if (header.loaded < 1 || top < 1 || top >= mesh_table_width) return false;
    const int64_t f = mesh_record[grass_object_first][1].first_triangle;
    const int64_t l = mesh_record[grass_object_first][top].last_triangle;
    if (f < 0 || l < f || l >= pool_capacity) return false;
    *first = uint32_t(f);
    *last = uint32_t(l);
    return true;
}

// Walks the grass window and draws a tuft of object 1 on each green, visible cell. The pool is
// swayed once before the first tuft, and restored after the walk only if something was drawn.
void grass_tufts_draw(double eye_x, double eye_z, float pitch, float yaw) {
    draw_state_record& ds = draw_state;
    ds.object_cel = 0;
    ds.use_buffers = 1;
    object_set_visible(1, 1);
    object_set_visible(2, 1);
    object_set_visible(scratch_object, 1);

    const terrain_window w = grass_window(eye_x, eye_z, pitch, yaw, map_size.width, map_size.height);
    int eye_i = 0, eye_j = 0;
    grass_eye_cell(eye_x, eye_z, &eye_i, &eye_j);
    uint32_t first = 0, last = 0;
    const bool drawable = tuft_mesh_range(&first, &last);
    bool drawn = false;
    // When the tuft range is invalid no cell is walked, but the objects are still shown and hidden
    // again around the loop.
    for (int i = w.i_first; drawable && i <= w.i_last; ++i)
        for (int j = w.j_first; j <= w.j_last; ++j) {
            const map_cell& cell = map_cell_of(i, j);
            // A cell counts as green only when its green channel exceeds red + blue together.
            if (cell.green <= cell.red + cell.blue) continue;
            // The eye's own cell always passes. Other cells are tested as the 4 x 4 square centred
            // at (4i - 2, 4j - 2), which is the square the cell covers.
            const bool visible =
                (i == eye_i && j == eye_j) ||
                box_visibility_test(float(eye_x), 0.0f, float(eye_z), 0.0f, yaw, 0.0f, 4.0f * i - 2, 0.0f,
                                    4.0f * j - 2, 4.0f * i + 2, 0.0f, 4.0f * j + 2);
            if (!visible) continue;
            if (!drawn) grass_sway();
            drawn = true;
            // Once a raised cell sets override_on, it stays on for the following cells until it is
            // cleared after the walk.
            if (cell.height != 0) {
                ds.override_on = 1;
                tuft_tint(i, j, ds.override_colour);
            }
            const tuft_placement t = tuft_place(i, j);
            // The tuft's pose goes both into the object's placement entry and cull origin, for
            // draw_mesh, and into the GL matrix pushed below.
            mesh_transform_entry& placement = mesh_transform[grass_object_first][0];
            for (int c = 0; c < 3; ++c) {
                placement.position[c] = t.position[c];
                ds.cull_origin[c] = t.position[c];
            }
            placement.rotation[0] = t.rotation[0];
            placement.rotation[1] = t.rotation[1];
            placement.rotation[2] = 0.0f;
            ds.blend_mode = 0;
            ds.alpha = 1.0f;
            ds.primary_texture = 0;
            ds.object_cel = 0;
            glPushMatrix();
            glTranslatef(t.position[0], t.position[1], t.position[2]);
            glRotatef(t.rotation[0], 1, 0, 0);
            glRotatef(t.rotation[1], 0, 1, 0);
            // Buffers stay off for the tuft draw; pass_end turns them on again.
            ds.use_buffers = 0;
            ds.object = grass_object_first;
            ds.mesh = 1;
            draw_mesh(first, last);
            glPopMatrix();
        }
    object_set_visible(scratch_object, 0);
    object_set_visible(1, 0);
    object_set_visible(2, 0);
    ds.override_on = 0;
    if (drawn) grass_sway_restore();
}

// ---- Ground, reflection, water ----

void ground_draw(const terrain_window& w, uint8_t pass) {
    // pass_end sets the depth function back to GL_LESS.
    if (nvidia_card) glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    if (has_multitexture) glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    texture_bind_current();
    // Pass 0 blends each vertex with its height-based alpha; other passes draw the ground opaque.
    if (pass == 0) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    quads_begin();
    for (int i = w.i_first; i <= w.i_last; ++i)
        for (int j = w.j_first; j <= w.j_last; ++j) {
            // The texture is chosen before the height-0 skip, so a skipped cell can still change
            // the bound texture.
            ground_texture_choose(i, j);
            if (map_height_of(i, j) == 0) continue;
            for (const auto& o : corner_offsets) {
                const int a = i + o[0], b = j + o[1];
                const uint8_t h = map_height_of(a, b);
                float colour[3];
                vertex_colour(a, b, colour);
                if (pass == 0)
                    glColor4f(colour[0], colour[1], colour[2], ground_alpha(h, ground_transparency_on));
                else
                    glColor3f(colour[0], colour[1], colour[2]);
                ground_texcoord(i, j, o[0], o[1]);
                // The vertex height is (h - 128) x 0.5: h 140 gives y 6, and h 128 gives the water
                // line at 0.
                glVertex3f(4.0f * a, (h - 128) * 0.5f, 4.0f * b);
            }
        }
    quads_end();
    glDisable(GL_CULL_FACE);
}

void reflection_draw(const terrain_window& w) {
    float& phase = terrain_animation.reflection_phase;
    // The ripple phase moves 100 / step_rate degrees on each call and wraps.
    phase = float(phase + 100.0 / step_rate);
    wrap_angle(&phase);
    if (nvidia_card) glDepthFunc(GL_LEQUAL);
    // The mirrored quads turn the same face to the eye as the ground above them, so the
    // same faces are culled; culling the other side would hide the whole reflection.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    if (has_multitexture) glActiveTextureARB(GL_TEXTURE0_ARB);
    texture_bind_current();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    quads_begin();
    for (int i = w.i_first; i <= w.i_last; ++i)
        for (int j = w.j_first; j <= w.j_last; ++j) {
            // Only cells whose own height is above 128 are mirrored, though their corners may be
            // lower.
            if (map_height_of(i, j) <= 128) continue;
            ground_texture_choose(i, j);
            for (const auto& o : corner_offsets) {
                const int a = i + o[0], b = j + o[1];
                const uint8_t h = map_height_of(a, b);
                float colour[3], corner[3];
                vertex_colour(a, b, colour);
                reflection_corner(a, b, h, phase, corner);
                glColor4f(colour[0], colour[1], colour[2], reflection_alpha(h));
                ground_texcoord(i, j, o[0], o[1]);
                glVertex3fv(corner);
            }
        }
    quads_end();
    glDepthMask(GL_TRUE);
}

void water_draw(const terrain_window& w, const terrain_window& near_window, const double eye[3], float pitch,
                float yaw) {
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (has_multitexture) glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    float& frame = terrain_animation.water_frame;
    frame = water_frame_next(frame, step_rate, terrain_animation.water_frame_limit);
    // The frame becomes a slot index clamped to 0..7. For example, frame 3.6 gives index 2.
    int index = int(frame) - 1;
    if (index < 0) index = 0;
    if (index > 7) index = 7;
    texture_bind_slot(water_frame_slots[index]);
    glDepthMask(GL_FALSE);
    // Only part of the frame texture is used: 0.1..0.9 across and 0.1..0.7 down.
    static const float texcoords[4][2] = {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.7f}, {0.1f, 0.7f}};
    quads_begin();
    for (int i = w.i_first; i <= w.i_last; ++i)
        for (int j = w.j_first; j <= w.j_last; ++j) {
            // Cells above height 131 have no water. The rest must also pass water_cell_near.
            if (map_height_of(i, j) > 131 || !water_cell_near(i, j, near_window, eye[0], eye[2], pitch, yaw))
                continue;
            for (int c = 0; c < 4; ++c) {
                const int a = i + corner_offsets[c][0], b = j + corner_offsets[c][1];
                float colour[4];
                water_colour(map_height_of(a, b), colour);
                glColor4fv(colour);
                glTexCoord2fv(texcoords[c]);
                // Every water vertex lies at y -0.5, which is height 127 in the ground formula.
                glVertex3f(4.0f * a, -0.5f, 4.0f * b);
            }
        }
    quads_end();
}

// Closes any open batch and puts back the GL state every pass may have changed, so the next draw
// starts from the same point whichever pass ran.
void pass_end() {
    quads_end();
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    if (has_multitexture) {
        glActiveTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    draw_state.use_buffers = 1;
    glDepthFunc(GL_LESS);
}

}  // namespace

// ---- Pure rules ----

terrain_window grass_window(double eye_x, double eye_z, float pitch, float yaw, int width, int height) {
    // Spans cells gi - 6 .. gi + 5 around the cell ahead, at least 1. For example, gi 10 gives
    // 4..15. Near the far edge (gi + 6 > width + 1) it ends at width - 2.
    int gi = 0, gj = 0;
    cell_ahead(eye_x, eye_z, pitch, yaw, &gi, &gj);
    terrain_window w;
    w.i_first = gi - 6 < 1 ? 1 : gi - 6;
    w.i_last = gi + 6 > width + 1 ? width - 2 : gi + 5;
    w.j_first = gj - 6 < 1 ? 1 : gj - 6;
    w.j_last = gj + 6 > height + 1 ? height - 2 : gj + 5;
    return w;
}

// The +1 makes cell i cover x 4i - 4 .. 4i: eye x 10 gives cell 3, spanning 8..12, which is the
// same square the tuft test uses.
void grass_eye_cell(double eye_x, double eye_z, int* i, int* j) {
    *i = cell_trunc(eye_x) / 4 + 1;
    *j = cell_trunc(eye_z) / 4 + 1;
}

void ground_eye_ahead(const double camera[3], float pitch, float yaw, float range, double moved[3]) {
    // Works in the camera's stored coordinates, and the caller negates the result. For example,
    // range 64 at pitch 0 moves 243.2 units.
    const float d = float(range * 3.8) * cosine_of_degrees(pitch);
    moved[0] = camera[0] + d * sine_of_degrees(360.0f - yaw);
    moved[1] = camera[1];
    moved[2] = camera[2] + d * cosine_of_degrees(360.0f - yaw);
}

// Cells eye / 4 plus or minus range. The first is at least 2, and the end is at most width - 2, so
// a quad's far corner (last + 1) stays inside the map. For example, eye x 400, range 64 and width
// 256 give 36..163.
terrain_window ground_window(double eye_x, double eye_z, float range, int width, int height) {
    terrain_window w;
    w.i_first = cell_trunc(eye_x / 4 - range);
    if (w.i_first < 2) w.i_first = 2;
    int i_end = cell_trunc(eye_x / 4 + range);
    if (i_end + 2 > width) i_end = width - 2;
    w.i_last = i_end - 1;
    w.j_first = cell_trunc(eye_z / 4 - range);
    if (w.j_first < 2) w.j_first = 2;
    int j_end = cell_trunc(eye_z / 4 + range);
    if (j_end + 2 > height) j_end = height - 2;
    w.j_last = j_end - 1;
    return w;
}

terrain_window water_window(double eye_x, double eye_z, float pitch, float yaw) {
    int gi = 0, gj = 0;
    cell_ahead(eye_x, eye_z, pitch, yaw, &gi, &gj);
    // An 11 x 11 window around the cell ahead, not clamped to the map.
    return terrain_window{gi - 5, gi + 5, gj - 5, gj + 5};
}

float ground_alpha(uint8_t height, uint8_t transparency_on) {
    // For example, height 120 gives 0.4 when transparency is on, and 121 gives 1.
    return height <= 120 && transparency_on == 1 ? 0.4f : 1.0f;
}

float reflection_alpha(uint8_t height) {
    // Integer division makes the alpha a step: heights up to 130 give 0, and 131 and above give
    // 0.85.
    int q = (int(height) - 128) / 3;
    if (q < 0) q = 0;
    if (q > 1) q = 1;
    return 0.85f * float(q);
}

void reflection_corner(int a, int b, uint8_t height, float phase, float out[3]) {
    // The corner is mirrored below the water line: h 140 gives y -6. The ripple radius m = -y / 10
    // is then 0.6, moving x and z around a circle as theta runs.
    const float y = (int(height) - 128) * -0.5f;
    float theta = 16.0f * y + phase;
    wrap_angle(&theta);
    const float m = -y / 10.0f;
    out[0] = float(4.0f * a + m * std::sin(theta * radians_exact));
    out[1] = y;
    out[2] = float(4.0f * b + m * std::cos(theta * radians_exact));
}

tuft_placement tuft_place(int i, int j) {
    // These four heights are the corners of ground quad (i - 1, j - 1), whose middle is where the
    // tuft stands. Equal heights of 140 give y 6 and no tilt.
    const int h = map_height_of(i, j), h_left = map_height_of(i - 1, j), h_back = map_height_of(i, j - 1);
    const int h_corner = map_height_of(i - 1, j - 1);
    tuft_placement t;
    t.position[0] = 4.0f * i - 2.0f;
    t.position[1] = ((h_left - 128) * 0.5f + (h_back - 128) * 0.5f + (h_corner - 128) * 0.5f + (h - 128) * 0.5f) / 4.0f;
    t.position[2] = 4.0f * j - 2.0f;
    // The back slope is halved before atanf, and the left slope is not.
    t.rotation[0] = float(atanf((h_back - h) * 0.5f) * slope_degrees);
    t.rotation[1] = float(atanf(float(h_left - h)) * slope_degrees);
    return t;
}

void tuft_tint(int i, int j, float out[3]) { terrain_cell_colour(i, j, 384.0f, out); }

float water_frame_next(float frame, double rate, int32_t limit) {
    // A rate that is not positive or not finite leaves the frame as it is.
    if (!(rate > 0) || !std::isfinite(rate)) return frame;
    frame = float(frame + 20.0 / rate);
    // For example, with rate 60 and limit 9, frame 8.9 becomes about 9.23 and restarts at 1.
    if (frame >= float(limit)) frame = 1.0f;
    return frame;
}

void water_colour(uint8_t height, float out[4]) {
    static const struct {
        int above;
        float rgba[4];
    } steps[] = {{-1, {0.4f, 0.7f, 0.9f, 0.8f}},
                 {110, {0.4f, 0.75f, 0.85f, 0.68f}},
                 {115, {0.4f, 0.8f, 0.8f, 0.63f}},
                 {120, {0.4f, 0.85f, 0.75f, 0.6f}},
                 {125, {0.4f, 0.9f, 0.7f, 0.4f}}};
    // Later rows overwrite earlier ones, so the last row whose threshold is below the height wins:
    // 118 gives the 115 row. Every height passes the -1 row, so out is always written.
    for (const auto& s : steps)
        if (height > s.above) std::memcpy(out, s.rgba, sizeof s.rgba);
}

bool water_cell_near(int i, int j, const terrain_window& window, double eye_x, double eye_z, float pitch,
                     float yaw) {
    if (i >= window.i_first && i <= window.i_last && j >= window.j_first && j <= window.j_last) return true;
    double ahead_x = 0, ahead_z = 0;
    // A step of 0.1 along the view makes from_ahead - from_eye run from -0.1 (straight ahead) to
    // +0.1 (straight behind). The 0.065 limit drops corners in a cone behind the eye. Steep pitch
    // shortens the step and keeps more corners.
    point_ahead(eye_x, eye_z, pitch, yaw, 0.1, &ahead_x, &ahead_z);
    const double x = 4.0 * i, z = 4.0 * j;
    const double from_ahead = std::hypot(x - ahead_x, z - ahead_z);
    const double from_eye = std::hypot(x - eye_x, z - eye_z);
    return from_ahead - from_eye < 0.065;
}

// ---- Operations ----

int terrain_range_set(float range) {
    // Returns 0 and keeps the old range on NaN, infinity or a negative value.
    if (!std::isfinite(range) || range < 0) return 0;
    terrain_range = range;
    return 1;
}

void ground_transparency_set(uint8_t on) { ground_transparency_on = on; }
void terrain_reflection_set(uint8_t on) { terrain_reflection_on = on; }

void grass_sway_save() {
    for (int k = grass_object_first; k < grass_object_first + grass_object_count; ++k) sway_save_one(k);
}

void grass_sway() {
    for (int k = grass_object_first; k < grass_object_first + grass_object_count; ++k) {
        double& phase = terrain_animation.sway_phase;
        // The phase advances inside the loop, once per grass object: 2 x 128 x 0.005 = 1.28
        // degrees per call at the default step.
        phase += 128.0 * terrain_animation.sway_step;
        wrap_angle_double(&phase);
        // Saved afresh before each sway: a grass model reloaded or moved in the pool since
        // the last frame is put back as it is now, never as it was at start.
        if (!sway_buffers[k - grass_object_first].swayed) sway_save_one(k);
        sway_record& s = sway_buffers[k - grass_object_first];
        if (s.count == 0) continue;
        const double swing = std::sin(phase * radians_per_degree) * terrain_animation.sway_amplitude;
        const float low = float(swing * 4.0), high = float(swing * 10.0);
        for (int32_t t = 0; t < s.count; ++t) {
            float* f = triangle_pool[s.first + t]->f;
            for (int v = 0; v < 3; ++v) {
                float* p = f + 8 * v + 5;
                // Only x moves, by height band. With swing 0.01, vertices above y 0.1 move 0.04,
                // and those above 0.4 move 0.14 in all.
                if (p[1] > 0.1f) p[0] += low;
                if (p[1] > 0.4f) p[0] += high;
            }
        }
        s.swayed = 1;
    }
}

void grass_sway_restore() {
    // Only records moved this frame are copied back, and each is marked unswayed again.
    for (sway_record& s : sway_buffers) {
        if (!s.swayed) continue;
        for (int32_t t = 0; t < s.count; ++t) {
            float* f = triangle_pool[s.first + t]->f;
            for (int v = 0; v < 3; ++v) std::memcpy(f + 8 * v + 5, &s.positions[t][3 * v], 3 * sizeof(float));
        }
        s.swayed = 0;
    }
}

void draw_terrain(uint8_t pass) {
    lights_select(float(-camera_position[0]), float(-camera_position[1]), float(camera_position[2]));
    // The sway step and amplitude are reset on every call, so grass_sway always uses these values.
    terrain_animation.sway_step = 0.005;
    terrain_animation.sway_amplitude = 0.01;
    draw_state.outline_on = 0;
    draw_state.outline_near = 0;
    draw_state.two_texture = 0;
    draw_state.two_texture_outline = 0;

    const float pitch = camera_angles[0], yaw = camera_angles[1];
    // Passes 0 and 3 draw tufts and ground, 5 draws the reflection, and 1 and 3 draw water. Every
    // pass ends with pass_end.
    if (pass == 0 || pass == 3) grass_tufts_draw(-camera_position[0], -camera_position[2], pitch, yaw);

    glDisable(GL_CULL_FACE);
    // The ground is taken around a point ahead of the eye, where most of the view lies;
    // the camera itself is not moved.
    double moved[3];
    ground_eye_ahead(camera_position, pitch, yaw, terrain_range, moved);
    const double eye[3] = {-moved[0], -moved[1], -moved[2]};
    const terrain_window ground = ground_window(eye[0], eye[2], terrain_range, map_size.width, map_size.height);

    if (pass == 0 || pass == 3) ground_draw(ground, pass);
    if (pass == 5 && terrain_reflection_on == 1) reflection_draw(ground);
    if ((pass == 1 || pass == 3) && water_skip == 0)
        water_draw(ground, water_window(eye[0], eye[2], pitch, yaw), eye, pitch, yaw);
    pass_end();
}
