// Angle wrapping, sine-table look-ups, the rotations and the box view test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/engine_state.h"
#include "core/geometry.h"
#include "graphics/graphics_init.h"

namespace {

// Builds the sine table before each test, because the sine look-ups and box_visibility_test read
// sine_table. The plain TEST cases below use neither, so they run without it.
struct geometry_fixture : testing::Test {
    void SetUp() override { sine_table_build(); }
};

}  // namespace

// wrap_angle maps into the closed range 0..360. A positive multiple of 360 lands on 360 (720 gives
// 360), while a negative one lands on 0 (-360 gives 0). Infinities and NaN give 0. Huge finite
// values give their fmod by 360.
TEST(WrapAngle, ClosedRangeAndHugeAngles) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in, out;
    } cases[] = {
        {360, 360}, {720, 360}, {-10, 350}, {-360, 0}, {0, 0}, {370, 10}, {1e30f, std::fmod(1e30f, 360.0f)},
        {inf, 0}, {-inf, 0}, {std::nanf(""), 0},
    };
    for (const auto& c : cases) {
        float a = c.in;
        wrap_angle(&a);
        EXPECT_EQ(a, c.out) << c.in;
        // The result must never carry a sign bit, so -360 must come back as +0 and not -0.
        EXPECT_FALSE(std::signbit(a)) << c.in;
        // The double form is checked only for its range, not for exact values.
        double d = c.in;
        wrap_angle_double(&d);
        EXPECT_GE(d, 0.0);
        EXPECT_LE(d, 360.0);
    }
}

// After wrapping, the angle is truncated to a whole degree that indexes the table: 90.7 reads
// entry 90. -0.0001 wraps to 359.9999 and reads 359. -1e-9 wraps to a float that rounds to 360, so
// entry 360 is read, and the table holds that entry. Infinity and NaN read entry 0.
TEST_F(geometry_fixture, SineLookUpsWrapEveryAngleIntoTheTable) {
    const struct {
        float angle;
        int degree;
    } cases[] = {
        {90.7f, 90}, {-30, 330}, {390, 30}, {360, 360}, {-0.0001f, 359}, {-1e-9f, 360},
        {1e9f, int(std::fmod(1e9f, 360.0f))}, {std::numeric_limits<float>::infinity(), 0}, {std::nanf(""), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sine_of_degrees(c.angle), sine_table.sines[c.degree]) << c.angle;
        EXPECT_EQ(cosine_of_degrees(c.angle), sine_table.cosines[c.degree]) << c.angle;
    }
}

// The column-major matrix is applied without its translation column. x' = m0·1 + m4·2 + m8·3 = 0 -
// 2 + 0 = -2, y' = m1·1 + m5·2 + m9·3 = 1, and z' = 3. The (5, 6, 7) translation must not appear.
TEST(RotateVector, UpperThreeByThreeOnly) {
    // Column-major: a turn of 90 degrees about z with a translation of (5, 6, 7).
    const float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    const float v[3] = {1, 2, 3};
    float out[3];
    rotate_vector(m, v, out);
    EXPECT_FLOAT_EQ(out[0], -2);
    EXPECT_FLOAT_EQ(out[1], 1);
    EXPECT_FLOAT_EQ(out[2], 3);
}

