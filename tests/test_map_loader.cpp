// The map loader over tiny map folders in a temporary data tree: heights and colours
// landing on their cells, refused map files, the object grid (flags, columns, rows, line
// ends, long lines and names, the slot limit), removal and the map switch.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "core/camera.h"
#include "core/geometry.h"
#include "core/map_loader.h"
#include "core/model_loader.h"
#include "core/object_table.h"
#include "core/player.h"
#include "core/terrain_queries.h"
#include "core/texture_registry.h"
#include "model_fixtures.h"
#include "support/test_support.h"

namespace {

using pixel = std::array<uint8_t, 3>;  // as stored: blue, green, red
using pixel_of = std::function<pixel(int run, int k)>;

void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

// A map image as the loader reads it: a 54-byte BMP header (data offset at 10, width at
// 18, height at 22), then `width` runs of `height` pixels from the data offset.
std::string map_image(int32_t width, int32_t height, const pixel_of& at, uint32_t offset = 54) {
    std::string out = "BM";
    const int64_t pixels = width > 0 && height > 0 ? int64_t(width) * height : 0;
    put_u32(out, uint32_t(offset + pixels * 3));
    put_u32(out, 0);
    put_u32(out, offset);
    put_u32(out, 40);
    put_u32(out, uint32_t(width));
    put_u32(out, uint32_t(height));
    out.resize(offset, '\0');
    for (int r = 0; r < width; ++r)
        for (int k = 0; k < height; ++k) {
            const pixel p = at(r, k);
            out.append(reinterpret_cast<const char*>(p.data()), 3);
        }
    return out;
}

// The image with another data offset.
std::string offset_set(std::string image, uint32_t offset) {
    for (int i = 0; i < 4; ++i) image[10 + i] = char((offset >> (8 * i)) & 0xff);
    return image;
}

// The cell that pixel k of run r lands on, and back: cell (r, H - k).
uint8_t height_byte(int i, int j) { return uint8_t(100 + 7 * i + 3 * j); }
pixel height_pixel(int r, int k, int h) { return {height_byte(r, h - k), 0xEE, 0xDD}; }
pixel colour_pixel(int r, int k, int h) { return {uint8_t(r), uint8_t(h - k), uint8_t(r + h - k)}; }

uint64_t grid_checksum() {
    uint64_t sum = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const uint8_t*>(map_grid);
    for (size_t n = 0; n < sizeof map_grid; ++n) sum = (sum ^ bytes[n]) * 1099511628211ull;
    return sum;
}

map_cell& cell(int i, int j) { return map_grid[i * map_grid_side + j]; }

struct map_loader : testing::Test {
    temp_tree tree;
    working_directory* here = nullptr;

    // The tables as at start, and no model in any slot.
    static void tables_reset() {
        models_reset();
        std::memset(map_grid, 0, sizeof map_grid);
        std::memset(cell_object_grid, 0, sizeof cell_object_grid);
        map_size = map_size_record{};
        map_loaded = 0;
        map_object_count = 1000;
        player_object = 200;
        for (int s = 1000; s < object_slot_count; ++s) solid_flag[s] = 0;
    }
    void SetUp() override {
        pool_ready();
        tables_reset();
        here = new working_directory(tree.bin());
        tree.write("DATA/glm/ab.glm", glm_mesh(1, 5));
        tree.write("DATA/glm/cd.glm", glm_mesh(2, 6));
    }
    void TearDown() override {
        delete here;
        tables_reset();
    }

