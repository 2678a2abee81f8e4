// The object table: stored forms of the setters, refusal of numbers outside the tables,
// the shadow-flag rules and the clone (self-clone, clone onto a loaded slot).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "core/camera.h"
#include "core/deformation.h"
#include "core/engine_state.h"
#include "core/object_table.h"

namespace {

const float inf = std::numeric_limits<float>::infinity();
const float nan_value = std::numeric_limits<float>::quiet_NaN();

// Zeroes every per-object and per-mesh entry of one slot, as at start.
void slot_wipe(int s) {
    // The header is value-initialised and each per-mesh row is cleared by the size of a whole row,
    // so every mesh record of the slot is zeroed, including record 255, which the clone tests
    // fill.
    object_header[s] = {};
    std::memset(mesh_transform[s], 0, sizeof(mesh_transform[0]));
    std::memset(mesh_record[s], 0, sizeof(mesh_record[0]));
    std::memset(mesh_bounds[s], 0, sizeof(mesh_bounds[0]));
    std::memset(mesh_buffers[s], 0, sizeof(mesh_buffers[0]));
    cull_mode[s] = solid_flag[s] = physics_flag[s] = gravity_flag[s] = keyframe_clamp[s] = 0;
    colour_override[s] = {};
    bump_texture[s] = {};
    object_shader[s] = 0;
    flat_shadow_flag[s] = shadow_caster_flag[s] = shadow_receiver_flag[s] = 0;
    // voxel_shadow_flags is indexed by flag first and slot second, so each flag row is cleared at
    // column s.
    for (auto& row : voxel_shadow_flags) row[s] = 0;
    truform_mode[s] = dof_flag[s] = dof_range[s][0] = dof_range[s][1] = 0;
    parent_slot[s] = 0;
    // Only the first three link flags of the row are cleared; link_position and link_pitch_roll,
    // read later, are among those three.
    std::memset(link_flags[s], 0, 3);
    cel_refresh_flag[s] = occlusion_flag[s] = occlusion_skip[s] = 0;
    clone_source[s] = 0;
    std::memset(occluder_list[s], 0, sizeof(occluder_list[0]));
    occlusion_params[s] = {};
    wobble_flag[s] = 0;
    // The keyframe counts and the animation state have entries only below model_slot_count, so a
    // higher slot must not index them.
    if (s < model_slot_count) {
        keyframe_counts[s] = 0;
        anim_state[s] = {};
    }
}

// A model of `meshes` meshes whose mesh m holds triangles first + 10 (m - 1) .. + 9.
void model_fake(int s, int meshes, int64_t first) {
    // Starting from a wiped slot means every table not set below reads zero. Mesh records start at
    // 1, and record 0 of mesh_transform holds the object's own placement. For example, meshes 3
    // and first 100 give mesh 2 triangles 110..119, primary texture 5 and buffers {12, 22, 32, 30,
    // 0, 0}.
    slot_wipe(s);
    object_header[s].loaded = 1;
    object_header[s].mesh_count = meshes;
    object_header[s].visible = 1;
    for (int m = 1; m <= meshes; ++m) {
        mesh_record_entry& r = mesh_record[s][m];
        r.reserved1 = 1;
        r.first_triangle = first + 10 * (m - 1);
        r.last_triangle = r.first_triangle + 9;
        r.primary_texture = 3 + m;
        mesh_transform[s][m].alpha = 0.5f;
        mesh_bounds[s][m] = {{1, 2, 3}, {-1, -2, -3}};
        // The first buffer value, 10 + m, is the position buffer, as the clone test's 13 for mesh
        // 3 shows.
        mesh_buffers[s][m] = {10 + m, 20 + m, 30 + m, 30, 0, 0};
    }
    // A non-zero placement lets the empty-source clone test see it zeroed.
    mesh_transform[s][0].position[0] = 4.0f;
}

}  // namespace

