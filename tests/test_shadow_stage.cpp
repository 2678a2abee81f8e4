// The decisions of the shadow stage and the screen effects without GL: the light's view
// from its record, the shadow texture planes, the fade and trail settings, the trail's
// response to the camera, the ring, and the quads of the trail, glow and composite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/engine_state.h"
#include "graphics/shadow_stage.h"

namespace {

// shadow_light_place writes light 0 and shadow_light2_place writes light 1; each stores x and z
// with their signs flipped and y as given, so (-12, 14, 18) becomes the eye (12, 14, -18).
TEST(shadow_light, PlaceStoresTheEyeMirrored) {
    shadow_light_place(-12, 14, 18);
    shadow_light2_place(1, 2, 3);
    EXPECT_EQ(shadow_lights[0].eye[0], 12.0f);
    EXPECT_EQ(shadow_lights[0].eye[1], 14.0f);
    EXPECT_EQ(shadow_lights[0].eye[2], -18.0f);
    EXPECT_EQ(shadow_lights[1].eye[0], -1.0f);
    EXPECT_EQ(shadow_lights[1].eye[1], 2.0f);
    EXPECT_EQ(shadow_lights[1].eye[2], -3.0f);
}

// Angles are in degrees within [0, 360): an upward pitch comes out as 360 minus the angle, and
// looking straight along -z gives a yaw of 360 rather than 0. Pitch and yaw are held to within
// 1e-3.
TEST(shadow_light, ViewLooksFromTheLightTowardItsTarget) {
    const struct {
        shadow_light_record light;
        float pitch, yaw;
        const char* what;
    } cases[] = {
        // The scene's light: above and behind the origin, looking down at it.
        {{{12, 14, -18}, {0, 0, 0}}, 32.925626f, 146.292844f, "scene light"},
        {{{-6, 8, 0}, {0, 0, -20}}, 20.973994f, 343.292286f, "above, target far ahead"},
        // Below its target the light looks up.
        {{{0, 5, 0}, {0, 10, -10}}, 360.0f - 26.578525f, 360.0f, "below the target"},
        {{{0, 5, 0}, {0, 5, -10}}, 0.0f, 360.0f, "level with the target"},
        // Straight above: straight down, not level.
        {{{3, 9, 4}, {3, 1, 4}}, 90.0f, 270.0f, "straight above"},
    };
    // Pitch is the angle above the level line toward the target. For the scene light, 14 down over
    // a level distance of sqrt(12² + 18²) ≈ 21.63 gives about 32.93 degrees.
    for (const auto& c : cases) {
        const shadow_light_view v = shadow_light_view_of(c.light);
        // The view position keeps the eye's x and negates y and z, so the light placed with (-12,
        // 14, 18) is viewed from (12, -14, 18).
        EXPECT_EQ(v.position[0], double(c.light.eye[0])) << c.what;
        EXPECT_EQ(v.position[1], -double(c.light.eye[1])) << c.what;
        EXPECT_EQ(v.position[2], -double(c.light.eye[2])) << c.what;
        EXPECT_NEAR(v.angles[0], c.pitch, 1e-3) << c.what;
        EXPECT_NEAR(v.angles[1], c.yaw, 1e-3) << c.what;
        EXPECT_EQ(v.angles[2], 0.0f) << c.what;
    }
}

// The camera globals are shared by every test, so they are set first and put back at the end. The
// view must come only from the light record.
TEST(shadow_light, ViewDoesNotDependOnTheEyeCamera) {
    const shadow_light_record light{{12, 14, -18}, {0, 0, 0}};
    camera_look_point[1] = 0;
    camera_position[1] = 0;
    const shadow_light_view before = shadow_light_view_of(light);
    camera_look_point[1] = -100;  // the eye looks far up
    const shadow_light_view after = shadow_light_view_of(light);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(before.angles[i], after.angles[i]);
    camera_look_point[1] = 0;
}

// Each group of four floats is one plane (s, t, r, q in turn), and out[i] is that plane's dot
// product with the homogeneous point p.
void transform(const float planes[16], const float p[4], float out[4]) {
    for (int i = 0; i < 4; ++i) {
        out[i] = 0;
        for (int j = 0; j < 4; ++j) out[i] += planes[4 * i + j] * p[j];
    }
}

// With identity matrices the point is already in clip space. s and t map [-1, 1] onto [0, side /
// texture_size], and r maps onto [0, 1] whatever the sizes are. For example, 768 / 1024 gives
// 0.75, so ndc 0 lands at 0.375.
TEST(shadow_texture, PlanesMapTheLightPictureOntoTheFilledCorner) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const struct {
        int texture_size, side;
        float ndc[3];
        float expected[3];  // s, t, r after the divide by q
    } cases[] = {
        {512, 512, {0, 0, 0}, {0.5f, 0.5f, 0.5f}},
        {512, 512, {1, -1, 1}, {1.0f, 0.0f, 1.0f}},
        // 1024 x 1024 map, 768 x 768 picture: the far corner is at 0.75, not 1.
        {1024, 768, {1, 1, -1}, {0.75f, 0.75f, 0.0f}},
        {1024, 768, {0, 0, 0}, {0.375f, 0.375f, 0.5f}},
        {1024, 768, {-1, -1, 0}, {0.0f, 0.0f, 0.5f}},
    };
    for (const auto& c : cases) {
        float planes[16];
        shadow_texture_planes_of(identity, identity, c.texture_size, c.side, planes);
        const float p[4] = {c.ndc[0], c.ndc[1], c.ndc[2], 1};
        float st[4];
        transform(planes, p, st);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(st[i] / st[3], c.expected[i], 1e-6) << c.side << " " << i;
    }
}

