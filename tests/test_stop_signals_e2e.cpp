// The real engine stopped from outside by SIGINT, SIGTERM or SIGHUP, as Ctrl-C, kill, the
// terminal's close or a container's stop do: in each phase it ends as Escape ends it,
// with status 0, each closing line once, and none of its own files left: the log file,
// the files it expanded from .pak, and the work files of an expansion under way. The
// phases are the set-up's loads, the show, the request wait (KA 0) with expanded files
// still listed, and a request's .pak load while gzip packs or expands, held there by the
// gzip on the engine's command path until the engine ends it.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/console.h"
#include "gzip_step_fixture.h"
#include "support/test_support.h"
#include "tools/data_tree.h"

namespace {

// The mark of a gzip run that began after the hold.
std::string late_run_mark(const gzip_with_steps& gzip) { return gzip.folder + "/run after the hold"; }

// The gzip step that holds gzip's run. It puts a gzip that marks each later run in place
// of the one on the command path, marks that the hold has begun, then lasts as long as
// the gzip that runs it (so until the engine ends that one) or the test's tree.
std::string hold_step(const gzip_with_steps& gzip) {
    const std::string wrapper = shell_word(gzip.folder + "/gzip");
    const std::string marking = shell_word(gzip.folder + "/marking");
    return "printf '#!/bin/sh\\n: > \"%s\"\\nexec \"%s\" \"$@\"\\n' " + shell_word(late_run_mark(gzip)) + " " +
           shell_word(gzip.real) + " > " + marking + " && chmod 755 " + marking + " && mv -f " + marking + " " +
           wrapper + "\n: > " + shell_word(gzip.folder + "/held") + "\nwhile kill -0 $PPID 2>/dev/null && [ -d " +
           shell_word(gzip.folder) + " ]; do sleep 0.02; done\n";
}

struct stop_signal {
    int number;
    const char* name;
};
const stop_signal stop_signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

// One phase: the data files it lays down (`pak`), the gzip run it holds, and how it
// brings the started engine there.
struct stop_phase {
    const char* what;
    // The file (under the tree) whose expanded and work files must not be left, or null.
    const char* file;
    enum { none, raw, packed, frames, textures } pak;
    const char* option;   // the gzip call held ("-9" packs, "-d" expands), or null
    bool in_setup;        // held in the set-up's load rather than in a request's
    const char* request;  // sent once the scene is set up, or null
    bool wait;            // ends in the request wait (KA 0) with expanded files listed
    const char* id;       // the test's name for it
};

const stop_phase phases[] = {
    {"the show", nullptr, stop_phase::none, nullptr, false, nullptr, false, "show"},
    {"the request wait, with expanded frames listed", "DATA/glm/dance.glm", stop_phase::frames, nullptr, false,
     "BA\ndance.glm\n590\n", true, "request_wait"},
    {"the set-up's load of a raw .pak, while gzip packs it", "DATA/glm/muzs_1.glm", stop_phase::raw, "-9", true,
     nullptr, false, "setup_raw_pak_packed"},
    {"a request's load of a raw .pak, while gzip packs it", "DATA/glm/raw.glm", stop_phase::raw, "-9", false,
     "BA\nraw.glm\n702\n", false, "request_raw_pak_packed"},
    {"a request's load of a .pak, while gzip expands it", "DATA/glm/packed.glm", stop_phase::packed, "-d", false,
     "BA\npacked.glm\n702\n", false, "request_pak_expanded"},
    // The model's next texture is not expanded any more: no gzip starts once the stop is
    // asked for.
    {"a request's load of a model with two packed textures, while gzip expands the first", "DATA/tex/stop_a.tga",
     stop_phase::textures, "-d", false, "BA\ndressed.glm\n702\n", false, "request_textures_expanded"},
};

// How the test's name shows a phase.
void PrintTo(const stop_phase& phase, std::ostream* out) { *out << phase.what; }

// A copy of `text` with each `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Lays down the phase's .pak files in the tree (and the model that names the textures).
void phase_tree_write(const temp_tree& tree, const stop_phase& phase) {
    const std::string model = tree.path("DATA/glm/muzs_1.glm");
    const auto packed_of = [](const std::string& path) { return command_output("gzip -9 -c -- " + shell_word(path)); };
    switch (phase.pak) {
        case stop_phase::none:
            break;
        case stop_phase::raw:
            tree.write(std::string(phase.file) + ".pak", file_read(model));
            if (tree.exists(phase.file)) {
                ASSERT_EQ(std::remove(tree.path(phase.file).c_str()), 0);
            }
            break;
        case stop_phase::packed:
            tree.write(std::string(phase.file) + ".pak", packed_of(model));
            break;
        case stop_phase::frames:
            for (const std::string suffix : {"", ".0", ".1", ".2", ".3", ".4", ".5", ".6"})
                tree.write(std::string(phase.file) + suffix + ".pak", packed_of(model + suffix));
            break;
        case stop_phase::textures:
            // The muses with two textures of their own, which the set-up has not loaded.
            tree.write("DATA/glm/dressed.glm",
                       replaced(replaced(file_read(model), "muzs_ruha.tga", "stop_a.tga"), "muzs_fatyol.tga",
                                "stop_b.tga"));
            tree.write("DATA/tex/stop_a.tga.pak", packed_of(tree.path("DATA/tex/muzs_ruha.tga")));
            tree.write("DATA/tex/stop_b.tga.pak", packed_of(tree.path("DATA/tex/muzs_fatyol.tga")));
            break;
    }
}

// The files beside `file` whose names begin as its name does (the frames of the phase
// with frames, or for the textures the second one too), other than the .pak files.
std::vector<std::string> own_files_of(const temp_tree& tree, const stop_phase& phase) {
    const std::filesystem::path file(phase.file);
    const std::string prefix = phase.pak == stop_phase::textures ? "stop_" : file.filename().string();
    std::vector<std::string> found;
    for (const std::string& name : names_sorted(tree.path(file.parent_path().string())))
        if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".pak") != 0)
            found.push_back(name);
    return found;
}

