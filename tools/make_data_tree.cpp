// make_data_tree: writes the show's data tree (DATA/ and INFO/) under the folder given;
// with --gzip-exe it also copies that gzip.exe into DATA/engine, for the Windows program.
// Usage: make_data_tree [--gzip-exe PATH] <root> [shader source folder]
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/data_tree.h"

int main(int argc, char** argv) {
    std::string gzip_exe;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--gzip-exe") == 0) {
        gzip_exe = argv[2];
        first = 3;
    }
    if (argc - first < 1 || argc - first > 2) {
        std::fprintf(stderr, "usage: %s [--gzip-exe PATH] <root> [shader source folder]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[first];
    const std::string shaders = argc - first == 2 ? argv[first + 1] : DATA_TREE_SHADER_SOURCE_DIR;
    if (data_tree_write(root, shaders) != 0 || (!gzip_exe.empty() && data_tree_windows_add(root, gzip_exe) != 0)) {
        std::fprintf(stderr, "make_data_tree: the tree under %s is incomplete\n", root.c_str());
        return 1;
    }
    std::printf("make_data_tree: wrote the data tree under %s\n", root.c_str());
    return 0;
}
