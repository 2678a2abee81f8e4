// Particle drawing in a real context: additive and alpha billboards on the picture,
// their fade, squares turned toward the eye wherever it stands, streaks, the batched
// drawing against the particle-by-particle drawing it replaced, the GL state and stacks
// left behind, and whole frames with emitters through render_frame.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/camera.h"
#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/particles.h"
#include "graphics/shadow_stage.h"
#include "support/test_support.h"

namespace {

// Width and height in pixels of the context, the screen and the copy texture, all set from this
// one value in SetUp.
constexpr int side = 128;
// Texture slot that SetUp fills with a white texture from texture_make(255, 255, 255), so a
// billboard's colour comes from its particle alone.
constexpr texture_slot white_slot = 100;

// Each test starts from a side x side context, empty emitter and particle tables, and a camera at
// the origin with zero angles.
struct particles_gl : testing::Test {
    void SetUp() override {
        gl_context_open(side, side);
        screen_width = screen_height = copy_texture_size = side;
        post_effects = -1;
        std::memset(particle_emitters, 0, sizeof particle_emitters);
        std::memset(particles, 0, sizeof particles);
        camera_set_position(0, 0, 0);
        camera_set_angles(0, 0, 0);
        // texture_ids outlives a single test, so the white texture is made only when its slot is
        // still zero instead of once per SetUp.
        if (texture_ids[white_slot] == 0) texture_id_set(white_slot, int32_t(texture_make(255, 255, 255)));
        // Drains errors left by opening the context or making the texture, so the check in
        // TearDown sees only errors raised by the test body.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // SetUp clears particles as well, so here only the emitters are emptied for whatever runs
        // next.
        std::memset(particle_emitters, 0, sizeof particle_emitters);
    }

