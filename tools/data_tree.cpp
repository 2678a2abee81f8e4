// Lays out the data tree and runs every part of the generator. The music, the slowest
// part, is synthesized on threads of its own while the pictures and models are made.
#include "tools/data_tree.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "tools/glm_writer.h"
#include "tools/image_writer.h"
#include "tools/music_writer.h"

namespace fs = std::filesystem;

namespace {

int folders_create(const data_tree_folders& folders) {
    int failures = 0;
    for (const std::string* folder : {&folders.glm, &folders.tex, &folders.engine, &folders.map, &folders.shd,
                                      &folders.aud, &folders.info}) {
        std::error_code error;
        fs::create_directories(*folder, error);
        if (error) {
            std::fprintf(stderr, "make_data_tree: cannot create %s\n", folder->c_str());
            ++failures;
        }
    }
    return failures;
}

// The engine builds its standard shader slots from DATA/shd; the sources live in the
// repository's data folder.
int shaders_copy(const std::string& source_dir, const std::string& target_dir) {
    std::error_code error;
    if (!fs::is_directory(source_dir, error)) return 0;
    int failures = 0;
    // Stepped with error codes: the generator reports failures, it never throws.
    for (fs::directory_iterator it(source_dir, error), end; !error && it != end; it.increment(error)) {
        const fs::directory_entry& entry = *it;
        const std::string ext = entry.path().extension().string();
        std::error_code kind_error;
        if (!entry.is_regular_file(kind_error) || (ext != ".vs" && ext != ".ps")) continue;
        std::error_code copy_error;
        fs::copy_file(entry.path(), fs::path(target_dir) / entry.path().filename(),
                      fs::copy_options::overwrite_existing, copy_error);
        if (copy_error) {
            std::fprintf(stderr, "make_data_tree: cannot copy %s\n", entry.path().c_str());
            ++failures;
        }
    }
    if (error) {
        std::fprintf(stderr, "make_data_tree: cannot read %s\n", source_dir.c_str());
        ++failures;
    }
    return failures;
}

}  // namespace

data_tree_folders data_tree_folders_of(const std::string& root) {
    data_tree_folders folders;
    folders.glm = root + "/DATA/glm";
    folders.tex = root + "/DATA/tex";
    folders.engine = root + "/DATA/engine";
    folders.map = root + "/DATA/map/mars";
    folders.shd = root + "/DATA/shd";
    folders.aud = root + "/DATA/aud";
    folders.info = root + "/INFO";
    return folders;
}

int data_tree_windows_add(const std::string& root, const std::string& gzip_exe) {
    const data_tree_folders folders = data_tree_folders_of(root);
    std::error_code error;
    fs::create_directories(folders.engine, error);
    if (!error)
        fs::copy_file(gzip_exe, fs::path(folders.engine) / "gzip.exe", fs::copy_options::overwrite_existing, error);
    if (!error) return 0;
    std::fprintf(stderr, "make_data_tree: cannot copy %s into %s\n", gzip_exe.c_str(), folders.engine.c_str());
    return -1;
}

int tree_file_write(const std::string& path, const std::string& bytes) {
    if (file_bytes_write(path, bytes) == 0) return 0;
    std::fprintf(stderr, "make_data_tree: cannot write %s\n", path.c_str());
    return -1;
}

int data_tree_write(const std::string& root, const std::string& shader_source_dir) {
    const data_tree_folders folders = data_tree_folders_of(root);
    if (folders_create(folders) != 0) return -1;

    int music_result = -1;
    std::thread music([&] {
        music_result = music_tracks_write(folders.aud);
        if (music_result != 0) std::fprintf(stderr, "make_data_tree: cannot write the music\n");
    });

    int failures = 0;
    failures += textures_engine_write(folders);
    failures += textures_sky_write(folders);
    failures += textures_screen_write(folders);
    failures += textures_models_write(folders);
    failures += models_engine_write(folders);
    failures += models_intro_write(folders);
    failures += models_cemetery_write(folders);
    failures += models_space_write(folders);
    failures += models_forest_write(folders);
    failures += map_mars_write(folders);
    failures += shaders_copy(shader_source_dir, folders.shd);
    // OpenGL, preset 3 (1024 x 768 with screen effects), music on, no refresh rate.
    failures += tree_file_write(folders.info + "/config.nfo", "1\n3\n1\n0\n") != 0;

    music.join();
    if (music_result != 0) ++failures;
    return failures ? -1 : 0;
}
