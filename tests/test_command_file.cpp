// The command-file interface: how request bytes split into lines, how parameters
// convert, the dispatch, and the poll with its modes, idle counter and file hand-off.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "command_fixtures.h"
#include "core/engine_state.h"
#include "core/files.h"
#include "nonregular_file_fixtures.h"
#include "small_disk_fixture.h"
#include "show/command_file/command_file.h"
#include "support/test_support.h"

extern char** environ;

namespace {

std::string digits(size_t count) {
    std::string text;
    for (size_t k = 0; k < count; ++k) text += static_cast<char>('0' + (k + 1) % 10);
    return text;
}

}  // namespace

TEST(CommandRequestRead, LineEndsLimitsAndCodeLine) {
    const std::string d300 = digits(300);
    std::vector<std::string> thirty_seven;
    std::string wb = "WB\n";
    for (int k = 1; k <= 37; ++k) {
        thirty_seven.push_back(std::to_string(k));
        wb += std::to_string(k) + "\n";
    }
    const struct {
        const char* name;
        std::string bytes;
        const char* code;
        std::vector<std::string> lines;
    } cases[] = {
        {"LF", "MA\n1\n2\n3\n", "MA", {"1", "2", "3"}},
        {"CR", "MA\r1\r2\r3\r", "MA", {"1", "2", "3"}},
        {"NUL", std::string("MA\0" "1\0" "2\0" "3\0", 10), "MA", {"1", "2", "3"}},
        {"last line without end", "MA\n1\n2\n3", "MA", {"1", "2", "3"}},
        {"CR LF shifts every line", "MA\r\n1\r\n2\r\n3\r\n", "MA", {"", "1", "", "2", "", "3", ""}},
        {"MAX: the LF after X is L1", "MAX\n1\n2\n3\n", "MAX", {"", "1", "2", "3"}},
        {"three letters, no end", "ZBX", "ZBX", {}},
        {"rest of a long code line", "KAXYZ\n0\n", "KAX", {"YZ", "0"}},
        {"lower case kept", "zb\n", "zb", {}},
        {"NUL inside the code", std::string("M\0A\n", 4), "M", {"A"}},
        {"empty code line", "\nMA\n", "", {"MA"}},
        {"empty file", "", "", {}},
        {"254 characters", "MA\n" + d300.substr(0, 254) + "\n5\n", "MA", {d300.substr(0, 254), "5"}},
        {"255 leave their LF as an empty line", "MA\n" + d300.substr(0, 255) + "\n5\n", "MA",
         {d300.substr(0, 255), "", "5"}},
        {"256 split 255 + 1", "MA\n" + d300.substr(0, 256) + "\n5\n", "MA", {d300.substr(0, 255), "6", "5"}},
        {"300 split 255 + 45", "MA\n" + d300 + "\n5", "MA", {d300.substr(0, 255), d300.substr(255), "5"}},
        {"high bytes kept", "HB\n1\n2\n\xE1rv\xEDz.tga", "HB", {"1", "2", "\xE1rv\xEDz.tga"}},
        {"second command read as lines", "AA\nKA\n0\n", "AA", {"KA", "0"}},
        {"37 lines", wb, "WB", thirty_seven},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const command_request request = request_of(c.bytes);
        EXPECT_STREQ(request.code, c.code);
        for (int k = 0; k < command_line_limit; ++k) {
            const std::string expected = k < static_cast<int>(c.lines.size()) ? c.lines[k] : "";
            EXPECT_EQ(request.lines[k], expected) << "L" << k + 1;
        }
    }
}

namespace {

// What the Windows program reads: the request bytes through its C runtime's text mode.
command_request request_in_text_mode(const std::string& raw) {
    std::vector<unsigned char> text(command_request_max_bytes);
    const size_t n = command_text_mode(reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                                       text.data(), text.size());
    command_request request;
    command_request_read(text.data(), n, &request);
    return request;
}

}  // namespace

TEST(CommandRequestRead, WindowsTextModeTakesCrLfAsOneLineEnd) {
    const struct {
        const char* name;
        std::string raw;
        std::string text;
    } cases[] = {
        {"LF unchanged", "MA\n1\n", "MA\n1\n"},
        {"CR LF to LF", "MA\r\n1\r\n2", "MA\n1\n2"},
        {"lone CR kept", "MA\r1\r", "MA\r1\r"},
        {"CR CR LF keeps the first CR", "MA\r\r\n1", "MA\r\n1"},
        {"LF CR stays", "MA\n\r1", "MA\n\r1"},
        {"CR at the very end kept", "MA\n1\r", "MA\n1\r"},
        {"Ctrl-Z ends the text", "MA\r\n1\r\n\x1a" "2\r\n", "MA\n1\n"},
        {"NUL passes through", std::string("MA\r\n\0" "1", 6), std::string("MA\n\0" "1", 5)},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char out[64];
        const size_t n = command_text_mode(reinterpret_cast<const unsigned char*>(c.raw.data()), c.raw.size(),
                                           out, sizeof out);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), n), c.text);
    }
    // The capacity bounds what is written, whatever the raw size.
    const std::string long_raw(100, 'x');
    unsigned char small[8];
    EXPECT_EQ(command_text_mode(reinterpret_cast<const unsigned char*>(long_raw.data()), long_raw.size(), small,
                                sizeof small),
              sizeof small);

    // A CR LF request reads as the LF one does; read raw, its lines shift.
    const command_request windows = request_in_text_mode("MA\r\n1\r\n2\r\n3\r\n");
    EXPECT_STREQ(windows.code, "MA");
    EXPECT_STREQ(windows.lines[0], "1");
    EXPECT_STREQ(windows.lines[1], "2");
    EXPECT_STREQ(windows.lines[2], "3");
    EXPECT_STREQ(windows.lines[3], "");
    // Lines at the 255-character limit with CR LF ends: the same split as with LF.
    const std::string d300 = digits(300);
    const command_request split = request_in_text_mode("MA\r\n" + d300 + "\r\n5\r\n");
    EXPECT_EQ(split.lines[0], d300.substr(0, 255));
    EXPECT_EQ(split.lines[1], d300.substr(255));
    EXPECT_STREQ(split.lines[2], "5");
}

