// The scene set-up over small models in a temporary data tree: the 16 loading frames
// with their progress, one frame before each step's loads, every loaded object hidden,
// the 49 grass clones, the per-object options, the closing state and the music order;
// and the same script with the models missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/engine_state.h"
#include "core/map_loader.h"
#include "core/model_loader.h"
#include "core/object_table.h"
#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/overlay_layers.h"
#include "graphics/shadow_stage.h"
#include "model_fixtures.h"
#include "show/scene_setup.h"
#include "show/show_hooks.h"
#include "support/test_support.h"

namespace {

// Every slot the script loads, in the order of its steps.
const int loaded_slots[] = {201, 202, 203, 213, 204, 214, 210, 205, 206, 207, 208, 209, 296,
                            297, 291, 292, 293, 1201, 1203, 1204, 1205, 1206, 1207, 1208,
                            1209, 1210};

struct loading_frame {
    overlay_layer_record layers[3];  // 33, 34, 35
    int loaded;                      // slots of loaded_slots holding a model
    int visible;                     // of them, visible
};

struct music_call {
    std::string name;
    int slot;
    int loop;
    size_t frames_before;
};

std::vector<loading_frame>* frames = nullptr;
std::vector<music_call>* music = nullptr;

void record_frame() {
    loading_frame f{};
    for (int i = 0; i < 3; ++i) f.layers[i] = overlay_layers[loading_layer_out + i];
    for (int slot : loaded_slots) {
        f.loaded += object_header[slot].loaded != 0;
        f.visible += object_header[slot].visible != 0;
    }
    frames->push_back(f);
}

int record_music(const char* name, int slot, uint8_t loop) {
    music->push_back({name, slot, loop, frames->size()});
    return 0;
}

class SceneSetup : public testing::Test {
protected:
    void SetUp() override {
        pool_ready();
        models_reset();
        texture_registry_clear();
        std::memset(overlay_layers, 0, sizeof overlay_layers);
        for (int s = 0; s < object_slot_count; ++s) {
            mesh_transform[s][0] = {};
            colour_override[s] = {};
            dof_flag[s] = 0;
            wobble_flag[s] = 0;
        }
        frames = &drawn;
        music = &played;
        show_hooks.draw = record_frame;
        show_hooks.music = record_music;
        camera_position[0] = camera_position[1] = camera_position[2] = 7;
        camera_angles[0] = camera_angles[1] = camera_angles[2] = 7;
    }
    void TearDown() override {
        show_hooks_reset();
        delete cwd;
        models_reset();
    }
    // Small models of every file the script loads, with as many meshes as the options
    // need (the figure's wobble names mesh 2, its tessellation mesh 4).
    void write_models() {
        const char* names[] = {"sir_test.glm", "sir_haja.glm",  "sir_szoknya.glm", "talaj_tem.glm",
                               "sir_t.glm",    "szel.glm",      "meteor.glm",      "bolygo.glm",
                               "palast.glm",   "fa.glm",        "talaj.glm",       "gombak.glm",
                               "kavicsok.glm", "ketszikuek.glm", "fuvek.glm",      "faagak.glm",
                               "levelek.glm",  "tavolitalaj.glm"};
        float tag = 1;
        for (const char* name : names)
            tree.write(std::string("DATA/glm/") + name, glm_mesh(2, tag++));
        tree.write("DATA/glm/muzs_1.glm", glm_mesh(1, 50) + glm_mesh(1, 51) + glm_mesh(1, 52) +
                                              glm_mesh(1, 53));
    }
    void run() {
        cwd = new working_directory(tree.bin());
        setup_scene();
    }

