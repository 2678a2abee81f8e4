// The map, ground texture, shader and music commands: each request text against the
// table change it must make, and the refusals that must change nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/engine_state.h"
#include "core/files.h"
#include "core/music.h"
#include "core/texture_registry.h"
#include "command_fixtures.h"
#include "show/command_file/command_file.h"
#include "show/command_file/map_commands.h"
#include "core/map_loader.h"
#include "core/player.h"
#include "core/terrain_queries.h"
#include "graphics/terrain.h"
#include "support/test_support.h"

namespace {

// A WAV file of silence, 16-bit stereo at 44100 Hz, that the music player can load.
std::string wav_silence(uint32_t frames) {
    std::string out;
    auto word32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    auto word16 = [&](uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    // Each frame holds two 16-bit samples, so it takes 4 bytes; 4410 frames give 17640 bytes of
    // data, a tenth of a second at 44100 Hz.
    const uint32_t data = frames * 4;
    out += "RIFF";
    // The RIFF size counts everything after its own 8 bytes: the 36 header bytes that follow plus
    // the data.
    word32(36 + data);
    out += "WAVEfmt ";
    // A PCM fmt chunk is 16 bytes long; channel count 2 follows the format tag.
    word32(16);
    word16(1);  // PCM
    word16(2);
    word32(44100);
    // Byte rate is the sample rate times the 4-byte block, and the block alignment of 4 and 16
    // bits per sample follow it.
    word32(44100 * 4);
    word16(4);
    word16(16);
    out += "data";
    word32(data);
    out.append(data, '\0');
    return out;
}

// Every value these commands write, to see that a refusal leaves all of them alone.
struct map_values {
    uint8_t loaded;
    int32_t id;
    float range, distance;
    uint8_t transparency, reflection;
    int32_t tiling;
    float tiling_float;
    texture_slot current;
    int32_t textures;
    float player[3];
    uint32_t program;

    // Reads the globals straight from the engine, so two snapshots taken around a command show any
    // write it made.
    static map_values now() {
        map_values v;
        v.loaded = map_loaded;
        v.id = map_id;
        v.range = terrain_range;
        v.distance = draw_distance;
        v.transparency = ground_transparency_on;
        v.reflection = terrain_reflection_on;
        v.tiling = terrain_tiling;
        v.tiling_float = terrain_tiling_float;
        v.current = current_texture;
        v.textures = texture_count;
        // The player position is copied as raw bytes and compared with memcmp, so a refusal that
        // wrote a NaN or a negative zero is still caught.
        std::memcpy(v.player, mesh_transform[player_object][0].position, sizeof v.player);
        v.program = shader_slots[5].program;
        return v;
    }
    bool operator==(const map_values& o) const {
        return loaded == o.loaded && id == o.id && range == o.range && distance == o.distance &&
               transparency == o.transparency && reflection == o.reflection && tiling == o.tiling &&
               tiling_float == o.tiling_float && current == o.current && textures == o.textures &&
               std::memcmp(player, o.player, sizeof player) == 0 && program == o.program;
    }
};

// A fresh texture registry in a fresh data tree, working in bin/; the switches back at
// their start values afterwards.
struct map_commands : testing::Test {
    temp_tree tree;
    working_directory here{tree.bin()};
    map_commands() { texture_registry_clear(); }
    // The commands write process-wide globals, so each test puts them back at their start values
    // for the next one.
    ~map_commands() override {
        texture_registry_clear();
        unpacked_files_delete_all();
        map_loaded = 0;
        map_id = 0;
        terrain_range = 64;
        draw_distance = 400;
        ground_transparency_on = 1;
        terrain_reflection_on = 1;
        terrain_tiling = 4;
        terrain_tiling_float = 4;
        current_texture = 0;
        std::memset(cell_texture_grid, 0, sizeof cell_texture_grid);
        std::memset(mesh_transform[player_object], 0, sizeof mesh_transform[player_object]);
    }
};

}  // namespace

TEST_F(map_commands, TerrainSwitchesRangeAndDrawDistance) {
    const struct {
        const char* text;
        uint8_t loaded;
        float range, distance;
        uint8_t transparency, reflection;
    } cases[] = {
        {"KC\n1\n16\n0\n1\n", 1, 16, 64, 0, 1},
        {"KC\n0\n64\n7\n0\n", 0, 64, 256, 1, 0},
        {"KC\n257\n0\n1\n-1\n", 1, 0, 0, 1, 1},  // only the low 8 bits of L1 count
        {"KC\n256\n2147483647\n0\n0\n", 0, 2147483647.0f, 4 * 2147483647.0f, 0, 0},
    };
    // In the first case the draw distance comes out as four times the range, 4 * 16 = 64. In the
    // second, a transparency of 7 is stored as 1, so any nonzero switch value is kept as 1.
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.text), command_done) << c.text;
        EXPECT_EQ(map_loaded, c.loaded) << c.text;
        EXPECT_EQ(terrain_range, c.range) << c.text;
        EXPECT_EQ(draw_distance, c.distance) << c.text;
        EXPECT_EQ(ground_transparency_on, c.transparency) << c.text;
        EXPECT_EQ(terrain_reflection_on, c.reflection) << c.text;
    }

    // Tiling is kept twice, as an integer and as a float, and one command must set both.
    EXPECT_EQ(run("PC\n8\n"), command_done);
    EXPECT_EQ(terrain_tiling, 8);
    EXPECT_EQ(terrain_tiling_float, 8.0f);
}