TEST(CommandRequestRead, NeverReadsPastTheLastLineItCanUse) {
    // Lines that fill every buffer, then more: the bytes beyond the bound change nothing.
    std::string bytes = "QQ\n";
    for (int k = 0; k < command_line_limit; ++k) bytes += std::string(255, 'a' + k % 26) + "\n";
    ASSERT_EQ(bytes.size(), command_request_max_bytes);
    const command_request whole = request_of(bytes + "tail");
    const command_request bounded = request_of(bytes.substr(0, command_request_max_bytes));
    EXPECT_EQ(memcmp(&whole, &bounded, sizeof whole), 0);
}

TEST(CommandDispatch, TwoCapitalsSelectTheHandler) {
    EXPECT_EQ(command_code_index("AA"), 0);
    EXPECT_EQ(command_code_index("ZZ"), 675);
    EXPECT_EQ(command_code_index("KA"), 10 * 26);
    for (const char* code : {"", "A", "zb", "Zb", "@A", "A[", "a", "1A"}) {
        EXPECT_EQ(command_code_index(code), -1) << code;
        EXPECT_EQ(command_handler_find(code), nullptr) << code;
    }
    EXPECT_EQ(command_handler_find("AA"), &command_return_now);
    EXPECT_EQ(command_handler_find("KA"), &command_mode_switch);
    EXPECT_EQ(command_handler_find("LA"), &command_quit);
    EXPECT_EQ(command_handler_find("KAX"), &command_mode_switch);
    EXPECT_EQ(command_handler_set("k", &command_mode_switch), 1);

    command_request request = request_of("zz\n");
    command_answer answer{};
    EXPECT_EQ(command_run(&request, &answer), command_none);
    EXPECT_FALSE(answer.present);
}

TEST(CommandParameters, IntegersSaturateAt32Bits) {
    const struct {
        const char* line;
        int32_t value;
    } cases[] = {
        {"5", 5}, {"  -12abc", -12}, {"+7", 7}, {"\t\v\f 42", 42}, {"4 2", 4}, {"0x10", 0}, {"1e3", 1},
        {"", 0}, {"abc", 0}, {"-", 0}, {"- 5", 0}, {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX},
        {"4294967297", INT32_MAX}, {"99999999999999999999999999", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN}, {"-99999999999999999999999999", INT32_MIN}, {"0000000000000000000012", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(parameter_int(c.line), c.value) << '"' << c.line << '"';

    for (const auto& [line, flag] : {std::pair{"5", 1}, {"0", 0}, {"-1", 1}, {"x", 0}, {"", 0}, {"99999999999", 1}})
        EXPECT_EQ(parameter_flag(line), flag) << line;
}

TEST(CommandParameters, IndexesOutsideTheTableAreRefused) {
    const struct {
        const char* line;
        int32_t first, last;
        int result;
        int32_t stored;  // -7 when the index must be left alone
    } cases[] = {
        {"201", 0, 7999, 0, 201},       {"0", 0, 7999, 0, 0},         {"7999", 0, 7999, 0, 7999},
        {"8000", 0, 7999, 1, -7},       {"-1", 0, 7999, 1, -7},       {"99", 100, 599, 1, -7},
        {"600", 100, 599, 1, -7},       {"", 1, 63, 1, -7},           {"4294967297", 0, 7999, 1, -7},
        {"-4294967296", 0, 7999, 1, -7}, {"63junk", 0, 63, 0, 63},
    };
    for (const auto& c : cases) {
        int32_t index = -7;
        EXPECT_EQ(parameter_index(c.line, c.first, c.last, &index), c.result) << c.line;
        EXPECT_EQ(index, c.stored) << c.line;
    }
}

TEST(CommandParameters, RealsRoundToFloatAndNonFiniteOnesAreRefused) {
    const struct {
        const char* line;
        float value;
        bool finite;
    } cases[] = {
        {"1.5", 1.5f, true},      {"-2.25e2", -225.0f, true}, {"0.1", 0.1f, true}, {"  3", 3.0f, true},
        {"", 0.0f, true},         {"abc", 0.0f, true},        {"1,5", 1.0f, true}, {".5x", 0.5f, true},
        {"1e-50", 0.0f, true},    {"3.4028235e38", FLT_MAX, true},
        {"1e39", INFINITY, false}, {"-1e300", -INFINITY, false}, {"inf", INFINITY, false},
        {"-Infinity", -INFINITY, false}, {"nan", NAN, false}, {"NAN(123)", NAN, false},
    };
    for (const auto& c : cases) {
        const float value = parameter_real(c.line);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(value)) << c.line;
        } else {
            EXPECT_EQ(value, c.value) << c.line;
        }
        float stored = 7.0f;
        EXPECT_EQ(parameter_real_finite(c.line, &stored), c.finite ? 0 : 1) << c.line;
        EXPECT_EQ(stored, c.finite ? c.value : 7.0f) << c.line;
    }
    // Zero keeps its sign: an answer of a negated 0 prints as -0.000000.
    EXPECT_TRUE(std::signbit(parameter_real("-0")));
}

