// The mesh renderer: draw_mesh with the shared state set-up and blend table, the
// immediate way (vertex loops over culled runs, then the outline of exactly the runs it
// filled) and the buffers way (cel intensities refreshed on the frame renderer's cadence,
// vertex arrays, the outline of the whole mesh).
#include "graphics/mesh_renderer.h"

#include <GL/glew.h>

#include "core/deformation.h"
#include "core/geometry.h"
#include "graphics/frame_renderer.h"
#include "graphics/gl_state.h"
#include "graphics/voxel_grid.h"

// Holds zeros except for 1.0f, two 1s and 2.15f. These are the same non-zero numbers that
// draw_state_defaults gives alpha, object_cel, outline_on and outline_width.
draw_state_record draw_state = {0, 0, 0, 0, 0, {0, 0, 0}, 1.0f, 0, 0, 0, 0, 1, 1, 0, 2.15f, 0, {0, 0, 0}};
// The texture number that common_state last bound to GL_TEXTURE_2D on unit 0. A repeat number
// skips the bind, so the two-texture paths, which bind other textures there, set this to 0 to
// force the next bind.
int32_t bind_cache = 0;
// Selects vertex_lighting_loop on the immediate way when neither cel shading nor two textures
// apply. draw_mesh clears it when multitexture is missing.
uint8_t vertex_lighting_on = 0;
extern const float outline_colour[3] = {0, 0, 0};

// Records of the last immediate draw's runs, written by run_walk from index 1 up to run_count.
// outline_runs reads them back so the outline covers exactly the filled runs. Index 0 is not read.
uint8_t run_verdict_list[run_list_capacity];
run_extent run_extent_list[run_list_capacity];
// A value of 1 means no run past the leading record.
int32_t run_count = 1;