    temp_tree tree;
    working_directory* cwd = nullptr;
    std::vector<loading_frame> drawn;
    std::vector<music_call> played;
};

TEST_F(SceneSetup, SixteenLoadingFramesOneBeforeEachStep) {
    write_models();
    run();
    ASSERT_EQ(drawn.size(), 16u);
    // Loaded slots after steps 0..15; frame k shows the state before step k.
    const int loaded_after[16] = {1, 2, 4, 6, 7, 7, 7, 12, 15, 17, 17, 18, 19, 20, 22, 26};
    float p = 0;
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        if (k > 0) p = static_cast<float>(p + 0.07);
        const loading_frame& f = drawn[k];
        const overlay_layer_record& out = f.layers[0];
        const overlay_layer_record& in = f.layers[1];
        const overlay_layer_record& bar = f.layers[2];
        EXPECT_TRUE(out.active && in.active && bar.active);
        EXPECT_EQ(out.r, 1 - p);
        EXPECT_EQ(out.b, 1 - p);
        EXPECT_EQ(in.g, p);
        EXPECT_EQ(bar.width, p);
        EXPECT_EQ(bar.x, 0);
        EXPECT_EQ(bar.y, 0.94f);
        EXPECT_EQ(bar.height, 0.97f);
        EXPECT_EQ(bar.r, 1);
        EXPECT_STREQ(texture_names[out.texture], "ilm.tga");
        EXPECT_STREQ(texture_names[in.texture], "iln.tga");
        EXPECT_STREQ(texture_names[bar.texture], "feher.tga");
        EXPECT_EQ(f.loaded, k == 0 ? 0 : loaded_after[k - 1]);
        EXPECT_EQ(f.visible, 0);  // nothing of the show is drawn during the loading
    }
    // The last frame: a colour below 0 and a bar wider than the screen pass as they are.
    EXPECT_NEAR(drawn[15].layers[0].r, -0.05f, 1e-5);
    EXPECT_NEAR(drawn[15].layers[2].width, 1.05f, 1e-5);
    EXPECT_EQ(drawn[0].layers[2].width, 0);
}