// The plain setter stores (x, y, -z). The swapped setter stores (-z, y, -x), so input (1, 2, 3)
// lands as (-3, 2, -1).
TEST(ObjectPlacement, PositionsAreStoredWithZNegated) {
    const struct {
        int (*setter)(int, float, float, float);
        float in[3];
        float stored[3];
    } cases[] = {
        {object_set_position, {1, 2, 3}, {1, 2, -3}},
        {object_set_position, {-5.5f, 0, -7}, {-5.5f, 0, 7}},
        {object_set_position_swapped, {1, 2, 3}, {-3, 2, -1}},
    };
    for (const auto& c : cases) {
        slot_wipe(250);
        ASSERT_EQ(c.setter(250, c.in[0], c.in[1], c.in[2]), object_ok);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh_transform[250][0].position[i], c.stored[i]);
    }
}

// The stored value is 360 minus the wrapped angle. For example, 1080.5 wraps to 0.5 and stores
// 359.5, while -90 wraps to 270 and stores 90. Only the positive multiples 360 and 720 store 0; 0,
// -0 and -360 store 360, as does every non-finite input. The middle argument is always 0 here, so
// rotation[1] is expected to be 360 in each case.
TEST(ObjectPlacement, AnglesAreWrappedAndStoredAsTheirComplement) {
    const struct {
        float angle;
        float stored;
    } cases[] = {
        {720, 0},   {-90, 90},   {360, 0},     {0, 360},         {90, 270},
        {-360, 360}, {1080.5f, 359.5f}, {-0.0f, 360}, {inf, 360}, {-inf, 360},
        {nan_value, 360},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(object_set_rotation(251, c.angle, 0, c.angle), object_ok);
        EXPECT_EQ(mesh_transform[251][0].rotation[0], c.stored) << c.angle;
        EXPECT_EQ(mesh_transform[251][0].rotation[1], 360.0f);
        EXPECT_EQ(mesh_transform[251][0].rotation[2], c.stored) << c.angle;
    }
    // A huge angle returns at once and lands inside the closed range.
    ASSERT_EQ(object_set_rotation(251, 3.0e38f, -3.0e38f, 1.0e20f), object_ok);
    // Only finiteness and the closed range are checked, because the exact result for values near
    // the float limit is not fixed by the table above.
    for (float stored : mesh_transform[251][0].rotation) {
        EXPECT_TRUE(std::isfinite(stored));
        EXPECT_GE(stored, 0.0f);
        EXPECT_LE(stored, 360.0f);
    }
}

TEST(ObjectOptions, StoredForms) {
    slot_wipe(252);
    // 0x101 is 257, whose low byte is 1.
    EXPECT_EQ(object_set_visible(252, 0x101), object_ok);
    EXPECT_EQ(object_header[252].visible, 1);  // only the low byte is kept
    // 7999 is the last valid slot. The first and last flag arguments, both 1, are checked in
    // link_position and link_pitch_roll.
    EXPECT_EQ(object_set_parent(252, 7999, 1, 0, 1), object_ok);
    EXPECT_EQ(parent_slot[252], 7999);
    EXPECT_EQ(link_flags[252][link_position], 1);
    EXPECT_EQ(link_flags[252][link_pitch_roll], 1);
    // The second value, 4, is stored as the first bound of the range.
    EXPECT_EQ(object_set_dof(252, 1, 4, 0), object_ok);
    EXPECT_EQ(dof_range[252][0], 4);
    EXPECT_EQ(object_set_colour_override(252, 0.25f, 0.5f, 1), object_ok);
    EXPECT_EQ(colour_override[252].on, 1);
    EXPECT_EQ(colour_override[252].colour[2], 1.0f);
    // Clearing turns the override off and zeroes its colour as well.
    EXPECT_EQ(object_clear_colour_override(252), object_ok);
    EXPECT_EQ(colour_override[252].on, 0);
    EXPECT_EQ(colour_override[252].colour[0], 0.0f);
    // The per-mesh truform table is flat, with 255 cells per object indexed slot * 255 + mesh.
    // Object 201 mesh 4 is cell 51259, and 7999 * 255 + 254 = 2039999 is the last of the 8000 *
    // 255 cells.
    EXPECT_EQ(truform_set_mesh_mode(201, 4, 1), object_ok);
    EXPECT_EQ(truform_mesh_mode[201 * 255 + 4], 1);
    EXPECT_EQ(truform_set_mesh_mode(7999, 254, 2), object_ok);  // the very last cell
    EXPECT_EQ(truform_mesh_mode[7999 * 255 + 254], 2);
    // Entry 15 is the last of 16. The three floats 0.5, 1 and 2 fill the tolerance array, and the
    // final 7 goes to extra.
    EXPECT_EQ(occluder_list_set(252, 1, 7999, 15, 0.5f, 1, 2, 7), object_ok);
    EXPECT_EQ(occluder_list[252][15], 7999);
    EXPECT_EQ(occlusion_params[252].tolerance[1], 1.0f);
    EXPECT_EQ(occlusion_params[252].extra, 7);
}