TEST(CommandAnswer, FormatsAndBytesUpToTheCapacity) {
    command_answer answer{};
    EXPECT_EQ(command_answer_printf(&answer, "%f\n%f\n%d\n", 1.5, -0.0, -3), 0);
    const unsigned char raw[3] = {0, 1, 255};
    EXPECT_EQ(command_answer_bytes(&answer, raw, 3), 0);
    EXPECT_TRUE(answer.present);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answer.bytes), answer.size),
              std::string("1.500000\n-0.000000\n-3\n\0\1\xFF", 25));

    // FLT_MAX printed with %f is 46 characters: six values of GC fit with room to spare.
    command_answer large{};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(command_answer_printf(&large, "%f\n", -static_cast<double>(FLT_MAX)), 0);
    EXPECT_EQ(large.size, 6u * 48u);

    command_answer full{};
    const std::string filler(command_answer_capacity - 2, 'x');
    EXPECT_EQ(command_answer_bytes(&full, filler.data(), filler.size()), 0);
    EXPECT_EQ(command_answer_printf(&full, "%d\n", 42), 1);
    EXPECT_EQ(command_answer_bytes(&full, "abc", 3), 1);
    EXPECT_EQ(full.size, filler.size());
}

// A locale whose decimal point is a comma, built from the system's locale sources.
TEST(CommandParameters, NumbersIgnoreTheProgramLocale) {
    temp_tree tree;
    const std::string folder = tree.path("locale");
    const std::string target = folder + "/hu_HU.UTF-8";
    mkdir(folder.c_str(), 0755);
    const char* argv[] = {"localedef", "-i", "hu_HU", "-f", "UTF-8", target.c_str(), nullptr};
    pid_t pid = -1;
    int status = -1;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
        waitpid(pid, &status, 0);
    setenv("LOCPATH", folder.c_str(), 1);
    if (setlocale(LC_ALL, "hu_HU.UTF-8") == nullptr) {
        unsetenv("LOCPATH");
        GTEST_SKIP() << "no comma locale could be built (localedef status " << status << ")";
    }
    ASSERT_STREQ(localeconv()->decimal_point, ",");
    EXPECT_EQ(atof("1,5"), 1.5);  // the program's own locale does read commas

    EXPECT_EQ(parameter_real("1.5"), 1.5f);
    EXPECT_EQ(parameter_real("1,5"), 1.0f);
    command_answer answer{};
    command_answer_printf(&answer, "%f\n", 1.5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answer.bytes), answer.size), "1.500000\n");
    char check[32];
    snprintf(check, sizeof check, "%f", 1.5);
    EXPECT_STREQ(check, "1,500000");  // and the program's locale is still in force

    setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

namespace {

// A test query: answers L1 as an integer and L2 as a real, counts its runs and can
// call the poll again from inside, as a command that draws frames would.
int probe_runs = 0;
int probe_nested_result = -1;
bool probe_nests = false;
// A request a peer moves onto engine.in while the probe runs, once.
std::string probe_next_request;
// Bytes a peer adds to engine.in itself while the probe runs, once.
std::string probe_append;

int probe_query(const command_request* request, command_answer* answer) {
    ++probe_runs;
    if (probe_nests) probe_nested_result = command_file_poll();
    if (!probe_next_request.empty()) {
        FILE* next = fopen("engine.tmp", "wb");
        if (next) {
            fwrite(probe_next_request.data(), 1, probe_next_request.size(), next);
            fclose(next);
        }
        rename("engine.tmp", "engine.in");
        probe_next_request.clear();
    }
    if (!probe_append.empty()) {
        FILE* in = fopen("engine.in", "ab");
        if (in) {
            fwrite(probe_append.data(), 1, probe_append.size(), in);
            fclose(in);
        }
        probe_append.clear();
    }
    command_answer_printf(answer, "%d\n%f\n", parameter_int(request->lines[0]), parameter_real(request->lines[1]));
    return command_done;
}

class CommandPoll : public testing::Test {
protected:
    temp_tree tree;
    working_directory here{tree.bin()};

    void SetUp() override {
        command_poll_mode = 1;
        command_idle_count = 0;
        probe_runs = 0;
        probe_nested_result = -1;
        probe_nests = false;
        probe_next_request.clear();
        probe_append.clear();
        ASSERT_EQ(command_handler_set("ZZ", probe_query), 0);
    }
    void TearDown() override {
        command_handler_set("ZZ", nullptr);
        command_poll_mode = 1;
        command_idle_count = 0;
    }
    // The peer's way: written under another name, then moved to engine.in.
    void request(const std::string& bytes) const {
        tree.write("bin/engine.tmp", bytes);
        rename(tree.path("bin/engine.tmp").c_str(), tree.path("bin/engine.in").c_str());
    }
    bool request_exists() const { return tree.exists("bin/engine.in"); }
    std::string answer() const { return file_read(tree.path("bin/engine.out")); }
};

double thread_cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

}  // namespace

TEST_F(CommandPoll, EveryFiftyFirstIdleCallReturnsOne) {
    for (int call = 1; call <= 50; ++call) ASSERT_EQ(command_file_poll(), 0) << call;
    EXPECT_EQ(command_file_poll(), 1);
    EXPECT_EQ(command_idle_count, 0u);
    EXPECT_EQ(command_file_poll(), 0);
    EXPECT_EQ(command_idle_count, 1u);
    // A call that runs a request counts as well.
    command_idle_count = 50;
    request("zb\n");
    EXPECT_EQ(command_file_poll(), 1);
}

