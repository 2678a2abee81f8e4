// Particle emitters without GL: the setters and what they refuse, seeding, the spray's
// speeds and ages, one step's motion and ageing at a given step rate, the used count,
// the fade, the corners drawn for billboards and streaks, the prewarm and the emitters
// that follow a mesh vertex.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "core/deformation.h"
#include "core/object_table.h"
#include "core/probe.h"
#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/particles.h"
#include "model_fixtures.h"

namespace {

// Non-finite inputs the setters must refuse.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

struct Particles : testing::Test {
    void SetUp() override {
        std::memset(particle_emitters, 0, sizeof particle_emitters);
        std::memset(particles, 0, sizeof particles);
        texture_registry_clear();
        // A fixed seed makes the seeding and spray tests repeat the same random sequence.
        std::srand(7);
    }

    // A running emitter with its values written directly: position (stored frame),
    // spreads, lifetime and count.
    static void emitter_place(int k, float x, float y, float z, float spread, float lifetime,
                              float count) {
        // The values record is filled in field order: x, y, z, three spreads, type 1, lifetime,
        // half-size 1, then count.
        particle_emitter_record& e = particle_emitters[k];
        e.kind = emitter_billboards;
        // Writing the record directly gives the step tests an emitter in use without the setters'
        // negated z.
        e.values = emitter_values_record{x, y, z, {spread, spread, spread}, 1, lifetime, 1, count};
    }
};

// Compares byte snapshots with the live tables, so any stray write, padding included, fails.
bool tables_equal(const std::vector<unsigned char>& emitters, const std::vector<unsigned char>& blocks) {
    return std::memcmp(emitters.data(), particle_emitters, emitters.size()) == 0 &&
           std::memcmp(blocks.data(), particles, blocks.size()) == 0;
}

std::vector<unsigned char> bytes_of(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    return std::vector<unsigned char>(b, b + n);
}

}  // namespace

TEST_F(Particles, RefusedCallsChangeNothing) {
    // Emitter 3 is put in use and attached first, so refusals must also leave an emitter in use
    // unchanged.
    ASSERT_EQ(emitter_set(3, 1, 2, 3, 1, 1, 1, 1, 1, 1, 1, 5), 1);
    ASSERT_EQ(emitter_attach(3, 300, 1, 0), 1);
    const struct {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"set 128", [] { return emitter_set(128, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 5); }},
        {"set -1", [] { return emitter_set(-1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 5); }},
        {"set type 2", [] { return emitter_set(3, 0, 0, 0, 1, 1, 1, 2, 1, 1, 1, 5); }},
        {"set type -1", [] { return emitter_set(4, 0, 0, 0, 1, 1, 1, -1, 1, 1, 1, 5); }},
        {"set NaN x", [] { return emitter_set(4, nan_value, 0, 0, 1, 1, 1, 1, 1, 1, 1, 5); }},
        {"set inf spread", [] { return emitter_set(4, 0, 0, 0, inf_value, 1, 1, 1, 1, 1, 1, 5); }},
        {"set NaN lifetime", [] { return emitter_set(4, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, nan_value); }},
        {"textured 128", [] { return emitter_set_textured(128, 0, 0, 0, 1, 10, 1, 0, 1, 1, 1, 5, "a.tga", 1, 64); }},
        {"textured count 2049", [] { return emitter_set_textured(4, 0, 0, 0, 1, 10, 1, 0, 1, 1, 1, 5, "a.tga", 1, 2049); }},
        {"textured count -1", [] { return emitter_set_textured(4, 0, 0, 0, 1, 10, 1, 0, 1, 1, 1, 5, "a.tga", 1, -1); }},
        {"textured count NaN", [] { return emitter_set_textured(4, 0, 0, 0, 1, 10, 1, 0, 1, 1, 1, 5, "a.tga", 1, nan_value); }},
        {"textured size inf", [] { return emitter_set_textured(4, 0, 0, 0, 1, 10, 1, 0, 1, 1, 1, 5, "a.tga", inf_value, 64); }},
        {"move 128", [] { return emitter_move(128, 1, 1, 1); }},
        {"move NaN", [] { return emitter_move(3, 1, nan_value, 1); }},
        {"remove -1", [] { return emitter_remove(-1); }},
        {"clear 128", [] { return emitter_clear(128); }},
        {"blend 2", [] { return emitter_set_blend(3, 2); }},
        {"blend 128", [] { return emitter_set_blend(128, 1); }},
        {"attach object 8000", [] { return emitter_attach(3, 8000, 1, 0); }},
        {"attach object -1", [] { return emitter_attach(3, -1, 1, 0); }},
        {"attach mesh 256", [] { return emitter_attach(3, 300, 256, 0); }},
        {"attach offset -1", [] { return emitter_attach(3, 300, 1, -1); }},
        {"attach offset 32768", [] { return emitter_attach(3, 300, 1, 32768); }},
        {"attach 128", [] { return emitter_attach(128, 300, 1, 0); }},
        {"enable -1", [] { return emitter_attach_enable(-1, 1); }},
    };
    const auto emitters = bytes_of(particle_emitters, sizeof particle_emitters);
    const auto blocks = bytes_of(particles, sizeof particles);
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_TRUE(tables_equal(emitters, blocks)) << c.what;
    }
    // Refused textured calls return before registering "a.tga", so the registry holds only its
    // reserved entries.
    EXPECT_EQ(texture_count, texture_reserved_count);  // no refused call registered a name
}

