// The texture registry without a GL context: one slot per name, reserved names, the
// full table, the ground setters, the search order of the loader and the pixel
// preparation before upload. Files that would be uploaded are never registered here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/engine_state.h"
#include "core/files.h"
#include "core/texture_registry.h"
#include "image_fixtures.h"
#include "support/test_support.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A fresh registry in a fresh data tree, working in bin/.
struct registry_fixture : testing::Test {
    temp_tree tree;
    working_directory here{tree.bin()};
    // The constructor and destructor both clear the registry, so each test starts from the count
    // that clearing leaves and does not pass its slots on to the next test. Deleting the unpacked
    // files also removes anything that expanding a .pak file created.
    registry_fixture() { texture_registry_clear(); }
    ~registry_fixture() override {
        texture_registry_clear();
        unpacked_files_delete_all();
    }
};

}  // namespace

using TextureRegistry = registry_fixture;
using TextureLoading = registry_fixture;

TEST_F(TextureRegistry, OneSlotPerNameAndTheSlotIsKeptWhenTheLoadFails) {
    // New names take the slot just after the current count. This check shows that a fresh
    // registration never lands in one of the reserved slots.
    const int first = texture_count + 1;
    EXPECT_GT(first, texture_reserved_count);
    const texture_slot stone = texture_register("stone.tga");
    EXPECT_EQ(stone, first);
    // The registration itself did not fail: the name is stored and the slot is counted, but no
    // image was found, so the GL name stays 0.
    EXPECT_EQ(texture_ids[stone], 0);  // no such file: the slot stays empty
    EXPECT_STREQ(texture_names[stone], "stone.tga");

    // The file appears later: the name keeps its slot and is not loaded again (a load
    // here would need GL and crash the test without a context).
    tree.write("DATA/tex/stone.tga", as_string(tga_file(2, 1, 1, 24, {1, 2, 3})));
    // Registering the name again finds the existing name and returns its slot. The count stays the
    // same and no new load is attempted.
    EXPECT_EQ(texture_register("stone.tga"), stone);
    EXPECT_EQ(texture_ids[stone], 0);
    EXPECT_EQ(texture_count, first);

    // Names compare exactly and case-sensitively.
    EXPECT_EQ(texture_register("Stone.tga"), first + 1);
    // The trailing space makes a different name, so it takes the next slot, first + 2.
    EXPECT_EQ(texture_register("stone.tga "), first + 2);
    EXPECT_EQ(texture_register("stone.tga"), stone);

    // Only the first 255 characters of a name count.
    const std::string base(255, 'k');
    // Both names are 258 characters long and are cut to the same 255 'k' characters. The second
    // name therefore matches the first and gets the same slot.
    const texture_slot long_slot = texture_register((base + "one").c_str());
    EXPECT_EQ(texture_register((base + "two").c_str()), long_slot);
    EXPECT_EQ(strlen(texture_names[long_slot]), 255u);
}

