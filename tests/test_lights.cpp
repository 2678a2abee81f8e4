// The light table without GL: what light_set stores and refuses, and which GL lights
// the choice for a point takes, in which order, with which position and attenuation.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "graphics/lights.h"

namespace {

// Each test starts from a zeroed light table, so every record is off until a test sets it.
struct Lights : testing::Test {
    void SetUp() override { std::memset(light_table, 0, sizeof light_table); }

    // The head position (7, 8, 9) is passed on every call; only the head-light modes are seen to
    // use it, as the first GL light's position.
    static light_plan plan_at(float x, float y, float z, uint8_t mode = 0) {
        const float head[3] = {7, 8, 9};
        return lights_plan(x, y, z, mode, head);
    }
    // Records of the GL lights in order; -2 for a GL light left off.
    static std::vector<int> records_of(const light_plan& p) {
        std::vector<int> out;
        // A GL light the plan reserves but leaves unused shows as -2, so a reserved slot stays
        // visible in the list instead of dropping out of it.
        for (int i = 0; i < p.used_count; ++i) out.push_back(p.lights[i].used ? p.lights[i].record : -2);
        return out;
    }
};

}  // namespace

// Only the low byte of k picks the record and only bytes below 128 are taken: 300 is 256 + 44 and
// lands in record 44, while 128, 255 and -1 (low byte 255) are refused. An on of 257 is stored as
// 1 in the same way. A NaN radius is refused too.
TEST_F(Lights, SetStoresTheLowByteRecordAndRefusesWhatLiesBeyond) {
    const float nan_value = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int k, on;
        float radius;
        int result, record;
        float stored_on;
    } cases[] = {
        {0, 1, 5, 1, 0, 1.0f},     {127, 1, 5, 1, 127, 1.0f}, {300, 1, 5, 1, 44, 1.0f},
        {5, 2, 5, 1, 5, 2.0f},     {6, 257, 5, 1, 6, 1.0f},   {7, 0, 5, 1, 7, 0.0f},
        {128, 1, 5, 0, -1, 0},     {255, 1, 5, 0, -1, 0},     {-1, 1, 5, 0, -1, 0},
        {8, 1, nan_value, 0, -1, 0},
    };
    for (const auto& c : cases) {
        // The whole table is copied beforehand so that a refusal can be shown to have written no
        // byte at all.
        std::vector<unsigned char> before(sizeof light_table);
        std::memcpy(before.data(), light_table, before.size());
        EXPECT_EQ(light_set(c.k, c.on, 1, 2, 3, 0.1f, 0.2f, 0.3f, c.radius), c.result) << c.k;
        if (c.result == 0) {
            EXPECT_EQ(std::memcmp(before.data(), light_table, before.size()), 0) << c.k;
            continue;
        }
        // Compared byte for byte, in argument order: on, the position, the colour, the radius.
        const light_record expected{c.stored_on, 1, 2, 3, 0.1f, 0.2f, 0.3f, c.radius};
        EXPECT_EQ(std::memcmp(&light_table[c.record], &expected, sizeof expected), 0) << c.k;
    }
}

TEST_F(Lights, EmptyTableTakesNoLightAndLeavesTheAmbient) {
    const light_plan p = plan_at(0, 0, 0);
    EXPECT_EQ(p.used_count, 0);
    EXPECT_EQ(p.lighting, 0);
    EXPECT_EQ(p.ambient_set, 0);
    EXPECT_EQ(p.ambient_light0, 0);
}

// With radius 0, record 0 only sets the ambient, with alpha 1, and holds GL light 0 without
// lighting it. With a positive radius it also lights the point, from GL light 1.
TEST_F(Lights, RecordZeroIsTheAmbientAndStillAPointLight) {
    light_set(0, 1, 0, 0, 0, 0.2f, 0.3f, 0.4f, 0);  // radius 0: ambient only
    light_plan p = plan_at(0, 0, 0);
    EXPECT_EQ(p.ambient_set, 1);
    EXPECT_EQ(p.ambient_light0, 1);
    const float ambient[4] = {0.2f, 0.3f, 0.4f, 1.0f};
    EXPECT_EQ(std::memcmp(p.ambient, ambient, sizeof ambient), 0);
    EXPECT_EQ(p.used_count, 1);
    EXPECT_EQ(p.lighting, 1);
    EXPECT_EQ(p.lights[0].used, 0);

    light_set(0, 1, 0, 0, 0, 0.2f, 0.3f, 0.4f, 10);
    p = plan_at(1, 1, 1);
    EXPECT_EQ(records_of(p), (std::vector<int>{-2, 0}));  // GL light 0 ambient, 1 the point light
}

