// The real engine under its own X server: Escape, q and a shifted Q pressed on the
// keyboard reach it through the grab and the per-frame drain and end it with status 0
// and the closing lines.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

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
    const struct {
        const char* chord;
    } cases[] = {{"Escape"}, {"q"}, {"shift+q"}};
    for (const auto& c : cases) {
        temp_tree tree;
        engine_process engine;
        ASSERT_TRUE(engine.start(tree.bin())) << c.chord;
        ASSERT_TRUE(engine.wait_for_output(ready_marker)) << c.chord << "\n" << engine.output;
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