namespace {

// Ties both lists to their capacity, so run_walk writes no record past the arrays' end.
const run_walk_tables run_tables = {run_verdict_list, run_extent_list, run_list_capacity};

// Eye, view angles and the object's place for the chunk view test of one draw.
struct cull_context {
    float eye[3];
    float angles[3];
    float origin[3];
};

// Taken once per draw_mesh. The eye is camera_position negated and narrowed to float, and the
// origin comes from draw_state.cull_origin.
cull_context cull_context_now() {
    cull_context c;
    for (int i = 0; i < 3; ++i) {
        c.eye[i] = static_cast<float>(-camera_position[i]);
        c.angles[i] = camera_angles[i];
        c.origin[i] = draw_state.cull_origin[i];
    }
    return c;
}

// Tests the chunk's six bounds values (box[0..2] and box[3..5], each moved by the object's origin)
// against the eye and the view angles. A chunk with no bounds counts as visible, so its triangles
// are drawn rather than dropped.
uint8_t chunk_visible(int64_t chunk, const void* context) {
    const float* box = chunk_box(chunk);
    if (!box) return 1;
    const auto* c = static_cast<const cull_context*>(context);
    const float* o = c->origin;
    return box_visibility_test(c->eye[0], c->eye[1], c->eye[2], c->angles[0], c->angles[1], c->angles[2],
                               box[0] + o[0], box[1] + o[1], box[2] + o[2], box[3] + o[0],
                               box[4] + o[1], box[5] + o[2]);
}

// ---- Vertex loops of the immediate way (inside glBegin / glEnd) ----

struct loop_context {
    const float* modelview;
    int object;  // for the voxel shadow hooks
};

// Cel intensity of a pool vertex of `object`, through the voxel grid's shade while
// voxel shadows are on.
float vertex_cel_intensity(int object, const float* modelview, const float* f) {
    // f points at one vertex of 8 floats: 0–1 are texture coordinates, 2–4 are the values handed
    // to cel_intensity, and 5–7 are the position.
    return voxel_shadows_on ? voxel_cel_intensity(object, modelview, f)
                            : cel_intensity(modelview, f[2], f[3], f[4], cel_light_direction);
}

// Unit 0 gets the texture coordinates. Unit 1 gets one coordinate, the vertex's cel intensity,
// which looks up the ramp texture that immediate_way bound there. While voxel shadows are on, each
// triangle is marked in the grid before its vertices are sent.
void cel_loop(int64_t begin, int64_t end, void* context) {
    const auto* c = static_cast<loop_context*>(context);
    const float* m = c->modelview;
    for (int64_t t = begin; t < end; ++t) {
        const float* f = triangle_pool[t]->f;
        if (voxel_shadows_on) voxel_triangle_mark(c->object, f);
        // A triangle is 24 floats, three vertices of 8, so f steps by 8 to reach the next vertex.
        for (int k = 0; k < 3; ++k, f += 8) {
            glMultiTexCoord2fARB(GL_TEXTURE0_ARB, f[0], f[1]);
            glMultiTexCoord1fARB(GL_TEXTURE1_ARB, vertex_cel_intensity(c->object, m, f));
            glVertex3fv(f + 5);
        }
    }
}

// Without multitexture there is no unit 1 for the ramp: the mesh keeps its texture.
void cel_loop_single_unit(int64_t begin, int64_t end, void*) {
    for (int64_t t = begin; t < end; ++t) {
        const float* f = triangle_pool[t]->f;
        for (int k = 0; k < 3; ++k, f += 8) {
            glTexCoord2f(f[0], f[1]);
            glVertex3fv(f + 5);
        }
    }
}

void two_texture_loop(int64_t begin, int64_t end, void*) {
    for (int64_t t = begin; t < end; ++t) {
        const float* f = triangle_pool[t]->f;
        for (int k = 0; k < 3; ++k, f += 8) {
            glMultiTexCoord2fARB(GL_TEXTURE0_ARB, f[0], f[1]);
            glMultiTexCoord2fARB(GL_TEXTURE1_ARB, f[0], static_cast<float>(f[1] / 1.2));
            glVertex3fv(f + 5);
        }
    }
}

// Texture coordinates go to unit 0, through the multitexture call when it exists, else through
// glTexCoord2f.
void plain_loop(int64_t begin, int64_t end, void*) {
    for (int64_t t = begin; t < end; ++t) {
        const float* f = triangle_pool[t]->f;
        for (int k = 0; k < 3; ++k, f += 8) {
            if (has_multitexture)
                glMultiTexCoord2fARB(GL_TEXTURE0_ARB, f[0], f[1]);
            else
                glTexCoord2f(f[0], f[1]);
            glVertex3fv(f + 5);
        }
    }
}

void vertex_lighting_loop(int64_t begin, int64_t end, void* context) {
    const float* m = static_cast<loop_context*>(context)->modelview;
    for (int64_t t = begin; t < end; ++t) {
        const float* f = triangle_pool[t]->f;
        for (int k = 0; k < 3; ++k, f += 8) {
            if (has_multitexture)
                glMultiTexCoord2fARB(GL_TEXTURE0_ARB, f[0], f[1]);
            else
                glTexCoord2f(f[0], f[1]);
            // Grey stands in for GL lighting: 0.4 plus 0.6 times the cel intensity. An intensity
            // of 0.5 gives 0.7, and 0 gives 0.4.
            const float g = 0.4f + 0.6f * cel_intensity(m, f[2], f[3], f[4], cel_light_direction);
            glColor3f(g, g, g);
            glVertex3fv(f + 5);
        }
    }
}

// ---- Shared pieces ----

bool outline_wanted() {
    const draw_state_record& s = draw_state;
    // The cel outline needs global cel shading, outline_near, outline_on and the object's cel
    // flag.
    const bool cel_outline = cel_shading_on != 0 && s.outline_near != 0 && s.outline_on != 0 && s.object_cel == 1;
    // The two-texture outline ignores outline_on and object_cel, but still needs cel shading and
    // outline_near.
    const bool two_texture_outline = s.two_texture_outline == 1 && cel_shading_on != 0 && s.outline_near != 0;
    // A width GL refuses would only raise an error.
    return (cel_outline || two_texture_outline) && s.outline_width > 0;
}

// Unit 1's textures go off first, and unit 0 is made active again before its own go off, so
// callers are left with unit 0 active.
void units_textures_off() {
    if (has_multitexture) {
        glActiveTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_1D);
}

// The state every draw ends in.
void final_state() {
    // Puts back what the draw paths and the blend table may have changed: GL_LESS, back-face
    // culling, fill mode on both faces, no blending, depth writes on, no textures and client unit
    // 0.
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_BACK, GL_FILL);
    glPolygonMode(GL_FRONT, GL_FILL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    units_textures_off();
    if (has_multitexture) glClientActiveTextureARB(GL_TEXTURE0_ARB);
}

// Set-up shared by both ways: smoothing, culling, the modelview read into the caller's 16 floats,
// the primary texture on unit 0, and the blend table's state. It must run before immediate_way or
// cel_refresh, which compute cel intensities from that modelview.
void common_state(int object, float* modelview) {
    const draw_state_record& s = draw_state;
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    cull_mode_apply(object);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // Reset here so that an outline after an empty range finds no runs left from the previous
    // mesh.
    run_count = 1;
    if (has_multitexture) glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    if (s.primary_texture != bind_cache) {
        glBindTexture(GL_TEXTURE_2D, texture_gl_name(s.primary_texture));
        bind_cache = s.primary_texture;
    }
    glEnable(GL_DEPTH_TEST);
    // Applies draw_state's blend mode through the table. With override on, the override colour
    // replaces white.
    blend_state_apply(blend_mode_state(s.blend_mode, s.alpha, s.override_on, s.override_colour));
}

// ---- Immediate way ----

void outline_runs() {
    // Records past capacity − 1 were never written, so the top is clamped. With a capacity of 64
    // and run_count 90, only runs 1..63 are outlined.
    const int32_t top = run_count < run_list_capacity ? run_count : run_list_capacity - 1;
    glBegin(GL_TRIANGLES);
    // Only runs marked drawn (verdict 1) are outlined, from the last run back and each run's
    // triangles backwards. Hidden chunks carry verdict 0.
    for (int32_t k = top; k >= 1; --k) {
        if (run_verdict_list[k] != 1) continue;
        for (int64_t t = run_extent_list[k].end - 1; t >= run_extent_list[k].begin; --t) {
            const float* f = triangle_pool[t]->f;
            // The positions sit at floats 5, 13 and 21 of the triangle's 24, one per vertex.
            glVertex3fv(f + 5);
            glVertex3fv(f + 13);
            glVertex3fv(f + 21);
        }
    }
    glEnd();
}

// Chooses a vertex loop and sends every visible run inside one glBegin/glEnd through run_walk and
// chunk_visible. It then outlines only those runs.
void immediate_way(int object, int64_t first, int64_t last, const float* modelview, const cull_context& cull) {
    draw_state_record& s = draw_state;
    const bool cel = cel_shading_on == 1 && s.object_cel == 1;
    if (cel && has_multitexture) {
        glActiveTextureARB(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_1D);
        glBindTexture(GL_TEXTURE_1D, cel_ramp_texture);
    }
    cull_mode_apply(object);
    // GL_LEQUAL also passes fragments at depths already written. final_state puts GL_LESS back.
    if (s.depth_lequal == 1) glDepthFunc(GL_LEQUAL);

    // The loop is chosen in this order: cel (the ramp on unit 1, or only the texture without
    // multitexture), then two textures, then vertex lighting, else plain.
    run_draw_function loop = plain_loop;
    uint8_t leading_single = 0;
    if (cel) {
        loop = has_multitexture ? cel_loop : cel_loop_single_unit;
    } else if (s.two_texture == 1) {
        loop = two_texture_loop;
        // With two textures, run_walk sends the first triangle as a run of its own before any
        // chunk test. This shifts every later run by one triangle.
        leading_single = 1;
        // No multitexture check is needed here, because draw_mesh clears two_texture without it.
        // Unit 0 gets second_texture; unit 1 gets the 1D ramp and primary_texture, and stays
        // active during the loop.
        glActiveTextureARB(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_1D);
        glBindTexture(GL_TEXTURE_1D, cel_ramp_texture);
        glColor4f(1, 1, 1, 1);
        glActiveTextureARB(GL_TEXTURE0_ARB);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture_gl_name(s.second_texture));
        glActiveTextureARB(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture_gl_name(s.primary_texture));
        // Unit 0 now holds second_texture, so the cache is cleared to force common_state's next
        // bind.
        bind_cache = 0;
    } else if (vertex_lighting_on) {
        loop = vertex_lighting_loop;
    }