// Both matrices are column-major, so the view's translation sits at indices 12 to 14 and the
// projection's -1 at index 11 copies -z into w. The point (2, -1, 1) moves to (2, -1, -4) with w =
// 4, giving ndc (0.5, -0.25) and so s = 0.75, t = 0.375. This only holds if the view is applied
// before the projection.
TEST(shadow_texture, PlanesCarryProjectionAndViewInOrder) {
    // View: move the world by (0, 0, -5); projection: w = -z (a bare perspective divide).
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0};
    float planes[16];
    shadow_texture_planes_of(projection, view, 256, 256, planes);
    const float p[4] = {2, -1, 1, 1};  // eye space (2, -1, -4): ndc (0.5, -0.25)
    float st[4];
    transform(planes, p, st);
    EXPECT_NEAR(st[3], 4.0f, 1e-6);
    EXPECT_NEAR(st[0] / st[3], 0.75f, 1e-6);
    EXPECT_NEAR(st[1] / st[3], 0.375f, 1e-6);
}

// The transpose is done in place: element 4i + j takes the old element 4j + i.
TEST(shadow_texture, TransposeSwapsAcrossTheDiagonal) {
    float m[16];
    for (int i = 0; i < 16; ++i) m[i] = float(i);
    matrix_transpose(m);
    const float expected[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << i;
}

// ---- Screen colour and trail settings ----------------------------------------------------

struct screen_settings : testing::Test {
    // These are the known starting values (a white fade at speed 1, capture size 512, trail
    // minimum 0.9 with camera motion on). The tests below check against them to find fields that a
    // call left alone.
    void SetUp() override {
        colour_fade = colour_fade_record{{1, 1, 1}, {1, 1, 1}, 1};
        capture_size = 512;
        motion_trail = motion_trail_record{0.9f, 0.9f, 0.0f, 1, {0, 0, 0, 0, 0, 0}, 0, 0};
        for (float& t : post_tint) t = 1.0f;
    }
};

// The arguments are target red, green and blue, then speed, three tint values, trail minimum,
// capture size and the camera-motion switch. Any speed other than a negative one leaves current
// untouched. A capture size of 8 or 64 is kept, while 100, 1024 and -16 fall back to 512.
TEST_F(screen_settings, PostEffectSetFadesAtOnceOrTowardTheTarget) {
    const struct {
        float speed;
        int capture;
        float current;  // red afterwards
        int capture_after;
    } cases[] = {
        {-1.0f, 64, 0.2f, 64},   // negative speed: current and target at once
        {2.0f, 100, 1.0f, 512},  // only the target; 100 is no capture size
        {0.0f, 8, 1.0f, 8},
        {0.5f, 1024, 1.0f, 512},
        {0.5f, -16, 1.0f, 512},
    };
    for (const auto& c : cases) {
        // All cases run inside one test, so the globals are reset by hand before each one.
        SetUp();
        EXPECT_EQ(post_effect_set(0.2f, 0.3f, 0.4f, c.speed, 0.45f, 0.5f, 0.55f, 0.7f, c.capture, 0), 0);
        EXPECT_EQ(colour_fade.current[0], c.current) << c.speed;
        EXPECT_EQ(colour_fade.target[0], 0.2f);
        EXPECT_EQ(colour_fade.target[2], 0.4f);
        EXPECT_EQ(colour_fade.speed, c.speed);
        EXPECT_EQ(capture_size, c.capture_after) << c.capture;
        EXPECT_EQ(post_tint[1], 0.5f);
        EXPECT_EQ(motion_trail.minimum, 0.7f);
        EXPECT_EQ(motion_trail.camera_motion, 0);
    }
}

// A NaN or infinity in any of the eight floats makes the call return -1 and change nothing, not
// even the capture size 64 or the switch value 0 that were also passed.
TEST_F(screen_settings, PostEffectSetRefusesValuesThatAreNotNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[][8] = {{nan, 0, 0, 1, 1, 1, 1, 1}, {0, 0, 0, inf, 1, 1, 1, 1},
                            {0, 0, 0, 1, 1, -inf, 1, 1}, {0, 0, 0, 1, 1, 1, 1, nan}};
    for (const auto& v : bad) {
        EXPECT_EQ(post_effect_set(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], 64, 0), -1);
        EXPECT_EQ(colour_fade.target[0], 1.0f);
        EXPECT_EQ(colour_fade.speed, 1.0f);
        EXPECT_EQ(post_tint[1], 1.0f);
        EXPECT_EQ(motion_trail.minimum, 0.9f);
        EXPECT_EQ(motion_trail.camera_motion, 1);
        EXPECT_EQ(capture_size, 512);
    }
}

