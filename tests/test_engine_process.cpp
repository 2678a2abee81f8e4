// The end-to-end tests' waits on a program that never reaches the state they wait for:
// each fails the running case by its name with the program's last console lines once its
// deadline has passed, and ends the program, rather than hanging until CTest's timeout
// says nothing of which case stalled.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace {

// The program of the case under way (the failure checks take no locals).
engine_process* stalled = nullptr;
pid_t stalled_pid = -1;
int stalled_result = 0;

// A program that prints three lines and then `after` (a shell command) for good.
void stalled_start(engine_process* engine, const std::string& after) {
    ASSERT_TRUE(engine->start("/tmp", {"-c", "printf 'first\\nsecond\\nthird line\\n'; " + after}, "/bin/sh"));
    ASSERT_TRUE(engine->wait_for_output("third line\n"));
    stalled = engine;
    stalled_pid = engine->pid;
}

// Gives an environment variable a value for the life of the object, then puts back
// what was there before (also nothing).
struct environment_value {
    std::string name;
    bool was_set = false;
    std::string previous;

    environment_value(const std::string& variable, const std::string& value) : name(variable) {
        const char* old = std::getenv(name.c_str());
        was_set = old != nullptr;
        if (old) previous = old;
        setenv(name.c_str(), value.c_str(), 1);
    }
    environment_value(const environment_value&) = delete;
    environment_value& operator=(const environment_value&) = delete;
    ~environment_value() {
        if (was_set)
            setenv(name.c_str(), previous.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

}  // namespace

TEST(EngineProcess, WaitsThatNeverEndFailByNameAndEndTheProgram) {
    const environment_value short_waits("ENGINE_TEST_WAIT_SECONDS", "1");
    const std::string expected_name = "EngineProcess.WaitsThatNeverEndFailByNameAndEndTheProgram";
    {
        SCOPED_TRACE("the exit of a program that sleeps");
        engine_process engine;
        stalled_start(&engine, "exec sleep 1000");
        EXPECT_NONFATAL_FAILURE(stalled_result = stalled->wait_exit(), "WaitsThatNeverEndFailByName");
        EXPECT_EQ(stalled_result, -1);
    }
    {
        SCOPED_TRACE("a line from a program that never stops writing");
        engine_process engine;
        stalled_start(&engine, "exec yes busy");
        EXPECT_NONFATAL_FAILURE(stalled_result = stalled->wait_for_output("never printed"), "never printed");
        EXPECT_EQ(stalled_result, 0);
    }
    {
        SCOPED_TRACE("a file that is never taken");
        temp_tree tree;
        tree.write("bin/engine.in", "KA\n0\n");
        static std::string in;
        in = tree.path("bin/engine.in");
        engine_process engine;
        stalled_start(&engine, "exec sleep 1000");
        EXPECT_NONFATAL_FAILURE(stalled_result = stalled->wait_for_file_gone(in), "engine.in was not taken");
        EXPECT_EQ(stalled_result, 0);
    }
    // The message: the case's name and the console's last lines.
    engine_process engine;
    stalled_start(&engine, "exec sleep 1000");
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        stalled->wait_exit();
    }
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find(expected_name + ": the program did not end within 1 s"), std::string::npos) << message;
    EXPECT_NE(message.find("first\nsecond\nthird line\n"), std::string::npos) << message;
    // Ended: nothing of that process is left to wait for.
    EXPECT_EQ(engine.pid, -1);
    EXPECT_NE(kill(stalled_pid, 0), 0);
    EXPECT_FALSE(engine.output_open());
}

TEST(EngineProcess, LastLinesOfATranscript) {
    const struct {
        const char* output;
        int count;
        const char* last;
    } cases[] = {
        {"", 3, ""},
        {"one\ntwo\nthree\n", 2, "two\nthree\n"},
        {"one\ntwo\nthree", 2, "two\nthree"},
        {"one\ntwo\n", 5, "one\ntwo\n"},
        {"\n\n\n", 2, "\n\n"},
        {"a\r\nb\r\n", 1, "b\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(output_last_lines(c.output, c.count), c.last) << c.output << c.count;
}