TEST_F(CommandPoll, UnknownCodeIsDeletedAndLeavesTheAnswerAlone) {
    tree.write("bin/engine.out", "older answer\n");
    for (const char* bytes : {"zb\n", "Zb\n", "\n", "", "A\n5\n", "YZX\n"}) {
        request(bytes);
        EXPECT_EQ(command_file_poll(), 0) << bytes;
        EXPECT_FALSE(request_exists()) << bytes;
    }
    EXPECT_EQ(answer(), "older answer\n");
    EXPECT_EQ(command_idle_count, 6u);
}

TEST_F(CommandPoll, ReturnNowLeavesTheCountAndOnlyTheFirstCommandRuns) {
    command_idle_count = 50;
    request("AA\nKA\n0\n");
    EXPECT_EQ(command_file_poll(), 1);
    EXPECT_EQ(command_idle_count, 50u);
    EXPECT_EQ(command_poll_mode, 1);
    EXPECT_FALSE(request_exists());
    EXPECT_EQ(command_file_poll(), 1);  // the idle call that takes the count past 50
}

TEST_F(CommandPoll, ModeSwitchDecidesTheCountOfItsOwnCall) {
    const struct {
        const char* bytes;
        uint8_t mode;
    } cases[] = {
        {"KA\n0\n", 0}, {"KA\n1\n", 1}, {"KA\n5", 1}, {"KA\n-1\n", 1}, {"KA\n", 0}, {"KA", 0},
        {"KA\r\n1\r\n", 0},  // CR LF: L1 is the empty line after the CR
        {"KAX\n1\n", 0},     // the LF after X is L1
        {"KA\r1\r", 1},
    };
    for (const auto& c : cases) {
        command_poll_mode = 1;
        command_idle_count = 7;
        request(c.bytes);
        EXPECT_EQ(command_file_poll(), 0) << c.bytes;
        EXPECT_EQ(command_poll_mode, c.mode) << c.bytes;
        EXPECT_EQ(command_idle_count, c.mode ? 8u : 7u) << c.bytes;
        EXPECT_FALSE(request_exists()) << c.bytes;
    }
}

TEST_F(CommandPoll, WaitModeSleepsUntilARequestArrives) {
    command_poll_mode = 0;
    command_idle_count = 7;
    // The request comes once the wait has looked a few times in vain; a wait that never
    // looks ends the test program here.
    const step_deadline guard("the wait looking for a request", engine_wait_seconds());
    const uint32_t from = command_wait_looks.load();
    std::thread peer([this, from] {
        while (command_wait_looks.load() - from < 20) std::this_thread::yield();
        request("KA\n1\n");
    });
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_seconds();
    const int result = command_file_poll();
    const double cpu = thread_cpu_seconds() - cpu_start;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peer.join();

    EXPECT_EQ(result, 0);
    EXPECT_EQ(command_poll_mode, 1);
    EXPECT_EQ(command_idle_count, 8u);  // counted by the mode the request switched to
    EXPECT_FALSE(request_exists());
    EXPECT_GE(command_wait_looks.load() - from, 20u);
    // Waiting is sleeping: the thread used a small part of the time it waited.
    EXPECT_LT(cpu, wall / 4) << "cpu " << cpu << " s over " << wall << " s";
}

TEST_F(CommandPoll, WaitModeRunsARequestWithoutCounting) {
    command_poll_mode = 0;
    command_idle_count = 50;
    request("ZZ\n3\n");
    EXPECT_EQ(command_file_poll(), 0);
    EXPECT_EQ(command_idle_count, 50u);
    EXPECT_EQ(answer(), "3\n0.000000\n");
}

TEST_F(CommandPoll, AnswerReplacesTheOlderOneBeforeTheRequestGoes) {
    tree.write("bin/engine.out", "a much longer older answer\n");
    request("ZZ\n42\n-0\nZZ\n7\n");
    EXPECT_EQ(command_file_poll(), 0);
    EXPECT_EQ(answer(), "42\n-0.000000\n");
    EXPECT_FALSE(request_exists());
    EXPECT_EQ(probe_runs, 1);

    // Lines past the end of the file read empty; a last line without an end is whole.
    request("ZZ\n-99999999999\n2.5");
    command_file_poll();
    EXPECT_EQ(answer(), "-2147483648\n2.500000\n");
    request("ZZ");
    command_file_poll();
    EXPECT_EQ(answer(), "0\n0.000000\n");
}

namespace {

// What stands under a name, as lstat and readlink tell it: its kind and file, and where
// a link leads. "" when nothing stands there.
std::string entry_of(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return "";
    std::string entry = std::to_string(info.st_mode & S_IFMT) + " " + std::to_string(info.st_ino);
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    if (n > 0) entry += " -> " + std::string(target, static_cast<size_t>(n));
    return entry;
}

// Things under engine.in that are no request. One pipe has a writer that holds it open
// with a request waiting in it, so that a poll that opened it would read and run that.
struct no_request_case {
    const char* what;
    bool (*make)(nonregular_files& files, const std::string& path);
};
const no_request_case no_request_cases[] = {
    {"a folder", [](nonregular_files&, const std::string& path) { return nonregular_files::folder(path); }},
    {"a pipe without a writer",
     [](nonregular_files&, const std::string& path) { return nonregular_files::lone_pipe(path); }},
    {"a pipe with a request in it",
     [](nonregular_files& files, const std::string& path) {
         if (!nonregular_files::lone_pipe(path)) return false;
         const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         if (fd < 0) return false;
         files.held.push_back(fd);
         return write(fd, "ZZ\n5\n", 5) == 5;
     }},
    {"a socket", [](nonregular_files& files, const std::string& path) { return files.socket(path); }},
    {"a link to /dev/zero",
     [](nonregular_files&, const std::string& path) { return nonregular_files::link(path, "/dev/zero"); }},
    {"a link to /dev/null",
     [](nonregular_files&, const std::string& path) { return nonregular_files::link(path, "/dev/null"); }},
    {"a link to a folder", [](nonregular_files&, const std::string& path) { return nonregular_files::link(path, "."); }},
};

}  // namespace