TEST_F(Particles, SetSeedsAFreeEmitterAndOnlyRetunesOneInUse) {
    // Half-size, count and texture set on a free emitter must survive seeding. The expected record
    // keeps 3 and 10.
    particle_emitters[5].values.half_size = 3;
    particle_emitters[5].values.count = 10;
    particle_emitters[5].texture = 9;
    ASSERT_EQ(emitter_set(5, 1, 2, 3, 4, 5, 6, 1, 0.5f, 0.5f, 0.5f, 8), 1);
    const particle_emitter_record& e = particle_emitters[5];
    EXPECT_EQ(e.kind, emitter_billboards);
    // The stored z is the negated argument: 3 is stored as -3. The spreads are stored as given.
    const emitter_values_record expected{1, 2, -3, {4, 5, 6}, 1, 8, 3, 10};
    EXPECT_EQ(std::memcmp(&e.values, &expected, sizeof expected), 0);
    EXPECT_EQ(e.texture, 9);
    for (const particle_record& p : particles[5]) {
        EXPECT_EQ(p.x, 1);
        EXPECT_EQ(p.y, 2);
        EXPECT_EQ(p.z, 3);  // the seed takes z as given; the first spray replaces it
        // This age is above any lifetime used here, so the first step sprays every seeded
        // particle.
        EXPECT_EQ(p.age, 9999999.0f);
        EXPECT_EQ(p.vx, 0);
        EXPECT_EQ(p.vy, 0);
        EXPECT_EQ(p.vz, 0);
        for (float c : {p.r, p.g, p.b}) {
            // For type 1 the colour is jittered from 0.175 below to 0.0725 above the given
            // channel.
            EXPECT_GE(c, 0.5f - 0.175f - 1e-6f);
            EXPECT_LE(c, 0.5f + 0.0725f + 1e-6f);
        }
    }

    // In use: new values, but the particles keep their place and colour.
    particles[5][0].x = 42;
    const particle_record before = particles[5][7];
    // Type 0 gives streaks. The in-use emitter is retuned, but not reseeded.
    ASSERT_EQ(emitter_set(5, 9, 9, 9, 1, 1, 1, 0, 0, 0, 0, 2), 1);
    EXPECT_EQ(particle_emitters[5].kind, emitter_streaks);
    EXPECT_EQ(particle_emitters[5].values.z, -9);
    EXPECT_EQ(particles[5][0].x, 42);
    EXPECT_EQ(std::memcmp(&particles[5][7], &before, sizeof before), 0);
}