    // A map folder of W x H with the fixture's heights and colours.
    void map_write(const std::string& name, int width, int height) {
        tree.write("DATA/map/" + name + "/hma1.dat",
                   map_image(width, height, [height](int r, int k) { return height_pixel(r, k, height); }));
        tree.write("DATA/map/" + name + "/hma2.dat",
                   map_image(width, height, [height](int r, int k) { return colour_pixel(r, k, height); }));
    }
    // A level map of 32 x 32 cells at height byte 160 (ground 16), with an object grid.
    void level_map_write(const std::string& name, const std::string& grid) {
        const pixel level = {160, 0, 0};
        tree.write("DATA/map/" + name + "/hma1.dat", map_image(32, 32, [level](int, int) { return level; }));
        tree.write("DATA/map/" + name + "/hma2.dat", map_image(32, 32, [level](int, int) { return level; }));
        tree.write("DATA/map/" + name + "/hma3.dat", grid);
    }
};

TEST_F(map_loader, HeightsAndColoursLandOnTheirCells) {
    cell(1, 0) = map_cell{9, 9, 9, 9};  // row 0 is never written
    map_write("small", 3, 4);
    map_load_terrain("small");
    EXPECT_EQ(map_loaded, 1);
    EXPECT_EQ(map_size.width, 3);
    EXPECT_EQ(map_size.height, 4);
    EXPECT_EQ(map_size.width_read, 3);
    EXPECT_EQ(map_size.height_read, 4);
    for (int i = 0; i < 3; ++i)
        for (int j = 1; j <= 4; ++j) {
            const map_cell& c = cell(i, j);
            EXPECT_EQ(c.height, height_byte(i, j)) << i << ", " << j;  // the blue byte only
            EXPECT_EQ(c.blue, i);
            EXPECT_EQ(c.green, j);
            EXPECT_EQ(c.red, i + j);
        }
    EXPECT_EQ(cell(1, 0).height, 9);
    EXPECT_EQ(cell(1, 0).red, 9);
    EXPECT_EQ(cell(0, 5).height, 0);
    EXPECT_EQ(cell(3, 1).height, 0);
}

TEST_F(map_loader, ASmallerMapLeavesTheLargerOnesCells) {
    map_write("large", 256, 256);
    map_load_terrain("large");
    ASSERT_EQ(map_size.width, 256);
    EXPECT_EQ(cell(255, 256).height, height_byte(255, 256));
    EXPECT_EQ(cell(0, 1).height, height_byte(0, 1));
    EXPECT_EQ(cell(255, 0).height, 0);
    EXPECT_EQ(cell(256, 1).height, 0);

    const pixel flat = {50, 60, 70};
    tree.write("DATA/map/tiny/hma1.dat", map_image(2, 2, [flat](int, int) { return flat; }));
    tree.write("DATA/map/tiny/hma2.dat", map_image(2, 2, [flat](int, int) { return flat; }));
    map_load_terrain("tiny");
    EXPECT_EQ(map_size.width, 2);
    EXPECT_EQ(cell(1, 2).height, 50);
    EXPECT_EQ(cell(1, 2).red, 70);
    EXPECT_EQ(cell(2, 2).height, height_byte(2, 2));
    EXPECT_EQ(cell(1, 3).height, height_byte(1, 3));
}

TEST_F(map_loader, TheLargestMapTheGridHoldsLoads) {
    map_write("widest", 1024, 1023);
    map_load_terrain("widest");
    ASSERT_EQ(map_loaded, 1);
    EXPECT_EQ(map_size.width, 1024);
    EXPECT_EQ(map_size.height, 1023);
    EXPECT_EQ(cell(1023, 1023).height, height_byte(1023, 1023));
    EXPECT_EQ(cell(1023, 1).red, uint8_t(1023 + 1));
}

// The Windows program spells the map folder with backslashes; a path that would not fit
// 255 characters is refused rather than cut to another file.
TEST(map_file_path, FormsAndLimits) {
    const struct {
        const char* name;
        platform_form form;
        int ok;
        std::string path;
    } cases[] = {
        {"mars", platform_linux, 1, "../DATA/map/mars/hma1.dat"},
        {"mars", platform_windows, 1, "..\\DATA\\map\\mars\\hma1.dat"},
        {nullptr, platform_linux, 0, ""},
    };
    for (const auto& c : cases) {
        char path[map_path_size] = "";
        EXPECT_EQ(map_file_path(c.name, "hma1.dat", path, c.form), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::string(path), c.path);
        }
    }
    const std::string longest(map_path_size - 1 - strlen("../DATA/map//hma1.dat"), 'n');
    char path[map_path_size];
    EXPECT_EQ(map_file_path(longest.c_str(), "hma1.dat", path, platform_linux), 1);
    EXPECT_EQ(map_file_path((longest + "n").c_str(), "hma1.dat", path, platform_linux), 0);
}