    // Clears to `background` and loads the camera's matrices.
    static void picture_start(float r, float g, float b) {
        glClearColor(r, g, b, 0);
        camera_apply();
    }
    // A white-textured billboard emitter whose first `count` particles the test places.
    static particle_emitter_record& billboards(int k, uint8_t blend, float half_size, int count) {
        // Lifetime 10 sets the fade: a particle of age 5 is at half its life, which is where the
        // green of 128 falls to 64 in the first test.
        particle_emitter_record& e = particle_emitters[k];
        e.kind = emitter_billboards;
        e.blend = blend;
        e.texture = white_slot;
        e.values.half_size = half_size;
        e.values.lifetime = 10;
        e.values.count = float(count);
        return e;
    }
    static void particle_put(int k, int i, float x, float y, float z, float r, float g, float b,
                             float age) {
        // The three trailing fields stay zero for billboards placed this way.
        particles[k][i] = particle_record{x, y, z, r, g, b, age, 0, 0, 0};
    }
    // Pixels of the rectangle whose green is above `threshold`.
    static int green_pixels(int x, int y, int w, int h, int threshold) {
        // The rectangle comes back as four bytes per pixel, so i + 1 is the green byte of each
        // pixel.
        const auto p = gl_read_pixels(x, y, w, h);
        int n = 0;
        for (size_t i = 0; i < p.size(); i += 4) n += p[i + 1] > threshold;
        return n;
    }
};

// The background red of 0.5 reads back as 128. Additive green 0.5 gives 128, and two particles on
// one spot give 0.5 + 0.5 = 1.0, which is 255. At age 5 of 10 the colour is scaled by the fade of
// 0.5, so 0.25 gives 64. Alpha blending with full alpha replaces the red of 128 by the particle's
// red of 0.
TEST_F(particles_gl, BillboardsAddOrBlendOntoThePictureAndFade) {
    const struct {
        const char* what;
        uint8_t blend;
        int count;
        float age;
        int red, green;
    } cases[] = {
        {"additive", 0, 1, 0, 128, 128},
        {"additive, two on one spot", 0, 2, 0, 128, 255},
        {"additive, half its life", 0, 1, 5, 128, 64},
        {"alpha", 1, 1, 0, 0, 128},
    };
    for (const auto& c : cases) {
        // billboards() writes only emitter 3, so the table is emptied for each case. Particles
        // from an earlier case that lie beyond the new count are not drawn.
        std::memset(particle_emitters, 0, sizeof particle_emitters);
        picture_start(0.5f, 0, 0);
        billboards(3, c.blend, 1, c.count);
        // z = -10 lies straight ahead of the camera at the origin, so every particle falls on the
        // centre pixel.
        for (int i = 0; i < c.count; ++i) particle_put(3, i, 0, 0, -10, 0, 0.5f, 0, c.age);
        particles_draw();
        const auto centre = gl_read_pixels(side / 2, side / 2, 1, 1);
        EXPECT_NEAR(centre[0], c.red, 3) << c.what;
        EXPECT_NEAR(centre[1], c.green, 3) << c.what;
        EXPECT_LT(centre[2], 3) << c.what;
        // Pixel (4, 4) lies outside a square of half size 1 at distance 10, so it must keep the
        // background.
        const auto outside = gl_read_pixels(4, 4, 1, 1);
        EXPECT_NEAR(outside[0], 128, 3) << c.what;
        EXPECT_EQ(outside[1], 0) << c.what;
    }
}

TEST_F(particles_gl, SquaresFaceTheEyeWhereverItStands) {
    // Eye far off the x = 0 plane, looking straight at a particle 10 ahead: the square
    // of side 4 shows whole (about 40 x 40 pixels), not edge-on.
    for (float eye_x : {0.0f, 100.0f, -60.0f}) {
        camera_set_position(eye_x, 0, 0);
        camera_set_angles(0, 0, 0);
        picture_start(0, 0, 0);
        std::memset(particle_emitters, 0, sizeof particle_emitters);
        billboards(0, 0, 2, 1);
        particle_put(0, 0, eye_x, 0, -10, 0, 1, 0, 0);
        particles_draw();
        // A full 40 x 40 square covers about 1600 pixels. 1200 leaves room for the edges and still
        // fails for a square seen edge-on.
        EXPECT_GT(green_pixels(0, 0, side, side, 128), 1200) << eye_x;
    }

    // Looking along +x at four squares stacked in y: every one turns, the odd fourth too.
    camera_set_position(0, 0, 0);
    // The picture scale is 10 pixels per unit at distance 10, the same scale as the 40 pixels for
    // a side of 4 above.
    camera_set_angles(0, 90, 0);
    picture_start(0, 0, 0);
    std::memset(particle_emitters, 0, sizeof particle_emitters);
    billboards(0, 0, 0.8f, 4);
    const float heights[4] = {-3, -1, 1, 3};
    for (int i = 0; i < 4; ++i) particle_put(0, i, 10, heights[i], 0, 0, 1, 0, 0);
    particles_draw();
    for (int i = 0; i < 4; ++i) {
        // Rows count upward from the bottom of the picture. Height 3 lands on row 64 + 30 = 94,
        // and height -3 on row 34.
        const int row = side / 2 + int(heights[i] * 10);
        // A square of half size 0.8 is about 16 pixels wide, so about 160 pixels of the 20 x 10
        // box are green when it faces the eye.
        EXPECT_GT(green_pixels(side / 2 - 10, row - 5, 20, 10, 128), 150) << "particle " << i;
    }
}

// The drawing the batches replaced: every billboard placed by its own matrix push and
// turns, one square primitive each; streaks as one run of triangles. Kept here as the
// picture the batches must give.
void particles_draw_one_by_one() {
    // Depth writes are off while particles draw, and the test on state checks that they are back
    // on afterwards. Culling is saved and restored. Lighting is turned off and not restored.
    glDepthMask(GL_FALSE);
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    for (int k = 0; k < emitter_count; ++k) {
        const particle_emitter_record& e = particle_emitters[k];
        const int n = emitter_used_count(e.values);
        if (e.kind == emitter_streaks) {
            glDisable(GL_TEXTURE_2D);
            glBegin(GL_TRIANGLES);
            for (int i = 0; i < n; ++i) {
                const particle_record& p = particles[k][i];
                // Streaks take the fade only in their alpha. Billboards further down also scale
                // their colour by it.
                glColor4f(p.r, p.g, p.b, particle_fade(p.age, e.values.lifetime));
                // With vx = vy = 20 and vz = 0 the top sits 0.41 above the base, and the tip lies
                // at (x + 4, y + 4, z). The two triangles share the base point and the tip, and
                // the second is offset 0.06 in x.
                const float top = p.y + 0.01f + 0.02f * p.vx;
                const float tip[3] = {p.x + 0.2f * p.vx, p.y + 0.2f * p.vy, p.z + 0.4f * p.vz};
                glVertex3f(p.x, p.y, p.z);
                glVertex3f(p.x, top, p.z);
                glVertex3fv(tip);
                glVertex3f(p.x, p.y, p.z);
                glVertex3f(p.x + 0.06f, top, p.z);
                glVertex3fv(tip);
            }
            glEnd();
        } else if (e.kind == emitter_billboards) {
            glEnable(GL_BLEND);
            // A blend value of 0 adds the colour onto the picture; any other value blends by
            // alpha.
            if (e.blend == 0)
                glBlendFunc(GL_ONE, GL_ONE);
            else
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, GLuint(texture_ids[e.texture]));
            const float h = e.values.half_size;
            float pitch = 0, yaw = 0, third = 0;
            for (int i = 0; i < n; ++i) {
                const particle_record& p = particles[k][i];
                glPushMatrix();
                glTranslatef(p.x, p.y, p.z);
                // Angles are computed for particles 0, 1 and each even index. Odd particles from
                // index 3 on reuse the angles of the even particle just before them, so the fourth
                // square in the test above is turned by the third one's angles. pitch is written
                // but never used in the rotations.
                if (i < 2 || i % 2 == 0) {
                    yaw = third = 0;
                    look_angles(float(camera_position[0]), float(camera_position[1]),
                                float(camera_position[2]), p.x, -p.y, -p.z, &pitch, &yaw, &third);
                }
                glRotatef(-yaw, 0, 1, 0);
                glRotatef(-third, 0, 0, 1);
                // f goes into both the colour and the alpha. Under GL_ONE, GL_ONE the fade works
                // through the colour, under alpha blending through the alpha. With f = 0.5 and
                // green 0.5 the particle adds 0.25.
                const float f = particle_fade(p.age, e.values.lifetime);
                glColor4f(f * p.r, f * p.g, f * p.b, f);
                glBegin(GL_QUADS);
                glTexCoord2f(0, 0);
                glVertex3f(-h, -h, 0);
                glTexCoord2f(1, 0);
                glVertex3f(h, -h, 0);
                glTexCoord2f(1, 1);
                glVertex3f(h, h, 0);
                glTexCoord2f(0, 1);
                glVertex3f(-h, h, 0);
                glEnd();
                glPopMatrix();
            }
            // Blending and texturing are switched off whatever their state was before the call.
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_BLEND);
        }
    }
    // Culling comes back only if it was on, while the depth mask is set back to true whatever it
    // held before.
    if (culling) glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