TEST_F(map_commands, MapSwitchPutsThePlayerOnTheCellAndHidesTheTerrain) {
    map_loaded = 1;
    map_id = 5;
    // A map switch clears the loaded flag and the map id even though the map was marked as loaded
    // with id 5. Cell (3, 2) is counted from one and spaced 4 apart: (3 - 1) * 4 = 8 and (2 - 1) *
    // 4 = 4, with the height left at 0.
    EXPECT_EQ(run("SA\nmars\n3\n2\n"), command_done);
    EXPECT_EQ(map_loaded, 0);
    EXPECT_EQ(map_id, 0);
    const float* stored = mesh_transform[player_object][0].position;
    EXPECT_EQ(stored[0], 8.0f);
    EXPECT_EQ(stored[1], 0.0f);
    EXPECT_EQ(stored[2], 4.0f);

    // Cell (1, 1) is the origin, which shows the count starts at one.
    EXPECT_EQ(run("SA\nmars\n1\n1\n"), command_done);
    EXPECT_EQ(stored[0], 0.0f);
    EXPECT_EQ(stored[2], 0.0f);
}

TEST_F(map_commands, GroundTexturesGoToTheGroundAndTheirCell) {
    // The new texture is expected in the slot just past the current count, and it also becomes the
    // current texture.
    const int next = texture_count + 1;
    EXPECT_EQ(run("OC\nground.tga\n"), command_done);
    EXPECT_EQ(current_texture, next);
    EXPECT_STREQ(texture_names[next], "ground.tga");

    EXPECT_EQ(run("QC\ncell.tga\n2\n5\n"), command_done);
    // Cell (2, 5) is held at 2 * 1024 + 5 = 2053, so the grid is indexed as column times the side
    // plus row.
    EXPECT_EQ(cell_texture_grid[2053], next + 1);
    // A name already registered reuses its slot, so the count grows only by the one for cell.tga.
    EXPECT_EQ(run("QC\nground.tga\n1023\n1023\n"), command_done);
    EXPECT_EQ(cell_texture_grid[cell_grid_side * cell_grid_side - 1], next);
    EXPECT_EQ(texture_count, next + 1);
}

TEST_F(map_commands, ShaderBuildNeedsShadersAndItsSources) {
    // The shader switch is global; it is saved and put back so other tests see it unchanged.
    const uint8_t had_shaders = HW_SH;
    HW_SH = 0;
    EXPECT_EQ(run("IC\nvcells.vs\nvcells.ps\n5\n"), command_refused);
    // With shaders, a missing source leaves the slot as it was, before any GL call.
    HW_SH = 1;
    // A refused build leaves slot 5 with program 0.
    EXPECT_EQ(run("IC\nnone.vs\nnone.ps\n5\n"), command_refused);
    EXPECT_EQ(shader_slots[5].program, 0u);
    HW_SH = had_shaders;
}

TEST_F(map_commands, MusicWithSoundOffPlaysNothing) {
    const uint8_t had_sound = sound_on;
    sound_on = 0;
    // With sound off the command still reports done, but it must open nothing.
    EXPECT_EQ(run("DA\n..\\DATA\\aud\\x.ogg\n257\n"), command_done);
    for (auto* slot : music_slots) EXPECT_EQ(slot, nullptr);
    sound_on = had_sound;
}

