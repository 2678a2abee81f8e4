// Object removal over real loads: the tail cut, compaction with renumbering, clones of a
// removed source, one-triangle models, keyframes and options on both paths, the chunk
// boxes after compaction, and pool invariants over long sequences of loads, clones and
// removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/model_loader.h"
#include "core/object_table.h"
#include "model_fixtures.h"
#include "support/test_support.h"

namespace {

// Mesh triangle counts of the shapes; mesh m of shape k carries the tag 10 k + m.
const std::vector<std::vector<int>> shapes = {
    {1}, {2, 3}, {1, 1, 1}, {5}, {4, 1, 2}, {7, 2}, {1, 6},
};

float shape_tag(int shape, int mesh) { return static_cast<float>(10 * shape + mesh); }

class ObjectRemoval : public testing::Test {
protected:
    void SetUp() override {
        pool_ready();
        models_reset();
        for (size_t k = 0; k < shapes.size(); ++k) {
            std::string text;
            for (size_t m = 0; m < shapes[k].size(); ++m)
                text += glm_mesh(shapes[k][m], shape_tag(static_cast<int>(k), static_cast<int>(m + 1)));
            tree.write("bin/" + shape_file(static_cast<int>(k)), text);
        }
        cwd = new working_directory(tree.bin());
    }
    void TearDown() override {
        delete cwd;
        models_reset();
    }
    static std::string shape_file(int k) { return "shape" + std::to_string(k) + ".glm"; }
    static void load(int slot, int shape) { ASSERT_EQ(glm_load(shape_file(shape).c_str(), slot), 1); }
    static bool holds(int slot, int shape) {
        if (object_header[slot].loaded != 1 ||
            object_header[slot].mesh_count != static_cast<int>(shapes[shape].size()))
            return false;
        for (size_t m = 0; m < shapes[shape].size(); ++m)
            if (!mesh_holds(slot, static_cast<int>(m + 1), shape_tag(shape, static_cast<int>(m + 1)),
                            shapes[shape][m]))
                return false;
        return true;
    }

    temp_tree tree;
    working_directory* cwd = nullptr;
};

}  // namespace

TEST_F(ObjectRemoval, MostRecentModelOnlyLowersTheCount) {
    load(201, 1);
    load(202, 3);
    const int64_t first = mesh_record[202][1].first_triangle;
    remove_object(202);
    EXPECT_EQ(object_header[202].loaded, 0);
    EXPECT_EQ(triangle_count, first - 1);
    EXPECT_EQ(pool_used_end, mesh_record[201][2].last_triangle + 1);
    EXPECT_TRUE(holds(201, 1));
    // The next load lands after the survivor, not over it.
    load(203, 0);
    EXPECT_GE(mesh_record[203][1].first_triangle, pool_used_end - 1);
    EXPECT_TRUE(holds(201, 1));
    EXPECT_TRUE(holds(203, 0));
}

TEST_F(ObjectRemoval, EarlierModelGoesAndLaterShapesMoveDownUnchanged) {
    tree.write("bin/wide.glm", "RESCALE_8,0\n" + glm_mesh(2, 100));  // x 800
    ASSERT_EQ(glm_load("wide.glm", 201), 1);
    load(202, 4);
    load(203, 5);
    const int64_t removed = 2;
    const int64_t before = mesh_record[202][1].first_triangle;
    const int64_t end = pool_used_end;
    const int32_t count = triangle_count;
    remove_object(201);
    EXPECT_EQ(object_header[201].loaded, 0);
    EXPECT_EQ(mesh_record[202][1].first_triangle, before - removed);
    EXPECT_EQ(pool_used_end, end - removed);
    EXPECT_EQ(triangle_count, count - (removed - 1));
    EXPECT_TRUE(holds(202, 4));
    EXPECT_TRUE(holds(203, 5));
    // The boxes are rebuilt over the moved triangles, without the removed ones.
    const float* box = chunk_bounds[0];
    EXPECT_EQ(box[3], shape_tag(5, 2));
    EXPECT_EQ(box[4], 6.0f);
    // Removing twice does nothing the second time.
    remove_object(201);
    EXPECT_TRUE(holds(202, 4));
    EXPECT_EQ(pool_used_end, end - removed);
}