TEST_F(map_loader, RefusedMapFilesChangeNothing) {
    const pixel_of grey = [](int, int) { return pixel{140, 1, 2}; };
    const std::string good = map_image(4, 4, grey);
    const struct {
        const char* what;
        std::string heights, colours;  // empty: the file is missing
        const char* name;
    } cases[] = {
        {"no height image", "", good, "m"},
        {"no colour image", good, "", "m"},
        {"width 0", map_image(0, 4, grey), good, "m"},
        {"width above the grid", map_image(1025, 1, grey), map_image(1025, 1, grey), "m"},
        {"height above the grid", map_image(1, 1024, grey), map_image(1, 1024, grey), "m"},
        {"negative height", map_image(4, -4, grey), good, "m"},
        {"short header", good.substr(0, 20), good, "m"},
        {"pixels cut short", good.substr(0, good.size() - 1), good, "m"},
        {"colours cut short", good, good.substr(0, good.size() - 3), "m"},
        {"data offset past the end", offset_set(good, 0x7ffffff0u), good, "m"},
        {"data offset past the signed range", offset_set(good, 0x80000010u), good, "m"},
        {"name too long for the path", good, good, nullptr},
    };
    const std::string long_name(250, 'n');
    for (const auto& c : cases) {
        for (uint8_t loaded : {uint8_t(0), uint8_t(1)}) {
            std::memset(map_grid, 0x11, sizeof map_grid);
            map_size = map_size_record{7, 8, 7, 8};
            map_loaded = loaded;
            const std::string name = c.name ? c.name : long_name;
            tree.write("DATA/map/" + name + "/hma1.dat", c.heights);
            tree.write("DATA/map/" + name + "/hma2.dat", c.colours);
            if (c.heights.empty()) std::remove(tree.path("DATA/map/" + name + "/hma1.dat").c_str());
            if (c.colours.empty()) std::remove(tree.path("DATA/map/" + name + "/hma2.dat").c_str());
            const uint64_t before = grid_checksum();
            map_load_terrain(name.c_str());
            EXPECT_EQ(grid_checksum(), before) << c.what;
            EXPECT_EQ(map_loaded, loaded) << c.what;
            EXPECT_EQ(map_size.width, 7) << c.what;
            EXPECT_EQ(map_size.height_read, 8) << c.what;
        }
    }
    map_load_terrain(nullptr);
    map_load_terrain("not-there");
    EXPECT_EQ(map_size.width, 7);
}

TEST_F(map_loader, WaterFramesAreRegisteredOnTheFirstMapOnly) {
    map_write("one", 2, 2);
    map_load_terrain("one");
    int32_t first[8];
    std::memcpy(first, water_frame_slots, sizeof first);
    for (int k = 0; k < 8; ++k) {
        ASSERT_GT(first[k], 0);
        EXPECT_STREQ(texture_names[first[k]], ("viz_fr" + std::to_string(k + 1) + ".tga").c_str());
    }
    const int32_t count = texture_count;
    map_load_terrain("one");
    EXPECT_EQ(texture_count, count);
    EXPECT_EQ(std::memcmp(first, water_frame_slots, sizeof first), 0);
}

// Where the object grid put its models: (slot, column, row) and the flags.
struct placement {
    int slot, column, row;
    uint8_t solid, tilted;
    float y;
};

