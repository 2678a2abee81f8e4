// Keyframes: blend weights and the advance (loop and clamp) as tables, the per-frame
// gating, the blend of positions only or of everything, and the limits that keep every
// read inside the captured streams and the 600-model tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/keyframes.h"
#include "core/object_table.h"
#include "graphics/frame_renderer.h"
#include "model_fixtures.h"

namespace {

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Model 300: one mesh of two triangles at pool indices 100..101 and `frames` keyframes;
// keyframe k holds x = 10 k + vertex, y = -k, z = t, normal (k, 0, 0), uv (k, t).
void model_build(int model, int frames, int visible = 1) {
    object_header[model] = {};
    object_header[model].loaded = 1;
    object_header[model].mesh_count = 1;
    object_header[model].visible = visible;
    mesh_record[model][1].first_triangle = 100;
    mesh_record[model][1].last_triangle = 101;
    for (int k = 1; k <= frames; ++k) {
        for (int t = 0; t < 2; ++t) {
            float* f = triangle_pool[100 + t]->f;
            for (int v = 0; v < 3; ++v) {
                float* p = f + 8 * v;
                p[0] = static_cast<float>(k);
                p[1] = static_cast<float>(t);
                p[2] = static_cast<float>(k);
                p[3] = p[4] = 0;
                p[5] = static_cast<float>(10 * k + v);
                p[6] = static_cast<float>(-k);
                p[7] = static_cast<float>(t);
            }
        }
        ASSERT_EQ(keyframe_capture(model, 1, 100, 101, k), 1);
    }
    keyframe_counts[model] = static_cast<uint8_t>(frames);
}

class Keyframes : public testing::Test {
protected:
    void SetUp() override {
        pool_ready();
        models_reset();
    }
    void TearDown() override { models_reset(); }
};

}  // namespace

