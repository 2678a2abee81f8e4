// Every loader given a name that is no regular file: devices, named pipes, sockets,
// folders and links to devices, under their own names and in the data folders. Each
// must answer as for a missing file and return, without opening or reading the thing
// (a pipe or a serial port would hold it for good, /dev/zero would feed it forever),
// and the Windows music layer must hand MCI no such name either.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_state.h"
#include "core/files.h"
#include "core/image_readers.h"
#include "core/map_loader.h"
#include "core/model_loader.h"
#include "core/music.h"
#include "core/texture_registry.h"
#include "graphics/shaders.h"
#include "image_fixtures.h"
#include "model_fixtures.h"
#include "platform/win32/music_mci.h"
#include "platform/win32/win32_api.h"
#include "nonregular_file_fixtures.h"
#include "support/test_support.h"

namespace {

// The special entries every data folder gets, by the base of their names.
const char* const special_bases[] = {"pipe", "folder", "zero", "random", "socket"};

class DataFileKinds : public testing::Test {
protected:
    void SetUp() override {
        pool_ready();
        models_reset();
        texture_registry_clear();
        for (const char* folder : {"glm", "tex", "aud", "shd"}) tree.write(std::string("DATA/") + folder + "/.keep", "");
        for (const auto& [folder, ending] : {std::pair<const char*, const char*>{"glm", ".glm"},
                                             {"tex", ".tga"},
                                             {"tex", ".bmp"},
                                             {"aud", ".ogg"},
                                             {"shd", ".vs"}})
            special_make(std::string("DATA/") + folder + "/", ending);
        cwd = new working_directory(tree.bin());
    }
    void TearDown() override {
        delete cwd;
        models_reset();
        texture_registry_clear();
    }

    // The entry of the kind that `base` names, at `path`.
    void special_one(const std::string& base, const std::string& path) {
        bool made = false;
        if (base == "pipe") made = nonregular.pipe(path);
        if (base == "folder") made = nonregular_files::folder(path);
        if (base == "zero") made = nonregular_files::link(path, "/dev/zero");
        if (base == "random") made = nonregular_files::link(path, "/dev/urandom");
        if (base == "socket") made = nonregular.socket(path);
        ASSERT_TRUE(made) << path;
    }

    // pipe<ending>, folder<ending>, ... in the folder (relative to the tree).
    void special_make(const std::string& folder, const std::string& ending) {
        for (const char* base : special_bases) special_one(base, tree.path(folder) + base + ending);
    }

    // The names a request could give for those entries: bare (found in the data folder
    // by the loaders that search it), by their path from bin/ in both separator forms,
    // and the devices themselves.
    static std::vector<std::string> names_for(const std::string& folder, const std::string& ending,
                                              bool bare = true) {
        std::vector<std::string> names;
        for (const char* base : special_bases) {
            if (bare) names.push_back(base + ending);
            names.push_back("../DATA/" + folder + "/" + base + ending);
            names.push_back("..\\DATA\\" + folder + "\\" + base + ending);
        }
        for (const std::string& device : device_paths()) names.push_back(device);
        return names;
    }

    temp_tree tree;
    nonregular_files nonregular;
    working_directory* cwd = nullptr;
};

}  // namespace

TEST_F(DataFileKinds, ModelsLeaveTheSlotAsItWas) {
    tree.write("DATA/glm/good.glm", glm_mesh(2, 1));
    ASSERT_EQ(glm_load("good.glm", 300), 1);
    for (const std::string& name : names_for("glm", ".glm")) {
        SCOPED_TRACE(name);
        EXPECT_EQ(glm_load(name.c_str(), 300), 0);
        EXPECT_EQ(object_header[300].loaded, 1);
        EXPECT_EQ(object_header[300].mesh_count, 1);
        EXPECT_TRUE(mesh_holds(300, 1, 1, 2));
        EXPECT_EQ(glm_load(name.c_str(), 301), 0);
        EXPECT_EQ(object_header[301].loaded, 0);
    }
}

