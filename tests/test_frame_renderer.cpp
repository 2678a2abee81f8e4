// The frame renderer's rules without a GL context: frame clock, cel cadence, colour
// fade, sky placement, sort keys and bands of the draw list, walk transitions, outline
// bands, depth of field, mesh order and the wobble phase.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/engine_state.h"
#include "graphics/frame_renderer.h"

namespace {

// ---- Frame clock ----------------------------------------------------------------------

TEST(frame_clock, MeasuresOnceEveryWindowPlusOneFrames) {
    const struct {
        int32_t window;
        int frames_between;  // frames from one measurement to the next
    } cases[] = {{30, 31}, {1, 2}, {0, 2}, {4, 5}};
    for (const auto& c : cases) {
        frame_clock_record clock{c.window, 0, 0.0, 0.0, 25.0f, 2000.0f};
        std::vector<int> measured;
        for (int frame = 1; frame <= 3 * c.frames_between; ++frame) {
            if (frame_clock_count(&clock)) measured.push_back(frame);
        }
        const std::vector<int> expected = {c.frames_between, 2 * c.frames_between,
                                           3 * c.frames_between};
        EXPECT_EQ(measured, expected) << "window " << c.window;
        EXPECT_EQ(clock.counter, 0u);
    }
}

TEST(frame_clock, FirstMeasurementEqualTimesAndBackwardClock) {
    frame_clock_record clock{30, 0, 0.0, 0.0, 25.0f, 2000.0f};
    // The first window is taken as 0.2 s: 31 / 0.2 = 155 frames per second.
    double rate = frame_clock_measure(&clock, 5000.0, 40.0);
    EXPECT_NEAR(rate, 155.0, 1e-6);
    EXPECT_DOUBLE_EQ(clock.previous, 5000.0);
    rate = frame_clock_measure(&clock, 5000.5, rate);
    EXPECT_DOUBLE_EQ(rate, 62.0);
    // Two measurements at the same time keep the rate.
    EXPECT_DOUBLE_EQ(frame_clock_measure(&clock, 5000.5, rate), 62.0);
    // A clock stepped back gives no negative rate.
    EXPECT_DOUBLE_EQ(frame_clock_measure(&clock, 4999.0, 62.0), 62.0);
    EXPECT_DOUBLE_EQ(clock.previous, 4999.0);
}

TEST(frame_clock, WindowsClockCountsMillisecondsWithAnEightHundredMillisecondFirstWindow) {
    // The Windows program reads clock() in milliseconds: the first window is taken as
    // 800 ms (31 frames in 0.8 s), later ones are (N + 1) x 1000 / elapsed milliseconds.
    frame_clock_record clock{30, 0, 0.0, 0.0, 25.0f, 2000.0f};
    double rate = frame_clock_measure(&clock, 5000.0, 40.0, frame_clock_c_clock);
    EXPECT_DOUBLE_EQ(rate, 38.75);
    EXPECT_DOUBLE_EQ(clock.previous, 5000.0);
    rate = frame_clock_measure(&clock, 5500.0, rate, frame_clock_c_clock);
    EXPECT_DOUBLE_EQ(rate, 62.0);
    EXPECT_DOUBLE_EQ(frame_clock_measure(&clock, 5500.0, rate, frame_clock_c_clock), 62.0);
    // A program whose first window ends within its first millisecond still measures it
    // as 800 ms long, never as a window of no length.
    frame_clock_record early{4, 0, 0.0, 0.0, 25.0f, 2000.0f};
    EXPECT_DOUBLE_EQ(frame_clock_measure(&early, 0.0, 40.0, frame_clock_c_clock), 6.25);
}

TEST(frame_clock, WindowsShowClockIsClockTicksOverAThousand) {
    const struct {
        long ticks;
        float seconds;
    } cases[] = {{0, 0.0f}, {1, 0.001f}, {1500, 1.5f}, {61234, 61.234f}, {3600000, 3600.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(clock_seconds_of_ticks(c.ticks), c.seconds) << c.ticks;
}

TEST(frame_clock, StepRateClamp) {
    const frame_clock_record clock{30, 0, 0.0, 0.0, 25.0f, 2000.0f};
    const struct {
        double rate, step;
    } cases[] = {{20, 25}, {3000, 2000}, {25, 25}, {2000, 2000}, {24.999, 25}, {40, 40},
                 {155, 155}, {-62, 25}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(step_rate_of(c.rate, clock), c.step) << c.rate;
}

TEST(frame_counters, CelRefreshIntervalByFrameRate) {
    const struct {
        double rate;
        int32_t interval;
    } cases[] = {{0, 3},     {40, 3},    {40.5, 4},  {60, 4},   {60.1, 5},  {70.1, 6},
                 {100.1, 8}, {140.1, 10}, {190.1, 12}, {240.1, 16}, {300.1, 26}, {400.1, 30},
                 {600.1, 40}, {800.1, 60}, {1000, 60}, {1000.1, 80}, {1200, 80}};
    for (const auto& c : cases) EXPECT_EQ(cel_refresh_interval_of(c.rate), c.interval) << c.rate;
}

TEST(frame_counters, CelCounterWrapsPastTheInterval) {
    uint32_t counter = 0;
    std::vector<uint32_t> seen;
    for (int i = 0; i < 9; ++i) seen.push_back(counter = cel_refresh_counter_next(counter, 3));
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 0, 1, 2, 3, 0, 1}));
}

TEST(frame_counters, FrameByteNeverHolds255) {
    uint8_t value = 0;
    for (int i = 1; i <= 600; ++i) {
        value = frame_byte_next(value);
        ASSERT_NE(value, 255);
        EXPECT_EQ(value, i % 255);
    }
}

TEST(frame_counters, DrawDistanceSetter) {
    const float before = draw_distance;
    const struct {
        float value;
        int result;
        float stored;
    } cases[] = {{8000, 0, 8000},
                 {0, 0, 0},
                 {-4, -1, 0},
                 {std::numeric_limits<float>::quiet_NaN(), -1, 0},
                 {std::numeric_limits<float>::infinity(), -1, 0},
                 {400, 0, 400}};
    for (const auto& c : cases) {
        EXPECT_EQ(draw_distance_set(c.value), c.result) << c.value;
        EXPECT_EQ(draw_distance, c.stored) << c.value;
    }
    draw_distance = before;
}

// ---- Colour fade ----------------------------------------------------------------------

TEST(colour_fade, StepsSettleAndNeverRunAway) {
    // d = 0.2 / rate x speed; rate 40 and speed 40 give d = 0.2.
    const struct {
        float current, target, speed;
        float settled;  // after many frames
    } cases[] = {
        {0.5f, 1.0f, 40.0f, 0.9f},   // 0.7, 0.9, then 1.1 falls back to 0.9
        {1.0f, 0.5f, 40.0f, 0.4f},   // downward it settles one step below
        {0.3f, 0.3f, 40.0f, 0.3f},   // at its target nothing moves
        {0.2f, 0.8f, 0.0f, 0.2f},    // speed 0 holds the colour
        {0.5f, 1.0f, -40.0f, 1.0f},  // a negative speed takes the target at once
        {1.0f, 0.0f, -1.0f, 0.0f},
        {0.5f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const auto& c : cases) {
        colour_fade_record fade{{c.current, c.current, c.current}, {c.target, c.target, c.target}, c.speed};
        for (int frame = 0; frame < 1000; ++frame) {
            colour_fade_step(&fade, 40.0);
            for (int ch = 0; ch < 3; ++ch) {
                // Never farther from the target than where it started or than one step.
                ASSERT_LE(std::fabs(fade.current[ch] - c.target),
                          std::max(std::fabs(c.current - c.target), 0.2f) + 1e-5f)
                    << c.current << " -> " << c.target << " speed " << c.speed;
            }
        }
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(fade.current[ch], c.settled, 1e-5) << c.speed;
    }
}

TEST(colour_fade, ChannelsStepApart) {
    colour_fade_record fade{{0.0f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}, 40.0f};
    colour_fade_step(&fade, 80.0);  // d = 0.1
    EXPECT_NEAR(fade.current[0], 0.1f, 1e-6);
    EXPECT_NEAR(fade.current[1], 0.9f, 1e-6);
    EXPECT_EQ(fade.current[2], 0.5f);
}

// ---- Sky ------------------------------------------------------------------------------

TEST(sky, PlacedAroundTheEyeWithUnequalOffsets) {
    const double position[3] = {-10.0, -2.0, 30.0};  // eye form of world (10, 2, 30)
    const struct {
        float pitch, yaw;
    } cases[] = {{0, 0}, {0, 90}, {30, 45}, {0, 180}};
    for (const auto& c : cases) {
        const float angles[3] = {c.pitch, c.yaw, 0};
        float out[3];
        sky_position_of(position, angles, out);
        const double yaw = c.yaw / 180.0 * 3.14, pitch = c.pitch / 180.0 * 3.14;
        EXPECT_NEAR(out[0], 10.0 - 0.2 * std::sin(yaw) * std::cos(pitch), 1e-5);
        EXPECT_NEAR(out[1], 2.0, 1e-6);
        EXPECT_NEAR(out[2], -30.0 + std::cos(yaw) * std::cos(pitch), 1e-5);
    }
}

// ---- Sort keys ------------------------------------------------------------------------

TEST(draw_keys, DistanceKeySaturates) {
    const struct {
        long double squared;
        uint32_t key;
    } cases[] = {{0.0L, 0},
                 {16.9L, 16},
                 {3000000.5L, 3000000},
                 {4294967294.9L, 4294967294u},
                 {4294967295.0L, UINT32_MAX},
                 {1e30L, UINT32_MAX},
                 {std::numeric_limits<long double>::infinity(), UINT32_MAX},
                 {std::numeric_limits<long double>::quiet_NaN(), UINT32_MAX},
                 {-1.0L, 0}};
    for (const auto& c : cases) EXPECT_EQ(distance_key_of(c.squared), c.key) << double(c.squared);
}

TEST(draw_keys, BandsStayApartAtEveryDistance) {
    // In drawing order; each band's farthest object must still come before the next
    // band's nearest one.
    const draw_key_parts bands[] = {
        {1, 0, 1, 1, },  // opaque sky caster
        {1, 0, 0, 0, },  // opaque caster
        {1, 1, 0, 0, },  // blended caster
        {0, 0, 1, 1, },  // sky, out of its sharp range
        {0, 0, 1, 0, },  // sky
        {0, 0, 0, 1, },  // out-of-range depth-of-field object
        {0, 0, 0, 0, },  // the rest
        {0, 1, 1, 0, },  // blended sky
        {0, 1, 0, 1, },  // blended, out of range
        {0, 1, 0, 0, },  // blended
    };
    const int n = sizeof bands / sizeof bands[0];
    for (int i = 0; i + 1 < n; ++i) {
        EXPECT_LT(draw_key_of(bands[i], UINT32_MAX), draw_key_of(bands[i + 1], 0)) << i;
    }
    // Within a band nearer sorts first.
    for (const auto& b : bands) EXPECT_LT(draw_key_of(b, 3000000), draw_key_of(b, 3000001));
}

TEST(draw_keys, ShellSortAscending) {
    std::vector<int64_t> keys = {9, -3, 7, 7, 0, 100, -50, 2, 2, 1, 64, 5};
    std::vector<int32_t> slots(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) slots[i] = int32_t(keys[i] * 10);
    draw_list_sort(keys.data(), slots.data(), int(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i) {
            EXPECT_LE(keys[i - 1], keys[i]);
        }
        EXPECT_EQ(slots[i], keys[i] * 10);  // slots travel with their keys
    }
    draw_list_sort(keys.data(), slots.data(), 0);
}

// ---- Draw list from the object table ---------------------------------------------------

struct draw_list_fixture : testing::Test {
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        std::memset(object_header, 0, sizeof object_header);
        std::memset(mesh_transform, 0, sizeof mesh_transform);
        std::memset(shadow_caster_flag, 0, sizeof shadow_caster_flag);
        std::memset(flat_shadow_flag, 0, sizeof flat_shadow_flag);
        std::memset(dof_flag, 0, sizeof dof_flag);
        std::memset(dof_range, 0, sizeof dof_range);
        std::memset(dof_result, 0, sizeof dof_result);
    }
    static void place(int s, float x, float y, float z, float alpha = 0.0f) {
        object_header[s].loaded = 1;
        object_header[s].visible = 1;
        object_header[s].mesh_count = 1;
        mesh_transform[s][0].position[0] = x;
        mesh_transform[s][0].position[1] = y;
        mesh_transform[s][0].position[2] = z;
        mesh_transform[s][1].alpha = alpha;
    }
    static std::vector<int> order() {
        return std::vector<int>(draw_list.slots, draw_list.slots + draw_list.sorted_count);
    }
    static draw_list_inputs inputs(bool shadows, bool dof) {
        draw_list_inputs in{};
        in.shadows = shadows;
        in.depth_of_field = dof;
        return in;
    }
};

TEST_F(draw_list_fixture, OpaqueBeforeBlendedAtAnyDistance) {
    place(300, 0, 0, -2000);   // opaque, farther than 1732
    place(301, 0, 0, -5);      // opaque, near
    place(302, 0, 0, -1, 0.5f);  // blended, very near
    place(303, 7000, 0, 0);    // opaque near the show's draw distance
    place(304, 1e7f, 0, 0);    // beyond any squared distance that fits 32 bits
    place(50, 0, 0, -9000);    // the sky band, far
    place(51, 0, 0, -3, 0.5f);  // blended sky
    draw_list_build(inputs(false, false));
    EXPECT_EQ(order(), (std::vector<int>{50, 301, 300, 303, 304, 51, 302}));
    EXPECT_EQ(draw_list.count, draw_list.sorted_count);  // nothing appended without shadows
}

TEST_F(draw_list_fixture, BlendedByOwnAlphaOrMeshOne) {
    place(300, 0, 0, -1);
    mesh_transform[300][0].alpha = 0.03f;  // the object's own alpha
    place(301, 0, 0, -2, 0.02f);           // exactly 0.02 is opaque
    place(302, 0, 0, -3);
    draw_list_build(inputs(false, false));
    EXPECT_EQ(order(), (std::vector<int>{301, 302, 300}));
}

TEST_F(draw_list_fixture, HiddenAndUnloadedObjectsAreLeftOut) {
    place(300, 0, 0, -1);
    place(301, 0, 0, -2);
    object_header[301].visible = 0;
    place(302, 0, 0, -3);
    object_header[302].loaded = 0;
    draw_list_build(inputs(false, false));
    EXPECT_EQ(order(), (std::vector<int>{300}));
}

TEST_F(draw_list_fixture, CastersFirstAndOnceMore) {
    place(300, 0, 0, -5000);       // far caster
    shadow_caster_flag[300] = 1;
    place(301, 0, 0, -1, 0.5f);    // blended caster
    shadow_caster_flag[301] = 1;
    place(20, 0, 0, -2);           // sky
    place(302, 0, 0, -3);
    place(303, 0, 0, -4);          // flat shadow
    flat_shadow_flag[303] = 1;
    draw_list_build(inputs(true, false));
    EXPECT_EQ(order(), (std::vector<int>{300, 301, 20, 302, 303}));
    ASSERT_EQ(draw_list.count, 8);
    EXPECT_EQ(std::vector<int>(draw_list.slots + 5, draw_list.slots + 8),
              (std::vector<int>{300, 301, 303}));
    // Without the shadow pass casters sort by distance and nothing is appended.
    draw_list_build(inputs(false, false));
    EXPECT_EQ(order(), (std::vector<int>{20, 302, 303, 300, 301}));
    EXPECT_EQ(draw_list.count, 5);
}

TEST_F(draw_list_fixture, EveryObjectACasterStillFits) {
    for (int s = 0; s < object_slot_count; ++s) {
        place(s, float(s % 97), 0, -float(s % 89));
        shadow_caster_flag[s] = 1;
    }
    draw_list_build(inputs(true, false));
    EXPECT_EQ(draw_list.sorted_count, object_slot_count);
    EXPECT_EQ(draw_list.count, draw_list_capacity);
    for (int k = 0; k < object_slot_count; ++k)
        EXPECT_EQ(draw_list.slots[object_slot_count + k], draw_list.slots[k]);
}

TEST_F(draw_list_fixture, DepthOfFieldRangeAndBand) {
    const struct {
        uint8_t range;
        float x, z;      // squared distance = x * x + z * z
        uint8_t result;  // 1 = inside the sharp range
    } cases[] = {{4, 0, 4, 1},  // 16 >= 16: in range
                 {4, 1, 4, 0},  // 17
                 {0, 0, 1, 0},  // range 0: always blurred
                 {255, 0, 255, 1},
                 {255, 0, 256, 0}};
    for (const auto& c : cases) {
        clear();
        place(300, c.x, 0, -c.z);
        dof_flag[300] = 1;
        dof_range[300][0] = c.range;
        place(301, 0, 0, -0.5f);  // a sharp object nearer than any of them
        draw_list_build(inputs(false, true));
        EXPECT_EQ(dof_result[300], c.result) << int(c.range) << " at " << c.z;
        // Out of range draws before everything else of its band, whatever its distance.
        EXPECT_EQ(draw_list.slots[0], c.result ? 301 : 300) << int(c.range) << " at " << c.z;
    }
    // Without the pass the flag changes nothing.
    clear();
    place(300, 0, 0, -500);
    dof_flag[300] = 1;
    place(301, 0, 0, -1);
    draw_list_build(inputs(false, false));
    EXPECT_EQ(order(), (std::vector<int>{301, 300}));
    EXPECT_EQ(dof_result[300], 0);
}

// ---- Object walk ----------------------------------------------------------------------

TEST(walk, PassOfEachEntry) {
    const struct {
        int k;
        bool caster, shadows;
        walk_pass pass;
    } cases[] = {
        {0, true, true, walk_pass_caster},   {0, false, true, walk_pass_normal},
        {5, true, true, walk_pass_normal},   // the appended caster draws normally
        {5, false, true, walk_pass_flat},    {0, true, false, walk_pass_normal},
        {5, false, false, walk_pass_normal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(walk_pass_of(c.k, 5, c.caster, c.shadows), c.pass) << c.k << c.caster << c.shadows;
}

TEST(walk, TerrainNeverInTheLightsViewNorWithTheShadowTexture) {
    // Casters 300 and 301, then normal entries; the terrain is on.
    struct step {
        walk_pass pass;
        int slot;
        shadow_transition transition;
        uint8_t terrain, suspend;
    };
    const std::vector<std::vector<step>> walks = {
        // The first normal entry closes the light's view before the terrain is drawn,
        // and the terrain goes in with the shadow units off.
        {{walk_pass_caster, 300, shadow_open, 0, 0},
         {walk_pass_caster, 301, shadow_keep, 0, 0},
         {walk_pass_normal, 302, shadow_close, 1, 1},
         {walk_pass_normal, 303, shadow_keep, 0, 0}},
        // The terrain waits for an entry above slot 100.
        {{walk_pass_normal, 3, shadow_keep, 0, 0},
         {walk_pass_normal, 100, shadow_keep, 0, 0},
         {walk_pass_normal, 101, shadow_keep, 1, 0}},
        // A flat-shadow entry opens the view; nothing is drawn into it.
        {{walk_pass_normal, 300, shadow_keep, 1, 0},
         {walk_pass_flat, 300, shadow_open, 0, 0}},
        {{walk_pass_flat, 300, shadow_open, 0, 0},
         {walk_pass_flat, 301, shadow_keep, 0, 0}},
    };
    for (size_t w = 0; w < walks.size(); ++w) {
        walk_state state = walk_state_start();
        for (const auto& e : walks[w]) {
            EXPECT_EQ(walk_shadow_transition(&state, e.pass), e.transition) << w << " " << e.slot;
            const terrain_due due = walk_terrain_due(&state, e.pass, e.slot, true);
            EXPECT_EQ(due.draw, e.terrain) << w << " " << e.slot;
            EXPECT_EQ(due.suspend_units, e.suspend) << w << " " << e.slot;
            if (due.draw) {
                EXPECT_NE(state.shadow_state, 1);
            }
        }
    }
    walk_state off = walk_state_start();
    EXPECT_EQ(walk_terrain_due(&off, walk_pass_normal, 300, false).draw, 0);
}

TEST(walk, DepthOfFieldBlursOnceAfterTheOutOfRangeGroup) {
    const struct {
        std::vector<bool> out_of_range;  // entries in walk order
        int blur_at;                     // entry whose step runs the blur, -1 none
        int final_state;
    } cases[] = {
        {{true, true, false, false}, 2, 2},
        {{true}, -1, 1},  // still open: the blur runs after the walk
        {{false, false}, -1, 0},
        {{false, true, false, true}, 2, 2},
    };
    for (const auto& c : cases) {
        walk_state state = walk_state_start();
        int blur_at = -1, blurs = 0;
        for (size_t i = 0; i < c.out_of_range.size(); ++i) {
            if (dof_state_step(&state, c.out_of_range[i])) {
                ++blurs;
                if (blur_at < 0) blur_at = int(i);
            }
        }
        EXPECT_EQ(blur_at, c.blur_at);
        EXPECT_LE(blurs, 1);
        EXPECT_EQ(state.dof_state, c.final_state);
    }
}

TEST(walk, OutlineBands) {
    const float w = 3.0f;
    const struct {
        float d;
        uint8_t near;
        float width;
    } cases[] = {{0, 1, w},          {60, 1, w},          {60.01f, 1, w / 1.5f},
                 {75, 1, w / 1.5f},  {75.01f, 1, w / 2.5f}, {100, 1, w / 2.5f},
                 {100.01f, 1, 0.25f * w}, {120, 1, 0.25f * w}, {120.01f, 0, 0}};
    for (const auto& c : cases) {
        const outline_band band = outline_band_of(c.d, 120.0f, w);
        EXPECT_EQ(band.near, c.near) << c.d;
        if (c.near) {
            EXPECT_FLOAT_EQ(band.width, c.width) << c.d;
        }
    }
}

TEST(walk, WobblePhase) {
    const struct {
        long double phase, step, next;
    } cases[] = {{350, 20, 10}, {700, 20, 360}, {340, 20, 360}, {0, 0, 0},
                 {10, -30, -20},  // only phases above 360 come back
                 {1e30L, 0, std::fmod(1e30L, 360.0L)}};
    for (const auto& c : cases)
        EXPECT_NEAR(double(wobble_phase_next(c.phase, c.step)), double(c.next), 1e-9) << double(c.phase);
    const long double huge = wobble_phase_next(1e4000L, 1);
    EXPECT_TRUE(huge >= 0 && huge <= 360);
    EXPECT_EQ(wobble_phase_next(std::numeric_limits<long double>::infinity(), 1), 0.0L);
    EXPECT_EQ(wobble_phase_next(std::numeric_limits<long double>::quiet_NaN(), 1), 0.0L);
}

TEST(walk, TruformLevels) {
    const struct {
        uint8_t object_mode, mesh_mode;
        float d;
        int level;
    } cases[] = {{0, 0, 1, 0},  {1, 0, 14.9f, 2}, {1, 0, 15, 0},  {0, 1, 1, 2},
                 {2, 0, 15, 3}, {2, 0, 15.1f, 2}, {2, 0, 29.9f, 2}, {2, 0, 30, 0},
                 {2, 1, 10, 2}};  // mode 1 in either table wins
    for (const auto& c : cases)
        EXPECT_EQ(truform_level_of(c.object_mode, c.mesh_mode, c.d, 15.0f), c.level)
            << int(c.object_mode) << int(c.mesh_mode) << " " << c.d;
}

// ---- Mesh order and occluders over a small pool ---------------------------------------

struct mesh_fixture : draw_list_fixture {
    std::vector<triangle_record> records = std::vector<triangle_record>(32);
    std::vector<triangle_record*> table;
    triangle_record** saved_pool = nullptr;
    int32_t saved_capacity = 0;

    void SetUp() override {
        draw_list_fixture::SetUp();
        std::memset(mesh_record, 0, sizeof mesh_record);
        std::memset(mesh_bounds, 0, sizeof mesh_bounds);
        std::memset(occluder_list, 0, sizeof occluder_list);
        std::memset(occlusion_params, 0, sizeof occlusion_params);
        for (auto& r : records) table.push_back(&r);
        saved_pool = triangle_pool;
        saved_capacity = pool_capacity;
        triangle_pool = table.data();
        pool_capacity = int32_t(table.size());
    }
    void TearDown() override {
        triangle_pool = saved_pool;
        pool_capacity = saved_capacity;
        draw_list_fixture::TearDown();
    }
    // Mesh m of the object over triangles first..last, each first vertex at (x, y, z).
    void mesh(int s, int m, int first, int last, float x, float y, float z) {
        mesh_record[s][m].first_triangle = first;
        mesh_record[s][m].last_triangle = last;
        for (int t = first; t <= last; ++t) {
            records[t].f[5] = x;
            records[t].f[6] = y;
            records[t].f[7] = z;
        }
    }
};

TEST_F(mesh_fixture, MeshesNearToFarWithBadRangesLast) {
    place(300, 10, 0, 0);
    object_header[300].mesh_count = 4;
    mesh(300, 1, 1, 2, 5, 0, 0);    // midpoint at x 15
    mesh(300, 2, 3, 3, -9, 0, 0);   // x 1
    mesh(300, 3, 4, 6, -5, 0, 0);   // x 5
    mesh_record[300][4].first_triangle = 30;
    mesh_record[300][4].last_triangle = 900;  // past the pool: never read
    const float eye[3] = {0, 0, 0};
    int32_t order[mesh_table_width];
    ASSERT_EQ(mesh_order_build(300, eye, order), 4);
    EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{2, 3, 1, 4}));

    EXPECT_EQ(mesh_range_valid(1, 31), 1);
    EXPECT_EQ(mesh_range_valid(1, 32), 0);
    EXPECT_EQ(mesh_range_valid(-1, 3), 0);
    object_header[300].mesh_count = 9999;  // a count past the table reads only 254 meshes
    EXPECT_EQ(mesh_order_build(300, eye, order), mesh_table_width - 1);
    object_header[300].mesh_count = -4;
    EXPECT_EQ(mesh_order_build(300, eye, order), 0);
}

TEST_F(mesh_fixture, OccluderInFrontHidesAMeshBehindDoesNot) {
    const float eye[3] = {0, 0, 0};
    place(300, 0, 0, 20);  // the tested object, box centre at z 0 - 20
    mesh_bounds[300][1] = mesh_bounds_entry{{1, 1, 1}, {-1, -1, -1}};
    place(301, 0, 0, 10);  // occluder on the same line, nearer
    mesh_bounds[301][1] = mesh_bounds_entry{{1, 1, 1}, {-1, -1, -1}};
    occluder_list[300][0] = 301;
    occlusion_params[300] = occlusion_params_entry{{5, 5, 5}, 10};
    EXPECT_EQ(mesh_occluded(300, 1, eye), 1);
    // The same occluder beyond the mesh hides nothing.
    mesh_transform[301][0].position[2] = 40;
    EXPECT_EQ(mesh_occluded(300, 1, eye), 0);
    // An occluder slot outside the table is passed over.
    occluder_list[300][0] = 9000;
    occluder_list[300][1] = 0;
    EXPECT_EQ(mesh_occluded(300, 1, eye), 0);
}

}  // namespace
