// files_probe: the data-file and own-file calls of the Windows program, under Wine in a
// folder the Linux test test_win32_e2e prepared. One line a check, "ok NAME" or
// "FAIL NAME: what was seen"; the exit status is the number of failed checks.
//   files-probe.exe checks   in a folder holding "kept" (the text "kept") and "link", a
//                            symbolic link to a file outside that also holds "kept"
//   files-probe.exe full     in a folder on a disk with no room left (it copies itself
//                            there)
// Built into the Windows build beside the program (files-probe.exe).
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files.h"

namespace {

int failures = 0;

void check(const char* name, bool ok, const std::string& seen = "") {
    if (ok)
        printf("ok %s\n", name);
    else
        printf("FAIL %s: %s\n", name, seen.c_str());
    failures += ok ? 0 : 1;
}

std::string contents(const char* path) {
    std::string text;
    FILE* file = fopen(path, "rb");
    if (!file) return "(missing)";
    char buffer[256];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    fclose(file);
    return text;
}

void checks() {
    // Only "r" and "rb" open a data file; every other mode is refused before anything
    // opens, so the file keeps its bytes.
    const char* const refused[] = {"w", "wb", "a", "ab", "r+", "rb+", "w+", "wt", "", "rw", "rb "};
    for (const char* mode : refused) {
        data_file file;
        const int opened = data_file_open(&file, "kept", mode);
        data_file_close(&file);
        const std::string now = contents("kept");
        check((std::string("mode refused \"") + mode + "\"").c_str(), opened == 0 && now == "kept",
              "opened " + std::to_string(opened) + ", file now \"" + now + "\"");
    }
    for (const char* mode : {"r", "rb"}) {
        data_file file;
        char bytes[8] = {};
        const int opened = data_file_open(&file, "kept", mode);
        const size_t got = data_file_read(&file, bytes, sizeof bytes);
        data_file_close(&file);
        check((std::string("mode accepted \"") + mode + "\"").c_str(), opened == 1 && got == 4 && memcmp(bytes, "kept", 4) == 0,
              "opened " + std::to_string(opened) + ", read " + std::to_string(got));
    }

    // An own file is made only where nothing stands, a link included.
    for (const char* name : {"kept", "link"}) {
        FILE* file = own_file_create(name);
        if (file) fclose(file);
        check((std::string("own file not made over ") + name).c_str(), !file && contents(name) == "kept",
              std::string(file ? "made" : "not made") + ", now \"" + contents(name) + "\"");
    }
    check("name present", name_present("kept") && name_present("link") && !name_present("missing"));

    // Written whole, it takes the link's place and leaves the file the link points to.
    FILE* own = own_file_create("own");
    const bool written = own && fwrite("new", 1, 3, own) == 3;
    check("own file written whole", written && own_file_close(own, 3) == 1);
    check("own file renamed onto the link", own_file_rename("own", "link") == 1 && contents("link") == "new",
          "link now \"" + contents("link") + "\"");
}

// On a full disk, a close whose bytes did not reach the file says so, however the C
// runtime reports its flush.
void full(const char* program) {
    FILE* own = own_file_create("own");
    check("own file made on the full disk", own != nullptr);
    if (!own) return;
    const bool buffered = fwrite("answer", 1, 6, own) == 6;
    check("own file on the full disk is not whole", buffered && own_file_close(own, 6) == 0);
    remove("own");
    check("a copy into the full disk fails and leaves nothing", file_copy(program, "copy") == 0 &&
                                                                  !name_present("copy"));
}

}  // namespace

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    if (strcmp(what, "checks") == 0)
        checks();
    else if (strcmp(what, "full") == 0)
        full(argv[0]);
    else
        check("usage: files-probe.exe checks|full", false);
    return failures;
}