// Glow multiplies the tint by the current fade per channel (0.45 × 0.5 = 0.225, 0.8 × 0.25 = 0.2,
// 0.5 × 2 = 1). The composite is the current fade as it is, with 2.0 left unclamped. Both colours
// have alpha 1.
TEST_F(screen_settings, FadeColoursOfGlowAndComposite) {
    colour_fade.current[0] = 0.5f, colour_fade.current[1] = 0.25f, colour_fade.current[2] = 2.0f;
    const float tint[3] = {0.45f, 0.8f, 0.5f};
    float glow[4], composite[4];
    glow_colour_of(tint, colour_fade, glow);
    composite_colour_of(colour_fade, composite);
    const float expected_glow[4] = {0.225f, 0.2f, 1.0f, 1.0f};
    const float expected_composite[4] = {0.5f, 0.25f, 2.0f, 1.0f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(glow[c], expected_glow[c]) << c;
        EXPECT_FLOAT_EQ(composite[c], expected_composite[c]) << c;
    }
}

// ---- The trail's response to the camera --------------------------------------------------

TEST_F(screen_settings, TrailFollowsTheCamera) {
    // When the camera is counted as still, the offset ends at 1.5, strength sinks to the minimum
    // and the glow size is the passed capture size 128. When it is counted as moving, the offset
    // reaches 0 and the glow is 512.
    const struct {
        double rate;
        float step;        // camera x change per frame
        uint8_t motion;    // camera-motion switch
        float strength;    // after 200 frames, minimum 0.5
        float offset;
        int glow;          // glow size of the last frame, capture size 128
    } cases[] = {
        {40, 0.0f, 1, 0.5f, 1.5f, 128},    // still: offset grows, strength sinks
        {40, 0.5f, 1, 0.65f, 0.0f, 512},   // moving: the opposite, glow at 512
        {40, 0.02f, 1, 0.5f, 1.5f, 128},   // 16 x 0.02 = 0.32: below 0.4, still
        {200, 5.0f, 1, 0.5f, 1.5f, 128},   // 60 / 200 < 0.4: a fast camera is still
        {40, 0.5f, 0, 0.9f, 0.25f, 128},   // switch off: nothing moves
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        // The record starts as minimum 0.5, strength 0.9 and offset 0.25. With the switch off,
        // strength and offset stay at these values for all 200 frames.
        motion_trail = motion_trail_record{0.5f, 0.9f, 0.25f, c.motion, {0, 0, 0, 0, 0, 0}, 0, 0};
        // Only pose[0] changes between frames, so the motion comes from a single axis.
        float pose[6] = {0, 0, 0, 10, 20, 0};
        int glow = 0;
        for (int frame = 0; frame < 200; ++frame) {
            pose[0] += c.step;
            glow = motion_trail_update(&motion_trail, pose, c.rate, 128);
        }
        EXPECT_FLOAT_EQ(motion_trail.strength, c.strength) << i;
        EXPECT_FLOAT_EQ(motion_trail.offset, c.offset) << i;
        EXPECT_EQ(glow, c.glow) << i;
        // Every update copies the pose into previous_pose, so the next frame measures its change
        // from this one.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(motion_trail.previous_pose[k], pose[k]);
    }
    // Small moves on two axes add up: 16 x (0.02 + 0.01) = 0.48 counts as moving.
    motion_trail = motion_trail_record{0.5f, 0.5f, 1.5f, 1, {0, 0, 0, 0, 0, 0}, 0, 0};
    float pose[6] = {0, 0, 0, 0, 0, 0};
    pose[0] = 0.02f, pose[4] = 0.01f;
    // A single frame moving from offset 1.5 lowers it by 0.05, and the returned glow size is 512
    // no matter that the capture size is 64.
    EXPECT_EQ(motion_trail_update(&motion_trail, pose, 40, 64), 512);
    EXPECT_FLOAT_EQ(motion_trail.offset, 1.45f);
}

