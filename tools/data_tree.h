// The whole data tree of the show, written under one root folder: DATA/glm, DATA/tex,
// DATA/engine, DATA/map/mars, DATA/shd, DATA/aud and INFO/config.nfo, laid out as the
// engine finds them from its working folder root/bin.
#pragma once

#include <string>

struct data_tree_folders {
    std::string glm, tex, engine, map, shd, aud, info;
};

data_tree_folders data_tree_folders_of(const std::string& root);

// Writes every file of the tree (existing files are replaced); the shader sources are
// copied from `shader_source_dir` (every .vs and .ps there). 0 on success, -1 when a
// folder or file could not be written; each failure is named on standard error.
int data_tree_write(const std::string& root, const std::string& shader_source_dir);

// The Windows program's addition to a written tree: our gzip.exe (cross-built from
// tools/gzip_win32.c) copied into DATA/engine, where that program starts it to expand
// packed files. The music is already there as .mp3. 0 on success, -1 on failure (named
// on standard error).
int data_tree_windows_add(const std::string& root, const std::string& gzip_exe);

// Writes bytes to the path, naming a failure on standard error; 0 or -1.
int tree_file_write(const std::string& path, const std::string& bytes);

// The parts of the tree; each returns the number of files it failed to write.
int models_engine_write(const data_tree_folders& folders);
int models_intro_write(const data_tree_folders& folders);
int models_cemetery_write(const data_tree_folders& folders);
int models_space_write(const data_tree_folders& folders);
int models_forest_write(const data_tree_folders& folders);
int textures_engine_write(const data_tree_folders& folders);
int textures_sky_write(const data_tree_folders& folders);
int textures_screen_write(const data_tree_folders& folders);
int textures_models_write(const data_tree_folders& folders);
int map_mars_write(const data_tree_folders& folders);
