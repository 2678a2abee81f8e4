// make_data_tree: writes the show's data tree (DATA/ and INFO/) under the folder given.
// Usage: make_data_tree <root> [shader source folder]
#include <cstdio>
#include <string>

#include "tools/data_tree.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <root> [shader source folder]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const std::string shaders = argc == 3 ? argv[2] : DATA_TREE_SHADER_SOURCE_DIR;
    if (data_tree_write(root, shaders) != 0) {
        std::fprintf(stderr, "make_data_tree: the tree under %s is incomplete\n", root.c_str());
        return 1;
    }
    std::printf("make_data_tree: wrote the data tree under %s\n", root.c_str());
    return 0;
}