    loop_context context = {modelview, object};
    glBegin(GL_TRIANGLES);
    // run_count keeps the index of the last run record, for outline_runs.
    run_count = run_walk(first, last, leading_single, chunk_visible, &cull, loop, &context, run_tables);
    glEnd();

    // Blend mode 1 turned depth writes off in blend_mode_state. They come back on before the
    // outline.
    if (s.blend_mode == 1) glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    units_textures_off();

    // run_count stays 1 only for an empty range (first past last). The outline draws line mode on
    // both faces with back culling, and uses GL_LEQUAL so the lines pass on the surface just
    // filled.
    if (run_count > 1 && outline_wanted()) {
        glPolygonMode(GL_FRONT, GL_LINE);
        glPolygonMode(GL_BACK, GL_LINE);
        glLineWidth(s.outline_width);
        glCullFace(GL_BACK);
        glDepthFunc(GL_LEQUAL);
        glColor3fv(outline_colour);
        outline_runs();
    }
}

// ---- Buffers way ----

void array_buffer_bind(int32_t name) { glBindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(name)); }

// Recomputes the intensities of the owner's record for `mesh` from the modelview of a
// draw of `object` (the owner or one of its clones).
void intensities_recompute(int owner, int object, int mesh, int64_t first, int64_t last, const float* modelview) {
    mesh_buffer_entry& r = mesh_buffers[owner][mesh];
    const int64_t n = last - first + 1;
    if (r.vertex_count != 3 * n) return;  // built for another range
    float* const intensities = scratch_reserve(n);
    if (!intensities) return;
    float* out = intensities;
    for (int64_t t = first; t <= last; ++t) {
        const float* f = triangle_pool[t]->f;
        // The voxel marks use `object`, the slot being drawn, while the record written is the
        // owner's.
        if (voxel_shadows_on) voxel_triangle_mark(object, f);
        for (int k = 0; k < 3; ++k, f += 8) *out++ = vertex_cel_intensity(object, modelview, f);
    }
    // A new buffer name is made on each refresh. The old one is deleted only when the record marks
    // it valid.
    if (r.intensity_valid == 1) {
        GLuint old = static_cast<GLuint>(r.intensity_buffer);
        glDeleteBuffersARB(1, &old);
    }
    GLuint name = 0;
    glGenBuffersARB(1, &name);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    r.intensity_buffer = static_cast<int32_t>(name);
    r.intensity_valid = 1;
    // 12 * n bytes are 3n floats of 4 bytes each, one intensity per vertex.
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(12 * n), intensities,
                    GL_STATIC_DRAW_ARB);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    cel_upload_stamp[owner] = frame_byte;
}