// A 2 x 2 texture of four colours, so that a square drawn mirrored or turned by a
// quarter shows in the picture.
GLuint quarters_texture() {
    // Four bytes per texel, RGBA, in a 2 x 2 block.
    const unsigned char texels[16] = {255, 40, 40, 255, 40, 255, 40, 200,
                                      40, 40, 255, 120, 255, 255, 40, 255};
    return texture_make_2x2(texels);
}

TEST_F(particles_gl, BatchesDrawThePicturesOfParticleByParticleDrawing) {
    constexpr texture_slot quarters_slot = 101;
    // Made once, in the same way as the white slot in SetUp.
    if (texture_ids[quarters_slot] == 0) texture_id_set(quarters_slot, int32_t(quarters_texture()));
    // Eyes in front of, beside, behind and above a cloud of particles around (0, 0, -12)
    // (GL coordinates), each looking at its centre, so that the squares turn by every
    // angle.
    const float centre[3] = {0, 0, -12};
    const float eyes[][3] = {{0, 0, 0}, {9, 2, -4}, {-7, -3, -22}, {1, 12, -10}};
    // A fixed seed gives the same cloud on every run. Both drawings of an eye then use the same
    // particle table.
    std::srand(11);
    // rand() % 1000 / 1000 lies in [0, 0.999], so the result lies in [-range, 0.998 range] in
    // steps of 0.002 range.
    auto spread = [](float range) { return (std::rand() % 1000) / 1000.0f * 2 * range - range; };
    for (const auto& eye : eyes) {
        std::memset(particle_emitters, 0, sizeof particle_emitters);
        // Emitters 0 to 5 get 40, 70, 100, 130, 160 and 190 particles. Emitter 2 holds streaks,
        // and the others hold billboards that grow in half size. The odd emitters blend by alpha
        // and the even ones add. Emitter 3 takes the white texture and the rest take the quarters
        // texture.
        for (int k = 0; k < 6; ++k) {
            const int count = 40 + 30 * k;
            if (k == 2) {
                particle_emitter_record& e = particle_emitters[k];
                e.kind = emitter_streaks;
                e.values.lifetime = 8;
                e.values.count = float(count);
            } else {
                billboards(k, uint8_t(k % 2), 0.3f + 0.25f * k, count);
                particle_emitters[k].texture = k == 3 ? white_slot : quarters_slot;
            }
            for (int i = 0; i < count; ++i)
                particles[k][i] = particle_record{spread(4), spread(3), -12 + spread(4), 0.3f + spread(0.3f),
                                                  0.5f + spread(0.5f), 0.4f + spread(0.4f), 4 + spread(4),
                                                  spread(3), spread(3), spread(3)};
        }
        // The camera's z runs opposite to GL z, so the position is given with -eye[2]. For the eye
        // (9, 2, -4), d = (-9, -2, -8), which gives a pitch of atan2(2, 12.04), about 9.4 degrees,
        // and a yaw of atan2(-9, 8), about -48.4 degrees.
        const double d[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
        const double degrees = 180 / 3.14159265358979;
        camera_set_position(eye[0], eye[1], -eye[2]);
        camera_set_angles(float(std::atan2(-d[1], std::hypot(d[0], d[2])) * degrees),
                          float(std::atan2(d[0], -d[2]) * degrees), 0);

        picture_start(0.1f, 0.1f, 0.2f);
        particles_draw_one_by_one();
        const auto expected = gl_read_pixels(0, 0, side, side);
        picture_start(0.1f, 0.1f, 0.2f);
        particles_draw();
        const auto drawn = gl_read_pixels(0, 0, side, side);

        int covered = 0, differing = 0;
        for (size_t i = 0; i < drawn.size(); i += 4) {
            // The background of (0.1, 0.1, 0.2) reads back as bytes 26, 26 and 51, so any other
            // pixel was touched by a particle. More than a quarter of the picture must be touched.
            covered += expected[i] != 26 || expected[i + 1] != 26 || expected[i + 2] != 51;
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(drawn[i + c] - expected[i + c]));
            // A pixel counts as differing when any channel is off by more than 6. Fewer than 81
            // such pixels of the 16384 may differ.
            differing += most > 6;
        }
        // Edges may fall a pixel either way where the corners round differently.
        EXPECT_GT(covered, side * side / 4) << "eye " << eye[0] << " " << eye[1] << " " << eye[2];
        EXPECT_LT(differing, side * side / 200) << "eye " << eye[0] << " " << eye[1] << " " << eye[2];
    }
}

