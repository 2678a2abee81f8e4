// graphics_init against a real context: the state it leaves for every later pass, the
// ramp texture, the report, the standard shaders and the render targets.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/texture_registry.h"
#include "graphics/graphics_init.h"
#include "graphics/hud.h"
#include "image_fixtures.h"
#include "model_fixtures.h"
#include "support/test_support.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(GraphicsInitGl, StateTablesAndResources) {
    gl_context_open(256, 256);
    // The engine's own textures, but no shader files: the built-in shader texts only.
    temp_tree tree;
    // One 4-by-4 grey image of 48 bytes serves as both the ground texture and the black texture.
    const std::string grey = as_string(tga_file(2, 4, 4, 24, image_bytes(4 * 4 * 3, 90)));
    tree.write("DATA/engine/alaptalaj.tga", grey);
    tree.write("DATA/tex/fekete.tga", grey);
    working_directory here(tree.bin());
    screen_width = screen_height = 256;
    copy_texture_size = 512;
    post_effects = 1;
    // Vendor and renderer come from the live context, so card detection sees the real driver's
    // strings.
    snprintf(gl_strings.vendor, sizeof gl_strings.vendor, "%s", reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    snprintf(gl_strings.renderer, sizeof gl_strings.renderer, "%s",
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    gl_strings.has_vendor = gl_strings.has_renderer = true;
    hud_master = 1;
    // The stack depths are recorded so that the later checks show initialisation pops every matrix
    // it pushes.
    const int projection_depth = integer_of(GL_PROJECTION_STACK_DEPTH);
    const int modelview_depth = integer_of(GL_MODELVIEW_STACK_DEPTH);

    CaptureStdout();
    graphics_init();
    const std::string report = GetCapturedStdout();

    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(integer_of(GL_PROJECTION_STACK_DEPTH), projection_depth);
    EXPECT_EQ(integer_of(GL_MODELVIEW_STACK_DEPTH), modelview_depth);
    EXPECT_NE(report.find("Egy menetben felfesziheto texturak szama: 8\n"), std::string::npos);

    // Fixed state and the default blend and alpha state.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(integer_of(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(integer_of(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_EQ(integer_of(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
    GLfloat clear_depth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clear_depth);
    EXPECT_EQ(clear_depth, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer_of(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer_of(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(integer_of(GL_ALPHA_TEST_FUNC), GL_GREATER);
    GLfloat alpha_ref = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &alpha_ref);
    EXPECT_NEAR(alpha_ref, 0.01f, 1e-3);

    // Tables.
    EXPECT_EQ(sine_table.sines[90], 1.0f);
    EXPECT_EQ(sine_table.cosines[360], 1.0f);
    EXPECT_EQ(sine_table.sines[400], 0.0f);
    // 0.115625 is entry 1 of the mode 3 ramp, the compiled-in shading mode.
    EXPECT_FLOAT_EQ(cel_ramp[1][0], 0.115625f);
    EXPECT_EQ(cel_light_direction[0], 0.0f);
    EXPECT_EQ(cel_light_direction[1], 0.0f);
    EXPECT_EQ(cel_light_direction[2], 1.0f);
    EXPECT_EQ(nvidia_card, 0);
    // hud_master was set to 1 above, so 0 here shows that initialisation clears it.
    EXPECT_EQ(hud_master, 0);

    // The ramp texture holds the ramp, filtered linearly for mode 3.
    ASSERT_NE(cel_ramp_texture, 0u);
    glBindTexture(GL_TEXTURE_1D, cel_ramp_texture);
    GLint width = 0, filter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 32);
    glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);  // the brightest intensities stay bright
    std::vector<float> texels(32 * 3);
    glGetTexImage(GL_TEXTURE_1D, 0, GL_RGB, GL_FLOAT, texels.data());
    // The texels are read back as floats; one step in 255 is allowed between them and the float
    // ramp.
    for (int i = 0; i < 32; ++i) EXPECT_NEAR(texels[i * 3], cel_ramp[i][0], 1.0 / 255) << i;

    // The stepped modes filter to the nearest texel.
    for (uint8_t mode : {1, 5}) {
        // Each call leaves its new texture bound on GL_TEXTURE_1D, which is what the parameter
        // query reads.
        cel_ramp_texture_create(mode);
        glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, GL_NEAREST) << int(mode);
    }
    glBindTexture(GL_TEXTURE_1D, 0);

    // Standard shaders: the two built-in pairs; the file pairs are missing here.
    EXPECT_NE(shader_slots[1].program, 0u);
    EXPECT_NE(shader_slots[4].program, 0u);
    // The slots of the shader-file pairs stay 0 because no shader files exist in the tree.
    for (int slot : {0, 2, 3}) EXPECT_EQ(shader_slots[slot].program, 0u) << slot;

    // Render targets with shadows, which Mesa supports.
    EXPECT_NE(render_textures.screen_copy, 0u);
    EXPECT_NE(render_textures.shadow_maps[1], 0u);
    EXPECT_NE(render_textures.slot_textures[1], 0u);

    // The texture registry: the render targets in slots 1, 4 and 5, the reserved
    // names (the screen copy's name replaced), the ground and the black texture.
    EXPECT_EQ(texture_ids[1], int32_t(render_textures.screen_copy));
    EXPECT_EQ(texture_ids[4], int32_t(render_textures.slot_textures[0]));
    EXPECT_EQ(texture_ids[5], int32_t(render_textures.slot_textures[1]));
    const char* reserved[6] = {"TEX_EMM_ZOLK_nu", "TEX_EMM_ZOLK_eg", "TEX_EMM_ZOLK_T",
                               "TEX_EMM_ZOLK_V", "TEX_EMM_ZOLK_SCRN0", "TEX_EMM_ZOLK_SCRN1"};
    for (int slot = 0; slot < 6; ++slot) EXPECT_STREQ(texture_names[slot], reserved[slot]) << slot;
    EXPECT_EQ(current_texture, 2);
    EXPECT_NE(texture_ids[2], 0);
    EXPECT_GT(black_texture_slot, 5);
    EXPECT_NE(texture_ids[black_texture_slot], 0);
    EXPECT_STREQ(texture_names[black_texture_slot], "fekete.tga");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GraphicsInitGl, MissingAssetsLeaveTheirSlotsEmpty) {
    gl_context_open(256, 256);
    temp_tree tree;
    working_directory here(tree.bin());
    texture_registry_clear();
    // 99 is preset so that the 0 read afterwards must come from initialisation itself.
    black_texture_slot = 99;
    CaptureStdout();
    graphics_init();
    GetCapturedStdout();
    EXPECT_EQ(black_texture_slot, 0);
    EXPECT_EQ(texture_ids[2], 0);
    // current_texture is still 2 even when the ground texture is missing, so slot 2 stays reserved
    // for it.
    EXPECT_EQ(current_texture, 2);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GraphicsInitGl, GrassAndSkyModelsLoadIntoTheirSlotsAndGrassStaysHidden) {
    gl_context_open(256, 256);
    pool_ready();
    models_reset();
    temp_tree tree;
    // The file holding three meshes loads into slot 1 and the one-mesh file into slot 2.
    tree.write("DATA/engine/fu_m.glm", glm_mesh(2, 1.0f) + glm_mesh(1, 2.0f) + glm_mesh(1, 3.0f));
    tree.write("DATA/engine/fu_n.glm", glm_mesh(1, 4.0f));
    for (int k = 1; k <= 3; ++k) tree.write("DATA/engine/egbolt" + std::to_string(k) + ".glm", glm_mesh(k, 5.0f));
    working_directory here(tree.bin());
    CaptureStdout();
    graphics_init();
    GetCapturedStdout();
    EXPECT_EQ(object_header[1].mesh_count, 3);
    EXPECT_EQ(object_header[2].mesh_count, 1);
    for (int slot : {1, 2}) {
        EXPECT_EQ(object_header[slot].loaded, 1) << slot;
        EXPECT_EQ(object_header[slot].visible, 0) << slot;
    }
    for (int slot = 3; slot <= 5; ++slot) {
        EXPECT_EQ(object_header[slot].loaded, 1) << slot;
        // Sky file k lands in slot k+2, and its mesh 1 spans as many triangles as the count it was
        // written with: egbolt3 in slot 5 has 3.
        EXPECT_EQ(mesh_record[slot][1].last_triangle - mesh_record[slot][1].first_triangle + 1, slot - 2) << slot;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Clearing the model slots here keeps the loaded meshes from reaching later tests.
    models_reset();
}
