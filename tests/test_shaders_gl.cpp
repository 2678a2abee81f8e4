// Shader programs under Mesa: every text we ship and both built-in pairs compile and
// link, the standard slots come from ../DATA/shd, and the toon levels of the cel
// programs show in the pixels.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "graphics/shaders.h"
#include "support/test_support.h"

namespace {

std::string info_log(GLhandleARB object) {
    char log[4096] = "";
    glGetInfoLogARB(object, sizeof log, nullptr, log);
    return log;
}

int object_status(GLhandleARB object, GLenum which) {
    GLint status = 0;
    glGetObjectParameterivARB(object, which, &status);
    return status;
}

void slot_expect_built(int slot, const char* what) {
    const shader_slot_record& s = shader_slots[slot];
    ASSERT_NE(s.program, 0u) << what;
    EXPECT_EQ(object_status(s.vertex_shader, GL_OBJECT_COMPILE_STATUS_ARB), 1)
        << what << " vertex:\n" << info_log(s.vertex_shader);
    EXPECT_EQ(object_status(s.fragment_shader, GL_OBJECT_COMPILE_STATUS_ARB), 1)
        << what << " fragment:\n" << info_log(s.fragment_shader);
    EXPECT_EQ(object_status(s.program, GL_OBJECT_LINK_STATUS_ARB), 1) << what << ":\n" << info_log(s.program);
}

// The data tree with our shader sources where the engine looks for them.
struct shader_tree {
    temp_tree tree;
    shader_tree() {
        for (const auto& entry : std::filesystem::directory_iterator(ENGINE_SOURCE_DIR "/data")) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            if (ext == ".vs" || ext == ".ps") tree.write("DATA/shd/" + name, file_read(entry.path().string()));
        }
    }
};

struct shaders_gl : testing::Test {
    void SetUp() override {
        gl_context_open(64, 64);
        HW_SH = 1;
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }
};

}  // namespace

TEST_F(shaders_gl, StandardSlotsFromOurFilesAndTheBuiltInTexts) {
    shader_tree data;
    working_directory here(data.tree.bin());
    for (auto& slot : shader_slots) slot = shader_slot_record{};
    shaders_load_standard();
    const char* names[5] = {"cell", "vcells", "cell5", "h2o", "dof"};
    for (int slot = 0; slot < 5; ++slot) slot_expect_built(slot, names[slot]);
    EXPECT_EQ(shader_slots[5].program, 0u);
}

TEST_F(shaders_gl, EveryShippedPairBuildsInAnySlot) {
    // Every .vs in data/ with its .ps, as command IC would build them.
    int pairs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ENGINE_SOURCE_DIR "/data")) {
        if (entry.path().extension() != ".vs") continue;
        std::filesystem::path fragment = entry.path();
        fragment.replace_extension(".ps");
        ASSERT_TRUE(std::filesystem::exists(fragment)) << fragment;
        ASSERT_EQ(shader_slot_build(100 + pairs, entry.path().c_str(), fragment.c_str()), 1);
        slot_expect_built(100 + pairs, entry.path().filename().c_str());
        ++pairs;
    }
    EXPECT_EQ(pairs, 3);
    ASSERT_EQ(shader_slot_build(127, "vcells.vs", "dof.ps"), 1);  // the built-in texts mixed
    slot_expect_built(127, "vcells.vs + dof.ps");
}

TEST_F(shaders_gl, RebuildReplacesTheObjectsAndEmptySlotsUseNoProgram) {
    ASSERT_EQ(shader_slot_build(7, "vcells.vs", "vcells.ps"), 1);
    const shader_slot_record first = shader_slots[7];
    ASSERT_EQ(shader_slot_build(7, "dof.vs", "dof.ps"), 1);
    EXPECT_NE(shader_slots[7].program, first.program);
    EXPECT_NE(shader_slots[7].vertex_shader, first.vertex_shader);
    slot_expect_built(7, "rebuilt");
    EXPECT_FALSE(glIsProgram(first.program));

    shader_use(7);
    EXPECT_EQ(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), shader_slots[7].program);
    shader_slots[9] = shader_slot_record{};
    shader_use(9);
    EXPECT_EQ(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), 0u);
    shader_use(7);
    shader_use(500);  // outside the table: no program
    EXPECT_EQ(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), 0u);
    shader_use(7);
    shader_none();
    EXPECT_EQ(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), 0u);
}

// Rebuilding a slot over and over, as an outside program may: the old program and both
// of its shaders go each time, also when the old program is the current one, which keeps
// drawing until another takes its place.
TEST_F(shaders_gl, RebuiltSlotsGiveTheirOldObjectsBack) {
    const struct {
        int slot;
        bool current;  // the slot's program is in use while it is rebuilt
        const char* vertex;
        const char* fragment;
    } cases[] = {
        {20, false, "vcells.vs", "vcells.ps"},
        {21, true, "vcells.vs", "vcells.ps"},
        {127, true, "dof.vs", "dof.ps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        ASSERT_EQ(shader_slot_build(c.slot, c.vertex, c.fragment), 1);
        std::vector<shader_slot_record> old;
        for (int round = 0; round < 300; ++round) {
            if (c.current) shader_use(c.slot);
            const shader_slot_record before = shader_slots[c.slot];
            ASSERT_EQ(shader_slot_build(c.slot, c.vertex, c.fragment), 1);
            if (c.current) {
                // Still current, so still there: its deletion waits for the switch.
                ASSERT_EQ(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), before.program);
                ASSERT_TRUE(glIsProgram(before.program));
                shader_use(c.slot);
            }
            old.push_back(before);
        }
        shader_none();
        // GL may hand a freed name out again; the slot's own names are the ones alive.
        const shader_slot_record now = shader_slots[c.slot];
        auto alive = [&](uint32_t name, PFNGLISPROGRAMPROC is) {
            return name != now.program && name != now.vertex_shader && name != now.fragment_shader &&
                   is(name);
        };
        int programs = 0, shaders = 0;
        for (const shader_slot_record& r : old) {
            programs += alive(r.program, glIsProgram) ? 1 : 0;
            shaders += (alive(r.vertex_shader, glIsShader) ? 1 : 0) + (alive(r.fragment_shader, glIsShader) ? 1 : 0);
        }
        EXPECT_EQ(programs, 0);
        EXPECT_EQ(shaders, 0);
        slot_expect_built(c.slot, c.vertex);
    }
}

TEST_F(shaders_gl, CelProgramsShadeInTheirRampBands) {
    shader_tree data;
    working_directory here(data.tree.bin());
    shaders_load_standard();
    GLuint white = 0;
    const unsigned char texel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glViewport(0, 0, 64, 64);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat light[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light);

    // Facing the light, then edge-on to it.
    const struct {
        int slot;
        float nx, nz;
        int grey;
    } cases[] = {
        {0, 0, 1, 255}, {0, 1, 0, 51},  // cell: 1.0 and 0.2
        {2, 0, 1, 179}, {2, 1, 0, 79},  // cell5: 0.7 and 0.31
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        shader_use(c.slot);
        glColor4f(1, 1, 1, 1);
        glNormal3f(c.nx, 0, c.nz);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glEnd();
        shader_none();
        const auto pixel = gl_read_pixels(32, 32, 1, 1);
        EXPECT_NEAR(pixel[0], c.grey, 1) << "slot " << c.slot << " normal " << c.nx << "," << c.nz;
        EXPECT_EQ(pixel[0], pixel[1]);
    }
    glDeleteTextures(1, &white);
}