TEST_F(particles_gl, ABufferLeftBoundIsSetAsideWhileTheBatchDraws) {
    // A mesh drawn from buffers before the particles may leave one bound: the corners
    // must still come from the batch, and the binding be there again afterwards.
    ASSERT_TRUE(VP);
    // Corners taken from this buffer of zeros would all sit at one point and draw nothing, so
    // green at the centre shows that the batch used its own corners.
    const std::vector<float> zeros(4096, 0.0f);
    GLuint buffer = 0;
    glGenBuffersARB(1, &buffer);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(zeros.size() * sizeof(float)), zeros.data(),
                    GL_STATIC_DRAW_ARB);
    picture_start(0, 0, 0);
    billboards(0, 0, 1, 1);
    particle_put(0, 0, 0, 0, -10, 0, 1, 0, 0);
    particles_draw();
    EXPECT_GT(green_pixels(side / 2 - 4, side / 2 - 4, 8, 8, 200), 60);
    EXPECT_EQ(integer_of(GL_ARRAY_BUFFER_BINDING_ARB), int(buffer));
    // The buffer is unbound and deleted so that later tests find none bound.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glDeleteBuffersARB(1, &buffer);
}

TEST_F(particles_gl, StreaksShowInTheirFlameColours) {
    picture_start(0, 0, 0);
    glEnable(GL_CULL_FACE);  // as the meshes leave it; these streaks wind clockwise
    particle_emitter_record& e = particle_emitters[7];
    e.kind = emitter_streaks;
    e.values.lifetime = 10;
    e.values.count = 20;
    for (int i = 0; i < 20; ++i)
        particles[7][i] = particle_record{0, 0, -10, 0.8f, 0.6f, 0.1f, 0, 20, 20, 0};
    particles_draw();
    const auto p = gl_read_pixels(0, 0, side, side);
    int flame = 0;
    for (size_t i = 0; i < p.size(); i += 4) flame += p[i] > 180 && p[i + 1] > 130 && p[i + 2] < 60;
    EXPECT_GT(flame, 40);
}