TEST_F(ObjectRemoval, OneTriangleModelsAreRemovable) {
    load(201, 0);
    load(202, 3);
    load(203, 0);
    remove_object(203);  // at the tail
    EXPECT_EQ(object_header[203].loaded, 0);
    remove_object(201);  // in the middle
    EXPECT_EQ(object_header[201].loaded, 0);
    EXPECT_EQ(mesh_record[202][1].first_triangle, 2);  // moved down by one
    EXPECT_TRUE(holds(202, 3));
    EXPECT_EQ(pool_used_end, mesh_record[202][1].last_triangle + 1);
}

TEST_F(ObjectRemoval, CloneRemovalLeavesTheSource) {
    load(201, 2);
    ASSERT_EQ(object_clone(201, 311), object_ok);
    object_set_colour_override(311, 1, 0, 0);
    const int32_t count = triangle_count;
    remove_object(311);
    EXPECT_EQ(object_header[311].loaded, 0);
    EXPECT_EQ(object_header[311].mesh_count, 0);
    EXPECT_EQ(clone_source[311], 0);
    EXPECT_EQ(colour_override[311].on, 0);
    EXPECT_TRUE(holds(201, 2));
    EXPECT_EQ(triangle_count, count);
}

// Clones draw their source's triangles: when the source goes, or is loaded anew, the
// clones (and clones of them) are emptied instead of drawing what moves into the range.
TEST_F(ObjectRemoval, ClonesOfARemovedOrReloadedSourceAreEmptied) {
    load(201, 1);
    load(202, 4);
    ASSERT_EQ(object_clone(201, 311), object_ok);
    ASSERT_EQ(object_clone(311, 312), object_ok);
    ASSERT_EQ(object_clone(202, 313), object_ok);
    remove_object(201);
    EXPECT_EQ(object_header[311].loaded, 0);
    EXPECT_EQ(object_header[312].loaded, 0);
    EXPECT_EQ(clone_source[312], 0);
    EXPECT_EQ(mesh_buffers[312][1].vertex_count, 0);
    // The other source's clone follows its source down the pool.
    EXPECT_EQ(object_header[313].loaded, 1);
    EXPECT_EQ(mesh_record[313][1].first_triangle, mesh_record[202][1].first_triangle);
    EXPECT_TRUE(holds(313, 4));

    ASSERT_EQ(object_clone(202, 314), object_ok);
    load(202, 6);
    EXPECT_EQ(object_header[313].loaded, 0);
    EXPECT_EQ(object_header[314].loaded, 0);
    EXPECT_TRUE(holds(202, 6));
}

// Both paths, the tail cut and compaction, release the keyframes and the options.
TEST_F(ObjectRemoval, KeyframesAndOptionsAreClearedOnBothPaths) {
    tree.write("bin/anim.glm", glm_mesh(2, 1));
    tree.write("bin/anim.glm.0", glm_mesh(2, 2));
    tree.write("bin/anim.glm.1", glm_mesh(2, 3));
    for (bool tail : {true, false}) {
        SCOPED_TRACE(tail ? "tail" : "compaction");
        models_reset();
        ASSERT_EQ(glm_load("anim.glm", 250), 1);
        if (!tail) load(251, 3);
        ASSERT_EQ(keyframe_counts[250], 4);
        keyframe_clamp[250] = 1;
        object_set_dof(250, 1, 4, 5);
        object_set_shader(250, 3);
        object_set_shadow(250, 1, 1);
        occluder_list_set(250, 1, 9, 2, 1, 2, 3, 4);
        cull_mode[250] = 2;
        bump_texture[250] = {1, 9};
        remove_object(250);
        EXPECT_EQ(object_header[250].loaded, 0);
        EXPECT_EQ(keyframe_counts[250], 0);
        EXPECT_EQ(keyframe_table[250][2][1].positions, nullptr);
        EXPECT_EQ(keyframe_clamp[250], 0);
        EXPECT_EQ(dof_flag[250], 0);
        EXPECT_EQ(object_shader[250], 0);
        EXPECT_EQ(shadow_caster_flag[250], 0);
        EXPECT_EQ(shadow_receiver_flag[250], 0);
        EXPECT_EQ(occlusion_flag[250], 0);
        EXPECT_EQ(occluder_list[250][2], 0);
        EXPECT_EQ(cull_mode[250], 0);
        EXPECT_EQ(bump_texture[250].slot, 0);
        EXPECT_TRUE(tail || holds(251, 3));
    }
}