// Two meshes of one object share its single parameter record: the later call wins.
TEST(ObjectOptions, MeshWobblesShareOneParameterRecord) {
    slot_wipe(201);
    // slot_wipe does not clear wobble_mesh_flag, so the two cells are reset by hand.
    wobble_mesh_flag[201 * 255 + 2] = wobble_mesh_flag[201 * 255 + 3] = 0;
    ASSERT_EQ(wobble_set_mesh(201, 2, 1, 2, 3, 4, 0.5, 6), object_ok);
    // Each call raises the flag of its own mesh, but both write the object's single wobble_params
    // row.
    ASSERT_EQ(wobble_set_mesh(201, 3, 7, 8, 9, 10, 0.25, 12), object_ok);
    EXPECT_EQ(wobble_mesh_flag[201 * 255 + 2], 1.0f);
    EXPECT_EQ(wobble_mesh_flag[201 * 255 + 3], 1.0f);
    // Per-mesh wobbling leaves the object-wide flag at 0.
    EXPECT_EQ(wobble_flag[201], 0.0f);
    // The fifth value, passed as 0.25, is expected as 90; the others are stored as passed.
    const long double expected[6] = {7, 8, 9, 10, 90, 12};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(wobble_params[201][i], expected[i]) << i;
}

// Numbers outside the tables change nothing and give the failure result.
TEST(ObjectRanges, EverySetterRefusesSlotsOutsideTheTable) {
    // Each lambda fixes every argument except the slot, so one loop can feed all setters the same
    // bad number. The two clone entries try the bad number as target and as source.
    const std::function<int(int)> setters[] = {
        [](int s) { return object_set_position(s, 1, 2, 3); },
        [](int s) { return object_set_position_swapped(s, 1, 2, 3); },
        [](int s) { return object_set_rotation(s, 1, 2, 3); },
        [](int s) { return object_set_visible(s, 1); },
        [](int s) { return object_set_dof(s, 1, 2, 3); },
        [](int s) { return object_set_parent(s, 5, 1, 1, 1); },
        [](int s) { return object_set_shader(s, 3); },
        [](int s) { return object_set_solid(s); },
        [](int s) { return object_clear_solid(s); },
        [](int s) { return object_set_colour_override(s, 1, 1, 1); },
        [](int s) { return object_clear_colour_override(s); },
        [](int s) { return flat_shadow_flag_set(s, 1); },
        [](int s) { return object_set_flags(s, 1, 1, 1, 1, 1, 1); },
        [](int s) { return occluder_list_set(s, 1, 5, 0, 1, 1, 1, 1); },
        [](int s) { return truform_set_object_mode(s, 1); },
        [](int s) { return truform_set_mesh_mode(s, 1, 1); },
        [](int s) { return wobble_set(s, 1, 1, 1, 1, 1, 1); },
        [](int s) { return wobble_set_mesh(s, 1, 1, 1, 1, 1, 1, 1); },
        [](int s) { return object_clone(1, s); },
        [](int s) { return object_clone(s, 1); },
    };
    // The neighbours 7999 and 0 are wiped first, so the checks after the loop show that -1 and
    // 8000 did not spill onto them.
    slot_wipe(7999);
    slot_wipe(0);
    // 8000 is one past the last slot. 65536 would pass as slot 0 if only its low 16 bits were
    // compared, and INT_MIN is the most negative int.
    const int slots[] = {-1, 8000, 65536, std::numeric_limits<int>::min()};
    for (int s : slots) {
        for (const auto& setter : setters) EXPECT_EQ(setter(s), object_refused) << s;
    }
    // The neighbours of the refused numbers are untouched.
    EXPECT_EQ(object_header[7999].visible, 0);
    EXPECT_EQ(mesh_transform[7999][0].position[2], 0.0f);
    EXPECT_EQ(solid_flag[0], 0);
    // object_clone(s, 1) targets slot 1, so its unchanged clone_source shows that the refused
    // clone wrote nothing.
    EXPECT_EQ(clone_source[1], 0);
}