TEST_F(particles_gl, DrawingLeavesStateAndStacksAsFoundAndWritesNoDepth) {
    // Culling must come back in whichever state it was found, on or off.
    for (bool culling : {true, false}) {
        picture_start(0, 0, 0);
        culling ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        billboards(0, 1, 1, 8);
        // Alpha-blended squares at age 1, stepping 0.1 along x, so they cover the centre.
        for (int i = 0; i < 8; ++i) particle_put(0, i, 0.1f * i, 0, -10, 1, 1, 1, 1);
        particle_emitter_record& streaks = particle_emitters[1];
        streaks.kind = emitter_streaks;
        streaks.values.lifetime = 10;
        streaks.values.count = 8;
        for (int i = 0; i < 8; ++i) particles[1][i] = particle_record{0, 0, -10, 1, 0, 0, 0, 3, 3, 3};
        // The depths are taken before drawing, so any push without its pop shows as a difference.
        const GLint modelview = integer_of(GL_MODELVIEW_STACK_DEPTH);
        const GLint projection = integer_of(GL_PROJECTION_STACK_DEPTH);
        particles_draw();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(integer_of(GL_MODELVIEW_STACK_DEPTH), modelview);
        EXPECT_EQ(integer_of(GL_PROJECTION_STACK_DEPTH), projection);
        EXPECT_EQ(bool(glIsEnabled(GL_CULL_FACE)), culling);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        GLboolean depth_writes = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
        EXPECT_TRUE(depth_writes);
        float depth = 0;
        // Particles cover the centre pixel, so any depth other than the far value 1.0 would have
        // come from one of them.
        glReadPixels(side / 2, side / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_EQ(depth, 1.0f) << "a particle wrote depth";
    }
}

TEST_F(particles_gl, WholeFramesStepAndDrawTheEmitters) {
    colour_fade = colour_fade_record{{1, 1, 1}, {1, 1, 1}, 1};
    frame_clock = frame_clock_record{30, 0, 0.0, 0.0, 25.0f, 2000.0f};
    frame_rate = step_rate = 40.0;
    // Spreads below 0.01: the particles start without speed and sink by gravity alone.
    ASSERT_EQ(emitter_set_textured(1, 0, 0, 10, 0.005f, 0.005f, 0.005f, 1, 0.3f, 0.6f, 0.3f, 100,
                                   "white.tga", 1, 64),
              1);
    // The sprites are pointed at the white slot made in SetUp, in place of the slot the emitter
    // was set up with.
    particle_emitters[1].texture = white_slot;
    ASSERT_EQ(emitter_set(2, 2, 0, 10, 1, 2, 1, 0, 1, 1, 1, 4), 1);  // streaks
    // Set after emitter_set, so this count is what emitter 2 draws.
    particle_emitters[2].values.count = 100;
    glClearColor(0, 0, 0, 0);
    const GLint modelview = integer_of(GL_MODELVIEW_STACK_DEPTH);
    const GLint projection = integer_of(GL_PROJECTION_STACK_DEPTH);
    // Three frames run first with post_effects at -1 and then at 1. Errors and stack depths are
    // checked after each pass, but the picture is read only after the -1 pass.
    for (int8_t effects : {int8_t(-1), int8_t(1)}) {
        post_effects = effects;
        for (int frame = 0; frame < 3; ++frame) render_frame();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << int(effects);
        EXPECT_EQ(integer_of(GL_MODELVIEW_STACK_DEPTH), modelview);
        EXPECT_EQ(integer_of(GL_PROJECTION_STACK_DEPTH), projection);
        if (effects == -1) {
            const auto centre = gl_read_pixels(side / 2, side / 2, 1, 1);
            EXPECT_GT(centre[1], 100) << "the sprites are missing from the picture";
        }
    }
    // An age still at 100 or more would mean particle i never took part in those frames.
    for (int i = 0; i < 64; ++i) EXPECT_LT(particles[1][i].age, 100) << "not sprayed: " << i;
    EXPECT_LT(particles[1][0].y, 0);
}

}  // namespace