// Only a regular file is a request: anything else under engine.in is neither read nor
// removed, and the call ends as one that found no request.
TEST_F(CommandPoll, NamesThatAreNoRegularFileAreNoRequestAndStay) {
    const std::string in = tree.path("bin/engine.in");
    for (const auto& c : no_request_cases) {
        SCOPED_TRACE(c.what);
        nonregular_files files;
        ASSERT_TRUE(c.make(files, in));
        const std::string entry = entry_of(in);
        tree.write("bin/engine.out", "older answer\n");
        command_idle_count = 0;
        probe_runs = 0;
        EXPECT_EQ(command_file_poll(), 0);
        EXPECT_EQ(command_idle_count, 1u);
        EXPECT_EQ(entry_of(in), entry) << "engine.in was removed or replaced";
        EXPECT_EQ(probe_runs, 0);
        EXPECT_EQ(answer(), "older answer\n");
        std::remove(in.c_str());
    }
}

namespace {

// Things under engine.out that are no file for an answer. Opening a pipe for writing
// waits for a reader when it has none; one that has a reader (held by the test) would
// take the answer instead of the peer.
struct no_answer_case {
    const char* what;
    bool (*make)(nonregular_files& files, const std::string& path, const std::string& elsewhere);
};
const no_answer_case no_answer_cases[] = {
    {"a pipe without a reader",
     [](nonregular_files&, const std::string& path, const std::string&) { return nonregular_files::lone_pipe(path); }},
    {"a pipe with a reader",
     [](nonregular_files& files, const std::string& path, const std::string&) {
         if (!nonregular_files::lone_pipe(path)) return false;
         const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         if (fd < 0) return false;
         files.held.push_back(fd);
         return true;
     }},
    {"a folder",
     [](nonregular_files&, const std::string& path, const std::string&) { return nonregular_files::folder(path); }},
    {"a link to a pipe without a reader",
     [](nonregular_files&, const std::string& path, const std::string& elsewhere) {
         return nonregular_files::lone_pipe(elsewhere) && nonregular_files::link(path, elsewhere);
     }},
};

}  // namespace