TEST_F(Particles, StreakSeedsTakeOneOfTwoFlameColours) {
    // For type 0 the given colour is ignored. Each seed picks a green of 0.6 or 0.3 over fixed red
    // and blue.
    ASSERT_EQ(emitter_set(0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 2), 1);
    int yellow = 0, orange = 0;
    for (const particle_record& p : particles[0]) {
        EXPECT_EQ(p.r, 0.8f);
        EXPECT_EQ(p.b, 0.1f);
        if (p.g == 0.6f) ++yellow;
        if (p.g == 0.3f) ++orange;
    }
    EXPECT_EQ(yellow + orange, particles_per_emitter);
    // Both colours are common, so the choice is not fixed for the whole emitter.
    EXPECT_GT(yellow, 800);
    EXPECT_GT(orange, 800);
}

TEST_F(Particles, TexturedSetStoresSizeCountAndTheRegisteredSlot) {
    ASSERT_EQ(emitter_set_textured(127, 1, 2, 3, 1, 10, 1, 0, 1, 1, 1, 6, "fust.tga", 1.5f, 64), 1);
    const particle_emitter_record& e = particle_emitters[127];
    // The eighth argument is 0 here, yet the kind and type are still billboards.
    EXPECT_EQ(e.kind, emitter_billboards);  // always type 1, whatever the eighth argument
    EXPECT_EQ(e.values.type, 1);
    EXPECT_EQ(e.values.half_size, 1.5f);
    EXPECT_EQ(e.values.count, 64);
    EXPECT_NE(e.texture, 0);
    // Registering the same name again returns the same slot, so emitter 126 shares the texture.
    EXPECT_EQ(e.texture, texture_register("fust.tga"));
    EXPECT_EQ(emitter_set_textured(126, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 6, "fust.tga", 1, 2048), 1);
    EXPECT_EQ(particle_emitters[126].texture, e.texture);
}

TEST_F(Particles, RemoveClearBlendAndAttachTouchOnlyTheirFields) {
    ASSERT_EQ(emitter_set_textured(9, 1, 2, 3, 4, 5, 6, 1, 1, 1, 1, 7, "fust.tga", 2, 96), 1);
    ASSERT_EQ(emitter_set_blend(9, 1), 1);
    ASSERT_EQ(emitter_attach(9, 301, 2, 17), 1);
    // The attachment record holds on, object, mesh and offset, in that order.
    const emitter_attachment_record attached{1, 301, 2, 17};
    EXPECT_EQ(std::memcmp(&particle_emitters[9].attachment, &attached, sizeof attached), 0);
    EXPECT_EQ(emitter_attach_enable(9, 0), 1);
    EXPECT_EQ(particle_emitters[9].attachment.on, 0);
    // 257 is 0x101, whose low byte is 1.
    EXPECT_EQ(emitter_attach_enable(9, 257), 1);  // the low byte
    EXPECT_EQ(particle_emitters[9].attachment.on, 1);

    particles[9][0].age = 1;
    const emitter_values_record values = particle_emitters[9].values;
    // Remove frees the emitter, turns off blend and attachment, and keeps the values, the attached
    // object and the particles.
    ASSERT_EQ(emitter_remove(9), 1);
    EXPECT_EQ(particle_emitters[9].kind, emitter_free);
    EXPECT_EQ(particle_emitters[9].blend, 0);
    EXPECT_EQ(particle_emitters[9].attachment.on, 0);
    EXPECT_EQ(particle_emitters[9].attachment.object, 301);
    EXPECT_EQ(std::memcmp(&particle_emitters[9].values, &values, sizeof values), 0);
    EXPECT_EQ(particles[9][0].age, 1);
    ASSERT_EQ(emitter_set(9, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 7), 1);
    EXPECT_EQ(particles[9][0].age, 9999999.0f);  // free again, so seeded again

    ASSERT_EQ(emitter_move(9, 5, 6, 7), 1);
    ASSERT_EQ(emitter_clear(9), 1);
    // Clear keeps the position and zeroes spreads, lifetime, half-size and count. It also drops
    // the texture, and the kind stays billboards.
    const emitter_values_record cleared{5, 6, -7, {0, 0, 0}, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&particle_emitters[9].values, &cleared, sizeof cleared), 0);
    EXPECT_EQ(particle_emitters[9].texture, 0);
    EXPECT_EQ(particle_emitters[9].kind, emitter_billboards);
}

