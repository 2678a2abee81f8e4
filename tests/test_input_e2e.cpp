// The real engine under its own X server: Escape, q and a shifted Q pressed on the
// keyboard reach it through the grab and the per-frame drain and end it with status 0
// and the closing lines, also while it draws nothing and waits for a request.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"

extern char** environ;

namespace {

// xdotool for a key chord; the names go to it as arguments, never through a shell.
bool xdotool_key(const char* chord) {
    char program[] = "xdotool";
    char command[] = "key";
    std::string keys = chord;
    char* argv[] = {program, command, keys.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The last line before the main loop starts drawing frames.
const char* const ready_marker = "Egy menetben felfesziheto texturak szama";

}  // namespace

TEST(InputEndToEnd, KeysEndTheEngine) {
    // With `waiting`, the engine was told to wait for the next request (KA 0) and has
    // taken that: from its next frame on it draws nothing until a request comes, and
    // none ever does.
    const struct {
        const char* chord;
        bool waiting;
    } cases[] = {{"Escape", false}, {"q", false}, {"shift+q", false}, {"Escape", true}, {"q", true}};
    for (const auto& c : cases) {
        // A round that failed may have waited out a deadline; the next would do so again.
        if (HasFailure()) break;
        SCOPED_TRACE(std::string(c.chord) + (c.waiting ? " while waiting" : " during the show"));
        temp_tree tree;
        engine_process engine;
        ASSERT_TRUE(engine.start(tree.bin())) << c.chord;
        ASSERT_TRUE(engine.wait_for_output(ready_marker)) << c.chord << "\n" << engine.output;
        if (c.waiting) {
            ASSERT_TRUE(request_send(engine, tree.bin(), "KA\n0\n")) << engine.output;
        }
        ASSERT_TRUE(xdotool_key(c.chord)) << c.chord;
        EXPECT_EQ(engine.wait_exit(), 0) << c.chord << "\n" << engine.output;
        const std::string& out = engine.output;
        const size_t closing = out.find("Ablakok bez\xE1r\xE1sa...");
        ASSERT_NE(closing, std::string::npos) << c.chord << "\n" << out;
        const size_t stores = out.find("T\xE1rol\xF3k felszabad\xEDt\xE1sa...\n", closing);
        ASSERT_NE(stores, std::string::npos) << c.chord;
        EXPECT_NE(out.find("e_Int: \033[0m\033[39mProgram lez\xE1r\xE1sa...\n", stores), std::string::npos) << c.chord;
    }
}
