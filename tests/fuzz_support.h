// Shared set-up of the data-reader fuzz targets: each runs in a fresh temporary tree,
// working in its bin/ folder so that ../DATA resolves inside it, and writes every input
// as the file the reader opens.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

// Makes /tmp/fuzz-XXXXXX/bin with the given data folders under ../DATA and enters bin/.
inline void fuzz_tree_enter(std::initializer_list<const char*> data_folders) {
    char root[] = "/tmp/fuzz-XXXXXX";
    if (!mkdtemp(root)) abort();
    const std::string base = root;
    std::string made = base + "/bin";
    std::string top_dirs[] = {base + "/DATA", base + "/INFO"};
    for (const std::string& dir : top_dirs)
        if (mkdir(dir.c_str(), 0700) != 0) abort();
    for (const char* folder : data_folders) {
        std::string path = base + "/DATA";
        std::string rest = folder;
        size_t start = 0;
        while (start <= rest.size()) {
            const size_t slash = rest.find('/', start);
            path += "/" + rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            mkdir(path.c_str(), 0700);
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
    }
    if (mkdir(made.c_str(), 0700) != 0 || chdir(made.c_str()) != 0) abort();
}

// Writes the bytes as the named file (relative to bin/); aborts when that fails, since a
// missing file would fuzz nothing. The old file is removed first: truncating a written
// file makes ext4 flush it to the disk on close, which costs more than the run itself.
inline void fuzz_file_write(const char* name, const uint8_t* data, size_t size) {
    unlink(name);
    FILE* file = fopen(name, "wb");
    if (!file) abort();
    if (size && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
}
