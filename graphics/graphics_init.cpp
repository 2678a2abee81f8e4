// Graphics initialisation: lookup tables, the cel-shading ramp, fixed GL state, the
// capability report, shaders, render targets and the engine's own assets, in the order
// the later passes rely on.
#include "graphics/graphics_init.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/files.h"
#include "core/model_loader.h"
#include "core/object_table.h"
#include "core/platform_form.h"
#include "core/texture_registry.h"
#include "graphics/gl_caps.h"
#include "graphics/hud.h"
#include "graphics/mesh_renderer.h"
#include "graphics/render_targets.h"
#include "graphics/shaders.h"
#include "graphics/terrain.h"

sine_table_record sine_table;
extern const uint8_t shading_mode = 3;
float cel_ramp[32][3];
unsigned int cel_ramp_texture = 0;
float cel_light_direction[3];
uint8_t nvidia_card = 0;

namespace {

// The ground texture in slot 2, the ground of every cell without a texture of its own,
// from the engine folder in the program's own path form.
void ground_texture_load() {
    char path[64];
    snprintf(path, sizeof path, "%salaptalaj.tga", data_folder_prefix(platform_native, data_folder_engine));
    texture_load_file(path, 2);
    current_texture = 2;
}

// Loads the grass models into objects 1 and 2 and hides them: the draw list never
// takes them, the terrain renderer draws them itself.
void grass_objects_load() {
    glm_load("..\\DATA\\engine\\fu_m.glm", 1);
    glm_load("..\\DATA\\engine\\fu_n.glm", 2);
    object_set_visible(1, 0);
    object_set_visible(2, 0);
}

// Loads the sky models into objects 3 to 5 (the Linux loader turns backslashes into '/').
void sky_objects_load() {
    glm_load("..\\DATA\\engine\\egbolt1.glm", 3);
    glm_load("..\\DATA\\engine\\egbolt2.glm", 4);
    glm_load("..\\DATA\\engine\\egbolt3.glm", 5);
}

// "fekete.tga" becomes the black texture when it loaded.
void black_texture_slot_find() {
    const texture_slot slot = texture_register("fekete.tga");
    black_texture_slot = slot > 0 && texture_ids[slot] != 0 ? slot : 0;
}

}  // namespace

void sine_table_build() {
    for (int d = 0; d <= 360; ++d) {
        const float a = static_cast<float>(d * 0.017453292519943295);
        sine_table.sines[d] = sinf(a);
        sine_table.cosines[d] = cosf(a);
    }
}

void cel_ramp_fill(uint8_t mode, float ramp[32][3]) {
    for (int i = 0; i < 32; ++i) {
        float v;
        switch (mode) {
            case 2:
                v = static_cast<float>(i / 31.0);
                break;
            case 3:
                v = i <= 28 ? static_cast<float>(0.1L + i / 64.0L) : i == 29 ? 0.6f : 0.8f;
                break;
            case 4:
                v = i <= 28 ? static_cast<float>(i / 80.0) : i == 29 ? 0.9f : 1.0f;
                break;
            case 5:
                v = i <= 19 ? 0.31f : 0.7f;
                break;
            default:
                v = i <= 8 ? 0.2f : i <= 18 ? 0.6f : 1.0f;
                break;
        }
        ramp[i][0] = ramp[i][1] = ramp[i][2] = v;
    }
}

int cel_ramp_filter(uint8_t mode) { return mode == 1 || mode == 5 ? GL_NEAREST : GL_LINEAR; }

void cel_ramp_texture_create(uint8_t mode) {
    if (cel_ramp_texture == 0) glGenTextures(1, &cel_ramp_texture);
    glBindTexture(GL_TEXTURE_1D, cel_ramp_texture);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, cel_ramp_filter(mode));
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, cel_ramp_filter(mode));
    // Intensities near 1 must not blend with the darkest texel across the wrap.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, 32, 0, GL_RGB, GL_FLOAT, cel_ramp);
}

uint8_t nvidia_card_detect(const char* vendor, const char* renderer) {
    static const char* const vendor_words[] = {"nVidia", "Nvidia", "NVIDIA", "nvidia"};
    static const char* const renderer_words[] = {"GeForce", "GEFORCE", "Geforce"};
    if (vendor)
        for (const char* word : vendor_words)
            if (strstr(vendor, word)) return 1;
    if (renderer)
        for (const char* word : renderer_words)
            if (strstr(renderer, word)) return 1;
    return 0;
}

void graphics_init() {
    cel_shading_on = cel_shading_for_api(cel_shading_on, graphics_api, platform_native);
    sine_table_build();
    mesh_renderer_tables_reset();
    cel_ramp_fill(shading_mode, cel_ramp);
    glutSetCursor(GLUT_CURSOR_NONE);
    srand(static_cast<unsigned>(time(nullptr)));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);

    gl_caps_report();
    shaders_load_standard();

    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glClearDepth(1.0);

    render_targets_create();
    cel_ramp_texture_create(shading_mode);
    cel_light_direction[0] = 0;
    cel_light_direction[1] = 0;
    cel_light_direction[2] = 1;

    // The default blend and alpha state that every later pass starts from.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glAlphaFunc(GL_GREATER, 0.01f);
    glEnable(GL_ALPHA_TEST);

    ground_texture_load();
    grass_objects_load();
    grass_sway_save();
    sky_objects_load();
    texture_reserved_names_write();
    black_texture_slot_find();

    nvidia_card = nvidia_card_detect(gl_strings.has_vendor ? gl_strings.vendor : nullptr,
                                     gl_strings.has_renderer ? gl_strings.renderer : nullptr);
    hud_master = 0;
}