// An answer that has no file to go into leaves its request in place, so that the peer
// never takes the older engine.out, or none, for it. The poll returns at once, the thing
// under engine.out stays as it is, and the request is not run again however often the
// engine looks; the look after the name is freed writes the answer whole and only then
// removes the request.
TEST_F(CommandPoll, AnAnswerWithNoFileToGoIntoKeepsItsRequestUntilItIsWritten) {
    const std::string out = tree.path("bin/engine.out");
    const std::string elsewhere = tree.path("pipe");
    for (const auto& c : no_answer_cases) {
        SCOPED_TRACE(c.what);
        // A poll that blocks in an open ends the test program here, naming the case.
        const step_deadline guard(std::string("the polls with ") + c.what + " under engine.out",
                                  engine_wait_seconds());
        std::remove(out.c_str());  // the last case's answer
        nonregular_files files;
        ASSERT_TRUE(c.make(files, out, elsewhere));
        const std::string entry = entry_of(out);
        // Opens of the thing itself (for a link, of what it leads to); a pipe without a
        // reader refuses a writer's non-blocking open, which counts as none.
        const int opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(opens, 0);
        ASSERT_GE(inotify_add_watch(opens, out.c_str(), IN_OPEN), 0);
        probe_runs = 0;
        command_idle_count = 0;
        request("ZZ\n7\n2.5\n");
        for (int call = 0; call < 20; ++call) ASSERT_EQ(command_file_poll(), 0) << "call " << call;
        EXPECT_EQ(probe_runs, 1) << "the request ran again";
        EXPECT_TRUE(request_exists()) << "the request went without its answer";
        EXPECT_EQ(entry_of(out), entry) << "engine.out was removed or replaced";
        alignas(inotify_event) char events[4096];
        EXPECT_LE(read(opens, events, sizeof events), 0) << "engine.out was opened";
        close(opens);
        for (const int reader : files.held) {
            char byte;
            EXPECT_LE(read(reader, &byte, 1), 0) << "the pipe's reader got bytes";
        }

        std::remove(out.c_str());
        EXPECT_EQ(command_file_poll(), 0);
        EXPECT_EQ(answer(), "7\n2.500000\n");
        EXPECT_FALSE(request_exists());
        EXPECT_EQ(probe_runs, 1);
        struct stat info;
        if (entry.find(" -> ") != std::string::npos) {
            EXPECT_TRUE(lstat(elsewhere.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << "the link's pipe was changed";
        }
        std::remove(elsewhere.c_str());
    }
}

// An answer that does not fit on a full disk: the older engine.out (empty, so that the
// answer needs room the disk has not got) goes, and so does the request. No engine.out
// stands then, which after a query tells the peer that it has no answer.
TEST_F(CommandPoll, AnAnswerThatDoesNotFitLeavesNoAnswerFileAndTheRequestGoes) {
    small_disk disk(tree.path("small"));
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    const working_directory there(disk.folder);
    tree.write("small/engine.out", "");
    tree.write("small/question", "ZZ\n7\n");
    ASSERT_EQ(rename(tree.path("small/question").c_str(), tree.path("small/engine.in").c_str()), 0);
    ASSERT_TRUE(disk.fill());
    EXPECT_EQ(command_file_poll(), 0);
    EXPECT_EQ(probe_runs, 1);
    EXPECT_FALSE(tree.exists("small/engine.out")) << "an answer that did not fit was left";
    EXPECT_FALSE(tree.exists("small/engine.in"));
}

namespace {

// Runs `step` in a child process of its own and gives back what it reports: "" when all
// held. A child that does not end within the deadline is ended and reported by name.
std::string child_report(const std::string& what, const std::function<std::string()>& step) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "no child";
    if (pid == 0) {
        close(ends[0]);
        const std::string report = step();
        const ssize_t written = write(ends[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(ends[1]);
    std::string report;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(engine_wait_seconds());
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd watch = {ends[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) == 0) {
            kill(pid, SIGKILL);
            report = what + " did not end within " + std::to_string(engine_wait_seconds()) + " s";
            break;
        }
        char block[512];
        const ssize_t got = read(ends[0], block, sizeof block);
        if (got <= 0) break;
        report.append(block, static_cast<size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (report.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) report = what + " ended abnormally";
    return report;
}

// Puts `bytes` under `name` in the working folder as the peer does (a new file renamed
// onto it), owned by `owner`.
bool request_of_owner(const std::string& name, const std::string& bytes, uid_t owner) {
    FILE* file = fopen("engine.tmp", "wb");
    if (!file) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written && chown("engine.tmp", owner, owner) == 0 &&
           rename("engine.tmp", name.c_str()) == 0;
}

}  // namespace

// A request that the engine may read but not remove (engine.in of another user in a
// folder whose sticky bit keeps others' files) runs once: later looks find the same file
// and leave it alone. A new file under the name, the same file changed, or the same file
// put back once the engine saw the name free, is a new request and runs once in its
// turn. The engine runs in a child as one user, the requests belong to a third.
TEST_F(CommandPoll, ARequestThatCannotBeRemovedRunsOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as one user with requests of another";
    constexpr uid_t engine_user = 5002, peer_user = 5003;
    ASSERT_EQ(chmod(tree.bin().c_str(), 01777), 0);
    const std::string report = child_report("the polls as another user", [] {
        std::string failures;
        const auto check = [&failures](bool held, const std::string& what) {
            if (!held) failures += what + "\n";
        };
        const auto polls = [](int count) {
            for (int call = 0; call < count; ++call) command_file_poll();
        };
        const auto as = [](uid_t user) { return setegid(user) == 0 && seteuid(user) == 0; };
        if (!request_of_owner("engine.in", "ZZ\n4\n", peer_user)) return std::string("the request was not put there");
        if (!as(engine_user)) return std::string("could not run as uid 5002");
        polls(50);
        check(probe_runs == 1, "the request ran " + std::to_string(probe_runs) + " times, not once");
        check(file_read("engine.out") == "4\n0.000000\n", "the request was not answered");
        check(access("engine.in", F_OK) == 0, "the request of another user was removed");

        // A new file under the name, then that file lengthened.
        const auto put = [&](const std::function<bool()>& step, const std::string& what, int runs,
                             const std::string& answer) {
            if (seteuid(0) != 0 || !step() || !as(engine_user)) {
                failures += "could not put " + what + "\n";
                return;
            }
            polls(50);
            check(probe_runs == runs, what + ": " + std::to_string(probe_runs) + " runs in all, not " +
                                          std::to_string(runs));
            check(file_read("engine.out") == answer, what + " was not answered");
        };
        put([] { return request_of_owner("engine.in", "ZZ\n5\n", peer_user); }, "a new request file", 2,
            "5\n0.000000\n");
        put(
            [] {
                FILE* in = fopen("engine.in", "ab");
                return in && fputs("1.5\n", in) >= 0 && fclose(in) == 0;
            },
            "the request file lengthened", 3, "5\n1.500000\n");
        // The very file taken away, seen gone, and put back: a new request all the same.
        put(
            [&] {
                if (link("engine.in", "kept") != 0 || unlink("engine.in") != 0 || !as(engine_user)) return false;
                polls(1);
                return seteuid(0) == 0 && link("kept", "engine.in") == 0 && unlink("kept") == 0;
            },
            "the request file put back after it was gone", 4, "5\n1.500000\n");
        return failures;
    });
    EXPECT_EQ(report, "");
}

namespace {

// command_file_poll on a thread of its own, so that a test can tell a wait that goes on
// from a poll that returned: the wait counts its looks for engine.in.
struct poll_on_thread {
    std::atomic<bool> returned{false};
    int result = -1;
    std::thread thread{[this] {
        result = command_file_poll();
        returned = true;
    }};

    // True once the wait has looked `looks` more times since `from`; false as soon as the
    // poll has returned instead.
    bool waits_on(uint32_t from, uint32_t looks) const {
        while (!returned && command_wait_looks.load() - from < looks) std::this_thread::yield();
        return !returned;
    }
    // The poll's result once it has returned.
    int finish() {
        thread.join();
        return result;
    }
    ~poll_on_thread() {
        if (thread.joinable()) thread.join();
    }
};

}  // namespace

// In wait mode, a name that is no request keeps the wait looking (it returns only for a
// request), and stays as it is; the real request put in its place is answered.
TEST_F(CommandPoll, TheWaitWaitsPastNamesThatAreNoRegularFile) {
    const std::string in = tree.path("bin/engine.in");
    for (const auto& c : no_request_cases) {
        SCOPED_TRACE(c.what);
        // A poll that neither returns nor takes the request ends the test program here,
        // naming the case.
        const step_deadline guard(std::string("the wait past ") + c.what, engine_wait_seconds());
        nonregular_files files;
        ASSERT_TRUE(c.make(files, in));
        const std::string entry = entry_of(in);
        command_poll_mode = 0;
        command_idle_count = 7;
        probe_runs = 0;
        const uint32_t looks = command_wait_looks.load();
        poll_on_thread poll;
        const bool waiting = poll.waits_on(looks, 3);
        EXPECT_EQ(entry_of(in), entry) << "engine.in was removed or replaced";
        EXPECT_EQ(probe_runs, 0);
        std::remove(in.c_str());
        if (!waiting) {
            ADD_FAILURE() << "the poll returned instead of waiting";
            poll.finish();
            continue;
        }

        request("ZZ\n7\n");
        EXPECT_EQ(poll.finish(), 0);
        EXPECT_EQ(probe_runs, 1);
        EXPECT_EQ(answer(), "7\n0.000000\n");
        EXPECT_FALSE(request_exists());
        EXPECT_EQ(command_idle_count, 7u);
    }
}

namespace {

// A peer that writes engine.in in place: it creates the file, holds it open while it
// writes its parts one by one, and closes it at the end.
struct request_written_in_place {
    int fd;
    explicit request_written_in_place(const std::string& path)
        : fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
    bool write_part(const std::string& bytes) const {
        return fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    void close_file() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    ~request_written_in_place() { close_file(); }
};

}  // namespace

// A request that its writer still holds open is no request yet, empty or half written:
// the polls leave it unread and in place, and the first poll after the writer closed it
// reads it whole and answers it.
TEST_F(CommandPoll, ARequestHeldOpenForWritingIsTakenOnlyOnceClosed) {
    request_written_in_place peer(tree.path("bin/engine.in"));
    ASSERT_GE(peer.fd, 0);
    for (const char* part : {"", "ZZ\n4"}) {
        SCOPED_TRACE(std::string("held after \"") + part + "\"");
        ASSERT_TRUE(peer.write_part(part));
        for (int call = 0; call < 3; ++call) {
            command_idle_count = 0;
            EXPECT_EQ(command_file_poll(), 0);
            EXPECT_EQ(command_idle_count, 1u);  // a call that found no request
        }
        EXPECT_EQ(probe_runs, 0);
        EXPECT_TRUE(request_exists());
    }
    ASSERT_TRUE(peer.write_part("\n2.5\n"));
    peer.close_file();
    EXPECT_EQ(command_file_poll(), 0);
    EXPECT_EQ(probe_runs, 1);
    EXPECT_EQ(answer(), "4\n2.500000\n");
    EXPECT_FALSE(request_exists());
}

namespace {

// A writer's step inside one poll, at the watched open's step it is laid down for.
request_written_in_place* step_peer = nullptr;
std::thread step_writer;
bool step_lease_broken = false;

// Step 0, the request open and not yet checked: the writer writes the rest and closes.
void writer_finishes(int step, int) {
    if (step != 0 || !step_peer) return;
    step_peer->write_part("\n2.5\n");
    step_peer->close_file();
}

// Step 1, the request read: a writer opens it to write a new one (O_TRUNC), which waits
// for the reader's lease; the step ends once the kernel has begun the lease's break.
void writer_opens_during_the_read(int step, int descriptor) {
    if (step != 1) return;
    step_writer = std::thread([] {
        request_written_in_place peer("engine.in");
        peer.write_part("ZZ\n2\n2.5\n");
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(engine_wait_seconds());
    while (!(step_lease_broken = fcntl(descriptor, F_GETLEASE) == F_UNLCK) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

struct watch_hook_scope {
    explicit watch_hook_scope(data_file_watch_hook hook) { data_file_watch_hook_set(hook); }
    ~watch_hook_scope() { data_file_watch_hook_set(nullptr); }
    watch_hook_scope(const watch_hook_scope&) = delete;
    watch_hook_scope& operator=(const watch_hook_scope&) = delete;
};

bool leases_here(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool leased = fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (fd >= 0) close(fd);
    return leased;
}

}  // namespace

// A writer's step that falls inside one poll. One that writes the rest and closes right
// after the engine opened the request is read whole: the length is the one once the
// check found no writer. One that opens the request while the engine reads it (to write
// another) makes what was read no request: the next poll reads the writer's whole.
TEST_F(CommandPoll, AWritersStepInsideOnePollNeverGetsAHalfOrOutdatedRequestRun) {
    {
        tree.write("bin/lease.probe", "");
        if (!leases_here(tree.path("bin/lease.probe"))) GTEST_SKIP() << "no read lease can be taken here";
        request_written_in_place peer(tree.path("bin/engine.in"));
        ASSERT_TRUE(peer.write_part("ZZ\n4"));
        step_peer = &peer;
        const watch_hook_scope scope(writer_finishes);
        EXPECT_EQ(command_file_poll(), 0);
        step_peer = nullptr;
        EXPECT_EQ(probe_runs, 1);
        EXPECT_EQ(answer(), "4\n2.500000\n");
        EXPECT_FALSE(request_exists());
    }
    request("ZZ\n1\n1\n");
    {
        const watch_hook_scope scope(writer_opens_during_the_read);
        EXPECT_EQ(command_file_poll(), 0);
    }
    step_writer.join();
    ASSERT_TRUE(step_lease_broken) << "the writer's open did not break the lease";
    EXPECT_EQ(probe_runs, 1) << "the request read while a writer opened it was run";
    EXPECT_EQ(command_file_poll(), 0);
    EXPECT_EQ(probe_runs, 2);
    EXPECT_EQ(answer(), "2\n2.500000\n");
    EXPECT_FALSE(request_exists());
}

// The wait (KA 0) goes on looking while the writer holds the request, empty and then
// half written, and answers the whole request once the writer has closed it.
TEST_F(CommandPoll, TheWaitWaitsForTheWriterToCloseTheRequest) {
    const step_deadline guard("the wait for a request held open for writing", engine_wait_seconds());
    command_poll_mode = 0;
    command_idle_count = 7;
    request_written_in_place peer(tree.path("bin/engine.in"));
    ASSERT_GE(peer.fd, 0);
    poll_on_thread poll;
    for (const char* part : {"", "ZZ\n4"}) {
        SCOPED_TRACE(std::string("held after \"") + part + "\"");
        ASSERT_TRUE(peer.write_part(part));
        const bool waiting = poll.waits_on(command_wait_looks.load(), 3);
        EXPECT_TRUE(waiting) << "the poll returned while the request was being written";
        EXPECT_EQ(probe_runs, 0);
        EXPECT_TRUE(request_exists());
        if (!waiting) break;
    }
    ASSERT_TRUE(peer.write_part("\n2.5\n"));
    peer.close_file();
    EXPECT_EQ(poll.finish(), 0);
    EXPECT_EQ(probe_runs, 1);
    EXPECT_EQ(answer(), "4\n2.500000\n");
    EXPECT_FALSE(request_exists());
    EXPECT_EQ(command_idle_count, 7u);
}

// A request is read no further than its length at the open and no further than the
// longest command can use: a kernel file that reports no length reads as an empty
// request, and a request of a megabyte as its first lines. Either is removed once done
// (a link as a link).
TEST_F(CommandPoll, RequestsAreReadToTheirLengthAndTheLongestCommand) {
    kernel_file environment("ZZ\n5\n");
    ASSERT_FALSE(environment.path.empty());
    ASSERT_TRUE(nonregular_files::link(tree.path("bin/engine.in"), environment.path));
    EXPECT_EQ(command_file_poll(), 0);
    EXPECT_EQ(probe_runs, 0);
    EXPECT_FALSE(request_exists());

    request(std::string(1 << 20, 'A'));  // "AAA" then 1 MB of lines
    EXPECT_EQ(command_file_poll(), 1);
    EXPECT_FALSE(request_exists());
}

// Only the request file that was read goes once it is done: one a peer moved in while
// the engine ran the last, or bytes it added to the one read, are read whole at the
// next call, and a link is removed while the file it points to stays.
TEST_F(CommandPoll, OnlyTheRequestFileThatWasReadIsDeleted) {
    // The peer's step while the first request runs, and the answer of the next call.
    const struct {
        const char* step;
        const char* moved_in;  // renamed onto engine.in, or null
        const char* appended;  // added to engine.in, or null
        const char* next_answer;
    } steps[] = {
        {"the request moved in during the last one was deleted unread", "ZZ\n9\n", nullptr, "9\n0.000000\n"},
        {"the request lengthened during its run was deleted", nullptr, "2.5\n", "5\n2.500000\n"},
    };
    for (const auto& s : steps) {
        if (s.moved_in) probe_next_request = s.moved_in;
        if (s.appended) probe_append = s.appended;
        request("ZZ\n5\n");
        EXPECT_EQ(command_file_poll(), 0);
        EXPECT_EQ(answer(), "5\n0.000000\n");
        ASSERT_TRUE(request_exists()) << s.step;
        EXPECT_EQ(command_file_poll(), 0);
        EXPECT_EQ(answer(), s.next_answer);
        EXPECT_FALSE(request_exists());
    }

    tree.write("outside/request", "ZZ\n3\n");
    ASSERT_EQ(symlink(tree.path("outside/request").c_str(), tree.path("bin/engine.in").c_str()), 0);
    EXPECT_EQ(command_file_poll(), 0);
    EXPECT_EQ(answer(), "3\n0.000000\n");
    EXPECT_FALSE(request_exists());
    EXPECT_EQ(file_read(tree.path("outside/request")), "ZZ\n3\n");
}

TEST_F(CommandPoll, ACommandReachingThePollAgainDoesNotRunTwice) {
    probe_nests = true;
    request("ZZ\n5\n");
    EXPECT_EQ(command_file_poll(), 0);
    EXPECT_EQ(probe_runs, 1);
    EXPECT_EQ(probe_nested_result, 0);
    EXPECT_EQ(command_idle_count, 1u);
    EXPECT_EQ(answer(), "5\n0.000000\n");
}

using CommandPollDeathTest = CommandPoll;

TEST_F(CommandPollDeathTest, QuitEndsWithStatusZeroAndLeavesTheRequest) {
    request("LA\n");
    EXPECT_EXIT(command_file_poll(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(file_read(tree.path("bin/engine.in")), "LA\n");
    // The same in wait mode, and with a three-letter code line.
    request("LAX\n");
    command_poll_mode = 0;
    EXPECT_EXIT(command_file_poll(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(file_read(tree.path("bin/engine.in")), "LAX\n");
}