// A caster's boxes reach the ground again after a compaction rebuilt them.
TEST_F(ObjectRemoval, CastersAreStretchedAfterCompaction) {
    tree.write("bin/high.glm", "a_coords[] = {\n0,5,0,\n0,6,0,\n0,7,0,\n1,6,0,\n1,7,0,\n1,5,0,\n};\n");
    load(201, 0);
    ASSERT_EQ(glm_load("high.glm", 202), 1);
    object_set_shadow(202, 1, 0);
    remove_object(201);
    const float* box = chunk_bounds[mesh_record[202][1].first_triangle / chunk_run];
    EXPECT_EQ(box[1], 0.0f);
    EXPECT_EQ(box[4], 6.0f);  // first vertices: y 5 and 6
}

// Random sequences of loads, clones and removals: after every step each object holds
// its shape, the owners' ranges are disjoint and inside the used pool, clones draw their
// owner's triangles, and the next load cannot overlap anything.
TEST_F(ObjectRemoval, PoolInvariantsOverSequencesOfLoadsClonesAndRemovals) {
    const int slots[] = {201, 202, 203, 204, 205, 590, 1201, 1202, 3000, 3001};
    constexpr int slot_total = sizeof slots / sizeof slots[0];
    enum kind { empty, own, clone };
    struct expected {
        kind what = empty;
        int shape = 0;
        int owner = 0;  // index into slots of the slot whose triangles it draws
    };
    uint32_t random = 12345;
    auto next = [&](uint32_t n) {
        random = random * 1103515245u + 12345u;
        return (random >> 16) % n;
    };

    for (int run = 0; run < 4; ++run) {
        models_reset();
        expected state[slot_total];
        auto clones_empty = [&](int owner) {
            for (auto& e : state)
                if (e.what == clone && e.owner == owner) e = expected{};
        };
        for (int step = 0; step < 250; ++step) {
            const int op = static_cast<int>(next(10));
            const int i = static_cast<int>(next(slot_total));
            std::string what;
            if (op < 4) {
                const int shape = static_cast<int>(next(static_cast<uint32_t>(shapes.size())));
                what = "load " + std::to_string(slots[i]) + " shape " + std::to_string(shape);
                load(slots[i], shape);
                if (state[i].what == own) clones_empty(i);
                state[i] = {own, shape, i};
            } else if (op < 7) {
                what = "remove " + std::to_string(slots[i]);
                remove_object(slots[i]);
                if (state[i].what == own) clones_empty(i);
                state[i] = expected{};
            } else {
                const int j = static_cast<int>(next(slot_total));
                what = "clone " + std::to_string(slots[j]) + " to " + std::to_string(slots[i]);
                const bool refused = i == j || (state[i].what == own && state[j].what == clone &&
                                                state[j].owner == i);
                const int result = object_clone(slots[j], slots[i]);
                EXPECT_EQ(result, refused && i != j ? object_refused : object_ok) << what;
                if (!refused) {
                    if (state[i].what == own) clones_empty(i);
                    if (state[j].what == empty)
                        state[i] = expected{};
                    else
                        state[i] = {clone, state[j].shape, state[j].owner};
                }
            }
            SCOPED_TRACE("run " + std::to_string(run) + " step " + std::to_string(step) + ": " + what);

            int64_t used_top = 0;
            for (int k = 0; k < slot_total; ++k) {
                const int s = slots[k];
                if (state[k].what == empty) {
                    ASSERT_EQ(object_header[s].loaded, 0) << s;
                    continue;
                }
                ASSERT_TRUE(holds(s, state[k].shape)) << s;
                const int meshes = object_header[s].mesh_count;
                const int64_t first = mesh_record[s][1].first_triangle;
                const int64_t last = mesh_record[s][meshes].last_triangle;
                ASSERT_GE(first, 1) << s;
                ASSERT_LT(last, pool_used_end) << s;
                if (state[k].what == clone) {
                    const int o = slots[state[k].owner];
                    ASSERT_EQ(first, mesh_record[o][1].first_triangle) << s;
                    continue;
                }
                used_top = std::max(used_top, last + 1);
                for (int l = 0; l < slot_total; ++l) {
                    if (l == k || state[l].what != own) continue;
                    const int o = slots[l];
                    const int64_t o_first = mesh_record[o][1].first_triangle;
                    const int64_t o_last = mesh_record[o][object_header[o].mesh_count].last_triangle;
                    ASSERT_TRUE(last < o_first || o_last < first) << s << " overlaps " << o;
                }
            }
            ASSERT_EQ(pool_used_end, used_top);
            ASSERT_GE(int64_t{triangle_count} + previous_mesh_last + 1, pool_used_end);
        }
    }
}

