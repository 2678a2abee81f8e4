// A gzip for the command path that runs this machine's gzip and after it, once, a step of
// another program that the test laid down for the option it was called with ("-d" or
// "-9"): so the step comes exactly while the engine waits for gzip in the middle of an
// expansion. Shared by the unit and end-to-end tests of packed files.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/test_support.h"

// A path as one word of a shell command (the tests' paths hold no quote).
inline std::string shell_word(const std::string& path) { return "'" + path + "'"; }

// Sets an environment variable for the life of the object; then what was there before
// is back. A program started meanwhile takes it over.
struct environment_set {
    environment_set(const char* name, const std::string& value) : name(name) {
        const char* now = std::getenv(name);
        had = now != nullptr;
        if (had) previous = now;
        setenv(name, value.c_str(), 1);
    }
    ~environment_set() {
        if (had)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }
    environment_set(const environment_set&) = delete;
    environment_set& operator=(const environment_set&) = delete;
    const char* name;
    bool had = false;
    std::string previous;
};

// The first executable `name` on the command path; "" when there is none.
inline std::string program_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// The wrapper lives in the tree's gzip/ folder and ends with gzip's status. Its steps run
// in gzip's working folder, only while ENGINE_TEST_GZIP_STEPS names that folder
// (on_path).
struct gzip_with_steps {
    std::string folder;
    std::string real = program_on_path("gzip");

    explicit gzip_with_steps(const temp_tree& tree) : folder(tree.path("gzip")) {
        const std::string script =
            "#!/bin/sh\n" + shell_word(real) +
            " \"$@\"\n"
            "status=$?\n"
            "step=\"$ENGINE_TEST_GZIP_STEPS/after$1\"\n"
            "if [ -n \"$ENGINE_TEST_GZIP_STEPS\" ] && [ -f \"$step\" ]; then\n"
            "    mv -f -- \"$step\" \"$step.taken\" && sh \"$step.taken\"\n"
            "fi\n"
            "exit $status\n";
        tree.write("gzip/gzip", script);
        chmod((folder + "/gzip").c_str(), 0755);
    }
    // For its life, the wrapper is first on the command path and its steps are on, for
    // this process's gzip runs and for the programs it starts.
    struct path_scope {
        explicit path_scope(const std::string& folder)
            : path("PATH", folder + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")),
              steps("ENGINE_TEST_GZIP_STEPS", folder) {}
        environment_set path;
        environment_set steps;
    };
    path_scope on_path() const { return path_scope(folder); }
    // `commands` (shell) run after the next "gzip <option>"; false when they could not be
    // laid down.
    bool step_after(const std::string& option, const std::string& commands) const {
        FILE* file = fopen((folder + "/after" + option).c_str(), "wb");
        if (!file) return false;
        const bool written = fputs(commands.c_str(), file) >= 0;
        return fclose(file) == 0 && written;
    }
    // Whether the step laid down for `option` has run; it is forgotten.
    bool step_taken(const std::string& option) const {
        return std::remove((folder + "/after" + option + ".taken").c_str()) == 0;
    }
};