// Ten records reach the point but only eight GL lights exist, so records 9 and 10 are left out.
// Once record 0 claims GL light 0 for the ambient, record 8 drops out as well.
TEST_F(Lights, TenRecordsInReachFillTheEightGlLightsInRecordOrder) {
    for (int k = 1; k <= 10; ++k) light_set(k, 1, float(k), 0, 0, 1, 1, 1, 50);
    EXPECT_EQ(records_of(plan_at(0, 0, 0)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    light_set(0, 1, 500, 0, 0, 0.1f, 0.1f, 0.1f, 1);  // on, but out of reach: ambient only
    EXPECT_EQ(records_of(plan_at(0, 0, 0)), (std::vector<int>{-2, 1, 2, 3, 4, 5, 6, 7}));
}

// The light sits at the origin. A point at (3, 4, 0) lies at distance 5, exactly the radius, so it
// is not lit. At (2.9, 4, 0) the distance is about 4.94, so it is lit.
TEST_F(Lights, ReachIsStrictAndNeedsOnExactlyOneAndAPositiveRadius) {
    const struct {
        float on, radius;
        float px;  // the point lies at (px, 4, 0); the light at (0, 0, 0)
        bool lit;
    } cases[] = {
        {1, 5, 3, false},   // exactly at the radius
        {1, 5, 2.9f, true}, {1, 5.01f, 3, true},
        {2, 50, 0, false},  // on 2 is off
        {0.5f, 50, 0, false},
        {1, -50, 0, false},  // a negative radius reaches nothing (its square would)
        {1, 0, 0, false},
    };
    for (const auto& c : cases) {
        // Written directly instead of through light_set, so on values other than 0 and 1 and
        // non-positive radii reach the plan as given.
        light_table[3] = light_record{c.on, 0, 0, 0, 1, 1, 1, c.radius};
        EXPECT_EQ(plan_at(c.px, 4, 0).used_count, c.lit ? 1 : 0) << c.on << " " << c.radius << " " << c.px;
    }
}

TEST_F(Lights, PointLightGoesToTheStoredFrameWithAttenuationByRadius) {
    light_set(4, 1, 1, 2, 3, 0.5f, 0.6f, 0.7f, 6);
    const light_plan p = plan_at(1, 2, 3);
    ASSERT_EQ(p.used_count, 1);
    const gl_light_plan& g = p.lights[0];
    // The stored z is negated and w is 1, which makes the GL light positional at (1, 2, -3).
    const float position[4] = {1, 2, -3, 1};
    const float colour[4] = {0.5f, 0.6f, 0.7f, 1};
    EXPECT_EQ(std::memcmp(g.position, position, sizeof position), 0);
    EXPECT_EQ(std::memcmp(g.colour, colour, sizeof colour), 0);
    EXPECT_FLOAT_EQ(g.quadratic, 0.5f);
    EXPECT_EQ(g.record, 4);
}

// In modes 1 and 2, GL light 0 is the head light at the head position and GL light 1 stays off.
// Record 0 becomes a plain point light, and the ambient is set to black.
TEST_F(Lights, HeadLightTakesTwoGlLightsAndRecordZeroIsNoAmbient) {
    light_set(0, 1, 0, 0, 0, 0.5f, 0.5f, 0.5f, 10);
    light_set(1, 1, 0, 0, 0, 1, 0, 0, 10);
    for (uint8_t mode : {1, 2}) {
        const light_plan p = plan_at(0, 0, 0, mode);
        EXPECT_EQ(p.ambient_light0, 0);
        EXPECT_EQ(p.ambient_set, 1);
        const float black[4] = {0, 0, 0, 1};
        EXPECT_EQ(std::memcmp(p.ambient, black, sizeof black), 0);
        EXPECT_EQ(records_of(p), (std::vector<int>{-1, -2, 0, 1}));
        const float position[4] = {7, 8, 9, 1};
        EXPECT_EQ(std::memcmp(p.lights[0].position, position, sizeof position), 0);
        EXPECT_FLOAT_EQ(p.lights[0].quadratic, 0.1010101f);
        EXPECT_EQ(p.lights[0].colour[2], 1.9f);
    }
}