TEST_F(SceneSetup, EveryObjectHiddenWithItsOptionsAndTheGrassClones) {
    write_models();
    srand(12345);
    run();
    for (int slot : loaded_slots) {
        EXPECT_EQ(object_header[slot].loaded, 1) << slot;
        EXPECT_EQ(object_header[slot].visible, 0) << slot;
    }
    EXPECT_EQ(object_header[1202].loaded, 0);
    EXPECT_EQ(object_header[298].loaded, 0);
    for (int slot = 1211; slot <= 1259; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(clone_source[slot], show_grass_source_slot);
        EXPECT_EQ(object_header[slot].visible, 0);
        EXPECT_EQ(dof_flag[slot], 1);
        EXPECT_EQ(dof_range[slot][0], 4);
        EXPECT_EQ(dof_range[slot][1], 0);
        // Shares the source's triangles: nothing was added to the pool.
        EXPECT_EQ(mesh_record[slot][1].first_triangle,
                  mesh_record[show_grass_source_slot][1].first_triangle);
    }
    // Fixed places, the setter's z negated in the table.
    const float fixed[][4] = {{1211, 10, 1.2f, 10}, {1217, 4, 0.98f, 14}, {1224, 4, 0.9f, 6},
                              {1229, -6, 1.99f, 6}};
    for (const auto& f : fixed) {
        const float* p = mesh_transform[static_cast<int>(f[0])][0].position;
        EXPECT_EQ(p[0], f[1]);
        EXPECT_EQ(p[1], f[2]);
        EXPECT_EQ(p[2], -f[3]);
    }
    // Random places: x a whole number in -8..11, y in tenths 0..0.9, z 1.5..10.5 by 1.
    std::vector<float> xs;
    for (int slot = 1230; slot <= 1259; ++slot) {
        const float* p = mesh_transform[slot][0].position;
        EXPECT_TRUE(p[0] >= -8 && p[0] <= 11 && p[0] == std::floor(p[0])) << slot << " x " << p[0];
        const float tenths = p[1] * 10;
        EXPECT_TRUE(p[1] >= 0 && p[1] <= 0.9f && std::fabs(tenths - std::round(tenths)) < 1e-4)
            << slot << " y " << p[1];
        const float z = -p[2];
        EXPECT_TRUE(z >= 1.5f && z <= 10.5f && z - std::floor(z) == 0.5f) << slot << " z " << z;
        xs.push_back(p[0]);
    }
    EXPECT_NE(std::count(xs.begin(), xs.end(), xs[0]), static_cast<long>(xs.size()));

    // Per-object options.
    const struct {
        int slot;
        float r, g, b;
    } overrides[] = {{210, 0.25f, 0.2f, 0.2f}, {205, 1, 0.8f, 0.8f}, {209, 1, 0.8f, 0.8f},
                     {297, 1, 0.8f, 0.3f},     {298, 1, 0.8f, 0.3f}};
    for (const auto& o : overrides) {
        const colour_override_entry& c = colour_override[o.slot];
        EXPECT_TRUE(c.on && c.colour[0] == o.r && c.colour[1] == o.g && c.colour[2] == o.b)
            << o.slot;
    }
    EXPECT_FALSE(colour_override[296].on);
    for (int slot : {1201, 1203, 1204, 1205, 1206, 1208}) {
        EXPECT_EQ(shadow_caster_flag[slot], 1) << slot;
        EXPECT_EQ(shadow_receiver_flag[slot], 1) << slot;
    }
    for (int slot : {1207, 1208, 1209, 1210}) EXPECT_EQ(dof_flag[slot], 1) << slot;
    const struct {
        int slot;
        long double ax, az, px, pz, frequency, speed;
    } wobbles[] = {
        {203, 0.2f, 0, 0.2f, 0, 72, 0.03},     {213, -0.1f, 0, -0.1f, 180, 72, 0.03},
        {204, 0.4f, 0, 0.4f, 0, 72, 0.3},      {214, -0.4f, 0, -0.4f, 180, 72, 0.3},
        {1208, 0.3f, 0.3f, 0, 0, 72, 1.0},     {1209, 0.3f, 0.3f, 0, 0, 72, 1.0},
        {201, 0.01f, 0.01f, 0, 0, 360, 0.6},
    };
    for (const auto& w : wobbles) {
        SCOPED_TRACE(w.slot);
        const long double* p = wobble_params[w.slot];
        EXPECT_EQ(p[0], w.ax);
        EXPECT_EQ(p[1], w.az);
        EXPECT_EQ(p[2], w.px);
        EXPECT_EQ(p[3], w.pz);
        EXPECT_NEAR(static_cast<double>(p[4]), static_cast<double>(w.frequency), 1e-4);
        EXPECT_EQ(p[5], w.speed);
        EXPECT_EQ(wobble_flag[w.slot], w.slot == 201 ? 0.0f : 1.0f);
    }
    EXPECT_EQ(wobble_mesh_flag[201 * mesh_table_width + 2], 1.0f);
    EXPECT_EQ(truform_mesh_mode[201 * mesh_table_width + 4], 1);
    EXPECT_FLOAT_EQ(static_cast<float>(anim_state[201].speed), 0.03f);
    EXPECT_EQ(mesh_transform[292][0].position[0], -50);
    EXPECT_EQ(mesh_transform[292][0].position[1], 200);
    EXPECT_EQ(mesh_transform[293][0].position[1], 200);
}

TEST(RandomClone, EachProgramTakesXAndZFromItsOwnRandValue) {
    // rand values a, b, c drawn in that order: the Linux program gives x from c and z
    // from a, the Windows program x from a and z from c; the same seed therefore places
    // the clones differently.
    const struct {
        int a, b, c;
        float linux_place[3];
        float windows_place[3];
    } cases[] = {
        {0, 0, 0, {-8, 0, 1.5f}, {-8, 0, 1.5f}},
        {19, 9, 9, {1, 0.9f, 10.5f}, {11, 0.9f, 10.5f}},
        {3, 7, 45, {-3, 0.7f, 4.5f}, {-5, 0.7f, 6.5f}},
        {2147483647, 2147483647, 2147483646, {-2, 0.7f, 8.5f}, {-1, 0.7f, 7.5f}},
    };
    for (const auto& c : cases) {
        float place[3];
        random_clone_place(c.a, c.b, c.c, platform_linux, place);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(place[i], c.linux_place[i]) << c.a << " linux " << i;
        random_clone_place(c.a, c.b, c.c, platform_windows, place);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(place[i], c.windows_place[i]) << c.a << " windows " << i;
    }
}