TEST_F(map_commands, MusicNameTakesSlashesAndTheSlotItsLowBits) {
    tree.write("DATA/aud/x.wav", wav_silence(4410));
    const uint8_t had_sound = sound_on;
    music_close();
    sound_on = 1;
    // The SDL disk driver writes the output into a file, so the music can open without a sound
    // device.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", tree.path("audio.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    // Slot 257 keeps its low 8 bits, which gives slot 1.
    EXPECT_EQ(run("DA\n..\\DATA\\aud\\x.wav\n257\n"), command_done);
    EXPECT_NE(music_slots[1], nullptr);
    music_close();
    sound_on = had_sound;
}

TEST(music_command, EachProgramsNameFormAndSlotRange) {
    // Linux: '\\' becomes '/', handles 0..63. Windows: the name as written, any slot byte
    // (it names the MCI device). Both keep only the low 8 bits of the slot.
    const struct {
        const char* text;
        bool windows;
        int result;
        const char* name;
        int32_t slot;
    } cases[] = {
        {"DA\n..\\DATA\\aud\\x.ogg\n257\n", false, 0, "../DATA/aud/x.ogg", 1},
        {"DA\n..\\DATA\\aud\\x.mp3\n257\n", true, 0, "..\\DATA\\aud\\x.mp3", 1},
        {"DA\nx y.mp3\n63\n", false, 0, "x y.mp3", 63},
        {"DA\nx.mp3\n64\n", false, 1, "", 0},
        {"DA\nx.mp3\n64\n", true, 0, "x.mp3", 64},
        {"DA\nx.mp3\n-1\n", false, 1, "", 0},
        {"DA\nx.mp3\n-1\n", true, 0, "x.mp3", 255},
        {"DA\nx.mp3\n256\n", true, 0, "x.mp3", 0},
        {"DA\n", true, 0, "", 0},
    };
    for (const auto& c : cases) {
        command_request request;
        command_request_read(reinterpret_cast<const unsigned char*>(c.text), strlen(c.text), &request);
        // These values mark the outputs, so a refused request can be shown to have written neither
        // of them.
        char name[command_line_size] = "untouched";
        int32_t slot = -7;
        const platform_form form = c.windows ? platform_windows : platform_linux;
        // A result of 1 is a refusal. On Linux the slot must lie in 0..63; on Windows every byte
        // value passes. A request with no fields at all passes with an empty name and slot 0.
        ASSERT_EQ(music_command_prepare(&request, form, name, &slot), c.result) << c.text << c.windows;
        if (c.result != 0) {
            EXPECT_STREQ(name, "untouched");
            EXPECT_EQ(slot, -7);
            continue;
        }
        EXPECT_STREQ(name, c.name) << c.text;
        EXPECT_EQ(slot, c.slot) << c.text;
    }
}

TEST_F(map_commands, RefusalsChangeNothing) {
    // Values are moved off their start values first, so a refusal that reset them would differ
    // from the snapshot.
    run("KC\n1\n16\n0\n0\n");
    run("PC\n6\n");
    run("OC\nground.tga\n");
    // The list covers a negative range, a zero or negative tiling, cells that are not finite or do
    // not fit a float, cells outside the texture grid, shader slots outside 0..127, and music
    // slots 64 and above.
    const map_values before = map_values::now();
    const char* const refused[] = {
        "KC\n0\n-1\n1\n1\n",         // a negative range
        "KC\n0\n-2147483648\n1\n1\n",
        "PC\n0\n",                   // the renderer divides by the tiling
        "PC\n-4\n",
        "SA\nmars\nnan\n1\n",        // cells must be finite numbers
        "SA\nmars\n1\ninf\n",
        "SA\nmars\n1e39\n1\n",       // beyond single precision
        "QC\ncell.tga\n1024\n0\n",   // cells outside the grid register nothing
        "QC\ncell.tga\n0\n1024\n",
        "QC\ncell.tga\n-1\n5\n",
        "QC\ncell.tga\n5\n-2147483648\n",
        "IC\nvcells.vs\nvcells.ps\n128\n",
        "IC\nvcells.vs\nvcells.ps\n-1\n",
        "DA\nx.ogg\n64\n",           // no music handle 64..255
        "DA\nx.ogg\n-1\n",
    };
    for (const char* text : refused) {
        EXPECT_EQ(run(text), command_refused) << text;
        EXPECT_TRUE(map_values::now() == before) << text;
    }
    // No command in this test places a cell texture successfully, so every grid entry must still
    // be 0.
    for (int k = 0; k < cell_grid_side * cell_grid_side; ++k)
        ASSERT_EQ(cell_texture_grid[k], 0) << k;
}