// The first call leaves the index at 0. After that, a set flag moves the ring on by one, wrapping
// from 4 to 0, and a clear flag holds it. Each of these calls clears the flag.
TEST_F(screen_settings, RingAdvancesAfterEachGlowCaptureFromTheSecondFrame) {
    uint8_t ran = 1;  // as at start
    trail_ring_advance(&motion_trail, &ran);
    EXPECT_EQ(motion_trail.ring_index, 0);  // the first frame keeps its place
    const struct {
        uint8_t ran;
        int index;
    } frames[] = {{1, 1}, {1, 2}, {0, 2}, {1, 3}, {1, 4}, {1, 0}};
    for (const auto& f : frames) {
        ran = f.ran;
        trail_ring_advance(&motion_trail, &ran);
        EXPECT_EQ(motion_trail.ring_index, f.index);
        EXPECT_EQ(ran, 0);
    }
    // The index is not kept in range from outside, so the advance must treat an out-of-range value
    // as 0 before stepping.
    motion_trail.ring_index = 77;  // written from outside: taken as 0
    ran = 1;
    trail_ring_advance(&motion_trail, &ran);
    EXPECT_EQ(motion_trail.ring_index, 1);
}

// Layer 1 uses the ring slot at the index, and each deeper layer steps one slot back modulo 5, so
// index 2 gives 2, 1, 0, 4. A negative index acts like 0.
TEST(trail_layers, RingAndShiftOfEachLayer) {
    const struct {
        int index;
        int rings[4];
    } cases[] = {{0, {0, 4, 3, 2}}, {2, {2, 1, 0, 4}}, {4, {4, 3, 2, 1}}, {-3, {0, 4, 3, 2}}};
    for (const auto& c : cases) {
        for (int layer = 1; layer <= 4; ++layer) EXPECT_EQ(trail_layer_ring(c.index, layer), c.rings[layer - 1]);
    }
    // Row 0 is unused padding so that rows line up with layer numbers. Shifts are unit offsets
    // scaled by the amount 2: layer 2 is (-0.5, 0.5) × 2, and layer 4 does not move.
    const float expected[5][2] = {{0, 0}, {2, 0}, {-1, 1}, {0, -2}, {0, 0}};
    for (int layer = 1; layer <= 4; ++layer) {
        float shift[2];
        trail_layer_shift(layer, 2.0f, shift);
        EXPECT_EQ(shift[0], expected[layer][0]) << layer;
        EXPECT_EQ(shift[1], expected[layer][1]) << layer;
    }
}