TEST(ObjectRanges, MeshesParentsShadersAndOccludersOutsideTheirTables) {
    slot_wipe(253);
    const struct {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"mesh 255", [] { return truform_set_mesh_mode(253, 255, 1); }},
        {"mesh -1", [] { return truform_set_mesh_mode(253, -1, 1); }},
        {"wobble mesh 255", [] { return wobble_set_mesh(253, 255, 1, 1, 1, 1, 1, 1); }},
        {"wobble mesh -1", [] { return wobble_set_mesh(253, -1, 1, 1, 1, 1, 1, 1); }},
        {"parent 8000", [] { return object_set_parent(253, 8000, 1, 1, 1); }},
        {"parent 65535", [] { return object_set_parent(253, 65535, 1, 1, 1); }},
        {"shader 128", [] { return object_set_shader(253, 128); }},
        {"shader -1", [] { return object_set_shader(253, -1); }},
        {"occluder entry 16", [] { return occluder_list_set(253, 1, 5, 16, 1, 1, 1, 1); }},
        {"occluder entry -1", [] { return occluder_list_set(253, 1, 5, -1, 1, 1, 1, 1); }},
        {"occluder slot 8000", [] { return occluder_list_set(253, 1, 8000, 0, 1, 1, 1, 1); }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), object_refused) << c.what;
    // 253 * 255 + 255 equals 254 * 255, so a mesh-255 write would land on mesh 0 of slot 254.
    EXPECT_EQ(truform_mesh_mode[254 * 255], 0);  // mesh 255 of 253 would land here
    EXPECT_EQ(wobble_params[253][0], 0.0L);
    EXPECT_EQ(wobble_flag[253], 0.0f);
    EXPECT_EQ(parent_slot[253], 0);
    EXPECT_EQ(link_flags[253][0], 0);
    EXPECT_EQ(object_shader[253], 0);
    EXPECT_EQ(occlusion_flag[253], 0);
    EXPECT_EQ(occlusion_params[253].extra, 0);
    // Shader 127 is accepted on the same slot, so the refusals above come from the bounds and not
    // from slot 253.
    EXPECT_EQ(object_set_shader(253, 127), object_ok);
}

// The keyframe tables hold models 0..599 only: objects 600..7999 are valid slots but
// have no animation entry.
TEST(ObjectRanges, AnimationSettersStopAtModel599) {
    // Model 599 is the last index below model_slot_count with an animation entry.
    anim_state[599] = {};
    ASSERT_EQ(keyframe_set_speed(599, 0.5f), object_ok);
    ASSERT_EQ(keyframe_set_position(599, 2.25f), object_ok);
    EXPECT_EQ(anim_state[599].speed, 0.5);
    EXPECT_EQ(anim_state[599].position, 2.25);
    keyframe_counts[599] = 7;
    EXPECT_EQ(keyframe_count(599), 7);

    const int models[] = {600, 601, 1000, 7999, 8000, -1};
    for (int m : models) {
        EXPECT_EQ(keyframe_set_speed(m, 9), object_refused) << m;
        EXPECT_EQ(keyframe_set_position(m, 9), object_refused) << m;
        // keyframe_count answers 0 for a refused number instead of the failure result.
        EXPECT_EQ(keyframe_count(m), 0) << m;
    }
    // Non-finite values would reach the blend's integer truncation.
    EXPECT_EQ(keyframe_set_speed(599, nan_value), object_refused);
    EXPECT_EQ(keyframe_set_position(599, inf), object_refused);
    // A refused non-finite value leaves the earlier speed and position in place.
    EXPECT_EQ(anim_state[599].speed, 0.5);
    EXPECT_EQ(anim_state[599].position, 2.25);
}