void placement_expect(const placement& p, const char* what) {
    SCOPED_TRACE(testing::Message() << what << ": slot " << p.slot);
    const float* position = mesh_transform[p.slot][0].position;
    EXPECT_FLOAT_EQ(position[0], 4.0f * p.column);
    EXPECT_FLOAT_EQ(position[1], p.y);
    EXPECT_FLOAT_EQ(position[2], 4.0f * p.row);  // the stored frame: z not negated
    EXPECT_EQ(solid_flag[p.slot], p.solid);
    const bool inside = p.column >= 1 && p.column <= 1022 && p.row >= 1 && p.row <= 1022;
    if (inside) {
        EXPECT_EQ(cell_object_grid[(p.column + 1) * 1024 + p.row + 1], p.slot);
    }
}

TEST_F(map_loader, ObjectGridPlacesModelsOnTheirCells) {
    const struct {
        const char* what;
        std::string grid;
        std::vector<placement> placed;
    } cases[] = {
        // Row 0 of the grid stands on cell row 0, which no map fills: its ground is 0.
        {"flag 1: solid, grounded", "1ab\n", {{1001, 0, 0, 1, 0, 0.0f}}},
        {"short cell still counts as a column", "ab\t1ab\n", {{1001, 1, 0, 1, 0, 0.0f}}},
        {"one-character cell", "\n x\t1ab", {{1001, 1, 1, 1, 0, 16.0f}}},
        {"rows and columns", "\n\t\t0ab\n\t3cd\t\t\t4ab\n",
         {{1001, 2, 1, 0, 0, 16.0f}, {1002, 1, 2, 1, 1, 16.0f}, {1003, 4, 2, 0, 1, 0.0f}}},
        {"CR LF counts as one line end", "\r\n\t\t0ab\r\n\t3cd\t\t\t4ab\r\n",
         {{1001, 2, 1, 0, 0, 16.0f}, {1002, 1, 2, 1, 1, 16.0f}, {1003, 4, 2, 0, 1, 0.0f}}},
        {"a CR ends the row", "1ab\r\t1ab\n\t1ab", {{1001, 0, 0, 1, 0, 0.0f}, {1002, 1, 1, 1, 0, 16.0f}}},
        {"flags 5 then a letter keeps them", "5ab\tXab\n", {{1001, 0, 0, 1, 1, 0.0f}, {1002, 1, 0, 1, 1, 0.0f}}},
        {"a letter first: grounded, loose", "\n\tXab\n", {{1001, 1, 1, 0, 0, 16.0f}}},
        {"a missing model still takes its slot", "\n1zz\t2ab\n", {{1001, 0, 1, 1, 0, 16.0f}, {1002, 1, 1, 0, 1, 16.0f}}},
        {"a byte 0xFF ends the grid", "1ab\t\xff" "1ab\n1ab\n", {{1001, 0, 0, 1, 0, 0.0f}}},
        {"no line end at the end", "\n\n\n1cd", {{1001, 0, 3, 1, 0, 16.0f}}},
    };
    for (const auto& c : cases) {
        tables_reset();
        level_map_write("grid", c.grid);
        map_load_objects("grid");
        EXPECT_EQ(map_loaded, 1) << c.what;
        EXPECT_EQ(map_object_count, 1000 + int(c.placed.size())) << c.what;
        for (const placement& p : c.placed) placement_expect(p, c.what);
    }
    tables_reset();
    level_map_write("grid", "1ab\t1zz\t0cd\n");
    map_load_objects("grid");
    EXPECT_EQ(object_header[1001].loaded, 1);
    EXPECT_TRUE(mesh_holds(1001, 1, 5, 1));
    EXPECT_EQ(object_header[1002].loaded, 0);
    EXPECT_TRUE(mesh_holds(1003, 1, 6, 2));
}

