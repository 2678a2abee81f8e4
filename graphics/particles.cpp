// Particle emitters: the 128 emitters and their particle blocks, the setters, the
// per-step spraying and ageing, the streak and billboard drawing, and the emitters that
// follow a mesh vertex.
#include "graphics/particles.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "core/camera.h"
#include "core/deformation.h"
#include "core/texture_registry.h"
#include "graphics/mesh_renderer.h"

particle_emitter_record particle_emitters[emitter_count];
particle_record particles[emitter_count][particles_per_emitter];

namespace {

// Age of a freshly seeded particle: above any lifetime in use, so it is sprayed on the
// first step.
constexpr float seed_age = 9999999.0f;
constexpr int prewarm_steps = 128;
constexpr double prewarm_rate = 3.0;

bool emitter_valid(int k) { return k >= 0 && k < emitter_count; }

bool all_finite(std::initializer_list<float> values) {
    for (float v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// Colour of a seeded particle: the emitter's colour with a small random shift per
// channel, or one of two flame colours for streaks.
void particle_seed_colour(particle_record& p, int type, float r, float g, float b) {
    if (type != 0) {
        const float base[3] = {r, g, b};
        float* out[3] = {&p.r, &p.g, &p.b};
        for (int c = 0; c < 3; ++c)
            *out[c] = float(base[c] + (std::rand() % 100) / 400.0 - 0.175);
        return;
    }
    const bool odd = std::rand() % 2 == 1;
    p.r = 0.8f;
    p.g = odd ? 0.6f : 0.3f;
    p.b = 0.1f;
}

void emitter_seed(int k, float x, float y, float z, int type, float r, float g, float b) {
    for (particle_record& p : particles[k]) {
        p.x = x;
        p.y = y;
        p.z = z;
        p.age = seed_age;
        p.vx = p.vy = p.vz = 0.0f;
        particle_seed_colour(p, type, r, g, b);
    }
}

// Which way billboards of one emitter face: the angles of the last particle that asked.
struct billboard_turn {
    float yaw = 0.0f;
    float third = 0.0f;
};

void billboard_turn_toward_eye(const particle_record& p, billboard_turn* turn) {
    float pitch = 0.0f;
    turn->yaw = 0.0f;
    turn->third = 0.0f;
    // The eye in its stored form and the particle in look form (x, -y, world z): the
    // yaw then turns the square's front toward the eye wherever the eye stands.
    look_angles(float(camera_position[0]), float(camera_position[1]), float(camera_position[2]),
                p.x, -p.y, -p.z, &pitch, &turn->yaw, &turn->third);
}

// Corners of the emitter being drawn, room for its largest batch (streaks, six a
// particle). Each emitter goes to GL in one draw from here: a matrix push and a
// primitive of its own per particle made the driver keep a record of every one of them.
particle_vertex batch[particles_per_emitter * streak_vertex_count];

// Hands the first `count` corners of the batch to GL in one draw from client memory
// (particles_draw has set aside any bound array buffer). The last corner's colour (and
// texture coordinates) stay current afterwards, as they did when the corners went to GL
// one by one.
void batch_draw(GLenum mode, int count, bool textured) {
    if (count <= 0) return;
    constexpr GLsizei stride = sizeof(particle_vertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, &batch[0].x);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, stride, &batch[0].r);
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, &batch[0].s);
    }
    glDrawArrays(mode, 0, count);
    if (textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    const particle_vertex& last = batch[count - 1];
    glColor4f(last.r, last.g, last.b, last.a);
    if (textured) glTexCoord2f(last.s, last.t);
}

void streaks_draw(int k, int n, float lifetime) {
    glDisable(GL_TEXTURE_2D);
    for (int i = 0; i < n; ++i) streak_corners(particles[k][i], lifetime, &batch[i * streak_vertex_count]);
    batch_draw(GL_TRIANGLES, n * streak_vertex_count, false);
}

void billboards_draw(int k, int n, const particle_emitter_record& e) {
    glEnable(GL_BLEND);
    if (e.blend == 0)
        glBlendFunc(GL_ONE, GL_ONE);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    const bool known = e.texture > 0 && e.texture < texture_id_capacity;
    glBindTexture(GL_TEXTURE_2D, known ? GLuint(texture_ids[e.texture]) : 0);
    bind_cache_reset();

    billboard_turn turn;
    for (int i = 0; i < n; ++i) {
        const particle_record& p = particles[k][i];
        // Every other particle turns on its own; the odd ones after it share its turn,
        // being sprayed from the same place.
        if (i < 2 || i % 2 == 0) billboard_turn_toward_eye(p, &turn);
        billboard_corners(p, turn.yaw, turn.third, e.values.half_size, e.values.lifetime,
                          &batch[i * billboard_vertex_count]);
    }
    batch_draw(GL_QUADS, n * billboard_vertex_count, true);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

}  // namespace

// ---- Setters --------------------------------------------------------------------------

int emitter_set(int k, float x, float y, float z, float spread_x, float spread_y,
                float spread_z, int type, float r, float g, float b, float lifetime) {
    if (!emitter_valid(k) || type < 0 || type > 1) return 0;
    if (!all_finite({x, y, z, spread_x, spread_y, spread_z, r, g, b, lifetime})) return 0;
    particle_emitter_record& e = particle_emitters[k];
    const bool was_free = e.kind == emitter_free;
    e.kind = uint8_t(type + 1);
    emitter_values_record& v = e.values;
    v.x = x;
    v.y = y;
    v.z = -z;
    v.spread[0] = spread_x;
    v.spread[1] = spread_y;
    v.spread[2] = spread_z;
    v.type = float(type);
    v.lifetime = lifetime;
    if (was_free) emitter_seed(k, x, y, z, type, r, g, b);
    return 1;
}

int emitter_set_textured(int k, float x, float y, float z, float spread_x, float spread_y,
                         float spread_z, int, float r, float g, float b, float lifetime,
                         const char* name, float half_size, float count) {
    if (!std::isfinite(half_size) || !std::isfinite(count)) return 0;
    if (count < 0.0f || count >= float(particles_per_emitter + 1)) return 0;
    if (!emitter_set(k, x, y, z, spread_x, spread_y, spread_z, 1, r, g, b, lifetime)) return 0;
    emitter_values_record& v = particle_emitters[k].values;
    v.half_size = half_size;
    v.count = count;
    particle_emitters[k].texture = texture_register(name);
    return 1;
}

int emitter_move(int k, float x, float y, float z) {
    if (!emitter_valid(k) || !all_finite({x, y, z})) return 0;
    emitter_values_record& v = particle_emitters[k].values;
    v.x = x;
    v.y = y;
    v.z = -z;
    return 1;
}

int emitter_remove(int k) {
    if (!emitter_valid(k)) return 0;
    particle_emitter_record& e = particle_emitters[k];
    e.kind = emitter_free;
    e.blend = 0;
    e.attachment.on = 0;
    return 1;
}

int emitter_clear(int k) {
    if (!emitter_valid(k)) return 0;
    particle_emitter_record& e = particle_emitters[k];
    e.texture = 0;
    for (float& s : e.values.spread) s = 0.0f;
    e.values.lifetime = 0.0f;
    e.values.half_size = 0.0f;
    e.values.count = 0.0f;
    return 1;
}

int emitter_set_blend(int k, int blend) {
    if (!emitter_valid(k) || blend < 0 || blend > 1) return 0;
    particle_emitters[k].blend = uint8_t(blend);
    return 1;
}

int emitter_attach(int k, int object, int mesh, int offset) {
    if (!emitter_valid(k) || object < 0 || object >= object_slot_count) return 0;
    if (mesh < 0 || mesh >= mesh_slot_count || offset < 0 || offset > INT16_MAX) return 0;
    emitter_attachment_record& a = particle_emitters[k].attachment;
    a.on = 1;
    a.object = int16_t(object);
    a.mesh = int16_t(mesh);
    a.offset = int16_t(offset);
    return 1;
}

int emitter_attach_enable(int k, int flag) {
    if (!emitter_valid(k)) return 0;
    particle_emitters[k].attachment.on = int16_t(uint8_t(flag));
    return 1;
}

// ---- Stepping -------------------------------------------------------------------------

particle_step_factors particle_factors(double rate, float gravity_y) {
    particle_step_factors f{0.0f, 0.0f, 0.0f, 0};
    if (!std::isfinite(rate) || rate <= 0.0 || !std::isfinite(gravity_y)) return f;
    f.dvy = float(24.0 * gravity_y / rate);
    f.move = float(0.5 / rate);
    f.age = float(2.0 / rate);
    f.valid = 1;
    return f;
}

float spray_speed(int random, float spread) {
    const double bound = std::trunc(100.0 * std::fabs(double(spread)));
    // A bound of 0 would divide by zero; one beyond every random number leaves it whole.
    if (!(bound >= 1.0) || !std::isfinite(bound)) return 0.0f;
    const int64_t m = bound > double(INT64_MAX / 2) ? INT64_MAX / 2 : int64_t(bound);
    return float(double(int64_t(random) % m) / 100.0);
}

void particle_spray(particle_record& p, const emitter_values_record& v) {
    p.age = float((std::rand() % 500) / 1500.0 * v.lifetime);
    p.vx = spray_speed(std::rand(), v.spread[0]);
    p.vy = spray_speed(std::rand(), v.spread[1]);
    p.vz = spray_speed(std::rand(), v.spread[2]);
    if (std::rand() % 2 == 1) p.vx = -p.vx;
    if (std::rand() % 3 == 1) p.vz = -p.vz;
    p.x = v.x;
    p.y = v.y;
    p.z = v.z;
}

int emitter_used_count(const emitter_values_record& v) {
    if (!(v.count >= 1.0f)) return 0;  // also a count that is not a number
    if (v.count >= float(particles_per_emitter)) return particles_per_emitter;
    return int(v.count);
}

float particle_fade(float age, float lifetime) {
    if (std::trunc(lifetime) == 0.0f) return 1.0f;
    return 1.0f - age / lifetime;
}

void particles_step(const particle_step_factors& f) {
    if (!f.valid) return;
    for (int k = 0; k < emitter_count; ++k) {
        const particle_emitter_record& e = particle_emitters[k];
        if (e.kind == emitter_free) continue;
        const int n = emitter_used_count(e.values);
        for (int i = 0; i < n; ++i) {
            particle_record& p = particles[k][i];
            if (p.age > e.values.lifetime) particle_spray(p, e.values);
            p.vy += f.dvy;
            p.x += f.move * p.vx;
            p.y += f.move * p.vy;
            p.z += f.move * p.vz;
            p.age += f.age;
        }
    }
}

// ---- Corners --------------------------------------------------------------------------

namespace {

// Sine and cosine of a turn in degrees, in the precision a GL rotation takes them.
void turn_sine_cosine(float degrees, float* s, float* c) {
    const double radians = double(degrees) * (3.14159265358979323846 / 180.0);
    *s = float(std::sin(radians));
    *c = float(std::cos(radians));
}

}  // namespace

void billboard_corners(const particle_record& p, float yaw, float third, float half_size,
                       float lifetime, particle_vertex out[billboard_vertex_count]) {
    // The square lies in the particle's z = 0 plane, turned about z first and then about
    // y: what rotating the modelview by -yaw about y and then -third about z does to it.
    float sy, cy, sz, cz;
    turn_sine_cosine(-yaw, &sy, &cy);
    turn_sine_cosine(-third, &sz, &cz);
    const float f = particle_fade(p.age, lifetime);
    const float h = half_size;
    const float square[billboard_vertex_count][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    const float texture[billboard_vertex_count][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int v = 0; v < billboard_vertex_count; ++v) {
        const float x1 = cz * square[v][0] - sz * square[v][1];
        const float y1 = sz * square[v][0] + cz * square[v][1];
        out[v] = particle_vertex{texture[v][0], texture[v][1], f * p.r, f * p.g, f * p.b, f,
                                 p.x + cy * x1, p.y + y1, p.z - sy * x1};
    }
}

void streak_corners(const particle_record& p, float lifetime,
                    particle_vertex out[streak_vertex_count]) {
    const float f = particle_fade(p.age, lifetime);
    const float top = p.y + 0.01f + 0.02f * p.vx;
    const float tip[3] = {p.x + 0.2f * p.vx, p.y + 0.2f * p.vy, p.z + 0.4f * p.vz};
    const float corners[streak_vertex_count][3] = {
        {p.x, p.y, p.z}, {p.x, top, p.z},         {tip[0], tip[1], tip[2]},
        {p.x, p.y, p.z}, {p.x + 0.06f, top, p.z}, {tip[0], tip[1], tip[2]},
    };
    for (int v = 0; v < streak_vertex_count; ++v)
        out[v] = particle_vertex{0, 0, p.r, p.g, p.b, f, corners[v][0], corners[v][1], corners[v][2]};
}

// ---- Per frame ------------------------------------------------------------------------

void particles_draw() {
    bool any = false;
    for (const particle_emitter_record& e : particle_emitters) any = any || e.kind != emitter_free;
    if (!any) return;

    glDepthMask(GL_FALSE);
    // Streak triangles wind either way and squares are seen from both sides.
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    // The batches draw from client memory, where a bound array buffer would turn their
    // pointers into offsets: none is bound while they draw, the one found is bound again
    // after the last.
    GLint bound = 0;
    if (VP) glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
    if (bound != 0) glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    if (has_multitexture) glClientActiveTextureARB(GL_TEXTURE0_ARB);
    for (int k = 0; k < emitter_count; ++k) {
        const particle_emitter_record& e = particle_emitters[k];
        const int n = emitter_used_count(e.values);
        if (e.kind == emitter_streaks)
            streaks_draw(k, n, e.values.lifetime);
        else if (e.kind == emitter_billboards)
            billboards_draw(k, n, e);
    }
    if (bound != 0) glBindBufferARB(GL_ARRAY_BUFFER_ARB, GLuint(bound));
    if (culling) glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

void particles_update(uint8_t no_draw) {
    particles_step(particle_factors(step_rate, gravity[1]));
    if (!no_draw) particles_draw();
}

void particles_prewarm() {
    const double saved = step_rate;
    step_rate = prewarm_rate;
    for (int i = 0; i < prewarm_steps; ++i) particles_update(1);
    step_rate = double(float(saved));
}

void update_attached_points() {
    for (particle_emitter_record& e : particle_emitters) {
        const emitter_attachment_record& a = e.attachment;
        if (a.on != 1 || a.object < 0 || a.object >= object_slot_count) continue;
        const uint8_t order = pick_state.hit && pick_state.object == a.object ? 2 : 0;
        float place[3];
        if (!attached_point_place(a.object, a.mesh, a.offset, order, place)) continue;
        e.values.x = place[0];
        e.values.y = place[1];
        e.values.z = place[2];
    }
}