TEST_F(TextureRegistry, ShortNamesYieldSlotZeroAndRegisterNothing) {
    const int count = texture_count;
    // Names with fewer than three characters, the empty name and null all give slot 0 and leave
    // the count alone. The "abc" check below shows that three characters is the shortest accepted
    // name.
    for (const char* name : {"ab", "a", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(texture_register(name), 0) << (name ? name : "null");
        EXPECT_EQ(texture_count, count);
    }
    EXPECT_EQ(texture_register("abc"), count + 1);
}

TEST_F(TextureRegistry, ReservedNamesAnswerWithTheirSlots) {
    texture_reserved_names_write();
    const int count = texture_count;
    EXPECT_STREQ(texture_names[0], "TEX_EMM_ZOLK_nu");
    // Once the reserved names are written, each of slots 1 to 5 answers to its own name without
    // registering anything new.
    EXPECT_EQ(texture_register("TEX_EMM_ZOLK_eg"), 1);
    EXPECT_EQ(texture_register("TEX_EMM_ZOLK_T"), 2);
    EXPECT_EQ(texture_register("TEX_EMM_ZOLK_V"), 3);
    EXPECT_EQ(texture_register("TEX_EMM_ZOLK_SCRN0"), 4);
    EXPECT_EQ(texture_register("TEX_EMM_ZOLK_SCRN1"), 5);
    EXPECT_EQ(texture_count, count);
    // Slot 0 is never searched: its name registers anew.
    EXPECT_EQ(texture_register("TEX_EMM_ZOLK_nu"), count + 1);

    // The setters of the engine's own slots check the slot.
    EXPECT_EQ(texture_name_set(1, "screen copy"), 1);
    EXPECT_STREQ(texture_names[1], "screen copy");
    // The name setter accepts a slot only if it lies within the name table, and it refuses a null
    // name.
    EXPECT_EQ(texture_name_set(texture_name_capacity, "x"), 0);
    EXPECT_EQ(texture_name_set(-1, "x"), 0);
    EXPECT_EQ(texture_name_set(3, nullptr), 0);
    EXPECT_EQ(texture_id_set(4, 77), 1);
    EXPECT_EQ(texture_ids[4], 77);
    // The id setter refuses slot 0 as well as any index at texture_id_capacity, so slot 0's GL
    // name stays 0, as the check below confirms.
    EXPECT_EQ(texture_id_set(0, 5), 0);
    EXPECT_EQ(texture_id_set(texture_id_capacity, 5), 0);
    EXPECT_EQ(texture_ids[0], 0);
    texture_ids[4] = 0;  // no GL name behind it
}

TEST_F(TextureRegistry, FullTableAnswersZeroAndWritesNothingMore) {
    char name[32];
    // The loop fills every free slot up to texture_name_capacity - 1 in order. The test assumes
    // that the cleared count leaves slot 7 to this loop, which the missing7.tga check relies on.
    for (int k = texture_count + 1; k <= texture_name_capacity - 1; ++k) {
        snprintf(name, sizeof name, "missing%d.tga", k);
        ASSERT_EQ(texture_register(name), k);
    }
    EXPECT_EQ(texture_count, texture_name_capacity - 1);
    EXPECT_STREQ(texture_names[texture_name_capacity - 1], name);
    // Once the table is full, every new name gets 0 and the count stops at texture_name_capacity -
    // 1.
    EXPECT_EQ(texture_register("one-too-many.tga"), 0);
    EXPECT_EQ(texture_register("another.tga"), 0);
    EXPECT_EQ(texture_count, texture_name_capacity - 1);
    // Names already known still answer.
    EXPECT_EQ(texture_register(name), texture_name_capacity - 1);
    EXPECT_EQ(texture_register("missing7.tga"), 7);
}

TEST_F(TextureRegistry, GroundSettersStoreTheRegisteredSlot) {
    const int next = texture_count + 1;
    texture_set_current("ground.tga");
    // The ground setter registers the name and stores the returned slot in current_texture.
    EXPECT_EQ(current_texture, next);
    EXPECT_EQ(texture_set_cell("cell.tga", 2, 5), 1);
    // The grid is row-major: row 2, column 5 lands at index 2 * 1024 + 5 = 2053.
    EXPECT_EQ(cell_texture_grid[2053], next + 1);
    // Row 1023, column 1023 is the last cell. Because ground.tga is already known, it reuses slot
    // next instead of taking a new one.
    EXPECT_EQ(texture_set_cell("ground.tga", 1023, 1023), 1);
    EXPECT_EQ(cell_texture_grid[cell_grid_side * cell_grid_side - 1], next);

    // Cells outside the grid change nothing and register nothing.
    const struct {
        int row, column;
    } outside[] = {{-1, 0}, {0, -1}, {1024, 0}, {0, 1024}, {2000000, 2000000}};
    for (const auto& c : outside) {
        // The count stays at next + 1 for each of these cells, so the bounds are checked before
        // the name is registered.
        EXPECT_EQ(texture_set_cell("outside.tga", c.row, c.column), 0) << c.row << "," << c.column;
        EXPECT_EQ(texture_count, next + 1);
    }
    // The grid and the current texture are globals, so they are zeroed here to keep the next test
    // from seeing them.
    cell_texture_grid[2053] = 0;
    cell_texture_grid[cell_grid_side * cell_grid_side - 1] = 0;
    current_texture = 0;
}

TEST_F(TextureRegistry, MeshAndSkySettersStoreTheSlotAndRefuseOutsideTables) {
    const int next = texture_count + 1;
    // The sky setter writes one slot into mesh 1 of each of objects 3, 4 and 5.
    texture_set_sky("sky.tga");
    for (int object = 3; object <= 5; ++object) EXPECT_EQ(mesh_record[object][1].primary_texture, next);
    EXPECT_EQ(texture_set_mesh_primary(1201, 2, "bark.tga"), 1);
    EXPECT_EQ(mesh_record[1201][2].primary_texture, next + 1);
    EXPECT_EQ(texture_set_mesh_second(1201, 2, "sky.tga"), 1);  // the same name, the same slot
    EXPECT_EQ(mesh_record[1201][2].second_texture, next);

    const struct {
        int object, mesh;
    } outside[] = {{-1, 1}, {8000, 1}, {1201, -1}, {1201, 256}, {2147483647, 1}};
    for (const auto& c : outside) {
        EXPECT_EQ(texture_set_mesh_primary(c.object, c.mesh, "other.tga"), 0);
        EXPECT_EQ(texture_set_mesh_second(c.object, c.mesh, "other.tga"), 0);
    }
    EXPECT_EQ(texture_count, next + 1);  // refused requests register nothing
    // The mesh records are reset because they are shared globals.
    for (int object = 3; object <= 5; ++object) mesh_record[object][1] = {};
    mesh_record[1201][2] = {};
}

TEST(TextureKind, ChosenByTheFoundPath) {
    const struct {
        const char* path;
        texture_kind kind;
    } cases[] = {
        {"stone.tga", texture_kind_tga}, {"stone.bmp", texture_kind_bmp}, {"STONE.BMP", texture_kind_bmp},
        {"stone.Bmp", texture_kind_bmp}, {"stone.bMp", texture_kind_tga}, {"RGBA_smoke.bmp", texture_kind_rgba_bmp},
        {"../DATA/tex/rgba_smoke.BMP", texture_kind_rgba_bmp}, {"Rgba_x.Bmp", texture_kind_rgba_bmp},
        {"RGBA_smoke.tga", texture_kind_tga}, {"rGBA_smoke.bmp", texture_kind_bmp}, {"a.bmp.tga", texture_kind_bmp},
    };
    // Only the spellings bmp, BMP and Bmp count as BMP, and they count anywhere in the path, as
    // a.bmp.tga shows. The prefixes RGBA_, rgba_ and Rgba_ make a BMP the RGBA kind, even after
    // folders, while rGBA_ does not, and a TGA ignores the prefix.
    for (const auto& c : cases) EXPECT_EQ(texture_kind_of(c.path), c.kind) << c.path;
}

TEST_F(TextureLoading, SearchOrderIsTheNameThenTexThenEngine) {
    tree.write("bin/here.tga", "1");
    tree.write("DATA/tex/here.tga", "2");
    tree.write("DATA/tex/both.tga", "3");
    tree.write("DATA/engine/both.tga", "4");
    tree.write("DATA/engine/only.tga", "5");
    // here.tga exists in the working directory, which wins over tex. both.tga exists in tex and in
    // engine, and tex wins over engine.
    tree.write("DATA/tex/sub/deep.tga", "6");
    const struct {
        const char* name;
        const char* found;
    } cases[] = {
        {"here.tga", "here.tga"},
        {"both.tga", "../DATA/tex/both.tga"},
        {"only.tga", "../DATA/engine/only.tga"},
        {"sub\\deep.tga", "../DATA/tex/sub/deep.tga"},
        {"only.tga\nrest of the line", "../DATA/engine/only.tga"},
        {"../DATA/engine/only.tga", "../DATA/engine/only.tga"},
    };
    char found[512];
    // A '\' in the name becomes '/', anything from a newline on is dropped, and a path that
    // already exists is returned unchanged.
    for (const auto& c : cases) {
        ASSERT_EQ(texture_path_find(c.name, found, sizeof found), 1) << c.name;
        EXPECT_STREQ(found, c.found) << c.name;
    }
    // An absent file, an empty name and null all report 0.
    EXPECT_EQ(texture_path_find("nowhere.tga", found, sizeof found), 0);
    EXPECT_EQ(texture_path_find("", found, sizeof found), 0);
    EXPECT_EQ(texture_path_find(nullptr, found, sizeof found), 0);
}

// The Windows program searches the same places in its own form: '\' separators, and the
// name's own '\' kept.
TEST(TextureSearch, PathsInBothForms) {
    const struct {
        platform_form form;
        const char* name;
        const char* paths[3];
    } cases[] = {
        {platform_linux, "sub\\deep.tga", {"sub/deep.tga", "../DATA/tex/sub/deep.tga", "../DATA/engine/sub/deep.tga"}},
        {platform_windows, "sub\\deep.tga",
         {"sub\\deep.tga", "..\\DATA\\tex\\sub\\deep.tga", "..\\DATA\\engine\\sub\\deep.tga"}},
        {platform_windows, "a.tga\nrest", {"a.tga", "..\\DATA\\tex\\a.tga", "..\\DATA\\engine\\a.tga"}},
    };
    for (const auto& c : cases) {
        char paths[texture_search_count][texture_search_path_size];
        ASSERT_EQ(texture_search_paths(c.form, c.name, paths), texture_search_count) << c.name;
        for (int k = 0; k < texture_search_count; ++k) EXPECT_STREQ(paths[k], c.paths[k]) << c.name;
    }
    char paths[texture_search_count][texture_search_path_size];
    // An empty name produces no paths at all.
    EXPECT_EQ(texture_search_paths(platform_windows, "", paths), 0);
    // A name of 255 characters still fits behind the longest folder.
    const std::string longest(255, 'n');
    // The 258-character name is cut to 255 characters, and the three-character tail is lost. The
    // cut name still fits after the longest folder, "..\\DATA\\engine\\".
    ASSERT_EQ(texture_search_paths(platform_windows, (longest + "cut").c_str(), paths), texture_search_count);
    EXPECT_EQ(std::string(paths[2]), "..\\DATA\\engine\\" + longest);
}

TEST_F(TextureLoading, PackedFilesInTheDataFoldersAreExpandedAndListed) {
    tree.write("DATA/tex/packed.tga.pak", "raw bytes, packed on first use");
    char found[512];
    ASSERT_EQ(texture_path_find("packed.tga", found, sizeof found), 1);
    // Finding packed.tga expands the .pak file in the same folder and returns the expanded path.
    // The expanded file holds the same bytes as the .pak file.
    EXPECT_STREQ(found, "../DATA/tex/packed.tga");
    EXPECT_EQ(file_read("../DATA/tex/packed.tga"), "raw bytes, packed on first use");
    EXPECT_EQ(file_is_plain("../DATA/tex/packed.tga.pak"), 0);
    ASSERT_GE(unpacked_file_list.count, 1);
    // The newest entry in the list sits at index count.
    EXPECT_STREQ(unpacked_file_list.names[unpacked_file_list.count], "../DATA/tex/packed.tga");

    // A 255-character name behind "../DATA/engine/" fits the path buffer.
    const std::string name = std::string(120, 'd') + "/" + std::string(130, 'n') + ".tga";
    ASSERT_EQ(name.size(), 255u);
    tree.write("DATA/engine/" + name, "x");
    ASSERT_EQ(texture_path_find(name.c_str(), found, sizeof found), 1);
    EXPECT_EQ(std::string(found), "../DATA/engine/" + name);
}

TEST_F(TextureLoading, PreparationFlipsTgaRowsShrinksForSoftwareAndBrightens) {
    // 2 x 2 TGA, rows in file order: (10,20,30) (40,50,60) / (70,80,90) (1,2,3).
    tree.write("bin/t.tga", as_string(tga_file(2, 2, 2, 24, {30, 20, 10, 60, 50, 40, 90, 80, 70, 3, 2, 1})));
    image_data image{};
    ASSERT_EQ(texture_image_prepare("t.tga", texture_kind_tga, &image), 1);
    // The file stores each pixel as BGR, so every triple comes out reversed. After the flip, the
    // file's second row comes first.
    EXPECT_EQ(image_bytes(image.pixels, image.pixels + 12), (image_bytes{70, 80, 90, 1, 2, 3, 10, 20, 30, 40, 50, 60}));
    image_free(&image);

    // BMP rows stay as stored.
    tree.write("bin/b.bmp", as_string(bmp_file(2, 2, 26, {30, 20, 10, 60, 50, 40, 90, 80, 70, 3, 2, 1})));
    ASSERT_EQ(texture_image_prepare("b.bmp", texture_kind_bmp, &image), 1);
    // The channels are still reversed into RGB, but the row order stays as stored.
    EXPECT_EQ(image_bytes(image.pixels, image.pixels + 12), (image_bytes{10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3}));
    image_free(&image);

    // Brightening doubles every byte, capped.
    texture_brighten = 1;
    ASSERT_EQ(texture_image_prepare("b.bmp", texture_kind_bmp, &image), 1);
    EXPECT_EQ(image_bytes(image.pixels, image.pixels + 6), (image_bytes{20, 40, 60, 80, 100, 120}));
    // Each byte is doubled: the 80 at index 7 becomes 160 and the 90 at index 8 becomes 180. No
    // byte in this image reaches the cap.
    EXPECT_EQ(image.pixels[7], 160);
    EXPECT_EQ(image.pixels[8], 180);
    image_free(&image);
    texture_brighten = 0;

    // Non-square TGA images are dropped.
    tree.write("bin/wide.tga", as_string(tga_file(2, 2, 1, 24, {1, 2, 3, 4, 5, 6})));
    // The wide image is 2 pixels wide and 1 high. Refusing it leaves the pixel pointer null.
    EXPECT_EQ(texture_image_prepare("wide.tga", texture_kind_tga, &image), 0);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(texture_image_prepare("absent.tga", texture_kind_tga, &image), 0);

    // The software renderer gets 32 x 32 TGA and plain BMP images; "RGBA_" BMP keeps
    // its size.
    tree.write("bin/big.tga", as_string(tga_file(2, 64, 64, 24, grid_pixels(64, 3))));
    tree.write("bin/big.bmp", as_string(bmp_file(64, 64, 54, grid_pixels(64, 3))));
    tree.write("bin/RGBA_big.bmp", as_string(bmp_file(64, 64, 54, grid_pixels(64, 3))));
    software_renderer = 1;
    const struct {
        const char* path;
        texture_kind kind;
        int side;
        const char* printed;
    } cases[] = {
        {"big.tga", texture_kind_tga, 32, "64\nok"},
        {"big.bmp", texture_kind_bmp, 32, "64\nok"},
        {"RGBA_big.bmp", texture_kind_rgba_bmp, 64, ""},
        {"t.tga", texture_kind_tga, 2, ""},
    };
    for (const auto& c : cases) {
        CaptureStdout();
        const int ok = texture_image_prepare(c.path, c.kind, &image);
        // The output is compared before the result is checked, so a failing case still reports
        // what it printed. The 64-pixel TGA and plain BMP print "64\nok" as they shrink to 32. The
        // RGBA_ BMP and the 2 x 2 TGA print nothing and keep their sizes.
        EXPECT_EQ(GetCapturedStdout(), c.printed) << c.path;
        ASSERT_EQ(ok, 1) << c.path;
        EXPECT_EQ(image.width, c.side) << c.path;
        EXPECT_EQ(image.height, c.side) << c.path;
        image_free(&image);
    }
    // This is a global flag, so it is switched off again for the tests that follow.
    software_renderer = 0;
}
