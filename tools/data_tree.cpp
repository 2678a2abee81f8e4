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

// Copies the bytes of `source` into `target` (made anew): no permissions or times are
// carried over, which a FAT disk (a USB stick) would refuse. 0, or -1 on a failure.
int bytes_copy(const std::string& source, const std::string& target) {
    FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) return -1;
    std::string bytes;
    char block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;) bytes.append(block, got);
    const bool read = std::ferror(in) == 0;
    std::fclose(in);
    return read && file_bytes_write(target, bytes) == 0 ? 0 : -1;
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
        if (bytes_copy(entry.path().string(), (fs::path(target_dir) / entry.path().filename()).string()) != 0) {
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
    if (!error && bytes_copy(gzip_exe, (fs::path(folders.engine) / "gzip.exe").string()) == 0) return 0;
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