// The bound is the spread times 100, truncated to an int. The speed is the random number modulo
// that bound, in hundredths.
TEST(ParticleSpray, SpeedIsTheRandomNumberModuloTheSpreadInHundredths) {
    const struct {
        int random;
        float spread;
        float speed;
    } cases[] = {
        {150, 1, 0.5f}, {150, 2, 1.5f}, {199, 2, 1.99f}, {200, 2, 0.0f}, {150, -1, 0.5f},
        {7, 1e30f, 0.07f}, {123, 0.019f, 0.0f},
        // Below 0.01 the bound truncates to 0: no speed, in place of a division by zero.
        {5, 0.005f, 0.0f}, {5, 0.0f, 0.0f}, {5, nan_value, 0.0f}, {5, inf_value, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(spray_speed(c.random, c.spread), c.speed) << c.random << " " << c.spread;
}

TEST_F(Particles, SprayWithSpreadsOneTwoOneGoesUpwardAndRarelyTowardMinusZ) {
    // The particle keeps the stored place, including the negated z. Its age is drawn below
    // lifetime 9 divided by 3.
    const emitter_values_record v{3, 4, -5, {1, 2, 1}, 1, 9, 1, 1};
    const int sprays = 30000;
    int negative_x = 0, negative_z = 0, zero_x = 0, zero_z = 0;
    for (int i = 0; i < sprays; ++i) {
        particle_record p{};
        particle_spray(p, v);
        ASSERT_EQ(p.x, 3);
        ASSERT_EQ(p.y, 4);
        ASSERT_EQ(p.z, -5);  // the emitter's stored place
        ASSERT_GE(p.age, 0);
        ASSERT_LT(p.age, 3);  // up to a third of the lifetime
        // Each speed is a whole number of hundredths, as spray_speed gives.
        for (float s : {p.vx, p.vy, p.vz}) ASSERT_NEAR(s * 100, std::round(s * 100), 1e-3) << s;
        ASSERT_LE(std::fabs(p.vx), 0.99f + 1e-6f);
        // With spread 2, vy reaches 1.99 and is never negative. x and z stay within 0.99 either
        // way.
        ASSERT_GE(p.vy, 0);
        ASSERT_LE(p.vy, 1.99f + 1e-6f);
        ASSERT_LE(std::fabs(p.vz), 0.99f + 1e-6f);
        negative_x += p.vx < 0;
        negative_z += p.vz < 0;
        zero_x += p.vx == 0;
        zero_z += p.vz == 0;
    }
    // Zero speeds have no sign, so each ratio counts only the non-zero draws.
    EXPECT_NEAR(double(negative_x) / (sprays - zero_x), 0.5, 0.02);
    EXPECT_NEAR(double(negative_z) / (sprays - zero_z), 1.0 / 3.0, 0.02);
}

TEST_F(Particles, OneStepMovesAndAgesByTheRate) {
    const struct {
        double rate;
        float dvy, move, age;
    } cases[] = {{40, -0.18f, 0.0125f, 0.05f}, {25, -0.288f, 0.02f, 0.08f},
                 {2000, -0.0036f, 0.00025f, 0.001f}, {3, -2.4f, 0.5f / 3, 2.0f / 3}};
    for (const auto& c : cases) {
        const particle_step_factors f = particle_factors(c.rate, -0.3f);
        ASSERT_EQ(f.valid, 1);
        EXPECT_FLOAT_EQ(f.dvy, c.dvy);
        EXPECT_FLOAT_EQ(f.move, c.move);
        EXPECT_FLOAT_EQ(f.age, c.age);

        emitter_place(0, 0, 0, 0, 1, 100, 1);
        // The record is filled in field order: position, colour, age 10, then velocity (0.4, 1,
        // -0.2).
        particles[0][0] = particle_record{1, 2, 3, 1, 1, 1, 10, 0.4f, 1.0f, -0.2f};
        // At rate 40, vy becomes 0.82 before the move. y becomes 2 + 0.0125 * 0.82 = 2.01025, and
        // x becomes 1.005.
        particles_step(f);
        const particle_record& p = particles[0][0];
        const float vy = 1.0f + c.dvy;
        EXPECT_FLOAT_EQ(p.vy, vy) << c.rate;
        EXPECT_FLOAT_EQ(p.x, 1 + c.move * 0.4f);
        EXPECT_FLOAT_EQ(p.y, 2 + c.move * vy);  // with the new vy
        EXPECT_FLOAT_EQ(p.z, 3 - c.move * 0.2f);
        EXPECT_FLOAT_EQ(p.age, 10 + c.age);
    }
}

TEST_F(Particles, RatesThatAreNotAboveZeroStepNothing) {
    emitter_place(0, 0, 0, 0, 1, 5, 4);
    particles[0][0] = particle_record{1, 2, 3, 1, 1, 1, 10, 0.4f, 1.0f, -0.2f};
    const auto blocks = bytes_of(particles, sizeof particles);
    // Zero, negative and non-finite rates give invalid factors. Stepping with invalid factors
    // touches no particle.
    for (double rate : {0.0, -40.0, double(nan_value), double(inf_value)}) {
        EXPECT_EQ(particle_factors(rate, -0.3f).valid, 0) << rate;
        particles_step(particle_factors(rate, -0.3f));
        EXPECT_EQ(std::memcmp(blocks.data(), particles, blocks.size()), 0) << rate;
    }
}

TEST_F(Particles, SprayedOnlyOnceOlderThanTheLifetime) {
    const struct {
        float age;
        bool sprayed;
    } cases[] = {{5.0f, false}, {5.0001f, true}, {4.0f, false}, {9999999.0f, true}};
    const particle_step_factors f = particle_factors(40, -0.3f);
    for (const auto& c : cases) {
        emitter_place(0, 7, 8, 9, 1, 5, 1);
        particles[0][0] = particle_record{0, 0, 0, 1, 1, 1, c.age, 0, 0, 0};
        particles_step(f);
        const particle_record& p = particles[0][0];
        if (c.sprayed) {
            // The fresh spray sits at x 7 and moves at most 0.99 * 0.0125 in the same step.
            EXPECT_NEAR(p.x, 7, 0.02f) << c.age;
            // A sprayed age is below a third of the lifetime, plus at most the one step's ageing.
            EXPECT_LT(p.age, 5.0f / 3 + f.age) << c.age;
        } else {
            EXPECT_EQ(p.x, 0) << c.age;
            EXPECT_FLOAT_EQ(p.age, c.age + f.age);
        }
    }
}

TEST_F(Particles, OnlyTheUsedCountStepsAndOnlyEmittersInUse) {
    const struct {
        float count;
        int used;
    } counts[] = {{0, 0}, {0.9f, 0}, {1, 1}, {2.9f, 2}, {2048, 2048}, {5000, 2048},
                  {-3, 0}, {nan_value, 0}};
    for (const auto& c : counts) {
        emitter_values_record v{};
        v.count = c.count;
        EXPECT_EQ(emitter_used_count(v), c.used) << c.count;
    }
    emitter_place(1, 0, 0, 0, 1, 100, 2.9f);
    emitter_place(2, 0, 0, 0, 1, 100, 2048);
    // Emitter 2 is marked free, so its 2048 particles must not step at all.
    particle_emitters[2].kind = emitter_free;
    for (int k : {1, 2})
        for (particle_record& p : particles[k]) p.age = 1;
    particles_step(particle_factors(40, -0.3f));
    EXPECT_GT(particles[1][0].age, 1);
    EXPECT_GT(particles[1][1].age, 1);
    // Count 2.9 uses two particles, so index 2 keeps its age.
    EXPECT_EQ(particles[1][2].age, 1);
    EXPECT_EQ(particles[2][0].age, 1);
}

TEST(ParticleFade, FadesOverTheLifetimeAndNotForLifetimesBelowOne) {
    const struct {
        float age, lifetime, fade;
    } cases[] = {{0, 10, 1}, {5, 10, 0.5f}, {10, 10, 0}, {0.3f, 0.5f, 1}, {3, -0.9f, 1},
                 {0, 0, 1}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(particle_fade(c.age, c.lifetime), c.fade);
}

TEST(ParticleCorners, BillboardSquaresTurnAboutZThenYAroundTheParticle) {
    // Half-size 0.5 around (1, 2, -3), half its life gone: the corners' offsets from the
    // particle for each turn, in the order (-h, -h), (h, -h), (h, h), (-h, h).
    const particle_record p{1, 2, -3, 0.4f, 0.6f, 0.8f, 5, 9, 9, 9};
    const struct {
        float yaw, third;
        float offsets[4][3];
    } cases[] = {
        {0, 0, {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}},
        {90, 0, {{0, -0.5f, -0.5f}, {0, -0.5f, 0.5f}, {0, 0.5f, 0.5f}, {0, 0.5f, -0.5f}}},
        {180, 0, {{0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}}},
        {0, 90, {{-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}},
        {90, 90, {{0, 0.5f, -0.5f}, {0, -0.5f, -0.5f}, {0, -0.5f, 0.5f}, {0, 0.5f, 0.5f}}},
    };
    const float texture[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : cases) {
        particle_vertex out[billboard_vertex_count];
        billboard_corners(p, c.yaw, c.third, 0.5f, 10, out);
        for (int v = 0; v < billboard_vertex_count; ++v) {
            const particle_vertex& o = out[v];
            EXPECT_NEAR(o.x, p.x + c.offsets[v][0], 1e-6) << c.yaw << " " << c.third << " corner " << v;
            EXPECT_NEAR(o.y, p.y + c.offsets[v][1], 1e-6) << c.yaw << " " << c.third << " corner " << v;
            EXPECT_NEAR(o.z, p.z + c.offsets[v][2], 1e-6) << c.yaw << " " << c.third << " corner " << v;
            // The texture coordinates follow the corner index, whatever the turn.
            EXPECT_EQ(o.s, texture[v][0]);
            EXPECT_EQ(o.t, texture[v][1]);
            // The fade darkens the colour as well as the alpha (additive squares fade too).
            EXPECT_FLOAT_EQ(o.r, 0.2f);
            EXPECT_FLOAT_EQ(o.g, 0.3f);
            EXPECT_FLOAT_EQ(o.b, 0.4f);
            EXPECT_FLOAT_EQ(o.a, 0.5f);
        }
    }
}

TEST(ParticleCorners, StreaksAreTwoTrianglesTowardTheVelocityFadingInAlphaOnly) {
    // Age 2 of lifetime 8 gives alpha 1 - 2/8 = 0.75. The colour stays as given.
    const particle_record p{1, 2, 3, 0.8f, 0.6f, 0.1f, 2, 1, 2, -1};
    particle_vertex out[streak_vertex_count];
    streak_corners(p, 8, out);
    // The two triangles share the particle point and the tip. Their middle vertices sit 0.03 up,
    // the second also 0.06 along x.
    const float expected[streak_vertex_count][3] = {
        {1, 2, 3}, {1, 2.03f, 3}, {1.2f, 2.4f, 2.6f}, {1, 2, 3}, {1.06f, 2.03f, 3}, {1.2f, 2.4f, 2.6f},
    };
    for (int v = 0; v < streak_vertex_count; ++v) {
        EXPECT_NEAR(out[v].x, expected[v][0], 1e-6) << v;
        EXPECT_NEAR(out[v].y, expected[v][1], 1e-6) << v;
        EXPECT_NEAR(out[v].z, expected[v][2], 1e-6) << v;
        EXPECT_FLOAT_EQ(out[v].r, 0.8f);
        EXPECT_FLOAT_EQ(out[v].g, 0.6f);
        EXPECT_FLOAT_EQ(out[v].b, 0.1f);
        EXPECT_FLOAT_EQ(out[v].a, 0.75f);
    }
}

TEST_F(Particles, PrewarmRunsEveryEmitterIntoItsRunningStateAndRestoresTheRate) {
    // Emitter 1 uses lifetime 6 and count 96. The other emitters are free.
    ASSERT_EQ(emitter_set_textured(1, 1, 6, 4, 4, 30, 4, 1, 1, 1, 1, 6, "smoke.tga", 2, 96), 1);
    const double saved = step_rate;
    step_rate = 40.1;
    particles_prewarm();
    // The restored rate equals 40.1 rounded to float, not the double 40.1.
    EXPECT_EQ(step_rate, double(40.1f));
    EXPECT_NE(step_rate, 40.1);
    for (int i = 0; i < 96; ++i) {
        const particle_record& p = particles[1][i];
        EXPECT_LE(p.age, 6 + 2.0f / 3 + 1e-4f) << i;  // every one sprayed since the seed
        EXPECT_GT(p.age, 0) << i;
    }
    EXPECT_EQ(particles[1][96].age, 9999999.0f);  // beyond the count: untouched
    step_rate = saved;
}

TEST_F(Particles, AttachedEmittersFollowTheirVertex) {
    // Mesh 1 of object 300 covers triangles 4..9 in the pool.
    pool_ready();
    models_reset();
    object_header[300].loaded = 1;
    object_header[300].mesh_count = 1;
    mesh_record[300][1].first_triangle = 4;
    mesh_record[300][1].last_triangle = 9;
    float* vertex = triangle_pool[6]->f + 5;  // triangle 2 of the mesh, first vertex
    vertex[0] = 1, vertex[1] = 2, vertex[2] = 3;
    object_set_position(300, 10, 2, 5);  // stored (10, 2, -5)
    object_set_rotation(300, 0, 0, 0);

    const struct {
        const char* what;
        int offset;
        // Only enable value 1 counts as on: 0 and 2 both leave the emitter where it is.
        int enable;
        bool moves;
    } cases[] = {{"attached", 2, 1, true},
                 {"switched off", 2, 0, false},
                 {"on field 2", 2, 2, false},
                 {"past the pool", pool_capacity, 1, false}};
    for (const auto& c : cases) {
        // Each case first puts the emitter back at the origin, so a stale position cannot pass as
        // moved.
        ASSERT_EQ(emitter_set(3, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 5), 1);
        ASSERT_EQ(emitter_move(3, 0, 0, 0), 1);
        ASSERT_EQ(emitter_attach(3, 300, 1, c.offset), 1);
        ASSERT_EQ(emitter_attach_enable(3, c.enable), 1);
        update_attached_points();
        const emitter_values_record& v = particle_emitters[3].values;
        if (c.moves) {
            // The expected place is the object's stored position plus the vertex, with z negated:
            // (10 + 1, 2 + 2, -5 - 3).
            EXPECT_NEAR(v.x, 11, 1e-5) << c.what;
            EXPECT_NEAR(v.y, 4, 1e-5) << c.what;
            EXPECT_NEAR(v.z, -8, 1e-5) << c.what;  // stored object z minus the vertex z
        } else {
            EXPECT_EQ(v.x, 0) << c.what;
            EXPECT_EQ(v.y, 0) << c.what;
        }
    }

    // Turned, the held pick object takes the z, y, x order of the turns.
    object_set_rotation(300, 90, 90, 0);
    ASSERT_EQ(emitter_attach(3, 300, 1, 2), 1);
    for (uint8_t held : {0, 1}) {
        // The held mode applies when the pick has hit object 300. The expected place is computed
        // the same way with mode 2 or 0.
        pick_state.hit = held;
        pick_state.object = 300;
        update_attached_points();
        float expected[3];
        ASSERT_EQ(attached_point_place(300, 1, 2, held ? 2 : 0, expected), 1);
        const emitter_values_record& v = particle_emitters[3].values;
        EXPECT_EQ(v.x, expected[0]) << int(held);
        EXPECT_EQ(v.y, expected[1]) << int(held);
        EXPECT_EQ(v.z, expected[2]) << int(held);
    }
    float plain[3], held[3];
    attached_point_place(300, 1, 2, 0, plain);
    attached_point_place(300, 1, 2, 2, held);
    // At this rotation the held and plain orders give different places, so the held case really
    // tests the other order.
    EXPECT_NE(std::memcmp(plain, held, sizeof plain), 0);
    // The pick and model state are global, so they are reset for later tests.
    pick_state = {};
    models_reset();
}