// A model whose frame files and texture lines name such entries loads without them: no
// animation, and texture slots that hold no texture.
TEST_F(DataFileKinds, FrameFilesAndTextureLinesCountAsMissing) {
    std::string model;
    // Texture lines are the names with an image ending.
    const std::vector<std::string> textures = {"pipe.tga", "zero.tga", "random.bmp", "folder.bmp", "socket.tga",
                                               "..\\DATA\\tex\\pipe.bmp", "../DATA/tex/zero.tga"};
    for (size_t k = 0; k < textures.size(); ++k) model += textures[k] + "\n" + glm_mesh(1, static_cast<float>(k + 1));
    const int meshes = static_cast<int>(textures.size());
    for (const char* base : special_bases) {
        const std::string name = std::string("framed_") + base + ".glm";
        tree.write("DATA/glm/" + name, model);
        const std::string frame = tree.path("DATA/glm/" + name + ".0");
        special_one(base, frame);

        SCOPED_TRACE(name);
        models_reset();
        ASSERT_EQ(glm_load(name.c_str(), 310), 1);
        EXPECT_EQ(object_header[310].mesh_count, meshes);
        EXPECT_EQ(keyframe_counts[310], 0);
        for (int m = 1; m <= meshes; ++m) {
            const int64_t slot = mesh_record[310][m].primary_texture;
            EXPECT_EQ(slot, texture_register(textures[m - 1].c_str())) << textures[m - 1];
            EXPECT_GT(slot, texture_reserved_count) << textures[m - 1];
            EXPECT_EQ(texture_ids[slot], 0) << textures[m - 1];
        }
    }
}

TEST_F(DataFileKinds, TexturesAreNotFoundAndImagesNotRead) {
    std::vector<std::string> names = names_for("tex", ".tga");
    for (const std::string& name : names_for("tex", ".bmp")) names.push_back(name);
    char found[512];
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(texture_path_find(name.c_str(), found, sizeof found), 0);
        const texture_slot slot = texture_register(name.c_str());
        EXPECT_GT(slot, texture_reserved_count);
        EXPECT_EQ(texture_ids[slot], 0);
        image_data image{};
        EXPECT_EQ(tga_read(name.c_str(), &image), 0);
        EXPECT_EQ(bmp_read(name.c_str(), 0, &image), 0);
        EXPECT_EQ(bmp_read(name.c_str(), 1, &image), 0);
        EXPECT_EQ(image.pixels, nullptr);
    }
    // Nothing was unpacked or listed on the way.
    EXPECT_EQ(unpacked_file_list.count, 0);
}

namespace {

// A 2 x 2 map image as the map loader reads it: the 54-byte header with the data offset
// at 10, the width at 18 and the height at 22, then the pixels.
std::string map_image() {
    std::string out(54, '\0');
    out[0] = 'B';
    out[1] = 'M';
    out[10] = 54;
    out[18] = 2;
    out[22] = 2;
    return out + std::string(2 * 2 * 3, '\x40');
}

}  // namespace

// A map whose height or colour image is such an entry loads no terrain, and one whose
// object grid is places no object; the other files of each map are sound.
TEST_F(DataFileKinds, MapsAreNotLoaded) {
    struct map_case {
        std::string name;
        bool terrain;  // the terrain loads (only the object grid is special)
    };
    std::vector<map_case> cases;
    const char* const files[] = {"hma1.dat", "hma2.dat", "hma3.dat"};
    for (int special_file = 0; special_file < 3; ++special_file) {
        for (const char* base : special_bases) {
            const std::string name = std::string(base) + "_" + std::to_string(special_file + 1);
            const std::string folder = "DATA/map/" + name + "/";
            for (int k = 0; k < 2; ++k) {
                if (k != special_file) tree.write(folder + files[k], map_image());
            }
            tree.write(folder + ".keep", "");
            special_one(base, tree.path(folder + files[special_file]));
            cases.push_back({name, special_file == 2});
        }
    }
    // All three files as links to one device.
    int devices = 0;
    for (const std::string& device : device_paths()) {
        const std::string name = "device" + std::to_string(devices++);
        tree.write("DATA/map/" + name + "/.keep", "");
        for (const char* file : files) ASSERT_TRUE(nonregular_files::link(tree.path("DATA/map/" + name + "/" + file), device));
        cases.push_back({name, false});
    }

    const int32_t objects_before = map_object_count;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map_loaded = 0;
        map_size = map_size_record{7, 9, 7, 9};
        map_load_objects(c.name.c_str());
        EXPECT_EQ(map_loaded, c.terrain ? 1 : 0);
        EXPECT_EQ(map_size.width, c.terrain ? 2 : 7);
        EXPECT_EQ(map_size.height, c.terrain ? 2 : 9);
        EXPECT_EQ(map_object_count, objects_before);
    }
    map_loaded = 0;
}

