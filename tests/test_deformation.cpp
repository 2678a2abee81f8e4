// Deformation and chunk bounds on pool triangles: wobble apply then restore gives the
// pool back, halving, the ground stretch of shadow casters, the deformation's reach and
// floor, box rebuilds per object and in whole, attached points and the scratch buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/deformation.h"
#include "core/object_table.h"
#include "core/platform_form.h"
#include "graphics/graphics_init.h"
#include "model_fixtures.h"

namespace {

// Object `slot` with one mesh of `n` triangles from pool index `first`; vertex v of
// triangle t at (t + v, y0 + t, 2 t - v).
void object_build(int slot, int64_t first, int n, float y0 = 0) {
    object_header[slot] = {};
    object_header[slot].loaded = 1;
    object_header[slot].mesh_count = 1;
    mesh_record[slot][1].first_triangle = first;
    mesh_record[slot][1].last_triangle = first + n - 1;
    for (int t = 0; t < n; ++t)
        for (int v = 0; v < 3; ++v) {
            float* p = triangle_pool[first + t]->f + 8 * v + 5;
            p[0] = static_cast<float>(t + v);
            p[1] = y0 + static_cast<float>(t);
            p[2] = static_cast<float>(2 * t - v);
        }
}

std::vector<triangle_record> records(int64_t first, int n) {
    std::vector<triangle_record> out;
    for (int t = 0; t < n; ++t) out.push_back(*triangle_pool[first + t]);
    return out;
}

bool records_equal(int64_t first, const std::vector<triangle_record>& saved) {
    for (size_t t = 0; t < saved.size(); ++t)
        if (std::memcmp(triangle_pool[first + t], &saved[t], sizeof(triangle_record)) != 0) return false;
    return true;
}

class Deformation : public testing::Test {
protected:
    void SetUp() override {
        pool_ready();
        models_reset();
        sine_table_build();
    }
    void TearDown() override { models_reset(); }
};

}  // namespace

