// The show's scene set-up: loads its models and textures behind a loading screen, then
// leaves every loaded object hidden for the show to reveal.
#include "show/scene_setup.h"

#include <cstdlib>

#include "core/camera.h"
#include "core/deformation.h"
#include "core/engine_state.h"
#include "core/map_loader.h"
#include "core/model_loader.h"
#include "core/object_table.h"
#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/overlay_layers.h"
#include "graphics/shadow_stage.h"
#include "show/show_hooks.h"
#include "show/show_timeline.h"

namespace {

// Every model arrives hidden: nothing of the show may be drawn during the loading.
void load_hidden(const char* file, int slot) {
    glm_load(file, slot);
    object_set_visible(slot, 0);
}

void load_with_shadow(const char* file, int slot) {
    load_hidden(file, slot);
    object_set_shadow(slot, 1, 1);
}

void load_with_dof(const char* file, int slot) {
    load_hidden(file, slot);
    object_set_dof(slot, 1, 4, 0);
}

void register_all(const char* const* names, int count) {
    for (int i = 0; i < count; ++i) texture_register(names[i]);
}

// The fixed places of the first 19 grass clones (x, y, z as the setter takes them).
struct clone_place {
    int slot;
    float x, y, z;
};
const clone_place fixed_clones[] = {
    {1211, 10, 1.2f, 10}, {1212, 9, 2.0f, 15},   {1213, 8, 0.3f, 12},  {1214, 7, 2.0f, 11},
    {1215, 6, 0.4f, 10},  {1216, 5, 1.0f, 10},   {1217, 4, 0.98f, 14}, {1218, 2, 2.1f, 12},
    {1219, 1, 1.1f, 10},  {1220, 0, 1.2f, 11},   {1221, -1, 1.6f, 10}, {1222, -2, 0.3f, 11},
    {1223, -3, 0.9f, 11}, {1224, 4, 0.9f, 6},    {1225, -4, 2.3f, 9},  {1226, -5, 2.7f, 12},
    {1227, -6, 2.9f, 11}, {1228, -7, 2.99f, 8},  {1229, -6, 1.99f, 6},
};
constexpr int random_clone_first = 1230;
constexpr int random_clone_last = 1259;

void loading_step(int k) {
    switch (k) {
    case 0:
        load_hidden("muzs_1.glm", show_figure_slot);
        wobble_set_mesh(show_figure_slot, 2, 0.01f, 0.01f, 0, 0, 1.0, 0.6);
        truform_set_mesh_mode(show_figure_slot, 4, 1);
        keyframe_set_speed(show_figure_slot, 0.03f);
        break;
    case 1:
        load_hidden("sir_test.glm", 202);
        break;
    case 2:
        load_hidden("sir_haja.glm", 203);
        wobble_set(203, 0.2f, 0, 0.2f, 0, 0.2, 0.03);
        load_hidden("sir_haja.glm", 213);
        wobble_set(213, -0.1f, 0, -0.1f, 180, 0.2, 0.03);
        // The noise panels wait off-screen until the show moves them in.
        noise_layers_park();
        break;
    case 3:
        load_hidden("sir_szoknya.glm", 204);
        wobble_set(204, 0.4f, 0, 0.4f, 0, 0.2, 0.3);
        load_hidden("sir_szoknya.glm", 214);
        wobble_set(214, -0.4f, 0, -0.4f, 180, 0.2, 0.3);
        break;
    case 4:
        load_hidden("talaj_tem.glm", 210);
        object_set_colour_override(210, 0.25f, 0.2f, 0.2f);
        break;
    case 5: {
        static const char* const names[] = {
            "asztro_ec.tga", "irashatter1.tga", "irashatter.tga", "sz1.tga", "sz2.tga",
            "sz3.tga",       "sz4.tga",         "sz5.tga",        "sz6.tga", "sz7.tga",
            "sz8.tga",       "sz9.tga",         "sz10.tga"};
        register_all(names, sizeof names / sizeof names[0]);
        break;
    }
    case 6:
        texture_register("erdo_eg.tga");
        break;
    case 7:
        for (int slot = 205; slot <= 209; ++slot) load_hidden("sir_t.glm", slot);
        for (int slot = 205; slot <= 209; ++slot)
            object_set_colour_override(slot, 1.0f, 0.8f, 0.8f);
        break;
    case 8:
        texture_register("asztro_3.tga");
        load_hidden("szel.glm", 296);
        load_hidden("szel.glm", 297);
        object_set_colour_override(297, 1.0f, 0.8f, 0.3f);
        // 298 holds no model; the meteor scene still moves and colours it.
        object_set_colour_override(298, 1.0f, 0.8f, 0.3f);
        load_hidden("meteor.glm", show_meteor_slot);
        break;
    case 9:
        load_hidden("bolygo.glm", show_planet_slot);
        object_set_position(show_planet_slot, -50, 200, 0);
        load_hidden("palast.glm", show_palace_slot);
        object_set_position(show_palace_slot, 0, 200, 0);
        break;
    case 10:
        // The terrain stays in the grid, neither drawn nor queried until the meteors.
        map_load_terrain("mars");
        map_loaded = 0;
        break;
    case 11:
        load_with_shadow("fa.glm", 1201);
        break;
    case 12:
        load_with_shadow("talaj.glm", 1203);
        break;
    case 13:
        load_with_shadow("gombak.glm", 1204);
        break;
    case 14:
        load_with_shadow("kavicsok.glm", 1205);
        load_with_shadow("ketszikuek.glm", 1206);
        break;
    case 15:
        load_with_dof("fuvek.glm", show_grass_source_slot);
        load_with_shadow("faagak.glm", 1208);
        object_set_dof(1208, 1, 4, 0);
        wobble_set(1208, 0.3f, 0.3f, 0, 0, 0.2, 1.0);
        load_with_dof("levelek.glm", 1209);
        wobble_set(1209, 0.3f, 0.3f, 0, 0, 0.2, 1.0);
        load_with_dof("tavolitalaj.glm", 1210);
        break;
    default:
        break;
    }
}

// 49 clones share the grass model's triangles: 19 at fixed places, 30 at random ones.
void grass_clones_place() {
    for (const clone_place& c : fixed_clones) object_clone(show_grass_source_slot, c.slot);
    for (const clone_place& c : fixed_clones) object_set_position(c.slot, c.x, c.y, c.z);
    for (int slot = random_clone_first; slot <= random_clone_last; ++slot) {
        object_clone(show_grass_source_slot, slot);
        const int a = rand();
        const int b = rand();
        const int c = rand();
        float place[3];
        random_clone_place(a, b, c, platform_native, place);
        object_set_position(slot, place[0], place[1], place[2]);
    }
}

}  // namespace

