// Shader sources without GL: path handling, the built-in texts, missing and empty
// files, and the refusals of shader_slot_build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/engine_state.h"
#include "graphics/shaders.h"
#include "support/test_support.h"

namespace {

std::string loaded(const char* path) {
    std::unique_ptr<char, decltype(&free)> text(shader_source_load(path), &free);
    return text ? std::string(text.get()) : std::string("(none)");
}

}  // namespace

TEST(ShaderSource, FilesAndPaths) {
    temp_tree tree;
    working_directory here(tree.bin());
    tree.write("DATA/shd/a.vs", "void main() {}\n");
    tree.write("DATA/shd/empty.ps", "");
    tree.write("DATA/shd/" + std::string(240, 'x') + ".vs", "long\n");
    const struct {
        std::string path;
        std::string text;
    } cases[] = {
        {"../DATA/shd/a.vs", "void main() {}\n"},
        {"..\\DATA\\shd\\a.vs", "void main() {}\n"},    // backslashes read as slashes
        {"../DATA/shd/a.vs\nignored", "void main() {}\n"},  // cut at the line feed
        {"../DATA/shd/missing.vs", "(none)"},
        {"../DATA/shd/empty.ps", "(none)"},  // an empty file counts as missing
        {"../DATA/shd", "(none)"},           // a folder is no source
        // 12 + 240 + 3 = 255 characters: the whole name is kept.
        {"../DATA/shd/" + std::string(240, 'x') + ".vs", "long\n"},
        // Beyond 255 characters the name is cut and no longer found.
        {"../DATA/shd/" + std::string(240, 'x') + ".vsx", "long\n"},
        {"../DATA/shd/" + std::string(241, 'x') + ".vs", "(none)"},
    };
    for (const auto& c : cases) EXPECT_EQ(loaded(c.path.c_str()), c.text) << c.path.substr(0, 40);
    EXPECT_EQ(loaded(nullptr), "(none)");
}

TEST(ShaderSource, PathFormOfEachProgram) {
    // The Linux program turns backslashes into slashes; the Windows program opens the
    // path as written. Both keep 255 characters at most and stop at a line feed.
    const struct {
        std::string path;
        platform_form platform;
        std::string form;
    } cases[] = {
        {"..\\DATA\\shd\\cell.vs", platform_linux, "../DATA/shd/cell.vs"},
        {"..\\DATA\\shd\\cell.vs", platform_windows, "..\\DATA\\shd\\cell.vs"},
        {"../DATA/shd/cell.vs", platform_windows, "../DATA/shd/cell.vs"},
        {"..\\DATA\\shd\\a.vs\nrest", platform_windows, "..\\DATA\\shd\\a.vs"},
        {"a\\b\r", platform_windows, "a\\b\r"},  // only a line feed ends the name
        {std::string(300, '\\'), platform_windows, std::string(255, '\\')},
        {std::string(300, '\\'), platform_linux, std::string(255, '/')},
        {"", platform_windows, ""},
    };
    for (const auto& c : cases) {
        char out[256];
        memset(out, 'Z', sizeof out);
        shader_path_form(c.path.c_str(), out, c.platform);
        EXPECT_EQ(std::string(out), c.form) << c.path.substr(0, 40) << " platform " << int(c.platform);
    }
}

TEST(ShaderSource, BuiltInTextsByNameInAnyFolder) {
    // No file is read: the folders do not exist.
    const struct {
        const char* path;
        const char* builtin;
    } cases[] = {
        {"..\\DATA\\shd\\vcells.vs", "vcells.vs"}, {"/nowhere/vcells.ps", "vcells.ps"},
        {"x/dof.vs", "dof.vs"},                    {"deep\\er\\dof.ps", "dof.ps"},
        {"myvcells.vs.txt", "vcells.vs"},          {"vcells.ps/dof.vs", "vcells.ps"},  // tested in order
    };
    for (const auto& c : cases) {
        const char* expected = shader_builtin_source(c.builtin);
        ASSERT_NE(expected, nullptr) << c.builtin;
        EXPECT_EQ(loaded(c.path), expected) << c.path;
    }
    EXPECT_EQ(shader_builtin_source("cell.vs"), nullptr);
    EXPECT_NE(std::string(shader_builtin_source("vcells.ps")).find("csillog"), std::string::npos);
    EXPECT_NE(std::string(shader_builtin_source("dof.ps")).find("0.0020"), std::string::npos);
}

TEST(ShaderSlots, RefusedWithoutGlslOrOutsideTheTable) {
    // None of these reach GL: there is no context in this program.
    const shader_slot_record before = shader_slots[3];
    HW_SH = 0;
    EXPECT_EQ(shader_slot_build(3, "vcells.vs", "dof.ps"), 0);
    shader_use(3);
    shader_none();
    shaders_load_standard();
    HW_SH = 1;
    for (int slot : {128, 129, 1000, -1, -128})
        EXPECT_EQ(shader_slot_build(slot, "vcells.vs", "dof.ps"), 0) << slot;
    // A missing source leaves the slot as it was.
    EXPECT_EQ(shader_slot_build(3, "vcells.vs", "/nowhere/h2o.ps"), 0);
    EXPECT_EQ(shader_slots[3].program, before.program);
    EXPECT_EQ(shader_slots[3].vertex_shader, before.vertex_shader);
}