TEST_F(DataFileKinds, ShaderSourcesAreMissing) {
    // The shader reader reads a file by its size; a pipe must not even be opened.
    ASSERT_TRUE(nonregular_files::lone_pipe(tree.path("DATA/shd/lone.ps")));
    std::vector<std::string> names = names_for("shd", ".vs", false);
    names.push_back("..\\DATA\\shd\\lone.ps");
    for (const std::string& name : names) {
        char* text = shader_source_load(name.c_str());
        EXPECT_EQ(text, nullptr) << name;
        free(text);
    }
}

TEST_F(DataFileKinds, MusicIsNotLoaded) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sound_on = 1;
    std::vector<std::string> names = names_for("aud", ".ogg");
    // An mp3 name plays the Ogg file of the same name.
    for (const char* base : special_bases) names.push_back(std::string(base) + ".mp3");
    for (const std::string& name : names) {
        EXPECT_EQ(music_play(name.c_str(), 1, 0), 1) << name;
        EXPECT_EQ(music_slots[1], nullptr) << name;
    }
    music_close();
}

// The Windows program's music: a reserved device name, in the folder or beside the
// program and even where a file of that name exists here, every special entry and an
// empty file are missing: the slot is closed and MCI is asked to open nothing.
TEST_F(DataFileKinds, WindowsMusicHandsMciNoDevice) {
    std::vector<std::string> names = {"COM1.mp3", "aux.wav", "COM1 .mp3", "NUL.mid", "LPT2.ogg", "CON.mp3",
                                      "..\\DATA\\aud\\COM2.ogg"};
    for (const std::string& name : names) {
        const std::string element = name.substr(name.rfind('\\') + 1);
        tree.write("bin/" + element, "music");
        tree.write("DATA/aud/" + element, "music");
    }
    for (const char* base : special_bases) {
        names.push_back(std::string(base) + ".ogg");
        names.push_back(std::string("..\\DATA\\aud\\") + base + ".ogg");
    }
    // Nor an empty file, or a kernel file of no length (MCI would wait reading one).
    tree.write("DATA/aud/empty.mp3", "");
    kernel_file kernel("music");
    ASSERT_TRUE(nonregular_files::link(tree.path("DATA/aud/kernel.mp3"), kernel.path));
    for (const char* name : {"empty.mp3", "kernel.mp3", "..\\DATA\\aud\\kernel.mp3"}) names.push_back(name);
    tree.write("DATA/aud/x.mp3", "music");
    win32::mci_audio_set(0);
    sound_on = 1;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        win32::mci_devices_reset();
        win32::call_log_clear();
        EXPECT_EQ(win32::music_play(name.c_str(), 1, 0), 1);
        ASSERT_EQ(win32::call_log_count(), 1);
        EXPECT_STREQ(win32::call_log_entry(0)->text, "close 1");
        EXPECT_EQ(win32::music_mci_open(name.c_str(), "2"), 0);
        EXPECT_EQ(win32::call_log_count(), 1);
    }
    // A plain file beside them still opens.
    win32::call_log_clear();
    EXPECT_EQ(win32::music_play("x.mp3", 1, 0), 0);
    EXPECT_EQ(win32::call_log_count(), 3);
    win32::mci_devices_reset();
}

namespace {

// A loader and the files it reads (relative to the tree), with bytes it takes as data
// when it reads them; `loads` says whether it did.
struct loader_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    bool (*loads)(const temp_tree& tree);
};