// Each single 90-degree turn is checked on its own axis: about x, (0,1,0) goes to (0,0,1); about
// y, (1,0,0) goes to (0,0,-1); about z, (1,0,0) goes to (0,1,0). The order byte picks the sequence
// (0 is x, y, z; 1 is y, x; 2 is z, y, x). Orders 3 and 255 leave the point unchanged.
TEST(RotateByAngles, OrdersAndEdgeCases) {
    const struct {
        float p[3];
        float a[3];
        uint8_t order;
        float out[3];
    } cases[] = {
        {{0, 1, 0}, {90, 0, 0}, 0, {0, 0, 1}},
        {{1, 0, 0}, {0, 90, 0}, 0, {0, 0, -1}},
        {{1, 0, 0}, {0, 0, 90}, 0, {0, 1, 0}},
        // x then y: (0, 1, 0) -> (0, 0, 1) -> (1, 0, 0); y then x leaves y alone first.
        {{0, 1, 0}, {90, 90, 0}, 0, {1, 0, 0}},
        {{0, 1, 0}, {90, 90, 0}, 1, {0, 0, 1}},
        // z, y, x: (1, 0, 0) -> (0, 1, 0) -> (0, 1, 0) -> (0, 0, 1).
        {{1, 0, 0}, {90, 90, 90}, 2, {0, 0, 1}},
        {{1, 2, 3}, {90, 45, 10}, 3, {1, 2, 3}},
        {{1, 2, 3}, {12, 34, 56}, 255, {1, 2, 3}},
        // Angles outside 0..360 turn like their wrapped values.
        {{0, 1, 0}, {-270, 0, 0}, 0, {0, 0, 1}},
        {{0, 1, 0}, {450, 0, 0}, 0, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        float x = c.p[0], y = c.p[1], z = c.p[2];
        rotate_by_angles(&x, &y, &z, c.a[0], c.a[1], c.a[2], c.order);
        EXPECT_NEAR(x, c.out[0], 1e-6) << int(c.order) << " " << c.a[0] << "," << c.a[1] << "," << c.a[2];
        EXPECT_NEAR(y, c.out[1], 1e-6) << int(c.order);
        EXPECT_NEAR(z, c.out[2], 1e-6) << int(c.order);
    }
}

// The third angle passed is always 0. A box that strictly contains the eye is visible at any
// angles. An eye lying exactly on a face counts as outside, so the corner test decides and rejects
// that box.
TEST_F(geometry_fixture, BoxVisibility) {
    // The eye looks with pitch a1 and yaw a2; at (0, 0) the stepped point lies toward
    // -z (q = p - f with f.z = 0.07 * extent), so boxes at negative z are ahead.
    const struct {
        const char* what;
        float p[3];
        float a1, a2;
        float min[3], max[3];
        uint8_t visible;
    } cases[] = {
        {"eye strictly inside, any angles", {0, 0, 0}, 123, 321, {-1, -1, -1}, {1, 1, 1}, 1},
        {"box ahead", {0, 0, 0}, 0, 0, {-1, -1, -12}, {1, 1, -10}, 1},
        {"box directly behind", {0, 0, 0}, 0, 0, {-1, -1, 10}, {1, 1, 12}, 0},
        {"turned around, the box behind is ahead", {0, 0, 0}, 0, 180, {-1, -1, 10}, {1, 1, 12}, 1},
        {"turned around, the box ahead is behind", {0, 0, 0}, 0, 180, {-1, -1, -12}, {1, 1, -10}, 0},
        {"eye on a face is not inside: the corners decide", {0, 0, 1}, 0, 0, {-1, -1, 1}, {1, 1, 3}, 0},
        {"a point box: q = p, the corner passes", {0, 0, 0}, 0, 0, {5, 5, 5}, {5, 5, 5}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(box_visibility_test(c.p[0], c.p[1], c.p[2], c.a1, c.a2, 0, c.min[0], c.min[1], c.min[2],
                                      c.max[0], c.max[1], c.max[2]),
                  c.visible)
            << c.what;
    }
}

// The five boxes sit behind, ahead, right of, left of and above the eye. Each unwrapped angle pair
// must give the same answer as the pair after wrap_angle, including NaN and 1e30.
TEST_F(geometry_fixture, BoxVisibilityAnglesOutsideTheTable) {
    // Unwrapped angles give the result of their wrapped values and never read past the
    // table (the sanitizer build checks the reads).
    const float boxes[][6] = {{-1, -1, 10, 1, 1, 12}, {-1, -1, -12, 1, 1, -10}, {10, -1, -1, 12, 1, 1},
                              {-12, -1, -1, -10, 1, 1}, {-1, 10, -1, 1, 12, 1}};
    const float angle_pairs[][2] = {{-30, 390}, {-720, 1e7f}, {725, -1e-9f}, {std::nanf(""), 1e30f}};
    for (const auto& b : boxes) {
        for (const auto& a : angle_pairs) {
            float w1 = a[0], w2 = a[1];
            wrap_angle(&w1);
            wrap_angle(&w2);
            EXPECT_EQ(box_visibility_test(0, 0, 0, a[0], a[1], 0, b[0], b[1], b[2], b[3], b[4], b[5]),
                      box_visibility_test(0, 0, 0, w1, w2, 0, b[0], b[1], b[2], b[3], b[4], b[5]))
                << a[0] << " " << a[1];
        }
    }
}