TEST_F(SceneSetup, ClosingStateAndMusicOrder) {
    write_models();
    run();
    for (int layer : {loading_layer_out, loading_layer_in, loading_bar_layer})
        EXPECT_EQ(overlay_layers[layer].active, 0) << layer;
    // The noise panels stay on, parked where nothing of them shows.
    const struct {
        int layer;
        float size;
        const char* name;
    } noise[] = {{noise_layer_fine, 2, "zaj1.tga"}, {noise_layer_coarse, 3, "zaj3.tga"}};
    for (const auto& n : noise) {
        const overlay_layer_record& l = overlay_layers[n.layer];
        EXPECT_TRUE(l.active && l.x == 1 && l.y == 1 && l.width == n.size && l.height == n.size);
        EXPECT_EQ(l.r, 0.2f);
        EXPECT_EQ(l.blend, 0);
        EXPECT_STREQ(texture_names[l.texture], n.name);
    }
    EXPECT_STREQ(texture_names[mesh_record[3][1].primary_texture], "erdo_eg.tga");
    EXPECT_EQ(mesh_record[5][1].primary_texture, mesh_record[3][1].primary_texture);
    // Everything the show looks up later is registered already.
    int registered = 0;
    for (const char* name : {"egbolt4.tga", "erdegbolt.tga", "asztro_ec.tga", "asztro_3.tga",
                             "irashatter.tga", "irashatter1.tga", "sz1.tga", "sz10.tga"})
        for (int slot = 1; slot <= texture_count; ++slot)
            registered += std::strcmp(texture_names[slot], name) == 0;
    EXPECT_EQ(registered, 8);

    EXPECT_EQ(shadow_lights[0].eye[0], 12);
    EXPECT_EQ(shadow_lights[0].eye[1], 14);
    EXPECT_EQ(shadow_lights[0].eye[2], -18);
    EXPECT_EQ(shadow_lights[0].target[0], 0);
    EXPECT_EQ(draw_distance, 8000);
    EXPECT_EQ(post_tint[1], 0.45f);
    EXPECT_EQ(motion_trail.minimum, 0.45f);
    EXPECT_EQ(camera_position[0], 0);
    EXPECT_EQ(camera_position[2], 0);
    EXPECT_EQ(camera_angles[1], 0);
    EXPECT_EQ(map_loaded, 0);

    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].name, "tamaruske_time_trial.mp3");
    EXPECT_EQ(played[0].slot, 1);
    EXPECT_EQ(played[0].loop, 1);
    EXPECT_EQ(played[0].frames_before, 0u);
    EXPECT_EQ(played[1].name, "zolk_zorezuda.mp3");
    EXPECT_EQ(played[1].slot, 1);
    EXPECT_EQ(played[1].loop, 0);
    EXPECT_EQ(played[1].frames_before, 16u);
}

// With no model files at all the script still runs to its end: 16 frames, empty slots
// with their options, clones of the empty source, and the show music.
TEST_F(SceneSetup, MissingModelsStillFinish) {
    run();
    EXPECT_EQ(drawn.size(), 16u);
    for (int slot : loaded_slots) EXPECT_EQ(object_header[slot].loaded, 0) << slot;
    EXPECT_EQ(clone_source[1259], show_grass_source_slot);
    EXPECT_TRUE(colour_override[298].on);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1].name, "zolk_zorezuda.mp3");
    EXPECT_EQ(overlay_layers[loading_bar_layer].active, 0);
}

}  // namespace