TEST_F(Deformation, WobbleRestoreGivesThePoolBack) {
    object_build(300, 200, 40);
    const auto before = records(200, 40);
    const struct {
        float ax, az, px, pz;
        double frequency;
    } cases[] = {
        {0.3f, 0.2f, 10, 200, 36}, {1, 1, 359.5f, -30, 3600}, {5, 0, 0, 0, 1e6}, {0, 0, 90, 90, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(wobble_apply(200, 239, c.ax, c.az, c.px, c.pz, c.frequency), 1);
        if (c.ax != 0) {
            EXPECT_FALSE(records_equal(200, before));
        }
        wobble_restore(200, 239);
        EXPECT_TRUE(records_equal(200, before)) << c.frequency;
    }
    // A larger mesh after a smaller one grows the kept buffer.
    object_build(301, 300, 500);
    const auto large = records(300, 500);
    ASSERT_EQ(wobble_apply(300, 799, 1, 1, 0, 0, 10), 1);
    wobble_restore(300, 799);
    EXPECT_TRUE(records_equal(300, large));
    // A range outside the pool is not wobbled, and a restore without an apply does nothing.
    EXPECT_EQ(wobble_apply(pool_capacity - 1, pool_capacity, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(wobble_apply(-1, 3, 1, 1, 0, 0, 0), 0);
    wobble_restore(300, 799);
    EXPECT_TRUE(records_equal(300, large));
}

TEST_F(Deformation, WobbleAtPhase90AndFrequency0MovesXByTheAmplitude) {
    object_build(300, 200, 3);
    ASSERT_EQ(wobble_apply(200, 202, 1, 0, 90, 0, 0), 1);
    for (int t = 0; t < 3; ++t)
        for (int v = 0; v < 3; ++v) {
            const float* p = triangle_pool[200 + t]->f + 8 * v + 5;
            EXPECT_EQ(p[0], static_cast<float>(t + v) + 1.0f);
            EXPECT_EQ(p[2], static_cast<float>(2 * t - v));
        }
    wobble_restore(200, 202);
    EXPECT_EQ(triangle_pool[201]->f[5], 1.0f);
}

TEST_F(Deformation, HalvingKeepsEverySecondTriangle) {
    object_build(300, 10, 10);
    const auto before = records(10, 10);
    EXPECT_EQ(triangles_halve(10, 20), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(std::memcmp(triangle_pool[10 + k], &before[2 * k], sizeof(triangle_record)), 0) << k;
    EXPECT_EQ(triangles_halve(10, 10), 0);
    EXPECT_EQ(triangles_halve(10, 3), 0);
    EXPECT_EQ(triangles_halve(-5, 3), 0);
    EXPECT_EQ(triangles_halve(10, 11), 1);
}

TEST_F(Deformation, ShadowSwitchesStretchTheBoxesToTheGround) {
    object_build(300, 2000, 3, 5);  // y 5..7 in box 2
    chunk_bounds_update_object(300);
    EXPECT_EQ(chunk_bounds[2][1], 5.0f);
    EXPECT_EQ(chunk_bounds[2][4], 7.0f);
    const struct {
        uint8_t flat, caster;
        bool stretched;
    } cases[] = {{0, 1, true}, {1, 0, true}, {1, 1, true}, {0, 0, false}};
    for (const auto& c : cases) {
        chunk_bounds_update_object(300);
        ASSERT_EQ(object_set_flat_shadow(300, c.flat, c.caster), 0);
        EXPECT_EQ(chunk_bounds[2][1], c.stretched ? 0.0f : 5.0f) << int(c.flat) << int(c.caster);
        object_set_flat_shadow(300, 0, 0);
    }
    ASSERT_EQ(object_set_shadow(300, 1, 1), 0);
    EXPECT_EQ(chunk_bounds[2][1], 0.0f);
    EXPECT_EQ(shadow_receiver_flag[300], 1);
    chunk_bounds_update_object(300);  // rebuilt, and stretched again for the caster
    EXPECT_EQ(chunk_bounds[2][1], 0.0f);
    object_set_shadow(300, 0, 0);
    EXPECT_EQ(shadow_caster_flag[300], 0);
    EXPECT_EQ(flat_shadow_flag[300], 0);
    EXPECT_EQ(object_set_shadow(8000, 1, 1), -1);
}

// A run shared with another object keeps only the rebuilt object's triangles; the whole
// rebuild covers every used triangle.
TEST_F(Deformation, ObjectRebuildAndWholeRebuild) {
    object_build(300, 3000, 2, 1);
    object_build(301, 3002, 2, 50);
    pool_used_end = 3004;
    triangle_count = 3003;
    chunk_bounds_update();
    EXPECT_EQ(chunk_bounds[3][1], 1.0f);
    EXPECT_EQ(chunk_bounds[3][4], 51.0f);
    chunk_bounds_update_object(300);
    EXPECT_EQ(chunk_bounds[3][4], 2.0f);
    EXPECT_EQ(chunk_bounds[3][0], 0.0f);
    EXPECT_EQ(chunk_bounds[3][3], 1.0f);
}

TEST_F(Deformation, DeformReachesOnlyTrianglesWithinTheRadius) {
    object_build(300, 400, 20);
    const auto before = records(400, 20);
    object_header[300].buffers_valid = 1;
    // Too small a radius: nothing moves, but the buffers and boxes are redone.
    chunk_bounds[0][4] = 999;
    ASSERT_EQ(object_deform(300, 1, 1, 1, 500, 500, 500, 1, 1, -100, 0, 0, 0), 0);
    EXPECT_TRUE(records_equal(400, before));
    EXPECT_EQ(object_header[300].buffers_valid, 0);
    EXPECT_EQ(chunk_bounds[0][4], 19.0f);

    // Around triangle 0: w = 10 - distance, each axis moves by 0.001 w s x 0.80..1.19.
    srand(7);
    ASSERT_EQ(object_deform(300, 100, 100, 100, 0, 0, 0, 1, 10, -100, 0, 0, 1), 0);
    for (int t = 0; t < 20; ++t) {
        const float* b = before[t].f;
        const float* a = triangle_pool[400 + t]->f;
        const double d = std::sqrt(double(b[5]) * b[5] + double(b[6]) * b[6] + double(b[7]) * b[7]);
        const double w = 10 - d;
        for (int v = 0; v < 3; ++v)
            for (int j = 0; j < 3; ++j) {
                const double moved = a[8 * v + 5 + j] - b[8 * v + 5 + j];
                if (w <= 0) {
                    EXPECT_EQ(moved, 0.0) << t;
                } else {
                    EXPECT_GE(moved, 0.1 * w * 0.8 - 1e-4) << t;
                    EXPECT_LE(moved, 0.1 * w * 1.19 + 1e-4) << t;
                }
            }
    }

    // Per vertex: vertices at or below the floor stay, and none sinks below it.
    object_build(301, 500, 3);
    ASSERT_EQ(object_deform(301, 0, -100000, 0, 0, 0, 0, 1, 10, 0.5f, 0, 0, 1), 0);
    EXPECT_EQ(triangle_pool[500]->f[6], 0.0f);   // y 0: at or below the floor, stays
    EXPECT_EQ(triangle_pool[501]->f[6], 0.5f);   // pushed down to the floor
    EXPECT_EQ(object_deform(8000, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0), -1);
}

TEST_F(Deformation, WeldSnapsThirdVerticesWithinTheMesh) {
    object_build(300, 600, 3);
    triangle_pool[600]->f[21] = 1.1f;   // third vertex x of triangle 0
    triangle_pool[601]->f[21] = 1.25f;  // the next triangle's, 0.15 away
    triangle_pool[602]->f[21] = 9.0f;
    triangle_pool[603]->f[21] = 9.05f;  // the next mesh's: never welded to
    ASSERT_EQ(object_deform(300, 0, 0, 0, 1000, 0, 0, 1, 1, 0, 0, 1, 0), 0);
    EXPECT_EQ(triangle_pool[600]->f[21], 1.25f);
    EXPECT_EQ(triangle_pool[601]->f[21], 1.25f);  // 7.75 from triangle 2
    EXPECT_EQ(triangle_pool[602]->f[21], 9.0f);
}

TEST_F(Deformation, AttachedPointsReadOnlyInsideThePool) {
    object_build(300, 700, 4);
    float p[3] = {-1, -1, -1};
    ASSERT_EQ(attached_point_vertex(300, 1, 2, p), 1);
    EXPECT_EQ(p[0], 2.0f);
    EXPECT_EQ(p[1], 2.0f);
    EXPECT_EQ(p[2], 4.0f);
    mesh_record[301][1].first_triangle = pool_capacity - 2;
    EXPECT_EQ(attached_point_vertex(301, 1, 1, p), 1);
    EXPECT_EQ(attached_point_vertex(301, 1, 2, p), 0);  // past the pool
    EXPECT_EQ(attached_point_vertex(300, 1, -800, p), 0);
    EXPECT_EQ(attached_point_vertex(300, 256, 0, p), 0);
    EXPECT_EQ(attached_point_vertex(8000, 1, 0, p), 0);
    mesh_record[301][1] = {};

    // Placed: turned by the stored rotation, then moved to the object (stored z minus).
    object_set_position(300, 10, 20, 30);  // stored (10, 20, -30)
    const float before[3] = {p[0], p[1], p[2]};
    EXPECT_EQ(attached_point_place(300, 1, -800, 0, p), 0);
    EXPECT_EQ(p[0], before[0]);
    ASSERT_EQ(attached_point_place(300, 1, 2, 0, p), 1);  // no rotation: (2, 2, 4)
    EXPECT_FLOAT_EQ(p[0], 12.0f);
    EXPECT_FLOAT_EQ(p[1], 22.0f);
    EXPECT_FLOAT_EQ(p[2], -34.0f);
    mesh_transform[300][0].rotation[1] = 90;  // about y: (x, z) -> (z, -x)
    ASSERT_EQ(attached_point_place(300, 1, 2, 0, p), 1);
    EXPECT_NEAR(p[0], 14.0f, 1e-5);
    EXPECT_NEAR(p[2], -30.0f + 2.0f, 1e-5);
    mesh_transform[300][0] = {};
}

TEST_F(Deformation, ScratchBufferGrowsAndIsKept) {
    float* a = scratch_reserve(100);
    ASSERT_NE(a, nullptr);
    a[599] = 1.0f;
    EXPECT_EQ(scratch_reserve(50), a);
    float* b = scratch_reserve(1000);
    ASSERT_NE(b, nullptr);
    b[5999] = 2.0f;
    EXPECT_EQ(scratch_reserve(0), nullptr);
    scratch_buffer_free();
    EXPECT_NE(scratch_reserve(10), nullptr);
    scratch_buffer_free();
}

TEST(AllocationRetryPause, ASecondOnLinuxATenthOfASecondOnWindows) {
    // The scratch buffer and the keyframe streams wait this long between two tries.
    const struct {
        platform_form form;
        unsigned milliseconds;
    } cases[] = {{platform_linux, 1000u}, {platform_windows, 100u}};
    for (const auto& c : cases) EXPECT_EQ(allocation_retry_pause_ms(c.form), c.milliseconds) << int(c.form);
}