TEST(KeyframeWeights, TwoNearestKeyframesAndTheirWeights) {
    const struct {
        double position;
        int ok, from, to;
        float weight;
    } cases[] = {
        {1.0, 1, 1, 2, 0.0f},    {2.25, 1, 2, 3, 0.25f},  {3.99, 1, 3, 4, 0.99f},
        {10.5, 1, 10, 11, 0.5f}, {11.0, 0, 0, 0, 0},      {0.5, 0, 0, 0, 0},
        {-3.5, 0, 0, 0, 0},      {65537.5, 0, 0, 0, 0},   {nan_value, 0, 0, 0, 0},
        {inf, 0, 0, 0, 0},       {-inf, 0, 0, 0, 0},      {1e300, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        keyframe_weights w{};
        ASSERT_EQ(keyframe_weights_of(c.position, &w), c.ok) << c.position;
        if (!c.ok) continue;
        EXPECT_EQ(w.from, c.from) << c.position;
        EXPECT_EQ(w.to, c.to) << c.position;
        EXPECT_FLOAT_EQ(w.weight, c.weight) << c.position;
    }
}

TEST(KeyframeAdvance, LoopAndClampAtTheEnds) {
    // Four keyframes, speed 0.5 at step rate 60: 0.5 per frame.
    const double loop[] = {1.5, 2.0, 2.5, 3.0, 1.01};
    const double clamp[] = {1.5, 2.0, 2.5, 3.0, 2.99};
    double a = 1.0, b = 1.0;
    for (int i = 0; i < 5; ++i) {
        a = keyframe_position_next(a, 0.5, 4, 0, 60);
        b = keyframe_position_next(b, 0.5, 4, 1, 60);
        EXPECT_DOUBLE_EQ(a, loop[i]) << i;
        EXPECT_DOUBLE_EQ(b, clamp[i]) << i;
    }
    const struct {
        double position, speed;
        int count;
        uint8_t clamp;
        double step_rate, expected;
    } cases[] = {
        {0.5, 0.00002, 4, 1, 60, 1.01},  // below the first keyframe, clamped
        {0.5, 0.00002, 4, 0, 60, 2.99},  // looped to the end
        {1.0, 0.5, 4, 0, 120, 1.25},     // twice the frame rate, half the step
        {2.9, -1.0, 4, 0, 60, 1.9},      // backwards
        {1.2, -1.0, 4, 0, 60, 2.99},
        {1.2, -1.0, 4, 3, 60, 1.01},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(keyframe_position_next(c.position, c.speed, c.count, c.clamp, c.step_rate),
                         c.expected)
            << c.position << " " << c.speed;
}

TEST_F(Keyframes, BlendWritesTheWeightedKeyframes) {
    model_build(300, 4);
    object_header[300].buffers_valid = 1;
    keyframe_blend(300, 2.25, 0);
    const float* f = triangle_pool[101]->f;
    EXPECT_FLOAT_EQ(f[8 + 5], 0.75f * 21 + 0.25f * 31);  // vertex 1 x
    EXPECT_FLOAT_EQ(f[6], -2.25f);
    EXPECT_FLOAT_EQ(f[7], 1.0f);
    EXPECT_EQ(f[0], 4.0f);  // positions only: uv and normals keep the last written
    EXPECT_EQ(f[2], 4.0f);
    EXPECT_EQ(object_header[300].buffers_valid, 0);

    keyframe_blend(300, 2.25, 1);
    EXPECT_FLOAT_EQ(f[0], 2.25f);
    EXPECT_FLOAT_EQ(f[1], 1.0f);
    EXPECT_FLOAT_EQ(f[2], 2.25f);
}

TEST_F(Keyframes, AdvanceRunsOnlyVisibleModelsWithFramesAndSpeed) {
    const struct {
        int model, frames, visible;
        double speed;
        bool runs;
    } cases[] = {
        {300, 4, 1, 0.5, true},
        {301, 4, 0, 0.5, false},      // hidden
        {302, 4, 1, 0.0, false},      // no speed
        {303, 4, 1, 0.000005, false}, // below the threshold
        {304, 2, 1, 0.5, false},      // two keyframes
    };
    for (const auto& c : cases) {
        model_build(c.model, c.frames, c.visible);
        anim_state[c.model] = {1.0, c.speed};
        triangle_pool[100]->f[5] = -99.0f;
        step_rate = 60.0;
        keyframe_advance_all();
        EXPECT_EQ(anim_state[c.model].position, c.runs ? 1.5 : 1.0) << c.model;
        EXPECT_EQ(triangle_pool[100]->f[5], c.runs ? 15.0f : -99.0f) << c.model;
        object_header[c.model].visible = 0;  // out of the next rounds
    }
    model_build(305, 4);
    anim_state[305] = {1.0, 0.5};
    step_rate = 0.0;  // no measured rate: nothing moves
    keyframe_advance_all();
    step_rate = nan_value;
    keyframe_advance_all();
    step_rate = 40.0;
    EXPECT_EQ(anim_state[305].position, 1.0);
}

// A mesh that holds more triangles than its streams, a missing stream and a model
// outside the tables: the blend leaves what it cannot read.
TEST_F(Keyframes, BlendReadsNoFurtherThanTheStreams) {
    model_build(300, 3);
    mesh_record[300][1].last_triangle = 102;  // one triangle past the capture
    triangle_pool[102]->f[5] = 7.0f;
    keyframe_blend(300, 1.5, 1);
    EXPECT_FLOAT_EQ(triangle_pool[100]->f[5], 15.0f);
    EXPECT_EQ(triangle_pool[102]->f[5], 7.0f);

    keyframe_free(300);
    model_build(300, 2);
    triangle_pool[100]->f[5] = 7.0f;
    keyframe_blend(300, 2.5, 1);  // keyframe 3 was never captured
    EXPECT_EQ(triangle_pool[100]->f[5], 7.0f);

    object_header[700].mesh_count = 1;
    object_header[700].buffers_valid = 1;
    keyframe_blend(700, 1.5, 1);
    EXPECT_EQ(object_header[700].buffers_valid, 1);
    object_header[700] = {};
}

TEST_F(Keyframes, CaptureStaysInsideTheTables) {
    const struct {
        int model, mesh;
        int64_t first, last;
        int frame;
    } refused[] = {
        {600, 1, 100, 101, 1}, {-1, 1, 100, 101, 1}, {300, 0, 100, 101, 1},
        {300, 128, 100, 101, 1}, {300, 1, 100, 101, 0}, {300, 1, 100, 101, 12},
        {300, 1, 101, 100, 1}, {300, 1, -1, 1, 1},    {300, 1, 0, int64_t{pool_capacity}, 1},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(keyframe_capture(r.model, r.mesh, r.first, r.last, r.frame), 0)
            << r.model << " " << r.mesh << " " << r.frame;
    }
    EXPECT_EQ(keyframe_table[300][1][1].positions, nullptr);
    EXPECT_EQ(keyframe_capture(599, 127, 100, 100, 11), 1);
    EXPECT_EQ(keyframe_length(599, 11, 127), 1);
    // A second capture of the same frame and mesh replaces the first.
    EXPECT_EQ(keyframe_capture(599, 127, 100, 103, 11), 1);
    EXPECT_EQ(keyframe_length(599, 11, 127), 4);
    keyframe_free(599);
    EXPECT_EQ(keyframe_table[599][11][127].positions, nullptr);
    EXPECT_EQ(keyframe_length(599, 11, 127), 0);
    keyframe_free(600);  // nothing there, nothing done
}