// Brings the started engine to the phase.
void phase_reach(engine_process& engine, const temp_tree& tree, const gzip_with_steps& gzip,
                 const stop_phase& phase) {
    const std::string bin = tree.bin();
    if (!phase.in_setup) {
        ASSERT_TRUE(loading_finished(engine, bin)) << engine.output;
    }
    if (phase.wait) {
        ASSERT_TRUE(request_send(engine, bin, "KA\n0\n")) << engine.output;
        ASSERT_TRUE(request_send(engine, bin, phase.request)) << engine.output;
        ASSERT_NO_FATAL_FAILURE(request_wait_shown(engine, bin, "\n"));
        // Each of the frames since the load dropped one expanded file; the rest stand.
        ASSERT_FALSE(own_files_of(tree, phase).empty()) << "no expanded file is listed any more";
    } else if (phase.request) {
        ASSERT_TRUE(gzip.step_after(phase.option, hold_step(gzip)));
        // Not waited for: the engine's run of it is held in gzip.
        ASSERT_TRUE(request_put(bin, phase.request));
    }
    if (phase.option) {
        ASSERT_TRUE(engine.wait_until([&gzip] { return name_there(gzip.folder + "/held"); }, "gzip did not run"));
        ASSERT_FALSE(work_files_under(tree.path("DATA")).empty()) << "gzip runs without a work file";
    }
}

}  // namespace

// Each stop signal in each phase: the program ends as Escape ends it.
class StopSignalsInEachPhase : public testing::TestWithParam<stop_phase> {};