std::vector<loader_case> loader_cases() {
    return {
        {"model", {{"DATA/glm/bounded.glm", glm_mesh(2, 1)}},
         [](const temp_tree&) {
             models_reset();
             return glm_load("bounded.glm", 320) == 1 && mesh_holds(320, 1, 1, 2);
         }},
        {"tga", {{"DATA/tex/bounded.tga", as_string(tga_file(2, 2, 2, 24, grid_pixels(2, 3)))}},
         [](const temp_tree&) {
             image_data image{};
             const bool read = tga_read("../DATA/tex/bounded.tga", &image) == 1;
             image_free(&image);
             return read;
         }},
        {"bmp", {{"DATA/tex/bounded.bmp", as_string(bmp_file(2, 2, 26, grid_pixels(2, 3)))}},
         [](const temp_tree&) {
             image_data image{};
             const bool read = bmp_read("../DATA/tex/bounded.bmp", 0, &image) == 1;
             image_free(&image);
             return read;
         }},
        {"shader", {{"DATA/shd/bounded.vs", "void main() { gl_Position = ftransform(); }\n"}},
         [](const temp_tree&) {
             char* text = shader_source_load("..\\DATA\\shd\\bounded.vs");
             free(text);
             return text != nullptr;
         }},
        {"map",
         {{"DATA/map/bounded/hma1.dat", map_image()}, {"DATA/map/bounded/hma2.dat", map_image()},
          {"DATA/map/bounded/hma3.dat", "0\t\n"}},
         [](const temp_tree&) {
             map_loaded = 0;
             map_load_objects("bounded");
             const bool loaded = map_loaded == 1;
             map_loaded = 0;
             return loaded;
         }},
        {"copy", {{"DATA/copied", "bytes to copy"}},
         [](const temp_tree& tree) {
             remove(tree.path("DATA/copy").c_str());
             file_copy("../DATA/copied", "../DATA/copy");
             return file_read(tree.path("DATA/copy")) == "bytes to copy";
         }},
    };
}

}  // namespace

// Each loader takes its files as data when they are regular files, and reads nothing of
// the same bytes from a kernel file that reports no length, nor of the page map, which
// would give 8 bytes for every page of the address space: all of that reads as empty.
TEST_F(DataFileKinds, KernelFilesOfNoLengthReadAsEmptyInEveryLoader) {
    for (const loader_case& c : loader_cases()) {
        SCOPED_TRACE(c.name);
        for (const auto& [relative, bytes] : c.files) tree.write(relative, bytes);
        EXPECT_TRUE(c.loads(tree)) << "the regular files";

        std::vector<std::unique_ptr<kernel_file>> held;
        for (const auto& [relative, bytes] : c.files) {
            held.push_back(std::make_unique<kernel_file>(bytes));
            ASSERT_FALSE(held.back()->path.empty());
            remove(tree.path(relative).c_str());
            ASSERT_TRUE(nonregular_files::link(tree.path(relative), held.back()->path));
        }
        EXPECT_FALSE(c.loads(tree)) << "kernel files holding the same bytes";

        for (const auto& file : c.files) {
            remove(tree.path(file.first).c_str());
            ASSERT_TRUE(nonregular_files::link(tree.path(file.first), "/proc/self/pagemap"));
        }
        // A read past its length would never end.
        const step_deadline deadline(std::string("the ") + c.name + " load of the page map");
        EXPECT_FALSE(c.loads(tree)) << "the page map";
    }
}

// There is no cap on the length: a model and an image of some megabytes load whole.
TEST_F(DataFileKinds, FilesOfMegabytesLoadWhole) {
    const int triangles = 60000;
    const std::string model = glm_mesh(triangles, 3);
    ASSERT_GT(model.size(), size_t{4} << 20);
    tree.write("DATA/glm/large.glm", model);
    ASSERT_EQ(glm_load("large.glm", 321), 1);
    EXPECT_TRUE(mesh_holds(321, 1, 3, triangles));

    const int side = 1024;
    tree.write("DATA/tex/large.tga", as_string(tga_file(2, side, side, 32, grid_pixels(side, 4))));
    image_data image{};
    ASSERT_EQ(tga_read("../DATA/tex/large.tga", &image), 1);
    ASSERT_EQ(image.width, side);
    ASSERT_EQ(image.height, side);
    // The last texel, (row 1023, column 1023) of the file: R 7, G = column, B = row, A 200.
    const uint8_t* last = image.pixels + (static_cast<size_t>(side) * side - 1) * 4;
    EXPECT_EQ(last[0], 7);
    EXPECT_EQ(last[1], (side - 1) & 0xFF);
    EXPECT_EQ(last[2], (side - 1) & 0xFF);
    EXPECT_EQ(last[3], 200);
    image_free(&image);
}