TEST_F(map_loader, TiltedObjectsFollowTheSlopes) {
    // Heights rise with the row and the column: cell (i, j) is 130 + 2i + 4j.
    const auto at = [](int r, int k) { return pixel{uint8_t(130 + 2 * r + 4 * (16 - k)), 0, 0}; };
    tree.write("DATA/map/slope/hma1.dat", map_image(16, 16, at));
    tree.write("DATA/map/slope/hma2.dat", map_image(16, 16, at));
    tree.write("DATA/map/slope/hma3.dat", "\n\n\t\t\t2ab\t1ab\n\n\t\t4ab\n");
    mesh_transform[1002][0].rotation[0] = 123.0f;
    map_load_objects("slope");
    ASSERT_EQ(map_object_count, 1003);
    float y = -1, a = -1, b = -1;
    terrain_height_at(12.0f, -8.0f, &y, &a, &b);
    EXPECT_FLOAT_EQ(mesh_transform[1001][0].position[1], y);
    // Stored as 360 minus the wrapped slope: a slope of about -20 wraps to 340 and is
    // stored as 20.
    const float* r = mesh_transform[1001][0].rotation;
    float wrapped_a = a, wrapped_b = b;
    wrap_angle(&wrapped_a);
    wrap_angle(&wrapped_b);
    EXPECT_FLOAT_EQ(r[0], 360.0f - wrapped_a);
    EXPECT_FLOAT_EQ(r[1], 360.0f);
    EXPECT_FLOAT_EQ(r[2], 360.0f - wrapped_b);
    EXPECT_LT(a, -15.0f);
    EXPECT_LT(b, -10.0f);
    // Not tilted: the placement's rotation is left alone.
    EXPECT_EQ(mesh_transform[1002][0].rotation[0], 123.0f);
    // Tilted but not grounded: no slopes were asked for, so the rotation is level.
    EXPECT_FLOAT_EQ(mesh_transform[1003][0].rotation[0], 360.0f);
    EXPECT_FLOAT_EQ(mesh_transform[1003][0].position[1], 0.0f);
}

TEST_F(map_loader, LongLinesNamesAndAFullTableStopCleanly) {
    // A line of more than 8189 characters: its first 8189 are read, the last cell placed
    // if long enough, and nothing after it.
    std::string row;
    while (row.size() < 8186) row += "0\t";
    row += "1ab";  // characters 8187..8189
    level_map_write("long", row + "XXXX\n1ab\n");
    map_load_objects("long");
    EXPECT_EQ(map_object_count, 1001);
    EXPECT_FLOAT_EQ(mesh_transform[1001][0].position[0], 4.0f * (8186 / 2));
    EXPECT_FLOAT_EQ(mesh_transform[1001][0].position[2], 0.0f);

    // Exactly 8189 characters and a line feed: the next line is read too.
    tables_reset();
    level_map_write("exact", row + "\n1ab\n");
    map_load_objects("exact");
    EXPECT_EQ(map_object_count, 1002);
    EXPECT_FLOAT_EQ(mesh_transform[1002][0].position[2], 4.0f);

    // A name of 240 characters does not fit the model path: no slot is used for it.
    tables_reset();
    const std::string long_name(240, 'q');
    level_map_write("names", "1" + long_name + "\t1ab\n");
    map_load_objects("names");
    EXPECT_EQ(map_object_count, 1001);
    EXPECT_FLOAT_EQ(mesh_transform[1001][0].position[0], 4.0f);

    // The map objects stop below the animation scratch slot.
    tables_reset();
    map_object_count = map_object_last - 1;
    level_map_write("full", "1ab\t1ab\t1ab\n");
    map_load_objects("full");
    EXPECT_EQ(map_object_count, map_object_last);
    EXPECT_EQ(object_header[map_object_last].loaded, 1);
    EXPECT_EQ(object_header[map_object_last + 1].loaded, 0);
    remove_map_objects();
}

TEST_F(map_loader, MissingObjectGridLoadsTheTerrainOnly) {
    map_write("bare", 4, 4);
    map_load_objects("bare");
    EXPECT_EQ(map_loaded, 1);
    EXPECT_EQ(map_size.width, 4);
    EXPECT_EQ(map_object_count, 1000);
}