// cel_refresh_decide opens a gate when cel_refresh_counter reaches cel_refresh_interval or the
// object's flag is set, and decides whether this object is due. Only a due object recomputes its
// intensities, from this draw's modelview.
void cel_refresh(int object, int mesh, int64_t first, int64_t last, const float* modelview) {
    const cel_refresh_decision d =
        cel_refresh_decide(cel_refresh_counter, cel_refresh_interval, cel_refresh_flag[object],
                           cel_refresh_parity[object], static_cast<uint32_t>(object), cel_shading_on,
                           draw_state.object_cel, SH_A);
    if (!d.gate_open) return;
    // Parity is stored even when the object is not due, so the next open gate flips it back.
    cel_refresh_parity[object] = d.parity;
    if (!d.due) return;
    // A clone computes into its owner's record with the clone's own modelview.
    const int owner = buffer_owner(object);
    if (owner == object) {
        intensities_recompute(object, object, mesh, first, last, modelview);
        return;
    }
    // Many clones of one source share a single upload per frame.
    if (cel_upload_stamp[owner] != frame_byte) {
        intensities_recompute(owner, object, mesh, first, last, modelview);
        cel_upload_stamp[owner] = frame_byte;
    }
    // Copied after the recompute, so the clone's records never name a deleted buffer.
    for (int m = 0; m < mesh_table_width; ++m) mesh_buffers[object][m] = mesh_buffers[owner][m];
}

// The shader slot of the standard cel program for shading_mode: 1 → 0, 3 and 4 → 1, 5 → 2. Any
// other mode gives -1, which keeps the object's own program.
int standard_cel_slot() {
    switch (shading_mode) {
        case 1: return 0;
        case 3:
        case 4: return 1;
        case 5: return 2;
        default: return -1;
    }
}

// Acts on the current client texture unit, so the caller selects that unit first. The pointer is
// offset 0 into the bound buffer.
void texcoord_array_from(int32_t buffer, int components) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    array_buffer_bind(buffer);
    glTexCoordPointer(components, GL_FLOAT, 0, nullptr);
}

void vertex_array_from(int32_t buffer) {
    glEnableClientState(GL_VERTEX_ARRAY);
    array_buffer_bind(buffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
}

// Client arrays of both units off, client unit 0 again.
void arrays_off() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

}  // namespace