// Flat shadows and casters stretch the object's chunk boxes down to height 0.
TEST(ObjectShadowFlags, FlatAndCasterRules) {
    const struct {
        uint8_t flat, caster;
        uint8_t flat_before, caster_before;
        uint8_t flat_after, caster_after;
        bool stretched;
    } cases[] = {
        {1, 0, 0, 0, 1, 0, true},
        {1, 1, 0, 0, 1, 1, true},
        {0, 1, 1, 0, 1, 1, true},  // flat clear with caster keeps the flat flag
        {0, 0, 1, 1, 0, 0, false},
    };
    // Each case rebuilds slot 300 with one mesh from triangle 5000, so only chunk box 5 belongs to
    // it and box 6 serves as an untouched neighbour.
    for (const auto& c : cases) {
        model_fake(300, 1, 5000);  // box 5 only
        chunk_bounds[5][1] = 5;    // min y
        chunk_bounds[5][4] = 7;    // max y
        chunk_bounds[6][1] = 5;
        flat_shadow_flag[300] = c.flat_before;
        shadow_caster_flag[300] = c.caster_before;
        // The three middle arguments (1, 0, 1) land in the voxel caster, receiver and self-lit
        // rows, in that order. The cases show that the flat flag survives a flat clear while the
        // caster is set. Min y is stretched to 0 whenever either flag ends set, and max y is never
        // changed.
        ASSERT_EQ(object_set_flags(300, c.flat, c.caster, 1, 0, 1, 0), object_ok);
        EXPECT_EQ(flat_shadow_flag[300], c.flat_after);
        EXPECT_EQ(shadow_caster_flag[300], c.caster_after);
        EXPECT_EQ(chunk_bounds[5][1], c.stretched ? 0.0f : 5.0f);
        EXPECT_EQ(chunk_bounds[5][4], 7.0f);
        EXPECT_EQ(chunk_bounds[6][1], 5.0f);  // another run is not touched
        EXPECT_EQ(voxel_shadow_flags[voxel_flag_caster][300], 1);
        EXPECT_EQ(voxel_shadow_flags[voxel_flag_receiver][300], 0);
        EXPECT_EQ(voxel_shadow_flags[voxel_flag_self_lit][300], 1);
    }
}