void random_clone_place(int a, int b, int c, platform_form form, float out[3]) {
    // The first value gives z and the third x, or the other way round.
    const int for_x = form == platform_windows ? a : c;
    const int for_z = form == platform_windows ? c : a;
    out[0] = static_cast<float>(for_x % 20 - 8);
    out[1] = static_cast<float>((b % 10) / 10.0);
    out[2] = static_cast<float>(for_z % 10 + 1.5);
}

void loading_screen_update(float p) {
    const float grey = 1 - p;
    overlay_layer_set(loading_layer_out, 0, 0, 1, 1, "ilm.tga", grey, grey, grey, 1,
                      overlay_blend_additive);
    overlay_layer_set(loading_layer_in, 0, 0, 1, 1, "iln.tga", p, p, p, 1, overlay_blend_additive);
    overlay_layer_set(loading_bar_layer, 0, 0.94f, p, 0.97f, "feher.tga", 1, 1, 1, 1,
                      overlay_blend_additive);
}

void setup_scene() {
    camera_position[0] = camera_position[1] = camera_position[2] = 0;
    camera_set_angles(0, 0, 0);
    post_tint[0] = post_tint[1] = post_tint[2] = 0.45f;
    motion_trail.minimum = 0.45f;
    show_hooks.music("tamaruske_time_trial.mp3", 1, 1);

    float p = 0;
    for (int k = 0; k < loading_step_count; ++k) {
        if (k > 0) p = static_cast<float>(p + 0.07);
        loading_screen_update(p);
        show_hooks.draw();  // the bar shows the step that is about to load
        loading_step(k);
    }

    grass_clones_place();

    shadow_light_place(-12, 14, 18);
    shadow_lights[0].target[0] = shadow_lights[0].target[1] = shadow_lights[0].target[2] = 0;
    draw_distance_set(8000);
    // The first two skies are only loaded ahead of the show; the last one stays.
    texture_set_sky("egbolt4.tga");
    texture_set_sky("erdegbolt.tga");
    texture_set_sky("erdo_eg.tga");
    overlay_layer_hide(loading_layer_out);
    overlay_layer_hide(loading_layer_in);
    overlay_layer_hide(loading_bar_layer);
    show_hooks.music("zolk_zorezuda.mp3", 1, 0);
}