// Loading into the same slot again and again, as an outside program may: once the first
// reloads have settled where the slot's model lives, every later reload lands on the same
// triangles, the pool's used end and the next load's start stay put, and the objects
// around it keep their shapes and their ranges.
TEST_F(ObjectRemoval, ReloadsIntoOneSlotReuseItsTriangles) {
    tree.write("bin/anim.glm", glm_mesh(3, 1) + glm_mesh(6, 2));
    tree.write("bin/anim.glm.0", glm_mesh(3, 3) + glm_mesh(6, 4));
    tree.write("bin/anim.glm.1", glm_mesh(3, 5) + glm_mesh(6, 6));
    const struct {
        const char* what;
        std::vector<int> before, after;  // shapes loaded into 201.. before and 220.. after the slot
        int slot;
        std::vector<int> shapes;  // loaded into the slot in turn; -1 is the animated model
    } cases[] = {
        {"alone", {}, {}, 210, {6}},
        {"after others", {1, 3}, {}, 210, {4}},
        {"before others", {2}, {5, 0}, 210, {6}},
        {"shapes in turn", {1}, {}, 210, {6, 0, 4}},
        {"animated", {3}, {}, 250, {-1}},
    };
    constexpr int reloads = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        models_reset();
        const int32_t capacity = pool_capacity;
        for (size_t k = 0; k < c.before.size(); ++k) load(201 + static_cast<int>(k), c.before[k]);
        auto slot_load = [&](int round) {
            const int shape = c.shapes[round % c.shapes.size()];
            if (shape < 0) {
                ASSERT_EQ(glm_load("anim.glm", c.slot), 1);
            } else {
                load(c.slot, shape);
            }
        };
        slot_load(0);
        for (size_t k = 0; k < c.after.size(); ++k) load(220 + static_cast<int>(k), c.after[k]);

        struct pool_state {
            int64_t slot_first, used_end, next_start;
            std::vector<int64_t> others_first;
        };
        auto state_now = [&]() {
            pool_state p{mesh_record[c.slot][1].first_triangle, pool_used_end,
                         int64_t{triangle_count} + previous_mesh_last + 1, {}};
            for (int s = 201; s < 230; ++s)
                if (s != c.slot && object_header[s].loaded == 1) p.others_first.push_back(mesh_record[s][1].first_triangle);
            return p;
        };
        // The first reload moves the model to the end of the pool (over the objects after
        // it); by the time each shape has been loaded once more, where each lands is known.
        const size_t n = c.shapes.size();
        std::vector<pool_state> settled(n);
        for (int round = 1; round < reloads; ++round) {
            slot_load(round);
            for (size_t k = 0; k < c.before.size(); ++k) ASSERT_TRUE(holds(201 + static_cast<int>(k), c.before[k]));
            for (size_t k = 0; k < c.after.size(); ++k) ASSERT_TRUE(holds(220 + static_cast<int>(k), c.after[k]));
            const int shape = c.shapes[round % n];
            if (shape >= 0) {
                ASSERT_TRUE(holds(c.slot, shape));
            } else {
                ASSERT_EQ(keyframe_counts[c.slot], 4);
            }
            const pool_state now = state_now();
            pool_state& then = settled[round % n];
            if (static_cast<size_t>(round) <= n) {
                then = now;
                continue;
            }
            ASSERT_EQ(now.slot_first, then.slot_first) << "reload " << round;
            ASSERT_EQ(now.used_end, then.used_end) << "reload " << round;
            ASSERT_EQ(now.next_start, then.next_start) << "reload " << round;
            ASSERT_EQ(now.others_first, then.others_first) << "reload " << round;
        }
        EXPECT_EQ(pool_capacity, capacity);
    }
}