// Cel refresh stays set only when the caster is set, refresh is asked for and the model has at
// least two keyframes. Objects 600 and 7999 have no keyframe entry, so the flag is always cleared
// for them.
TEST(ObjectShadowFlags, CelRefreshNeedsCasterAnAnimatedModel) {
    const struct {
        int object;
        uint8_t caster, cel_refresh, keyframes;
        uint8_t expected;
    } cases[] = {
        {599, 1, 1, 2, 1}, {599, 1, 1, 1, 0}, {599, 0, 1, 5, 0},
        {599, 1, 0, 5, 0}, {600, 1, 1, 0, 0}, {7999, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        slot_wipe(c.object);
        // The guard keeps the write inside keyframe_counts, which has only model_slot_count
        // entries.
        if (c.object < model_slot_count) keyframe_counts[c.object] = c.keyframes;
        // The flag is preset to 1 so that each expected 0 shows an actual clear.
        cel_refresh_flag[c.object] = 1;
        ASSERT_EQ(object_set_flags(c.object, 0, c.caster, 0, 0, 0, c.cel_refresh), object_ok);
        EXPECT_EQ(cel_refresh_flag[c.object], c.expected) << c.object;
    }
}

TEST(ObjectGlobals, ImpactEventAndMapCounters) {
    // A take returns the pending event and clears it, so the second take gives 0.
    impact_event = 1;
    EXPECT_EQ(impact_event_take(), 1);
    EXPECT_EQ(impact_event_take(), 0);

    map_counters = {};
    map_counters.count = 2;
    map_counters.companion = 9;
    // A bump raises counters 0 through count and then resets both count and companion to 0. After
    // this call counters 0..2 are 1 and counter 3 stays 0.
    counters_bump();
    EXPECT_EQ(map_counters.value[2], 1);
    EXPECT_EQ(map_counters.value[3], 0);
    EXPECT_EQ(map_counters.count, 0);
    EXPECT_EQ(map_counters.companion, 0);
    counters_bump();  // N 0 still covers counter 0
    EXPECT_EQ(map_counters.value[0], 2);
    // A count beyond the block reaches its last counter and no further.
    map_counters.count = 500;
    counters_bump();
    EXPECT_EQ(map_counters.value[63], 1);
    map_counters.count = -4;
    counters_bump();
    // Counter 0 reads 3: one each from the calls at count 2, 0 and 500, and none from the call at
    // -4.
    EXPECT_EQ(map_counters.value[0], 3);
}

// Slot 1207 gets three meshes from triangle 100 and a non-zero value in each table, so every
// copied field differs from a wiped target's zero.
class ObjectClone : public testing::Test {
protected:
    void SetUp() override {
        model_fake(1207, 3, 100);
        object_header[1207].cel_mode = 2;
        object_header[1207].spare[4] = 11;
        object_header[1207].buffers_valid = 1;
        mesh_transform[1207][255].alpha = 0.75f;  // record 255 is not copied
        mesh_record[1207][255].first_triangle = 77;
        mesh_bounds[1207][255] = {{9, 9, 9}, {8, 8, 8}};  // but its box is
        mesh_buffers[1207][255].vertex_count = 6;
        solid_flag[1207] = physics_flag[1207] = 1;
        colour_override[1207] = {1, {0.1f, 0.2f, 0.3f}};
        bump_texture[1207] = {1, 44};
        object_shader[1207] = 5;
        truform_mode[1207] = 2;
        dof_flag[1207] = 1;
        dof_range[1207][0] = 4;
        dof_range[1207][1] = 6;
        flat_shadow_flag[1207] = shadow_caster_flag[1207] = shadow_receiver_flag[1207] = 1;
        cel_refresh_flag[1207] = 1;
        cull_mode[1207] = 2;
        occlusion_flag[1207] = occlusion_skip[1207] = 1;
        for (int k = 0; k < 16; ++k) occluder_list[1207][k] = 1000 + k;
        occlusion_params[1207] = {{1, 2, 3}, 4};
        gravity_flag[1207] = keyframe_clamp[1207] = 1;
        parent_slot[1207] = 9;
        wobble_flag[1207] = 1.0f;
    }

    // Header and records 0..254 of the transforms and mesh records must match byte for byte, and
    // the bounds and buffers must match in full, record 255 included. Record 255 of the transform
    // and record tables stays zero on the target.
    static void expect_copied(int target) {
        EXPECT_EQ(std::memcmp(&object_header[target], &object_header[1207], sizeof(object_header[0])), 0);
        EXPECT_EQ(std::memcmp(mesh_transform[target], mesh_transform[1207], 255 * sizeof(mesh_transform_entry)), 0);
        EXPECT_EQ(std::memcmp(mesh_record[target], mesh_record[1207], 255 * sizeof(mesh_record_entry)), 0);
        EXPECT_EQ(std::memcmp(mesh_bounds[target], mesh_bounds[1207], sizeof(mesh_bounds[0])), 0);
        EXPECT_EQ(std::memcmp(mesh_buffers[target], mesh_buffers[1207], sizeof(mesh_buffers[0])), 0);
        EXPECT_EQ(mesh_transform[target][255].alpha, 0.0f);
        EXPECT_EQ(mesh_record[target][255].first_triangle, 0);
        // The target records its source slot, which the clone-back refusal below relies on.
        EXPECT_EQ(clone_source[target], 1207);
        EXPECT_EQ(solid_flag[target], 1);
        EXPECT_EQ(physics_flag[target], 1);
        EXPECT_EQ(colour_override[target].colour[2], 0.3f);
        EXPECT_EQ(bump_texture[target].slot, 44);
        EXPECT_EQ(object_shader[target], 5);
        EXPECT_EQ(truform_mode[target], 2);
        EXPECT_EQ(dof_range[target][1], 6);
        EXPECT_EQ(shadow_receiver_flag[target], 1);
        EXPECT_EQ(cull_mode[target], 2);
        EXPECT_EQ(occlusion_skip[target], 1);
        EXPECT_EQ(occluder_list[target][7], 1007);
        EXPECT_EQ(occluder_list[target][8], 0);  // only the first eight entries
        EXPECT_EQ(occlusion_params[target].extra, 4);
        // Motion, animation and wobble stay the target's own.
        EXPECT_EQ(gravity_flag[target], 0);
        EXPECT_EQ(keyframe_clamp[target], 0);
        EXPECT_EQ(parent_slot[target], 0);
        EXPECT_EQ(wobble_flag[target], 0.0f);
    }
};

TEST_F(ObjectClone, EmptyTargetSharesTheSourceTriangles) {
    slot_wipe(1211);
    ASSERT_EQ(object_clone(1207, 1211), object_ok);
    expect_copied(1211);
    // The clone draws the source's own triangles (110 for mesh 2) and buffer ids instead of
    // getting new ones.
    EXPECT_EQ(mesh_record[1211][2].first_triangle, 110);
    EXPECT_EQ(mesh_buffers[1211][3].position_buffer, 13);
}

TEST_F(ObjectClone, SelfCloneChangesNothing) {
    // Clearing the field first lets the check below show that a self-clone does not name itself as
    // source.
    clone_source[1207] = 0;
    const object_header_entry header = object_header[1207];
    ASSERT_EQ(object_clone(1207, 1207), object_ok);
    EXPECT_EQ(std::memcmp(&header, &object_header[1207], sizeof(header)), 0);
    EXPECT_EQ(clone_source[1207], 0);
    // The clamp, which a clone onto a loaded slot resets, stays 1, so nothing of the slot was
    // removed.
    EXPECT_EQ(keyframe_clamp[1207], 1);
    EXPECT_EQ(colour_override[1207].on, 1);
}

// The target's own model is removed before the copy: its per-model state that the clone
// does not overwrite is reset, and nothing of it stays named by the slot.
TEST_F(ObjectClone, LoadedTargetIsRemovedFirst) {
    // Slot 250 holds a loaded two-mesh model with keyframes and a clamp that the copy does not
    // overwrite, so their zeroes below can only come from the removal.
    model_fake(250, 2, 500);
    keyframe_counts[250] = 4;
    keyframe_clamp[250] = 1;
    ASSERT_EQ(object_clone(1207, 250), object_ok);
    expect_copied(250);
    EXPECT_EQ(keyframe_counts[250], 0);
    EXPECT_EQ(keyframe_clamp[250], 0);

    // A clone target is emptied the clone way: its source keeps its model.
    model_fake(260, 1, 900);
    slot_wipe(1212);
    ASSERT_EQ(object_clone(260, 1212), object_ok);
    ASSERT_EQ(object_clone(1207, 1212), object_ok);
    expect_copied(1212);
    EXPECT_EQ(object_header[260].loaded, 1);
    EXPECT_EQ(mesh_record[260][1].first_triangle, 900);
}

// Cloning a clone back onto the object whose triangles it draws would remove them from
// under both; the request is refused.
TEST_F(ObjectClone, CloneBackOntoItsSourceIsRefused) {
    // The chain is 1207 to 1213 to 1216; both clones draw 1207's triangles, so cloning either back
    // onto 1207 is refused.
    slot_wipe(1213);
    ASSERT_EQ(object_clone(1207, 1213), object_ok);
    EXPECT_EQ(object_clone(1213, 1207), object_refused);
    slot_wipe(1216);  // a clone of the clone draws them too
    ASSERT_EQ(object_clone(1213, 1216), object_ok);
    EXPECT_EQ(object_clone(1216, 1207), object_refused);
    // The refused request leaves 1207 loaded, unnamed as a clone and with its own clamp.
    EXPECT_EQ(object_header[1207].loaded, 1);
    EXPECT_EQ(clone_source[1207], 0);
    EXPECT_EQ(keyframe_clamp[1207], 1);
}

TEST_F(ObjectClone, EmptySourceEmptiesTheTarget) {
    slot_wipe(1214);
    slot_wipe(1215);
    // model_fake wipes again, so 1214 holds only the fake two-mesh model; 1215 stays empty.
    model_fake(1214, 2, 700);
    ASSERT_EQ(object_clone(1215, 1214), object_ok);
    EXPECT_EQ(object_header[1214].loaded, 0);
    EXPECT_EQ(object_header[1214].mesh_count, 0);
    EXPECT_EQ(mesh_transform[1214][0].position[0], 0.0f);
    EXPECT_EQ(mesh_record[1214][1].last_triangle, 0);
    EXPECT_EQ(mesh_buffers[1214][2].vertex_count, 0);
    EXPECT_EQ(mesh_bounds[1214][1].max[0], 0.0f);
    // Even an empty source is recorded as the target's clone source.
    EXPECT_EQ(clone_source[1214], 1215);
}