TEST_P(StopSignalsInEachPhase, EachStopSignalEndsTheProgramAsEscapeDoes) {
    const stop_phase& phase = GetParam();
    // A runner that started this test with a signal ignored would pass that on to the
    // engine, which keeps an ignored signal ignored.
    for (const auto& s : stop_signals) signal(s.number, SIG_DFL);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string closing[] = {text_to_latin2("Ablakok bezárása..."),
                                   text_to_latin2("Tárolók felszabadítása...\n"),
                                   text_to_latin2("Program lezárása...\n")};
    for (const auto& s : stop_signals) {
        // A round that failed may have waited out a deadline; the next would do so again.
        if (HasFailure()) return;
        SCOPED_TRACE(std::string(s.name) + " in " + phase.what);
        temp_tree tree;
        ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
        ASSERT_NO_FATAL_FAILURE(phase_tree_write(tree, phase));
        const gzip_with_steps gzip(tree);
        ASSERT_FALSE(gzip.real.empty()) << "no gzip on the command path";
        if (phase.in_setup) {
            ASSERT_TRUE(gzip.step_after(phase.option, hold_step(gzip)));
        }
        engine_process engine;
        {
            const auto scope = gzip.on_path();
            ASSERT_TRUE(engine.start(tree.bin()));
        }
        ASSERT_NO_FATAL_FAILURE(phase_reach(engine, tree, gzip, phase));
        // The log file the engine removes at its end.
        tree.write("bin/ostavin.log", "the log\n");

        ASSERT_EQ(kill(engine.pid, s.number), 0);
        const pid_t pid = engine.pid;
        // At its next frame at the latest, not when the show would end by itself.
        EXPECT_TRUE(ends_within_frames(engine, tree.bin(), "\n"));
        EXPECT_EQ(engine.wait_exit(), 0) << engine.ending << "\n" << output_last_lines(engine.output, 20);
        for (const std::string& line : closing)
            EXPECT_EQ(occurrences(engine.output, line), 1u) << line << output_last_lines(engine.output, 20);
        EXPECT_FALSE(name_there(tree.path("bin/ostavin.log"))) << "the log file was left";
        if (phase.file) {
            const std::string own = tree.path(phase.file);
            const std::string work = own + ".~" + std::to_string(pid);
            for (const std::string& left : {own, work, work + ".gz"})
                EXPECT_FALSE(name_there(left)) << left << " was left";
        }
        if (phase.pak == stop_phase::frames || phase.pak == stop_phase::textures) {
            EXPECT_EQ(own_files_of(tree, phase), std::vector<std::string>{});
        }
        EXPECT_EQ(work_files_under(tree.path("DATA")), std::vector<std::string>{});
        EXPECT_FALSE(name_there(late_run_mark(gzip))) << "gzip was started again after the stop";
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, StopSignalsInEachPhase, testing::ValuesIn(phases),
                         [](const testing::TestParamInfo<stop_phase>& info) { return std::string(info.param.id); });

namespace {

// Whether the program `pid` waits in a write to its standard output (x86-64: write is
// system call 1, and its first argument the descriptor).
bool console_write_waits(pid_t pid) {
    const std::string call = file_read("/proc/" + std::to_string(pid) + "/syscall");
    return call.compare(0, 6, "1 0x1 ") == 0;
}

// Whether the program `pid` has ended (a zombie until it is waited for).
bool program_ended(pid_t pid) {
    const std::string stat = file_read("/proc/" + std::to_string(pid) + "/stat");
    const size_t state = stat.rfind(") ");
    return state == std::string::npos || stat[state + 2] == 'Z';
}

// Whether `signal_number` is no longer waiting to be taken by `pid`: its handler has run,
// or it is held (blocked) and stays pending.
bool signal_taken_or_held(pid_t pid, int signal_number) {
    const std::string status = file_read("/proc/" + std::to_string(pid) + "/status");
    const auto mask = [&status](const char* field) {
        const size_t at = status.find(std::string("\n") + field + ":\t");
        return at == std::string::npos ? 0ull : std::strtoull(status.c_str() + at + strlen(field) + 3, nullptr, 16);
    };
    const unsigned long long bit = 1ull << (signal_number - 1);
    return (mask("SigBlk") & bit) != 0 || ((mask("SigPnd") | mask("ShdPnd")) & bit) == 0;
}

}  // namespace

// A second stop signal while the shutdown writes its closing lines into a console that
// takes nothing for now (a pipe nobody reads yet, a terminal held by Ctrl-S): it cuts
// the write short (EINTR), yet the C library keeps the bytes for the next flush, and the
// handler only notes the stop again. Once the console takes bytes again, each closing
// line comes whole and once.
TEST(StopSignalsEndToEnd, ASecondSignalDuringTheShutdownCutsNoClosingLine) {
    for (const auto& s : stop_signals) signal(s.number, SIG_DFL);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    engine_process engine;
    ASSERT_TRUE(engine.start(tree.bin()));
    ASSERT_TRUE(loading_finished(engine, tree.bin())) << engine.output;
    const pid_t pid = engine.pid;

    // The console's pipe, opened once more, filled until it takes no byte more.
    const int filler = open(("/proc/" + std::to_string(pid) + "/fd/1").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string block(4096, '.');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    while (write(filler, ".", 1) == 1) {
    }
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    {
        step_deadline guard("the shutdown's wait in a write to the full console", engine_wait_seconds());
        while (!console_write_waits(pid) && !program_ended(pid)) usleep(1000);
    }
    ASSERT_FALSE(program_ended(pid)) << "the first signal ended the program at once";
    ASSERT_EQ(kill(pid, SIGINT), 0);
    {
        step_deadline guard("the second signal's delivery", engine_wait_seconds());
        while (!signal_taken_or_held(pid, SIGINT) && !program_ended(pid)) usleep(1000);
    }
    close(filler);
    EXPECT_EQ(engine.wait_exit(), 0) << engine.ending;
    for (const std::string& line : {text_to_latin2("Ablakok bezárása..."), text_to_latin2("Tárolók felszabadítása...\n"),
                                   text_to_latin2("Program lezárása...\n")})
        EXPECT_EQ(occurrences(engine.output, line), 1u) << line << output_last_lines(engine.output, 5);
}

// A stop signal that the program's starter set to be ignored (nohup, a background job of
// a shell without job control) stays ignored: the program goes on, and LA still ends it.
TEST(StopSignalsEndToEnd, ASignalIgnoredByTheStarterStaysIgnored) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    engine_process engine;
    signal(SIGHUP, SIG_IGN);
    const bool started = engine.start(tree.bin());
    signal(SIGHUP, SIG_DFL);
    ASSERT_TRUE(started);
    ASSERT_TRUE(loading_finished(engine, tree.bin())) << engine.output;
    ASSERT_EQ(kill(engine.pid, SIGHUP), 0);
    // An ignored signal is dropped when it is sent: the next frames still come (a request
    // is taken at the start of a frame, before its key step, so one frame is not enough).
    for (const std::string distance : {"1", "2", "3"})
        ASSERT_EQ(query_answer(engine, tree.bin(), "DB\n0\n0\n0\n" + distance + "\n0\n0\n"), distance + ".000000\n")
            << engine.ending;
    EXPECT_EQ(program_end_by_la(engine, tree.bin(), "\n"), 0) << engine.ending;
}