TEST_F(map_loader, RemovalTakesEveryMapObjectHighestFirst) {
    ASSERT_EQ(glm_load("../DATA/glm/ab.glm", 1000), 1);  // not a map object
    level_map_write("grid", "\t1ab\t1cd\n\t0ab\n");
    map_load_objects("grid");
    ASSERT_EQ(map_object_count, 1003);
    cell_texture_grid[2053] = 9;
    cell_texture_grid[cell_grid_side * cell_grid_side - 1] = 3;
    remove_map_objects();
    EXPECT_EQ(map_loaded, 0);
    EXPECT_EQ(map_object_count, 1000);
    for (int s = 1001; s <= 1003; ++s) EXPECT_EQ(object_header[s].loaded, 0) << s;
    EXPECT_EQ(object_header[1000].loaded, 1);
    EXPECT_EQ(solid_flag[1001], 0);
    EXPECT_EQ(cell_texture_grid[2053], 0);
    EXPECT_EQ(cell_texture_grid[cell_grid_side * cell_grid_side - 1], 0);
    // Nothing above 1000: nothing is removed.
    remove_map_objects();
    EXPECT_EQ(object_header[1000].loaded, 1);
    EXPECT_EQ(map_object_count, 1000);
}

TEST_F(map_loader, SwitchPutsThePlayerOnACellCountedFromOne) {
    level_map_write("grid", "\t\t1ab\n");
    map_load_objects("grid");
    ASSERT_EQ(cell_object_grid[3 * 1024 + 1], 0);  // row 0 is not entered
    cell_object_grid[5 * 1024 + 7] = 1001;
    cell_texture_grid[77] = 4;
    map_counters = {};
    for (int k = 0; k < 6; ++k) map_counters.value[k] = 7;
    map_counters.count = 3;
    map_counters.companion = 5;

    ASSERT_EQ(map_switch(12, "elsewhere", 1.0f, 1.0f), 1);
    EXPECT_EQ(map_loaded, 0);  // the new map is not loaded
    EXPECT_EQ(map_id, 12);
    EXPECT_EQ(map_object_count, 1000);
    EXPECT_EQ(object_header[1001].loaded, 0);
    EXPECT_EQ(cell_object_grid[5 * 1024 + 7], 0);
    EXPECT_EQ(cell_texture_grid[77], 0);
    for (int k = 0; k <= 3; ++k) EXPECT_EQ(map_counters.value[k], 0) << k;
    EXPECT_EQ(map_counters.value[4], 7);
    EXPECT_EQ(map_counters.count, 0);
    EXPECT_EQ(map_counters.companion, 0);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(mesh_transform[200][0].position[a], 0.0f);

    // Cell (3, 5): the player at stored (8, 0, 16), the eye snapped 4 above it looking at
    // the point 3 above it.
    player_object = 250;
    step_rate = 40.0;
    ASSERT_EQ(map_switch(0, "", 3.0f, 5.0f), 1);
    const float* p = mesh_transform[250][0].position;
    EXPECT_FLOAT_EQ(p[0], 8.0f);
    EXPECT_FLOAT_EQ(p[1], 0.0f);
    EXPECT_FLOAT_EQ(p[2], 16.0f);
    EXPECT_DOUBLE_EQ(camera_position[0], -8.0);  // eye form of world (8, 4, -16)
    EXPECT_DOUBLE_EQ(camera_position[1], -4.0);
    EXPECT_DOUBLE_EQ(camera_position[2], -16.0);
    EXPECT_DOUBLE_EQ(camera_look_point[0], 8.0);  // look form of world (8, 3, -16)
    EXPECT_DOUBLE_EQ(camera_look_point[1], -3.0);
    EXPECT_DOUBLE_EQ(camera_look_point[2], -16.0);
    EXPECT_EQ(map_id, 0);

    // A cell that is not a number changes nothing.
    map_loaded = 1;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(map_switch(5, "x", bad, 2.0f), 0);
        EXPECT_EQ(map_switch(5, "x", 2.0f, bad), 0);
    }
    EXPECT_EQ(map_loaded, 1);
    EXPECT_EQ(map_id, 0);
    EXPECT_FLOAT_EQ(p[0], 8.0f);
}

}  // namespace