// ---- Quads --------------------------------------------------------------------------------

TEST(screen_quads, TrailQuadBySquareAndHeight) {
    // Only format 1 with a square whose side equals the height moves the right or top edges. Any
    // other format, or a side unlike the height such as 512 with 600, keeps the plain 640 by 480
    // quad.
    const struct {
        uint8_t format;
        int height, side;
        post_quad quad;
    } cases[] = {
        {1, 864, 864, {0, 640, -80, 480}},   {1, 960, 960, {0, 640 + 460, -350, 480}},
        {1, 768, 768, {0, 640, -240, 480}},  {1, 1024, 1024, {0, 640, 0, 480}},
        {1, 600, 512, {0, 640, 0, 480}},     {0, 768, 768, {0, 640, 0, 480}},
    };
    for (const auto& c : cases) {
        const post_quad q = trail_quad_of(c.format, c.height, c.side);
        EXPECT_EQ(q.left, c.quad.left);
        EXPECT_EQ(q.right, c.quad.right) << c.side;
        EXPECT_EQ(q.top, c.quad.top) << c.side;
        EXPECT_EQ(q.bottom, c.quad.bottom);
    }
}

// q.y0 and q.x1 are compared only when the quad is drawn. The cases that are not drawn include a
// height of 0 and a glow size larger than the texture.
TEST(screen_quads, GlowQuadBySizes) {
    const struct {
        int t, s, g, height, width;
        uint8_t drawn;
        double y0, x1;
    } cases[] = {
        {512, 512, 512, 600, 800, 1, 512 - (512 / 1.7) * 864 / 600, (512 / 2.25) * 1152 / 800},
        {1024, 600, 512, 600, 800, 0, 0, 0},
        {1024, 768, 512, 768, 1024, 1, 1024 - (256 / 258.0) * 512 * 1.2, 256 * (512 / 1.12) / 172},
        {1024, 768, 128, 768, 1280, 1, 1024 - (256 / 258.0) * 128 * 1.2, 256 * (128 / 1.4) / 172},
        {1024, 864, 512, 864, 1152, 1, 1024 - 512 * 1.2, 160 * (512 / 1.12) / 135},  // 160 / 137 is 1
        {1024, 960, 256, 960, 1280, 1, 1024 - (64 / 117.0) * 256 * 1.2, 64 * (256 / 1.12) / 115},
        {1024, 1024, 512, 1024, 1280, 1, 512, 409.6},
        {256, 256, 512, 256, 256, 0, 0, 0},
        {512, 512, 512, 0, 800, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const glow_quad q = glow_quad_of(c.t, c.s, c.g, c.height, c.width);
        EXPECT_EQ(q.drawn, c.drawn) << c.t << " " << c.s;
        if (!c.drawn) continue;
        EXPECT_NEAR(q.y0, c.y0, 1e-9) << c.t << " " << c.s;
        EXPECT_NEAR(q.x1, c.x1, 1e-9) << c.t << " " << c.s;
    }
}

// The right edge is 640 × t / s as a whole number (853 rather than 853.33 for 1024 / 768), and the
// top is 480 minus 480 × t / s. grow pushes every edge outward by its amount.
TEST(screen_quads, CompositeMapsTheSquareOntoTheScreen) {
    const struct {
        int t, s;
        double grow;
        post_quad quad;
    } cases[] = {
        {1024, 768, 0.0, {0, 853, -160, 480}},
        {512, 512, 0.0, {0, 640, 0, 480}},
        {1024, 768, 1.2, {-1.2f, 854.2f, -161.2f, 481.2f}},
    };
    for (const auto& c : cases) {
        const post_quad q = composite_quad_of(c.t, c.s, c.grow);
        EXPECT_FLOAT_EQ(q.left, c.quad.left);
        EXPECT_FLOAT_EQ(q.right, c.quad.right);
        EXPECT_FLOAT_EQ(q.top, c.quad.top);
        EXPECT_FLOAT_EQ(q.bottom, c.quad.bottom);
    }
}

}  // namespace