// ---- Pure parts ----

blend_state blend_mode_state(uint8_t mode, float alpha, uint8_t override_on, const float override_colour[3]) {
    // Builds the state for a blend mode without calling GL. A value of -1 in blend or
    // depth_writes, and 0 in source, destination, depth_function or colour_kind, means that state
    // is left as it is. colour_kind 3 sets RGB and 4 sets RGBA.
    blend_state s{};
    s.blend = -1;
    s.depth_writes = -1;
    auto colour = [&s](float r, float g, float b, float a) {
        s.colour_kind = 4;
        s.colour[0] = r;
        s.colour[1] = g;
        s.colour[2] = b;
        s.colour[3] = a;
    };
    auto blend_with = [&s](uint32_t source, uint32_t destination) {
        s.blend = 1;
        s.source = source;
        s.destination = destination;
    };
    switch (mode) {
        case 0:
            // Opaque white, or the override colour with blending explicitly off. Without an
            // override, the blend enable is left alone. The early return skips the override step
            // at the end.
            s.colour_kind = 3;
            s.colour[3] = 1;
            if (override_on) {
                s.blend = 0;
                for (int i = 0; i < 3; ++i) s.colour[i] = override_colour[i];
            } else {
                s.colour[0] = s.colour[1] = s.colour[2] = 1;
            }
            return s;
        case 1:
            // Additive, without depth writes. An alpha above 0.98 switches to the
            // DST_COLOR/SRC_COLOR product with alpha 0.99 instead: 0.99 multiplies, while 0.5
            // adds.
            blend_with(GL_ONE, GL_ONE);
            s.depth_writes = 0;
            colour(1, 1, 1, alpha);
            // Compared in single precision: an alpha of exactly 0.98 stays additive.
            if (alpha > 0.98f) {
                blend_with(GL_DST_COLOR, GL_SRC_COLOR);
                colour(1, 1, 1, 0.99f);
            }
            break;
        case 2:
            blend_with(GL_DST_COLOR, GL_SRC_COLOR);
            colour(1, 1, 1, alpha);
            break;
        case 3:
            blend_with(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            colour(1, 1, 1, alpha);
            break;
        case 4:
            // Like mode 3, but depth-tested with GL_LEQUAL. Depth writes go off only when there is
            // more than one flat shadow copy; otherwise they are left as they are.
            s.depth_function = GL_LEQUAL;
            blend_with(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            if (flat_shadow_copy_count > 1) s.depth_writes = 0;
            colour(1, 1, 1, alpha);
            break;
        case 5:
        case 9:
            blend_with(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            s.depth_writes = 0;
            colour(1, 1, 1, alpha);
            break;
        case 6:
            // Opaque with depth writes: alpha goes into the colour, but blending is off.
            s.blend = 0;
            s.depth_writes = 1;
            colour(1, 1, 1, alpha);
            break;
        case 7:
        case 8:
            // Stencil passes with no depth writes and a GL_LEQUAL test. Mode 7 increments on CCW
            // front faces and mode 8 decrements on CW ones. No colour is set, and the override is
            // ignored.
            s.depth_writes = 0;
            s.depth_function = GL_LEQUAL;
            s.stencil_pass = 1;
            s.front_face = mode == 7 ? GL_CCW : GL_CW;
            s.stencil_op = mode == 7 ? GL_INCR : GL_DECR;
            return s;
        case 10:
            blend_with(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            s.depth_writes = 1;
            colour(1, 1, 1, alpha);
            break;
        case 11:
            s.blend = 0;
            s.depth_writes = 0;
            colour(1, 1, 1, alpha);
            break;
        default:
            // Modes above 11 leave every state unchanged.
            return s;
    }
    // The override replaces RGB and takes the given alpha. In mode 1 above 0.98, this replaces the
    // 0.99.
    if (override_on) colour(override_colour[0], override_colour[1], override_colour[2], alpha);
    return s;
}

// Applies only the fields that blend_mode_state marked. A stencil pass also turns off lighting and
// colour writes and sets the front face, and this function does not restore any of them.
void blend_state_apply(const blend_state& s) {
    if (s.stencil_pass) glDisable(GL_LIGHTING);
    if (s.depth_function) glDepthFunc(s.depth_function);
    if (s.blend == 1) glEnable(GL_BLEND);
    if (s.blend == 0) glDisable(GL_BLEND);
    // Both factors stay 0 in the modes that leave the blend function alone.
    if (s.source || s.destination) glBlendFunc(s.source, s.destination);
    if (s.depth_writes >= 0) glDepthMask(s.depth_writes ? GL_TRUE : GL_FALSE);
    if (s.stencil_pass) {
        glEnable(GL_STENCIL_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glFrontFace(s.front_face);
        glStencilOp(GL_KEEP, GL_KEEP, s.stencil_op);
    }
    if (s.colour_kind == 3) glColor3f(s.colour[0], s.colour[1], s.colour[2]);
    if (s.colour_kind == 4) glColor4f(s.colour[0], s.colour[1], s.colour[2], s.colour[3]);
}

// Returns null for a negative chunk or one beyond chunk_bounds_count. chunk_visible then counts
// that chunk as visible.
const float* chunk_box(int64_t chunk) {
    if (chunk < 0 || chunk >= chunk_bounds_count) return nullptr;
    return chunk_bounds[chunk];
}

// Splits first..last into runs of triangle_run_length, one chunk (p / triangle_run_length) each.
// It hands visible runs to `draw`, skips hidden ones whole, and records verdicts and extents from
// index 1 on. A run is drawn at the top of the next pass, so the last record draws nothing.
// Returns the last index used, or 1 for an empty range.
int32_t run_walk(int64_t first, int64_t last, uint8_t leading_single, run_test_function test,
                 const void* test_context, run_draw_function draw, void* draw_context,
                 const run_walk_tables& tables) {
    int32_t count = 1;
    const int64_t end_all = last + 1;
    if (first >= end_all) return count;
    int64_t p = first;
    int64_t r = leading_single ? first + 1 : first;
    // Run 1 is the leading single triangle when asked, else the empty run [first, first).
    if (tables.capacity > 1) {
        tables.verdicts[1] = leading_single ? 1 : 0;
        tables.extents[1] = {first, r};
    }
    for (;;) {
        if (r > p) draw(p, r, draw_context);
        p = r;
        ++count;
        const uint8_t verdict = test(p / triangle_run_length, test_context) ? 1 : 0;
        run_extent extent;
        if (verdict) {
            // Trace with a run length of 4, first 0 and last 10: runs [0,4) and [4,8) are drawn.
            // Then p = 8 leaves 3 triangles before 11, so the run starts at 7 and triangle 7 is
            // drawn twice.
            r = p + triangle_run_length < end_all ? p + triangle_run_length : end_all;
            // Every drawn run holds an even number of triangles, for loops that send two
            // at a time; only the last run of a mesh can be odd.
            if (((r - p) & 1) && p > 0) p -= 1;
            extent = {p, r};
        } else {
            // A hidden chunk is skipped whole, even when its run would pass the mesh's end.
            extent = {p, p + triangle_run_length};
            p += triangle_run_length;
            r = p;
        }
        if (count < tables.capacity) {
            tables.verdicts[count] = verdict;
            tables.extents[count] = extent;
        }
        if (p >= end_all) break;
    }
    return count;
}

// For objects above 199, leading hidden chunks are skipped. The result is -1 when no chunk is
// visible or the range is empty, and draw_mesh then draws nothing. Lower slots start at first with
// no test.
int64_t buffer_walk_start(int64_t first, int64_t last, uint32_t object, run_test_function test,
                          const void* context) {
    if (first > last) return -1;
    int64_t p = first;
    if (object > 199) {
        while (!test(p / triangle_run_length, context)) {
            p += triangle_run_length;
            if (p > last) return -1;
        }
    }
    // The remaining run may be a single triangle (the whole of a one-triangle mesh).
    if (last < p) return -1;
    return p;
}

// Example with the gate open each time: object 4 with parity 0 flips to 1, and 4 + 1 is odd, so it
// is due. Next time the parity is 0 and 4 is even, so it is not. Each object is thus due on every
// other opening unless its flag is set. When SH_A is 1, no object is due.
cel_refresh_decision cel_refresh_decide(uint32_t counter, int32_t interval, uint8_t refresh_flag,
                                        uint8_t parity, uint32_t object, uint8_t cel_on,
                                        uint8_t object_cel, uint8_t sh_a) {
    cel_refresh_decision d{};
    d.parity = parity;
    // Widened to 64 bits so the unsigned counter and the signed interval compare by value. A
    // negative interval always opens the gate.
    d.gate_open = int64_t{counter} >= int64_t{interval} || refresh_flag != 0;
    if (!d.gate_open) return d;
    d.parity = parity == 1 ? 0 : 1;
    d.due = cel_on == 1 && object_cel == 1 && (((object + d.parity) & 1) != 0 || refresh_flag != 0) && sh_a != 1;
    return d;
}

// Example: clone_source[5] = 3, [3] = 1 and [1] = 0 give owner 1. A source of 0 or below ends the
// chain, so slot 0 is never an owner by hops.
int buffer_owner(int object) {
    int owner = object;
    // Clones of clones are followed to the slot that owns the buffers; a broken chain
    // stops where it breaks.
    for (int hop = 0; hop < 16; ++hop) {
        const int source = clone_source[owner];
        if (source <= 0 || source >= object_slot_count || source == owner) break;
        owner = source;
    }
    return owner;
}

// ---- Drawing ----

void mesh_part_draw(int object, int mesh) {
    if (object < 0 || object >= object_slot_count || mesh < 0 || mesh >= mesh_slot_count) return;
    const draw_state_record& s = draw_state;
    mesh_buffer_entry& r = mesh_buffers[buffer_owner(object)][mesh];
    glDepthFunc(s.depth_lequal == 1 ? GL_LEQUAL : GL_LESS);
    const int32_t shader = object_shader[object];
    const bool object_program = shader > 0 && shader < shader_slot_count && HW_SH;
    if (object_program) glUseProgramObjectARB(shader_slots[shader].program);
    // With SH_A, the shader works from normals, so the record counts as having intensities even
    // without an upload.
    if (SH_A == 1) r.intensity_valid = 1;
    // Culls by draw_state.object rather than the `object` argument.
    cull_mode_apply(static_cast<int>(s.object));

    if (cel_shading_on == 1 && s.object_cel == 1 && r.intensity_valid == 1) {
        const int slot = standard_cel_slot();
        // The standard cel program replaces the object's program for this draw when shading_mode
        // has one.
        if (SH_A == 1 && HW_SH && slot >= 0) glUseProgramObjectARB(shader_slots[slot].program);
        glActiveTextureARB(GL_TEXTURE0_ARB);
        glClientActiveTextureARB(GL_TEXTURE0_ARB);
        texcoord_array_from(r.texcoord_buffer, 2);
        // Fixed function: the intensity buffer feeds unit 1's 1D coordinate into the ramp, as
        // cel_loop does vertex by vertex.
        if (SH_A == 0) {
            glActiveTextureARB(GL_TEXTURE1_ARB);
            glClientActiveTextureARB(GL_TEXTURE1_ARB);
            glEnable(GL_TEXTURE_1D);
            glBindTexture(GL_TEXTURE_1D, cel_ramp_texture);
            texcoord_array_from(r.intensity_buffer, 1);
        } else {
            glActiveTextureARB(GL_TEXTURE0_ARB);
            glEnableClientState(GL_NORMAL_ARRAY);
            array_buffer_bind(r.normal_buffer);
            glNormalPointer(GL_FLOAT, 0, nullptr);
        }
        vertex_array_from(r.position_buffer);
        glDrawArrays(GL_TRIANGLES, 0, r.vertex_count);
        arrays_off();
        units_textures_off();
        // Turns off every program, the object's included, before the outline.
        if (HW_SH) glUseProgramObjectARB(0);
    } else if (s.two_texture == 1) {
        glActiveTextureARB(GL_TEXTURE0_ARB);
        glClientActiveTextureARB(GL_TEXTURE0_ARB);
        texcoord_array_from(r.texcoord_buffer, 2);
        // Unit 0 gets second_texture and unit 1 gets primary_texture, the same split as in
        // immediate_way.
        glBindTexture(GL_TEXTURE_2D, texture_gl_name(s.second_texture));
        bind_cache = 0;
        glActiveTextureARB(GL_TEXTURE1_ARB);
        glClientActiveTextureARB(GL_TEXTURE1_ARB);
        texcoord_array_from(r.texcoord_buffer, 2);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture_gl_name(s.primary_texture));
        vertex_array_from(r.position_buffer);
        glDrawArrays(GL_TRIANGLES, 0, r.vertex_count);
        arrays_off();
        units_textures_off();
    } else {
        // Plain: uses the texture that common_state bound on unit 0.
        glClientActiveTextureARB(GL_TEXTURE0_ARB);
        vertex_array_from(r.position_buffer);
        texcoord_array_from(r.texcoord_buffer, 2);
        glDrawArrays(GL_TRIANGLES, 0, r.vertex_count);
        arrays_off();
    }

    if (outline_wanted()) {
        glEnable(GL_CULL_FACE);
        units_textures_off();
        glPolygonMode(GL_FRONT, GL_LINE);
        glPolygonMode(GL_BACK, GL_LINE);
        glLineWidth(s.outline_width);
        glCullFace(GL_BACK);
        glDepthFunc(GL_LEQUAL);
        glColor3fv(outline_colour);
        vertex_array_from(r.position_buffer);
        glDrawArrays(GL_TRIANGLES, 0, r.vertex_count);
        arrays_off();
        glDepthFunc(GL_LESS);
        glCullFace(GL_BACK);
        glPolygonMode(GL_BACK, GL_FILL);
        glPolygonMode(GL_FRONT, GL_FILL);
        glDisable(GL_BLEND);
    }
    if (object_program) glUseProgramObjectARB(0);
    // With no array buffer bound, later client pointers are plain addresses again.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void draw_mesh(uint32_t first_index, uint32_t last_index) {
    draw_state_record& s = draw_state;
    if (s.object >= static_cast<uint32_t>(object_slot_count) || s.mesh < 0 || s.mesh >= mesh_slot_count ||
        !triangle_pool)
        return;
    const int object = static_cast<int>(s.object);
    const int64_t first = first_index;
    int64_t last = last_index;
    // Clamped into the pool: a pool_capacity of 1000 with a last index of 5000 gives 999.
    if (last >= pool_capacity) last = int64_t{pool_capacity} - 1;

    // These paths need multitexture calls. The flags are global, so two_texture,
    // vertex_lighting_on and VP stay cleared for later draws.
    if (!has_multitexture) {
        s.two_texture = 0;
        vertex_lighting_on = 0;
        VP = 0;
    }
    bool buffers = s.use_buffers == 1 && VP == 1;
    // Two textures with primary texture 1 or 2 always take the immediate way.
    if (s.two_texture == 1 && (s.primary_texture == 1 || s.primary_texture == 2)) buffers = false;

    const cull_context cull = cull_context_now();
    if (buffers) {
        // A buffers draw with no visible chunk returns before common_state, and changes no GL
        // state.
        if (buffer_walk_start(first, last, s.object, chunk_visible, &cull) < 0) return;
        // A mesh without buffers, or with buffers of another range, is drawn vertex by
        // vertex rather than not at all.
        if (mesh_buffers[buffer_owner(object)][s.mesh].vertex_count != 3 * (last - first + 1)) buffers = false;
    }

    float modelview[16];
    common_state(object, modelview);
    if (buffers) {
        cel_refresh(object, s.mesh, first, last, modelview);
        mesh_part_draw(object, s.mesh);
        // Undoes the buffers draw's blend state: depth writes back on and blending off. Modes 7
        // and 8 also end their stencil pass.
        if (s.blend_mode != 0) {
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            if (s.blend_mode == 5 || s.blend_mode == 6) glDepthFunc(GL_LESS);
            if (s.blend_mode == 7 || s.blend_mode == 8) {
                glDepthFunc(GL_LEQUAL);
                glDepthMask(GL_TRUE);
                glDisable(GL_STENCIL_TEST);
            }
        }
    } else {
        immediate_way(object, first, last, modelview, cull);
    }
    final_state();
}

void bind_cache_reset() { bind_cache = 0; }

// Marks every verdict drawn but gives every extent zero length, so an outline of these records
// draws nothing.
void mesh_renderer_tables_reset() {
    for (uint8_t& verdict : run_verdict_list) verdict = 1;
    for (run_extent& extent : run_extent_list) extent = run_extent{};
    run_count = 1;
}

void draw_state_defaults() {
    draw_state = draw_state_record{};
    draw_state.alpha = 1.0f;
    draw_state.object_cel = 1;
    draw_state.outline_on = 1;
    draw_state.outline_width = 2.15f;
}

// On the Windows platform form, api 2 or 4 turns cel shading off. Any other combination passes
// cel_on through unchanged.
uint8_t cel_shading_for_api(uint8_t cel_on, uint8_t api, platform_form form) {
    return form == platform_windows && (api == 2 || api == 4) ? 0 : cel_on;
}
