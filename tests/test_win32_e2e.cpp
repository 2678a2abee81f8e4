// The Windows program (build-win32/engine-win32.exe) under Wine on this test's Xvfb,
// playing the show from the Windows data tree (make_data_tree --gzip-exe): its start-up
// and capability-report bytes in the Windows form, a drawn frame, the show's music
// opened and played through MCI and rendered, requests through engine.in (MA and ZA,
// and a packed model that our gzip.exe expands; gzip-step-probe.exe stands in for it where
// an outside program's step must come while the program expands), and the end by LA and
// by Escape. One fresh Wine prefix serves the program's tests; ALSA writes the music it
// is given into a file instead of a sound card. The tests wait for lines, files and the
// exit, and count the program's frames through engine.in, so a busy machine only makes
// them slower.
//
// Skipped when the Windows program or Wine is missing, unless ENGINE_WIN32_REQUIRED=1
// (the test command sets it), and in the sanitizer build, which adds nothing to a
// program that only drives Wine.
// gtest first: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>
// clang-format off
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/console.h"
#include "fat_disk_fixture.h"
#include "nonregular_file_fixtures.h"
#include "small_disk_fixture.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string env_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string first_existing(const std::vector<std::string>& paths) {
    for (const auto& p : paths)
        if (access(p.c_str(), X_OK) == 0) return p;
    return "";
}

// ---------------------------------------------------------------------------------------
// The programs and the Wine prefix, found and made once for the whole program.

struct win32_run {
    std::string exe, gzip_exe, files_probe, gzip_step_probe, request_writer_probe, file_hold_probe, make_data_tree,
        wine64, wineserver;
    std::string missing;          // what stops the tests, empty when nothing does
    temp_tree* tree = nullptr;    // the Windows data tree; the engine runs in its bin/
    std::string wine_dir;         // prefix/, home/.asoundrc, audio.raw
    std::string audio() const { return wine_dir + "/audio.raw"; }
};

win32_run run;

// Runs a program to its end with its output gathered; the exit status or -1.
int program_run(const std::string& binary, const std::vector<std::string>& words, std::string* output = nullptr) {
    engine_process process;
    if (!process.start(run.wine_dir.empty() ? "/tmp" : run.wine_dir, words, binary)) return -1;
    const int status = process.wait_exit();
    if (output) *output = process.output;
    return status;
}

class Win32Program : public testing::Test {
protected:
    static void SetUpTestSuite() {
#if defined(__SANITIZE_ADDRESS__)
        run.missing = "the sanitizer build does not run Wine";
        return;
#endif
        const std::string win32_build = ENGINE_SOURCE_DIR "/build-win32";
        run.exe = env_or("ENGINE_WIN32_BINARY", win32_build + "/engine-win32.exe");
        run.gzip_exe = fs::path(run.exe).parent_path().string() + "/tools/gzip.exe";
        run.files_probe = fs::path(run.exe).parent_path().string() + "/files-probe.exe";
        run.gzip_step_probe = fs::path(run.exe).parent_path().string() + "/gzip-step-probe.exe";
        run.request_writer_probe = fs::path(run.exe).parent_path().string() + "/request-writer-probe.exe";
        run.file_hold_probe = fs::path(run.exe).parent_path().string() + "/file-hold-probe.exe";
        run.make_data_tree = ENGINE_BUILD_DIR "/tools/make_data_tree";
        run.wine64 = first_existing({"/usr/bin/wine64", "/usr/lib/wine/wine64"});
        run.wineserver = first_existing({"/usr/bin/wineserver", "/usr/lib/wine/wineserver64"});
        for (const std::string* path : {&run.exe, &run.gzip_exe, &run.files_probe, &run.gzip_step_probe,
                                        &run.request_writer_probe, &run.file_hold_probe, &run.make_data_tree})
            if (!fs::exists(*path)) run.missing += " " + *path;
        if (run.wine64.empty() || run.wineserver.empty()) run.missing += " wine64 and wineserver";
        if (!run.missing.empty()) {
            run.missing = "missing:" + run.missing;
            return;
        }

        char pattern[] = "/tmp/engine-wine-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            run.missing = "no temporary folder";
            return;
        }
        run.wine_dir = made;
        // ALSA reads ~/.asoundrc after its own set-up: the default device writes what it
        // is given into a file, at the pace of a null device. Without it there is no
        // sound card here and MCI cannot open an mp3.
        fs::create_directories(run.wine_dir + "/home");
        FILE* asoundrc = std::fopen((run.wine_dir + "/home/.asoundrc").c_str(), "w");
        if (asoundrc) {
            std::fprintf(asoundrc,
                         "pcm.!default {\n    type file\n    slave.pcm \"null\"\n    file \"%s\"\n"
                         "    format \"raw\"\n}\nctl.!default {\n    type hw\n    card 0\n}\n",
                         run.audio().c_str());
            std::fclose(asoundrc);
        }
        setenv("HOME", (run.wine_dir + "/home").c_str(), 1);
        setenv("WINEPREFIX", (run.wine_dir + "/prefix").c_str(), 1);
        // No mono and no gecko: the prefix is made in seconds and asks nothing.
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        setenv("WINEDEBUG", "-all", 1);
        std::string log;
        if (program_run(run.wine64, {"wineboot", "-i"}, &log) != 0 ||
            program_run(run.wineserver, {"-w"}) != 0) {
            run.missing = "the Wine prefix could not be made " + log;
            return;
        }

        run.tree = new temp_tree();
        if (program_run(run.make_data_tree, {"--gzip-exe", run.gzip_exe, run.tree->root}, &log) != 0)
            run.missing = "make_data_tree failed: " + log;
    }

    static void TearDownTestSuite() {
        if (!run.wine_dir.empty()) {
            program_run(run.wineserver, {"-k"});
            std::error_code ignored;
            fs::remove_all(run.wine_dir, ignored);
        }
        delete run.tree;
        run.tree = nullptr;
    }

    void SetUp() override {
        if (run.missing.empty()) return;
#if !defined(__SANITIZE_ADDRESS__)
        const char* required = std::getenv("ENGINE_WIN32_REQUIRED");
        if (required && std::strcmp(required, "1") == 0) FAIL() << run.missing;
#endif
        GTEST_SKIP() << run.missing;
    }
};

// Starts the Windows program in the tree's bin/ (or in `dir`, a folder beside it) with
// its standard output in `engine` and Wine's trace of the MCI calls (or of the debug
// `channels` given) in `trace`. With `host_end_held`, Wine's process of the program has
// support/held_host_end.c preloaded: its host side never ends by itself. `program` is the
// program's file when it is not the one built (a copy of it in a tree of its own).
bool win32_start(engine_process& engine, const std::string& trace, const std::string& dir = "",
                 const char* channels = "-all,+mci", bool host_end_held = false, const std::string& program = "") {
    const std::string folder = dir.empty() ? run.tree->bin() : dir;
    std::error_code ignored;
    fs::remove(folder + "/engine.in", ignored);
    fs::remove(folder + "/engine.out", ignored);
    setenv("WINEDEBUG", channels, 1);
    // The shell's own number stays the program's through the exec.
    const std::string held = host_end_held ? "export ENGINE_TEST_HELD_END_PID=$$ LD_PRELOAD=\"$3\"; " : "";
    const bool started = engine.start(
        folder,
        {"-c", held + "exec \"$0\" \"$1\" 2>\"$2\"", run.wine64, program.empty() ? run.exe : program, trace,
         HELD_HOST_END_LIBRARY},
        "/bin/sh");
    setenv("WINEDEBUG", "-all", 1);
    return started;
}

// ---------------------------------------------------------------------------------------
// The console transcript in the Windows form: code page 852 texts, CR LF line ends from
// the C runtime's text mode, and no colour bytes (the console attribute is no byte).

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string cp852(const char* text) { return text_to_cp852(text); }

std::string padded(std::string label) {
    label.append(label.size() < 66 ? 66 - label.size() : 0, ' ');
    return label;
}

struct gl_facts {
    std::string vendor, renderer, version;
    int units = 0;
};

// The strings and the unit count of the Mesa that both this test and the program draw
// with, read in a child process: its window must not stay on the screen the program
// plays on.
gl_facts gl_facts_read() {
    gl_facts facts;
    int fds[2];
    if (pipe(fds) != 0) return facts;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        gl_context_open(64, 64);
        std::string text;
        for (GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION})
            text += reinterpret_cast<const char*>(glGetString(name)) + std::string("\n");
        text += std::to_string(integer_of(0x84E2)) + "\n";  // GL_MAX_TEXTURE_UNITS_ARB
        const ssize_t written = write(fds[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    std::string* fields[] = {&facts.vendor, &facts.renderer, &facts.version};
    size_t at = 0;
    for (std::string* field : fields) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return facts;
        *field = text.substr(at, end - at);
        at = end + 1;
    }
    facts.units = std::atoi(text.c_str() + at);
    return facts;
}

// Fragments of the start-up that must come in this order. Whether the game mode of the
// preset is had at the first try or only the window at the end of the fallbacks depends
// on the X server; both are the program's to choose, so the lines between the first
// mode try and the GPU line are not fixed here.
std::vector<std::string> startup_fragments(const gl_facts& gl) {
    return {
        crlf("\ne_Int: ") + cp852("A grafikus motor elindult (CPU: x86), beállítások alkalmazása...") + crlf("\n"),
        "e_Int: " + cp852("Memória (512 Mbájt) lefoglalása.") + std::string(114, '.') + crlf(" [OK]\n"),
        crlf("e_Int: PRE_g_Init... \n"),
        crlf("g_Int: Beallitasok alkalmazasa... \n"),
        crlf("e_Int: API=OpenGL \n"),
        "g_Int: " + cp852("Aktiválás: ") + "1024x768:32",
        crlf("\ng_Int: GPU: ") + gl.vendor + " " + gl.renderer,
        crlf("\ng_Int:") + padded(" Az OpenGL verzioja " + gl.version.substr(0, 3)) + "  [OK]",
        crlf("\ng_Int: ...RGBA"),
        crlf("\n       ...FRQ "),
        crlf("Hz\n"),
    };
}

// The capability report on Mesa under Wine, in the Windows order: the extension string
// has WGL_EXT_swap_control but neither the 3dfx gamma ramp nor the GLX swap control.
std::string capability_report(const gl_facts& gl) {
    const struct {
        const char* label;
        bool ok;
    } lines[] = {
        {" GL_ARB_MULTITEXTURE", true},   {" GL_ARB_VERTEX_BUFFER_OBJECT", true},
        {" GL_ARB_VERTEX_SHADER", true},  {" GL_ARB_FRAGMENT_SHADER", true},
        {" GL_ATI_PN_TRIANGLES", false},  {" GL_ARB_DEPTH_TEXTURE", true},
        {" GL_ARB_SHADOW", true},         {" WGL_3DFX_GAMMA_CONTROL", false},
        {" GLX_SGI_SWAP_CONTROL", false}, {" WGL_EXT_SWAP_CONTROL", true},
    };
    std::string s;
    for (const auto& line : lines) s += "g_Int:" + padded(line.label) + (line.ok ? "  [OK]" : "[HIBA]") + "\r\n";
    return s + crlf("g_Int: Egy menetben felfesziheto texturak szama: " + std::to_string(gl.units) + "\n");
}

const std::string shutdown_lines = "g_Int: " + cp852("Ablakok bezárása...") + crlf("\ne_Int: ") +
                                   cp852("Tárolók felszabadítása...") + crlf("\ne_Int: ") +
                                   cp852("Program lezárása...") + crlf("\n");

// The end of a console as long as the closing lines, to hold against them.
std::string console_tail(const std::string& output) {
    return output.substr(output.size() < shutdown_lines.size() ? 0 : output.size() - shutdown_lines.size());
}

// Escape held down until the program ends, since it polls the key's state once a frame
// and in its request wait; the program's exit status (-1 without a display).
int escape_held_until_exit(engine_process& engine) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    const KeyCode escape = XKeysymToKeycode(display, XStringToKeysym("Escape"));
    XTestFakeKeyEvent(display, escape, True, 0);
    XFlush(display);
    const int status = engine.wait_exit();
    XTestFakeKeyEvent(display, escape, False, 0);
    XFlush(display);
    XCloseDisplay(display);
    return status;
}

// The console ends with the closing lines, and each of them stands in it once: a close
// that ran twice, or began twice, would show one of them again.
void closing_lines_once(const std::string& output) {
    EXPECT_EQ(console_tail(output), shutdown_lines);
    for (size_t start = 0, end; (end = shutdown_lines.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = shutdown_lines.substr(start, end - start);
        EXPECT_EQ(occurrences(output, line), 1u) << line;
    }
}

// LA, renamed onto engine.in and left there by the program, ends the program with
// status 0 and the closing lines.
void la_ends_the_program(engine_process& engine) {
    EXPECT_EQ(program_end_by_la(engine, run.tree->bin(), "\r\n"), 0) << "the program's end: " << engine.ending;
    closing_lines_once(engine.output);
}

// How a test ends the program from outside, as a user would.
enum class program_end {
    window_close,  // the window manager's close of its window
    escape,        // Escape held down
    ctrl_c,        // a SIGINT to Wine's process of the program, which Wine gives it as Ctrl-C
};

// The window manager's close of the program's window, Escape held down or Ctrl-C ends it
// with status 0 and the closing lines once. With `in_frames`, while the show runs and
// takes requests, the close or Ctrl-C must end it within frames (ends_within_frames); in
// the request wait the questions would themselves bring frames, whose buffer swaps pump
// the messages, so there only the end is waited for. A wrong status is reported with how
// the program ended and the end of Wine's own output (`trace`, where win32_start sent it).
void ends_by(engine_process& engine, const std::string& trace, program_end end, bool in_frames) {
    int status = -1;
    if (end == program_end::escape) {
        status = escape_held_until_exit(engine);
    } else {
        if (end == program_end::window_close) {
            ASSERT_TRUE(x11_close_window_titled(engine_window_title)) << "no window of the program";
        } else {
            ASSERT_EQ(kill(engine.pid, SIGINT), 0);
        }
        if (in_frames) {
            EXPECT_TRUE(ends_within_frames(engine, run.tree->bin(), "\r\n"));
        }
        status = engine.wait_exit();
    }
    EXPECT_EQ(status, 0) << "the program's end: " << engine.ending << "; the end of Wine's output:\n"
                         << output_last_lines(file_read(trace), 20);
    closing_lines_once(engine.output);
}

// Where the fragments end, each found after the one before; npos when one is missing
// (`failed` names it).
size_t fragments_end(const std::string& output, const std::vector<std::string>& fragments, std::string* failed) {
    size_t at = 0;
    for (const auto& fragment : fragments) {
        const size_t found = output.find(fragment, at);
        if (found == std::string::npos) {
            *failed = fragment;
            return std::string::npos;
        }
        at = found + fragment.size();
    }
    return at;
}

// ---------------------------------------------------------------------------------------
// The screen, the music and the command files.

// One MCI command in Wine's trace: its position, and the result Wine reports for it
// ("mciSendStringW => 2/ RESULT"), -1 while it has not come yet.
struct mci_call {
    size_t at = std::string::npos;
    long result = -1;
};

// The first command at or after `from` whose text holds every one of `parts` (the trace
// writes the text as L"..." with each backslash doubled).
mci_call mci_call_find(const std::string& trace, const std::vector<std::string>& parts, size_t from = 0) {
    mci_call call;
    const std::string head = "mciSendStringW (L\"";
    for (size_t at = trace.find(head, from); at != std::string::npos; at = trace.find(head, at + 1)) {
        const size_t end = trace.find('\n', at);
        const std::string line = trace.substr(at, end == std::string::npos ? std::string::npos : end - at);
        bool all = true;
        for (const auto& part : parts) all = all && line.find(part) != std::string::npos;
        if (!all) continue;
        call.at = at;
        const std::string tail = "mciSendStringW => 2/ ";
        const size_t result = trace.find(tail, at);
        if (result != std::string::npos && trace.find('\n', result) != std::string::npos)
            call.result = std::strtol(trace.c_str() + result + tail.size(), nullptr, 10);
        return call;
    }
    return call;
}

// Bytes of the rendered audio from `offset` on that are not zero (silence is zero bytes
// in every sample format).
long audio_sound_bytes(size_t offset) {
    std::ifstream in(run.audio(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    long sound = 0;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) sound += buffer[i] != 0;
    }
    return sound;
}

size_t audio_size() {
    std::error_code failed;
    const auto size = fs::file_size(run.audio(), failed);
    return failed ? 0 : static_cast<size_t>(size);
}

// A request to the program in this run's tree, taken (false when the program ended
// first).
bool request_send(engine_process& engine, const std::string& text) {
    return ::request_send(engine, run.tree->bin(), text);
}

// The answer of a question request, read once the program has taken it.
std::string answer_of(engine_process& engine, const std::string& question) {
    return query_answer(engine, run.tree->bin(), question);
}

// Each request is taken as one that changes nothing: after it the two models that the
// question `touching` (TA) asks about still touch, and a distance question is answered
// right.
void each_request_changes_nothing(engine_process& engine, const std::vector<std::string>& requests,
                                  const std::string& touching) {
    requests_change_nothing(engine, run.tree->bin(), requests, touching, "\r\n");
}

// The program takes at most one request per frame, at the frame's start: once a request
// is taken, every frame before that one is on the screen, and every MCI call made in
// them is in the trace. A distance question that changes nothing is the tick of that
// clock.
bool frame_passed(engine_process& engine) {
    return request_send(engine, "DB\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
}

// Repeats the check after each frame until it holds (true) or the program has ended
// (false): the show's own clock decides when its music and its scenes come, never the
// test.
template <typename Check>
bool each_frame_until(engine_process& engine, Check check) {
    while (!check()) {
        if (!frame_passed(engine)) return check();
    }
    return true;
}

}  // namespace

TEST_F(Win32Program, StartsPlaysTheShowWithMusicAnswersRequestsAndEndsWithLA) {
    const gl_facts gl = gl_facts_read();
    ASSERT_GT(gl.units, 0) << "no GL context for the test";
    const std::string trace_path = run.wine_dir + "/mci-trace.txt";
    engine_process engine;
    ASSERT_TRUE(win32_start(engine, trace_path));

    // Start-up and the capability report, byte for byte in the Windows form.
    const std::string count_line = "texturak szama: " + std::to_string(gl.units) + "\r\n";
    ASSERT_TRUE(engine.wait_for_output(count_line)) << engine.output;
    EXPECT_EQ(engine.output.find("\033["), std::string::npos) << "colour bytes in the output";
    std::string failed;
    const size_t report_at = fragments_end(engine.output, startup_fragments(gl), &failed);
    ASSERT_NE(report_at, std::string::npos) << "missing: " << failed << "\nin:\n" << engine.output;
    const std::string report = capability_report(gl);
    EXPECT_EQ(engine.output.substr(report_at, report.size()), report);

    // The show music, which starts when the loading is over: opened as MPEGVideo under
    // the alias of slot 1 and played, both answered 0 by MCI, and sound rendered from
    // then on.
    mci_call open, play;
    const bool music = each_frame_until(engine, [&] {
        const std::string trace = file_read(trace_path);
        open = mci_call_find(trace, {"open ", "zolk_zorezuda.mp3", " type MPEGVideo alias 1\""});
        if (open.result < 0) return false;
        play = mci_call_find(trace, {"L\"play 1\""}, open.at);
        return play.result >= 0;
    });
    ASSERT_TRUE(music) << file_read(trace_path).substr(0, 4000) << "\n" << engine.output;
    EXPECT_EQ(open.result, 0);
    EXPECT_EQ(play.result, 0);
    const size_t heard_from = audio_size();
    EXPECT_TRUE(each_frame_until(engine, [&] { return audio_sound_bytes(heard_from) > 20000; }))
        << "no sound rendered";

    // A frame of the show, past the loading screen.
    EXPECT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << "the screen stays black";

    // The command files, with CR LF line ends: the Windows program reads engine.in in
    // text mode and writes engine.out in binary mode.
    ASSERT_TRUE(request_send(engine, "MA\r\n500\r\n1.5\r\n2\r\n-3\r\n"));
    ASSERT_TRUE(request_send(engine, "ZA\r\n500\r\n"));
    EXPECT_EQ(file_read(run.tree->path("bin/engine.out")), "1.500000\n2.000000\n-3.000000\n");

    // A model shipped as a plain .pak under a name with a blank: the program starts our
    // gzip.exe to pack the .pak in place (-9) and to expand it for the loader (-d). The
    // model then touches its plain twin placed at the same point.
    const std::string model = file_read(run.tree->path("DATA/glm/meteor.glm"));
    ASSERT_FALSE(model.empty());
    run.tree->write("DATA/glm/proba gomb.glm.pak", model);
    ASSERT_TRUE(request_send(engine, "BA\r\n..\\DATA\\glm\\meteor.glm\r\n501\r\n"));
    ASSERT_TRUE(request_send(engine, "BA\r\n..\\DATA\\glm\\proba gomb.glm\r\n500\r\n"));
    ASSERT_TRUE(request_send(engine, "MA\r\n501\r\n1.5\r\n2\r\n-3\r\n"));
    ASSERT_TRUE(request_send(engine, "TA\r\n500\r\n501\r\n"));
    EXPECT_EQ(file_read(run.tree->path("bin/engine.out")), "1\n");
    const std::string pak = run.tree->path("DATA/glm/proba gomb.glm.pak");
    EXPECT_EQ(file_read(pak).substr(0, 2), "\x1f\x8b");
    EXPECT_EQ(std::system(("gzip -dc '" + pak + "' > '" + run.wine_dir + "/unpacked'").c_str()), 0);
    EXPECT_TRUE(file_read(run.wine_dir + "/unpacked") == model) << "the packed .pak is not the model";
    // A frame deletes one expanded copy: this one goes within the frames that follow,
    // and no .gz is left behind.
    EXPECT_TRUE(each_frame_until(engine, [] { return !run.tree->exists("DATA/glm/proba gomb.glm"); }));
    EXPECT_FALSE(run.tree->exists("DATA/glm/proba gomb.glm.gz"));

    // LA ends the program with status 0 and leaves its request in place.
    la_ends_the_program(engine);
    EXPECT_EQ(file_read(run.tree->path("bin/engine.in")), "LA\r\n");
}

TEST_F(Win32Program, EscapeEndsTheShow) {
    engine_process engine;
    ASSERT_TRUE(win32_start(engine, run.wine_dir + "/mci-trace-escape.txt"));
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << engine.output;
    EXPECT_EQ(escape_held_until_exit(engine), 0);
    closing_lines_once(engine.output);
}

// Names the Windows program must never open as data: the reserved device names (a
// serial port waits for a line for good, wine maps COM1 to this machine's) and Wine's
// way to the Unix devices. Each model, texture or music request is taken like one for a
// missing file, and the next question is answered right; a model whose texture line
// names COM1.tga loads without its texture; MCI is never asked to open a device; LA still
// ends the program with status 0.
TEST_F(Win32Program, DeviceNamesAreMissingFilesAndLAStillEndsTheProgram) {
    // Plain files under device names in the tree: only the name may refuse them.
    for (const char* name : {"DATA/glm/COM1.glm", "DATA/tex/COM1.tga", "DATA/aud/COM1.mp3", "DATA/aud/aux.wav"})
        run.tree->write(name, "not data");
    const std::string model = file_read(run.tree->path("DATA/glm/meteor.glm"));
    ASSERT_FALSE(model.empty());
    run.tree->write("DATA/glm/com_texture.glm", "COM1.tga\r\n..\\DATA\\tex\\AUX .tga\r\n" + model);

    const std::string trace_path = run.wine_dir + "/mci-trace-devices.txt";
    engine_process engine;
    ASSERT_TRUE(win32_start(engine, trace_path));
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << engine.output;

    // Two models at one point: they touch as long as slot 721 keeps its model.
    for (const char* request : {"BA\r\n..\\DATA\\glm\\meteor.glm\r\n720\r\n", "BA\r\nmeteor.glm\r\n721\r\n",
                                "MA\r\n720\r\n3\r\n0\r\n3\r\n", "MA\r\n721\r\n3\r\n0\r\n3\r\n"})
        ASSERT_TRUE(request_send(engine, request)) << request;
    const std::string touching = "TA\r\n720\r\n721\r\n";
    ASSERT_EQ(answer_of(engine, touching), "1\n");

    each_request_changes_nothing(engine,
                                 {
                                     "BA\r\nCOM1\r\n721\r\n",
                                     "BA\r\nAUX\r\n721\r\n",
                                     "BA\r\nCOM1.glm\r\n721\r\n",
                                     "BA\r\n..\\DATA\\glm\\COM1.glm\r\n721\r\n",
                                     "BA\r\ncom1 .glm\r\n721\r\n",
                                     "BA\r\nZ:\\dev\\zero\r\n721\r\n",
                                     "BA\r\nZ:\\dev\\urandom\r\n721\r\n",
                                     "OC\r\nCOM1\r\n",
                                     "OC\r\nAUX\r\n",
                                     "OC\r\nCOM1.tga\r\n",
                                     "OC\r\nZ:\\dev\\zero\r\n",
                                     "OC\r\nZ:\\dev\\urandom\r\n",
                                     "DA\r\nCOM1.mp3\r\n1\r\n",
                                     "DA\r\n..\\DATA\\aud\\aux.wav\r\n1\r\n",
                                 },
                                 touching);

    // The model with device names in its texture lines loads and stands at the point.
    ASSERT_TRUE(request_send(engine, "BA\r\ncom_texture.glm\r\n722\r\n"));
    ASSERT_TRUE(request_send(engine, "MA\r\n722\r\n3\r\n0\r\n3\r\n"));
    EXPECT_EQ(answer_of(engine, "TA\r\n720\r\n722\r\n"), "1\n");

    // MCI heard of no device: nothing named COM1 or aux was opened.
    const std::string trace = file_read(trace_path);
    EXPECT_EQ(mci_call_find(trace, {"open ", "COM1"}).at, std::string::npos);
    EXPECT_EQ(mci_call_find(trace, {"open ", "aux.wav"}).at, std::string::npos);

    la_ends_the_program(engine);
}

// A window manager's close of the window ends the program as Escape does: status 0 and
// the closing lines, the MCI device of the show music closed first. So do the close,
// Escape and Ctrl-C while, after "KA 0", the program draws nothing and waits for a
// request that never comes: the wait pumps the window's messages and takes the stop.
// Ctrl-C is the console's event that Wine makes of a SIGINT to the program's process.
// Ctrl-Break and the console's close take the same console handler, but Wine makes
// neither of a signal, and the program run here, its output in a pipe, has no console
// window to close: their choice (the close holds the handler until the program has
// ended) is test_stop_request's.
TEST_F(Win32Program, WindowCloseEscapeAndCtrlCEndTheShowAlsoInTheRequestWait) {
    const struct {
        const char* name;
        bool waiting;
        program_end end;
    } cases[] = {
        {"window close during the show", false, program_end::window_close},
        {"window close while waiting for a request", true, program_end::window_close},
        {"Escape while waiting for a request", true, program_end::escape},
        {"Ctrl-C during the show", false, program_end::ctrl_c},
        {"Ctrl-C while waiting for a request", true, program_end::ctrl_c},
    };
    for (const auto& c : cases) {
        // A round that failed may have waited out a deadline; the next would do so again.
        if (HasFailure()) break;
        SCOPED_TRACE(c.name);
        const std::string trace_path = run.wine_dir + "/mci-trace-close.txt";
        engine_process engine;
        ASSERT_TRUE(win32_start(engine, trace_path));
        ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << engine.output;
        if (c.waiting) {
            ASSERT_NO_FATAL_FAILURE(request_wait_shown(engine, run.tree->bin(), "\r\n"));
        }
        ends_by(engine, trace_path, c.end, !c.waiting);
    }
}

// Under Wine the host side of a process that has left the wineserver must end within
// about half a second, or the wineserver kills it (SIGKILL) and its exit status is lost
// after the right closing lines. The host's exit runs the ends of its libraries, which
// join threads of the GL driver among others, and a busy machine can hold those up. The
// program's end waits on no host library: with one preloaded whose end never returns,
// LA in the show and the window close in the request wait still end the program with
// status 0 and the closing lines.
TEST_F(Win32Program, TheEndWaitsOnNoHostLibrary) {
    const struct {
        const char* name;
        bool by_la;
    } cases[] = {
        {"LA during the show", true},
        {"window close while waiting for a request", false},
    };
    for (const auto& c : cases) {
        // A round that failed may have waited out a deadline; the next would do so again.
        if (HasFailure()) break;
        SCOPED_TRACE(c.name);
        const std::string trace_path = run.wine_dir + "/mci-trace-held-end.txt";
        engine_process engine;
        ASSERT_TRUE(win32_start(engine, trace_path, "", "-all,+mci", true));
        ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << engine.output;
        if (c.by_la) {
            la_ends_the_program(engine);
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(request_wait_shown(engine, run.tree->bin(), "\r\n"));
        ends_by(engine, trace_path, program_end::window_close, false);
    }
}

// Data files read no further than their length at the open: a model that another
// program is still lengthening loads as it was when the program opened it, and Wine's
// kernel files, which report no length (Z:\proc\self\pagemap would give 8 bytes for each
// page of the address space, Z:\proc\kmsg waits in a read), read as empty files, also as
// music, which MCI is never asked to open. Each request is answered while the writer
// still runs, the next questions are answered right, and LA ends the program with 0.
TEST_F(Win32Program, GrowingAndKernelFilesAreReadToTheirLengthAtTheOpen) {
    const std::string model = file_read(run.tree->path("DATA/glm/meteor.glm"));
    ASSERT_FALSE(model.empty());
    run.tree->write("DATA/glm/growing.glm", model);
    file_writer writer;
    ASSERT_TRUE(writer.start(run.tree->path("DATA/glm/growing.glm")));

    const std::string trace_path = run.wine_dir + "/mci-trace-kernel-files.txt";
    engine_process engine;
    ASSERT_TRUE(win32_start(engine, trace_path));
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << engine.output;
    for (const char* request : {"BA\r\nmeteor.glm\r\n730\r\n", "BA\r\nmeteor.glm\r\n731\r\n",
                                "MA\r\n730\r\n3\r\n0\r\n3\r\n", "MA\r\n731\r\n3\r\n0\r\n3\r\n"})
        ASSERT_TRUE(request_send(engine, request)) << request;
    const std::string touching = "TA\r\n730\r\n731\r\n";
    ASSERT_EQ(answer_of(engine, touching), "1\n");

    // The growing model takes slot 731 with the model it began with: the two still touch.
    ASSERT_TRUE(writer.grow());
    ASSERT_TRUE(request_send(engine, "BA\r\ngrowing.glm\r\n731\r\n")) << engine.output;
    ASSERT_TRUE(request_send(engine, "MA\r\n731\r\n3\r\n0\r\n3\r\n"));
    EXPECT_EQ(answer_of(engine, touching), "1\n");
    EXPECT_TRUE(writer.running());

    std::vector<std::string> kernel_files = {"Z:\\proc\\self\\pagemap"};
    // The kernel log is named only where this test may open it; the program must not
    // read it.
    if (kernel_log_openable())
        kernel_files.push_back("Z:\\proc\\kmsg");
    else
        std::printf("Z:\\proc\\kmsg is not asked for: this test may not open /proc/kmsg\n");
    std::vector<std::string> requests;
    for (const std::string& name : kernel_files) {
        requests.push_back("BA\r\n" + name + "\r\n732\r\n");
        requests.push_back("OC\r\n" + name + "\r\n");
        requests.push_back("DA\r\n" + name + "\r\n1\r\n");
    }
    each_request_changes_nothing(engine, requests, touching);
    EXPECT_TRUE(writer.running());

    const std::string trace = file_read(trace_path);
    EXPECT_EQ(mci_call_find(trace, {"open ", "proc"}).at, std::string::npos);

    la_ends_the_program(engine);
}

namespace {

// The names in `folder` that hold ".~" or start with "~": the work files of the program
// and of its gzip (NAME.~PID, NAME.~PID.gz) and the fresh files of a removal by name
// (~PID-N.del), none of which may be left behind.
std::vector<std::string> own_names_in(const std::string& folder) {
    std::vector<std::string> own;
    for (const std::string& name : names_in(folder))
        if (name.find(".~") != std::string::npos || name[0] == '~') own.push_back(name);
    return own;
}

bool file_write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// `bytes` packed, or expanded, by this machine's gzip; "" when gzip failed.
std::string gzip_through(const std::string& bytes, const char* option) {
    const std::string path = run.wine_dir + "/gzip-through";
    if (!file_write(path, bytes) ||
        std::system(("gzip " + std::string(option) + " <'" + path + "' >'" + path + ".out'").c_str()) != 0)
        return "";
    return file_read(path + ".out");
}

// files-probe.exe run in `folder` with the checks of `mode`: it ends with status 0 and no
// failed check and, where `last` names one, ran as far as that check.
void files_probe_passes(const std::string& folder, const char* mode, const char* last = nullptr) {
    std::string output;
    EXPECT_EQ(program_run("/bin/sh", {"-c", "cd \"$0\" && exec \"$1\" \"$2\" \"$3\"", folder, run.wine64,
                                      run.files_probe, mode},
                          &output),
              0)
        << mode << "\n" << output;
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << mode << "\n" << output;
    if (last) {
        EXPECT_NE(output.find("ok " + std::string(last)), std::string::npos)
            << mode << ": the probe did not run to its end\n" << output;
    }
}

// For the life of the object DATA/engine/gzip.exe of the tree is gzip-step-probe.exe,
// with the real gzip beside it as gzip-real.exe, and the probe's outside steps are on
// for the programs started meanwhile (Wine hands the environment on).
struct gzip_probe_in_place {
    const std::string installed = run.tree->path("DATA/engine/gzip.exe");
    const std::string real = run.tree->path("DATA/engine/gzip-real.exe");
    bool ready = false;

    gzip_probe_in_place() {
        std::error_code failed;
        fs::rename(installed, real, failed);
        if (failed) return;
        ready = fs::copy_file(run.gzip_step_probe, installed, failed) && !failed;
        setenv("ENGINE_TEST_GZIP_STEPS", "1", 1);
    }
    gzip_probe_in_place(const gzip_probe_in_place&) = delete;
    gzip_probe_in_place& operator=(const gzip_probe_in_place&) = delete;
    ~gzip_probe_in_place() {
        unsetenv("ENGINE_TEST_GZIP_STEPS");
        std::error_code ignored;
        if (!fs::exists(real)) return;
        fs::remove(installed, ignored);
        fs::rename(real, installed, ignored);
    }
};

// Lengthens a file as a program still writing it does, from start() until stop(): a
// block of 4 KiB every 20 ms through one open descriptor, each block numbered comment
// lines that a model ignores. `written` is what the file must hold once it is done.
struct file_appender {
    std::string written;
    std::atomic<bool> stopping{false};
    std::thread thread;
    int fd = -1;

    bool start(const std::string& path, const std::string& first) {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, first.data(), first.size()) != static_cast<ssize_t>(first.size())) return false;
        written = first;
        thread = std::thread([this] {
            for (int block = 0; !stopping; ++block) {
                std::string text;
                for (int line = 0; line < 64; ++line) {
                    std::string numbered = "// " + std::to_string(block) + " " + std::to_string(line);
                    numbered.resize(63, ' ');
                    text += numbered + "\n";
                }
                if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
                written += text;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        return true;
    }
    void stop() {
        stopping = true;
        if (thread.joinable()) thread.join();
        if (fd >= 0) close(fd);
        fd = -1;
    }
    file_appender() = default;
    file_appender(const file_appender&) = delete;
    file_appender& operator=(const file_appender&) = delete;
    ~file_appender() { stop(); }
};

}  // namespace

// The data-file and own-file calls of the Windows program, in files-probe.exe under
// Wine: a data file opens only for reading ("r", "rb"), and any other mode leaves the file
// as it was; an own file is made only where nothing stands, a link included, and renamed
// onto a link it replaces the link, not the file outside that the link points to. A name
// is removed as a name (a link goes, its file outside stays; a folder stays), a rename
// that takes no name and a copy leave whatever stands under the target, and a removal by
// stamp leaves a file or link put under the name since, or a file written to since. On a
// full disk (where a small one can be mounted) an own file's close and a copy tell that
// the bytes did not arrive, however Wine's C runtime reports the flush.
TEST_F(Win32Program, DataFilesOpenOnlyForReadingAndOwnFilesNeverWriteThroughALink) {
    const std::string folder = run.wine_dir + "/files-probe";
    fs::create_directories(folder + "/checks");
    for (const char* file : {"/checks/kept", "/outside"}) {
        FILE* f = std::fopen((folder + file).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("kept", f);
        std::fclose(f);
    }
    for (const char* link : {"link", "link-removed", "link-renamed", "link-stamped", "link-copied", "link-held"})
        ASSERT_TRUE(nonregular_files::link(folder + "/checks/" + link, folder + "/outside")) << link;
    ASSERT_TRUE(nonregular_files::link(folder + "/checks/link-nowhere", folder + "/missing"));
    fs::create_directories(folder + "/checks/d");
    ASSERT_TRUE(file_write(folder + "/checks/dax", "kept"));
    ASSERT_TRUE(nonregular_files::link(folder + "/checks/d/x", "../dax"));
    // The names of the probe's case_and_length_checks.
    const std::string checks = folder + "/checks";
    const std::string long_folder = checks + "/long/" + std::string(230, 'b');
    fs::create_directories(checks + "/Cased");
    fs::create_directories(checks + "/cased");
    fs::create_directories(long_folder);
    for (const char* file : {"/LOWER", "/Cased/x", "/Asked"}) ASSERT_TRUE(file_write(checks + file, "kept")) << file;
    for (const std::string& file : {std::string("plain"), std::string("read-only"), std::string(240, 'p')})
        ASSERT_TRUE(file_write(long_folder + "/" + file, "kept")) << file;
    ASSERT_EQ(chmod((long_folder + "/read-only").c_str(), 0444), 0);
    ASSERT_TRUE(nonregular_files::link(checks + "/lower", "LOWER"));
    ASSERT_TRUE(nonregular_files::link(checks + "/cased/x", "../Cased/x"));
    ASSERT_TRUE(nonregular_files::link(checks + "/Linked", folder + "/outside"));
    for (const std::string& link : {std::string("link"), std::string(240, 'l')})
        ASSERT_TRUE(nonregular_files::link(long_folder + "/" + link, folder + "/outside")) << link;
    files_probe_passes(folder + "/checks", "checks", "no copy onto a link that stands");
    EXPECT_EQ(file_read(folder + "/outside"), "kept");
    EXPECT_TRUE(fs::is_symlink(folder + "/checks/link-nowhere")) << "the link that leads nowhere was replaced";
    EXPECT_EQ(file_read(folder + "/checks/dax"), "kept") << "the removal of d\\x deleted the file it leads to";
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/checks/d/x"))) << "the link d\\x stayed";
    EXPECT_EQ(own_names_in(folder + "/checks"), std::vector<std::string>{}) << "work files of name_remove were left";
    // Links whose targets differ from them only in case went as links; the files stayed.
    EXPECT_EQ(file_read(checks + "/LOWER"), "kept");
    EXPECT_EQ(file_read(checks + "/Cased/x"), "kept");
    for (const char* gone : {"/lower", "/cased/x", "/Asked", "/Linked"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(checks + gone))) << gone << " stayed";
    EXPECT_EQ(names_in(long_folder), std::vector<std::string>{}) << "names longer than MAX_PATH stayed";

    // Nor does gzip.exe write its output where a link that leads nowhere stands: the
    // input stays as it was.
    const std::string packed_kept = gzip_through("kept", "-9n");
    ASSERT_TRUE(file_write(folder + "/checks/nowhere.gz", packed_kept));
    ASSERT_TRUE(file_write(folder + "/checks/plain", "kept"));
    for (const char* link : {"nowhere", "plain.gz"})
        ASSERT_TRUE(nonregular_files::link(folder + "/checks/" + link, folder + "/missing")) << link;
    for (const char* option : {"-d", "-9"}) {
        const std::string input = option[1] == 'd' ? "nowhere.gz" : "plain";
        const std::string output = option[1] == 'd' ? "nowhere" : "plain.gz";
        std::string said;
        EXPECT_NE(program_run("/bin/sh", {"-c", "cd \"$0\" && exec \"$1\" \"$2\" \"$3\" \"$4\"", folder + "/checks",
                                          run.wine64, run.gzip_exe, option, input},
                              &said),
                  0)
            << option << " " << said;
        EXPECT_TRUE(fs::is_symlink(folder + "/checks/" + output)) << option << ": the link was replaced";
        EXPECT_TRUE(file_read(folder + "/checks/" + input) == (option[1] == 'd' ? packed_kept : "kept"))
            << option << ": the input was not kept";
    }

    // Our gzip.exe deletes its input once the output is whole: an input that is a link
    // goes as a link, and the file outside it points to stays.
    ASSERT_TRUE(file_write(folder + "/outside.gz", gzip_through("kept", "-9n")));
    ASSERT_TRUE(nonregular_files::link(folder + "/checks/expanded.gz", folder + "/outside.gz"));
    ASSERT_TRUE(nonregular_files::link(folder + "/checks/packed", folder + "/outside"));
    std::string output;
    for (const char* option : {"-d", "-9"}) {
        const char* input = option[1] == 'd' ? "expanded.gz" : "packed";
        EXPECT_EQ(program_run("/bin/sh", {"-c", "cd \"$0\" && exec \"$1\" \"$2\" \"$3\" \"$4\"", folder + "/checks",
                                          run.wine64, run.gzip_exe, option, input},
                              &output),
                  0)
            << option << " " << output;
        EXPECT_FALSE(fs::is_symlink(folder + "/checks/" + input)) << option << ": the input link stayed";
    }
    EXPECT_EQ(file_read(folder + "/checks/expanded"), "kept");
    EXPECT_EQ(gzip_through(file_read(folder + "/checks/packed.gz"), "-dc"), "kept");
    EXPECT_EQ(file_read(folder + "/outside"), "kept") << "gzip.exe deleted the file outside";
    EXPECT_EQ(gzip_through(file_read(folder + "/outside.gz"), "-dc"), "kept") << "gzip.exe deleted the file outside";

    small_disk disk(folder + "/full");
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    ASSERT_TRUE(disk.fill());
    files_probe_passes(disk.folder, "full");

    // Without a free inode: the probe is started from outside the disk.
    small_disk inodes(folder + "/no-inodes", "size=1m,nr_inodes=32");
    ASSERT_TRUE(inodes.mounted());
    ASSERT_TRUE(file_write(inodes.folder + "/plain", "kept"));
    ASSERT_TRUE(file_write(inodes.folder + "/read-only", "kept"));
    ASSERT_EQ(chmod((inodes.folder + "/read-only").c_str(), 0444), 0);
    ASSERT_TRUE(file_write(folder + "/outside-read-only", "kept"));
    ASSERT_EQ(chmod((folder + "/outside-read-only").c_str(), 0444), 0);
    ASSERT_TRUE(nonregular_files::link(inodes.folder + "/link", folder + "/outside"));
    ASSERT_TRUE(nonregular_files::link(inodes.folder + "/link-read-only", folder + "/outside-read-only"));
    ASSERT_GT(inodes.fill_inodes(), 0);
    files_probe_passes(inodes.folder, "no-inodes");
    EXPECT_TRUE(fs::is_symlink(inodes.folder + "/link"));
    EXPECT_TRUE(fs::is_symlink(inodes.folder + "/link-read-only"));
    EXPECT_EQ(file_read(folder + "/outside"), "kept");
    EXPECT_EQ(file_read(folder + "/outside-read-only"), "kept");
    struct stat info;
    ASSERT_EQ(stat((folder + "/outside-read-only").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u) << "the file a link leads to became writable";
}

// program_exit flushes every stream before the end: text written without a line end
// into a pipe reaches the reader (under Wine the runtime's _cexit flushes nothing).
TEST_F(Win32Program, TheEndThroughProgramExitFlushesTextWithoutALineEnd) {
    std::string output;
    EXPECT_EQ(program_run(run.wine64, {run.files_probe, "end-unflushed"}, &output), 0) << output;
    EXPECT_NE(output.find("the last words, without a line end"), std::string::npos) << output;
}

namespace {

// What the folder holds of `name`'s expansion, for a load that failed: the .pak (still the
// link, or the packed form that took its place) and every name that starts with `name`,
// work files included.
std::string pak_state(const std::string& folder, const std::string& name) {
    const std::string pak = folder + "/" + name + ".pak";
    std::string state = name + ".pak: ";
    if (fs::is_symlink(pak))
        state += "still the link";
    else if (!fs::exists(pak))
        state += "gone";
    else
        state += file_read(pak).substr(0, 2) == "\x1F\x8B" ? "a gzip file" : "a raw file";
    state += "\nnames in the folder:";
    for (const std::string& present : names_sorted(folder))
        if (present.compare(0, name.size(), name) == 0) state += " " + present;
    return state + "\n";
}

// The lines of Wine's output (the program's standard error) that gzip.exe or Wine wrote
// to complain: gzip's own ("gzip: NAME: why") and Wine's errors.
std::string wine_complaints(const std::string& output) {
    std::string lines = "gzip's and Wine's complaints:\n";
    for (size_t at = 0; at < output.size();) {
        const size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        if (line.compare(0, 5, "gzip:") == 0 || line.find(":err:") != std::string::npos) lines += line + "\n";
        at = end + 1;
    }
    return lines;
}

}  // namespace

// A .pak that is a link to a model outside the data tree, raw or gzip, loads, and the
// model outside keeps every byte: the program packs and expands copies of its own,
// since under Wine deleting a link deletes the file it points to. A .pak that is a link
// to the page map, a kernel file of no length, is answered at once and writes nothing of
// size into the tree; LA still ends the program with status 0.
TEST_F(Win32Program, LinkedPaksLoadAndTheFilesOutsideStayAsTheyWere) {
    const std::string model = file_read(run.tree->path("DATA/glm/meteor.glm"));
    ASSERT_FALSE(model.empty());
    const std::string outside = run.wine_dir + "/outside";
    fs::create_directories(outside);
    for (const char* name : {"/raw.glm", "/packed.glm"}) {
        FILE* f = std::fopen((outside + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(model.data(), 1, model.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(std::system(("gzip -9 '" + outside + "/packed.glm'").c_str()), 0);
    const std::string packed = file_read(outside + "/packed.glm.gz");
    for (const auto& [pak, target] : std::vector<std::pair<const char*, std::string>>{
             {"DATA/glm/kp.glm.pak", outside + "/raw.glm"},
             {"DATA/glm/kg.glm.pak", outside + "/packed.glm.gz"},
             {"DATA/glm/km.glm.pak", "/proc/self/pagemap"},
         }) {
        fs::remove(run.tree->path(pak));
        ASSERT_TRUE(nonregular_files::link(run.tree->path(pak), target)) << pak;
    }
    const std::vector<std::string> before = names_in(run.tree->path("DATA/glm"));

    engine_process engine;
    ASSERT_TRUE(win32_start(engine, run.wine_dir + "/mci-trace-linked.txt"));
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << engine.output;
    for (const char* request : {"BA\r\nmeteor.glm\r\n740\r\n", "MA\r\n740\r\n3\r\n0\r\n3\r\n",
                                "BA\r\nmeteor.glm\r\n743\r\n", "MA\r\n743\r\n3\r\n0\r\n3\r\n"})
        ASSERT_TRUE(request_send(engine, request)) << request;
    // A failed answer below is then the linked model's own.
    ASSERT_EQ(answer_of(engine, "TA\r\n740\r\n743\r\n"), "1\n") << "the model of slot 740 did not load";
    // Each into a slot of its own, which touches slot 740 only once it holds a model.
    for (const char* slot : {"741", "742"}) {
        const std::string name = std::string(slot) == "741" ? "kp.glm" : "kg.glm";
        SCOPED_TRACE(name);
        ASSERT_TRUE(request_send(engine, "BA\r\n" + name + "\r\n" + slot + "\r\n"));
        ASSERT_TRUE(request_send(engine, "MA\r\n" + std::string(slot) + "\r\n3\r\n0\r\n3\r\n"));
        EXPECT_EQ(answer_of(engine, "TA\r\n740\r\n" + std::string(slot) + "\r\n"), "1\n")
            << "the linked model did not load\n"
            << pak_state(run.tree->path("DATA/glm"), name)
            << wine_complaints(file_read(run.wine_dir + "/mci-trace-linked.txt"));
    }
    each_request_changes_nothing(engine, {"BA\r\nkm.glm\r\n743\r\n"}, "TA\r\n740\r\n743\r\n");
    EXPECT_LT(bytes_added(run.tree->path("DATA/glm"), before), 64u * 1024) << "the page map was written into the tree";
    la_ends_the_program(engine);

    EXPECT_TRUE(file_read(outside + "/raw.glm") == model) << "the raw model outside was changed";
    EXPECT_TRUE(file_read(outside + "/packed.glm.gz") == packed) << "the packed model outside was changed";
}

// Packed models that the Windows program expands under Wine in its request wait (KA 0),
// where each request brings one frame and each frame drops the oldest expanded file.
// gzip.exe is the step probe, which takes an outside program's step while the program
// expands. Whatever the program did not write itself stays as it was, and none of its
// work files (NAME.~*) is left behind, after a load, a failed one, or LA:
// - gzip's warning for bytes after the stream, with the output written, is success: the
//   model loads; a .pak cut short loads nothing;
// - a user's file put under the name while gzip expands keeps its bytes and is what loads;
// - a link under the name that leads nowhere stays, and nothing loads in its place;
// - a raw .pak that a program is still lengthening while it is loaded keeps every byte
//   written to it, and the load takes the copy;
// - of the files one request expanded (a model and its four animation frames), those the
//   user then rewrote in place, replaced with a file of their own or with a link to a file
//   outside the tree are still there after the frames and LA have dropped them all, the
//   file outside too; the program's own are gone.
TEST_F(Win32Program, PakExpansionLeavesWhatTheProgramDidNotWrite) {
    gzip_probe_in_place gzip;
    ASSERT_TRUE(gzip.ready);
    const std::string glm = run.tree->path("DATA/glm");
    const std::string model = file_read(glm + "/meteor.glm");
    ASSERT_FALSE(model.empty());
    const std::string packed = gzip_through(model, "-9n");
    ASSERT_FALSE(packed.empty());
    const std::string users = "// the user's own copy\n" + model;
    const struct {
        const char* name;
        std::string pak;
        std::string user;  // renamed onto the name while gzip expands; "" for none
        bool loads;
        std::string after;     // what the name holds after LA; "" for nothing
        bool nowhere = false;  // the name is a link that leads nowhere, from the start
    } rounds[] = {
        {"trailing.glm", packed + "not a gzip member\r\n", "", true, ""},
        {"cut.glm", packed.substr(0, packed.size() / 2), "", false, ""},
        {"taken.glm", packed, users, true, users},
        {"nowhere.glm", packed, "", false, "", true},
    };
    for (const auto& r : rounds) {
        fs::remove(glm + "/" + r.name);
        if (r.nowhere) {
            ASSERT_TRUE(nonregular_files::link(glm + "/" + r.name, run.wine_dir + "/missing"));
        }
        ASSERT_TRUE(file_write(glm + "/" + r.name + ".pak", r.pak));
        if (!r.user.empty()) {
            ASSERT_TRUE(file_write(glm + "/" + r.name + ".user", r.user));
        }
    }
    const std::string frames = glm + "/kept.glm";
    for (const std::string suffix : {"", ".0", ".1", ".2", ".3"}) {
        fs::remove(frames + suffix);
        ASSERT_TRUE(file_write(frames + suffix + ".pak", packed));
    }
    fs::remove(glm + "/growing.glm");

    engine_process engine;
    ASSERT_TRUE(win32_start(engine, run.wine_dir + "/mci-trace-expansion.txt"));
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << engine.output;
    for (const char* request : {"BA\r\nmeteor.glm\r\n750\r\n", "MA\r\n750\r\n3\r\n0\r\n3\r\n"})
        ASSERT_TRUE(request_send(engine, request)) << request;
    ASSERT_NO_FATAL_FAILURE(request_wait_shown(engine, run.tree->bin(), "\r\n"));
    // Each model goes into a slot of its own; once placed at the point of slot 750 it
    // touches that model.
    const auto load = [&](const std::string& name, int slot) {
        return request_send(engine, "BA\r\n" + name + "\r\n" + std::to_string(slot) + "\r\n");
    };
    const auto touches = [&](int slot) {
        const std::string s = std::to_string(slot);
        return request_send(engine, "MA\r\n" + s + "\r\n3\r\n0\r\n3\r\n") &&
               answer_of(engine, "TA\r\n750\r\n" + s + "\r\n") == "1\n";
    };

    int slot = 751;
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(load(r.name, slot)) << engine.output;
        const bool loaded = touches(slot++);
        if (r.loads) {
            EXPECT_TRUE(loaded) << "the model did not load";
        }
        if (r.nowhere) {
            EXPECT_FALSE(loaded) << "a model expanded over the link loaded";
            EXPECT_TRUE(fs::is_symlink(glm + "/" + r.name)) << "the link was replaced";
        }
        EXPECT_TRUE(file_read(glm + "/" + r.name + ".pak") == r.pak) << "the .pak was changed";
        EXPECT_EQ(own_names_in(glm), std::vector<std::string>{});
    }

    {
        SCOPED_TRACE("a raw .pak still being written");
        file_appender writer;
        ASSERT_TRUE(writer.start(glm + "/growing.glm.pak", model));
        const bool taken = load("growing.glm", slot);
        writer.stop();
        ASSERT_TRUE(taken) << engine.output;
        EXPECT_TRUE(touches(slot)) << "the copy did not load";
        const std::string pak = file_read(glm + "/growing.glm.pak");
        const std::string holds = pak.compare(0, 2, "\x1f\x8b") == 0 ? gzip_through(pak, "-dc") : pak;
        EXPECT_TRUE(holds == writer.written) << "the .pak holds " << holds.size() << " bytes of the "
                                             << writer.written.size() << " written";
        EXPECT_EQ(own_names_in(glm), std::vector<std::string>{});
    }

    // One request expands the model and its four frames (read only for the slots of the
    // keyframe tables, below 600); its frame drops the model. The user's steps follow
    // while the program waits, before any further frame.
    ASSERT_TRUE(load("kept.glm", 590)) << engine.output;
    const std::string outside = run.wine_dir + "/outside-expanded";
    ASSERT_TRUE(file_write(outside, "outside the tree\n"));
    // Same length: only the write time tells.
    std::string rewritten = "// rewritten in place\n" + model;
    rewritten.resize(model.size());
    {
        std::fstream in_place(frames + ".0", std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(in_place.is_open()) << "frame 0 was not expanded; the folder holds "
                                        << testing::PrintToString(names_in(glm)) << "\n"
                                        << output_last_lines(engine.output, 12);
        in_place.write(rewritten.data(), static_cast<std::streamsize>(rewritten.size()));
    }
    ASSERT_TRUE(file_write(frames + ".1.new", users));
    ASSERT_EQ(rename((frames + ".1.new").c_str(), (frames + ".1").c_str()), 0);
    ASSERT_TRUE(fs::remove(frames + ".2")) << "frame 2 was not expanded";
    ASSERT_TRUE(nonregular_files::link(frames + ".2", outside));
    ASSERT_TRUE(fs::exists(frames + ".3")) << "frame 3 was not expanded";
    // Two more frames drop frames 0 and 1; LA drops the rest.
    EXPECT_TRUE(touches(590)) << "the animated model did not load";
    la_ends_the_program(engine);

    EXPECT_TRUE(file_read(frames + ".0") == rewritten) << "the file rewritten in place was deleted";
    EXPECT_TRUE(file_read(frames + ".1") == users) << "the user's file was deleted";
    EXPECT_TRUE(fs::is_symlink(frames + ".2")) << "the link was deleted";
    EXPECT_EQ(file_read(outside), "outside the tree\n");
    for (const auto& r : rounds) {
        EXPECT_TRUE(file_read(glm + "/" + r.name) == r.after) << r.name;
        EXPECT_EQ(fs::is_symlink(glm + "/" + r.name), r.nowhere) << r.name;
    }
    for (const char* own : {"kept.glm", "kept.glm.3", "growing.glm"})
        EXPECT_FALSE(fs::exists(glm + "/" + own)) << own << ": an expanded file of the program's own was left";
    EXPECT_EQ(own_names_in(glm), std::vector<std::string>{});
    EXPECT_EQ(own_names_in(run.tree->bin()), std::vector<std::string>{});
}

// The Windows program removes ostavin.log (at the start once the settings are read, and
// at the end) and engine.in (after each request) by the name: where either is a link to
// a file outside the tree, the link goes and that file stays. engine.in goes only while
// it holds the request read: one that another program renames onto it while the program
// still runs the one before (gzip's step probe, during a BA's expansion) is answered at
// the next call rather than deleted unread.
TEST_F(Win32Program, LinkedLogAndRequestFilesGoAsLinksAndANewRequestIsAnswered) {
    gzip_probe_in_place gzip;
    ASSERT_TRUE(gzip.ready);
    const std::string bin = run.tree->bin();
    const std::string outside = run.wine_dir + "/outside-commands";
    fs::create_directories(outside);
    const std::string log_text = "a log of another program\n";
    for (const char* log : {"/log-at-start", "/log-at-end"}) ASSERT_TRUE(file_write(outside + log, log_text));
    fs::remove(bin + "/ostavin.log");
    ASSERT_TRUE(nonregular_files::link(bin + "/ostavin.log", outside + "/log-at-start"));

    engine_process engine;
    ASSERT_TRUE(win32_start(engine, run.wine_dir + "/mci-trace-command-links.txt"));
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << engine.output;
    EXPECT_FALSE(fs::is_symlink(bin + "/ostavin.log")) << "the log link stayed";
    EXPECT_EQ(file_read(outside + "/log-at-start"), log_text);

    {
        SCOPED_TRACE("engine.in a link to a request outside");
        const std::string request = "DB\r\n0\r\n0\r\n0\r\n3\r\n0\r\n4\r\n";
        ASSERT_TRUE(file_write(outside + "/request", request));
        fs::remove(bin + "/engine.out");
        ASSERT_TRUE(nonregular_files::link(bin + "/engine.in", outside + "/request"));
        // Taken: answered, and then either the link or the file outside is gone.
        ASSERT_TRUE(engine.wait_until(
            [&] {
                return file_read(bin + "/engine.out") == "5.000000\n" &&
                       (!fs::is_symlink(bin + "/engine.in") || !fs::exists(outside + "/request"));
            },
            "the linked request taken"))
            << engine.output;
        EXPECT_FALSE(fs::is_symlink(bin + "/engine.in")) << "the request link stayed";
        EXPECT_TRUE(file_read(outside + "/request") == request) << "the request outside was deleted";
    }

    {
        SCOPED_TRACE("a request renamed onto engine.in while a BA expands");
        const std::string model = file_read(run.tree->path("DATA/glm/meteor.glm"));
        ASSERT_TRUE(file_write(run.tree->path("DATA/glm/stepped.glm.pak"), gzip_through(model, "-9n")));
        fs::remove(run.tree->path("DATA/glm/stepped.glm"));
        ASSERT_TRUE(file_write(bin + "/next-request", "DB\r\n0\r\n0\r\n0\r\n6\r\n0\r\n8\r\n"));
        fs::remove(bin + "/engine.out");
        ASSERT_TRUE(request_send(engine, "BA\r\nstepped.glm\r\n760\r\n")) << engine.output;
        EXPECT_FALSE(fs::exists(bin + "/next-request")) << "the probe took no step";
        EXPECT_EQ(file_read(bin + "/engine.out"), "10.000000\n") << "the request that came meanwhile was not answered";
    }

    fs::remove(bin + "/ostavin.log");
    ASSERT_TRUE(nonregular_files::link(bin + "/ostavin.log", outside + "/log-at-end"));
    la_ends_the_program(engine);
    EXPECT_FALSE(fs::is_symlink(bin + "/ostavin.log")) << "the log link stayed";
    EXPECT_EQ(file_read(outside + "/log-at-end"), log_text);
    fs::remove(bin + "/engine.in");
}

// A run folder "run" beside a folder "RUN": ostavin.log and engine.in in run/ are links
// to the files of the same names in RUN/, paths that differ from the links' own only
// in the letters' case. The program removes both as links, at the start, after the
// request and at the end; the files in RUN/ keep every byte.
TEST_F(Win32Program, LinksToNamesThatDifferOnlyInCaseGoAsLinks) {
    const std::string folder = run.tree->path("run");
    const std::string other = run.tree->path("RUN");
    fs::create_directories(folder);
    fs::create_directories(other);
    const std::string log_text = "a log of another program\n";
    const std::string request = "DB\r\n0\r\n0\r\n0\r\n3\r\n0\r\n4\r\n";
    ASSERT_TRUE(file_write(other + "/ostavin.log", log_text));
    ASSERT_TRUE(nonregular_files::link(folder + "/ostavin.log", "../RUN/ostavin.log"));

    engine_process engine;
    ASSERT_TRUE(win32_start(engine, run.wine_dir + "/mci-trace-case.txt", folder));
    ASSERT_TRUE(engine.wait_until([] { return window_lit_share(engine_window_title) > 0.1; }, "a lit screen"))
        << engine.output;
    EXPECT_FALSE(fs::is_symlink(folder + "/ostavin.log")) << "the log link stayed";
    EXPECT_EQ(file_read(other + "/ostavin.log"), log_text);

    ASSERT_TRUE(file_write(other + "/engine.in", request));
    ASSERT_TRUE(nonregular_files::link(folder + "/engine.in", "../RUN/engine.in"));
    ASSERT_TRUE(engine.wait_until(
        [&] {
            return file_read(folder + "/engine.out") == "5.000000\n" &&
                   (!fs::is_symlink(folder + "/engine.in") || !fs::exists(other + "/engine.in"));
        },
        "the linked request taken"))
        << engine.output;
    EXPECT_FALSE(fs::is_symlink(folder + "/engine.in")) << "the request link stayed";
    EXPECT_TRUE(file_read(other + "/engine.in") == request) << "the request in RUN/ was deleted";

    fs::remove(folder + "/ostavin.log");
    ASSERT_TRUE(nonregular_files::link(folder + "/ostavin.log", "../RUN/ostavin.log"));
    EXPECT_EQ(program_end_by_la(engine, folder, "\r\n"), 0) << "the program's end: " << engine.ending;
    closing_lines_once(engine.output);
    EXPECT_FALSE(fs::is_symlink(folder + "/ostavin.log")) << "the log link stayed";
    EXPECT_EQ(file_read(other + "/ostavin.log"), log_text);
    fs::remove(folder + "/engine.in");
}

namespace {

// The Windows form of a path of this machine: Z: and the path with backslashes.
std::string windows_path(const std::string& path) {
    std::string out = "Z:" + path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// The number of the Windows process that wrote the first MCI line of a trace made with
// Wine's +pid ("0104:0108:trace:mci:..."): the program's, since its gzip.exe plays no
// music. 0 when there is none yet.
unsigned long program_number_in(const std::string& trace) {
    const size_t at = trace.find(":trace:mci:");
    if (at == std::string::npos) return 0;
    const size_t line = trace.rfind('\n', at);
    const size_t start = line == std::string::npos ? 0 : line + 1;
    return std::strtoul(trace.substr(start, trace.find(':', start) - start).c_str(), nullptr, 16);
}

// Starts the program with Wine's trace of process numbers and MCI into `trace_path`,
// loads the meteor into slot 780 at 3, 0, 3 (beside which the tests load their models),
// and reads the program's process number from the trace into `number`.
void started_with_meteor_in_780(engine_process& engine, const std::string& trace_path, unsigned long* number) {
    ASSERT_TRUE(win32_start(engine, trace_path, "", "-all,+pid,+mci"));
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << engine.output;
    for (const char* request : {"BA\r\nmeteor.glm\r\n780\r\n", "MA\r\n780\r\n3\r\n0\r\n3\r\n"})
        ASSERT_TRUE(request_send(engine, request)) << request;
    ASSERT_TRUE(engine.wait_until([&] { return (*number = program_number_in(file_read(trace_path))) != 0; },
                                  "an MCI line with the program's number in the trace"))
        << engine.output;
}

}  // namespace

// gzip .paks named in full (Z:\...) with names whose work files beside them (NAME.~PID
// and NAME.~PID.gz, the program's number learnt from Wine's trace) reach MAX_PATH: the
// longer work name is 259, 260 or 261 characters long (a name of 253 with a number of
// two digits gives 260). Up to 260 the model loads (Wine's ANSI calls take names up to
// that length); none of the work files is left, neither after the load nor after LA,
// which also deletes the expanded models. A link that leads nowhere standing at the
// work name of a raw .pak (NAME.~PID.gz) is no file of the program's: gzip.exe refuses
// to write there, and the clean-up after it leaves the link, and the .pak, as they were.
TEST_F(Win32Program, PakWorkFilesGoWhateverTheNamesLengthAndALinkAtAWorkNameStays) {
    const std::string model = file_read(run.tree->path("DATA/glm/meteor.glm"));
    ASSERT_FALSE(model.empty());
    const std::string packed = gzip_through(model, "-9n");
    const std::string folder = run.wine_dir + "/long-paks/" + std::string(150, 'p');
    fs::create_directories(folder);
    const std::string trace_path = run.wine_dir + "/mci-trace-long.txt";

    engine_process engine;
    unsigned long number = 0;
    ASSERT_NO_FATAL_FAILURE(started_with_meteor_in_780(engine, trace_path, &number));
    const size_t suffix = (".~" + std::to_string(number) + ".gz").size();

    int slot = 781;
    std::vector<std::string> expanded;
    for (const size_t work_length : {259, 260, 261}) {
        SCOPED_TRACE("a work name of " + std::to_string(work_length) + " characters");
        const std::string base = windows_path(folder) + "\\";
        ASSERT_LT(base.size() + suffix + 5, work_length);
        const std::string stem = std::string(work_length - suffix - base.size() - 4, 'm') + ".glm";
        ASSERT_TRUE(file_write(folder + "/" + stem + ".pak", packed));
        const std::string s = std::to_string(slot++);
        ASSERT_TRUE(request_send(engine, "BA\r\n" + base + stem + "\r\n" + s + "\r\n")) << engine.output;
        ASSERT_TRUE(request_send(engine, "MA\r\n" + s + "\r\n3\r\n0\r\n3\r\n"));
        const std::string touching = answer_of(engine, "TA\r\n780\r\n" + s + "\r\n");
        if (work_length <= 260) {
            EXPECT_EQ(touching, "1\n") << "the model did not load";
        }
        EXPECT_EQ(own_names_in(folder), std::vector<std::string>{});
        EXPECT_TRUE(file_read(folder + "/" + stem + ".pak") == packed) << "the .pak changed";
        expanded.push_back(stem);
    }

    const std::string link = "stray.glm.~" + std::to_string(number) + ".gz";
    ASSERT_TRUE(file_write(folder + "/stray.glm.pak", model));
    ASSERT_TRUE(nonregular_files::link(folder + "/" + link, folder + "/missing"));
    ASSERT_TRUE(request_send(engine, "BA\r\n" + windows_path(folder) + "\\stray.glm\r\n790\r\n"))
        << engine.output;
    EXPECT_TRUE(fs::is_symlink(folder + "/" + link)) << "the link at the work name was removed";
    EXPECT_TRUE(file_read(folder + "/stray.glm.pak") == model) << "the .pak changed";

    la_ends_the_program(engine);
    EXPECT_EQ(own_names_in(folder), std::vector<std::string>{link});
    for (const std::string& stem : expanded)
        EXPECT_FALSE(fs::exists(folder + "/" + stem)) << stem.size() << " characters: the expanded model was left";
    fs::remove(folder + "/" + link);
}

// What a run that was killed leaves beside a .pak under the work names of the program's
// number (NAME.~PID, NAME.~PID.gz; Wine gives the program the same number in each fresh
// prefix, so a later run meets them): a raw and a gzip .pak load all the same, under
// other work names, the files left stay byte for byte, and none of the program's own
// work files is left, neither after the loads nor after LA.
TEST_F(Win32Program, WorkFilesAKilledRunLeftStayAndTheLoadGoesOn) {
    const std::string model = file_read(run.tree->path("DATA/glm/meteor.glm"));
    ASSERT_FALSE(model.empty());
    const std::string folder = run.wine_dir + "/left-paks";
    fs::create_directories(folder);
    const std::string trace_path = run.wine_dir + "/mci-trace-left.txt";

    engine_process engine;
    unsigned long number = 0;
    ASSERT_NO_FATAL_FAILURE(started_with_meteor_in_780(engine, trace_path, &number));

    std::vector<std::string> left;
    int slot = 781;
    for (const bool raw : {true, false}) {
        const std::string name = raw ? "raw.glm" : "packed.glm";
        SCOPED_TRACE(name);
        ASSERT_TRUE(file_write(folder + "/" + name + ".pak", raw ? model : gzip_through(model, "-9n")));
        const std::string own = name + ".~" + std::to_string(number);
        for (const std::string& work : {own, own + ".gz"}) {
            ASSERT_TRUE(file_write(folder + "/" + work, "left by a killed run " + work));
            left.push_back(work);
        }
        std::sort(left.begin(), left.end());
        const std::string s = std::to_string(slot++);
        ASSERT_TRUE(request_send(engine, "BA\r\n" + windows_path(folder) + "\\" + name + "\r\n" + s + "\r\n"))
            << engine.output;
        ASSERT_TRUE(request_send(engine, "MA\r\n" + s + "\r\n3\r\n0\r\n3\r\n"));
        EXPECT_EQ(answer_of(engine, "TA\r\n780\r\n" + s + "\r\n"), "1\n") << "the model did not load";
        EXPECT_TRUE(file_read(folder + "/" + name + ".pak").substr(0, 2) == "\x1F\x8B") << "not packed";
        for (const std::string& work : {own, own + ".gz"})
            EXPECT_EQ(file_read(folder + "/" + work), "left by a killed run " + work);
        std::vector<std::string> own_now = own_names_in(folder);
        std::sort(own_now.begin(), own_now.end());
        EXPECT_EQ(own_now, left);
    }

    la_ends_the_program(engine);
    std::vector<std::string> own_now = own_names_in(folder);
    std::sort(own_now.begin(), own_now.end());
    EXPECT_EQ(own_now, left);
    for (const char* name : {"raw.glm", "packed.glm"}) EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
}

// engine.in that is no request file: a link to the kernel log (where this test may open
// it; a read of it waits for the next kernel message) or a pipe with a writer that never
// writes. The program reads it as a data file, so it never waits in a read: it goes on
// looking at engine.in, in the show and in the request wait (KA 0), Escape and the window
// close end it meanwhile, and once the name is free the next request is answered. Wine's
// trace of the file calls shows the program come back to engine.in.
TEST_F(Win32Program, ARequestFileThatNeverEndsIsNoRequest) {
    enum class ending { answered, window_close, escape };
    struct round {
        const char* name;
        bool kernel_log;
        bool waiting;
        ending end;
    };
    std::vector<round> rounds = {
        {"a pipe in the request wait, then the window close", false, true, ending::window_close},
        {"a pipe in the show, then Escape", false, false, ending::escape},
    };
    if (kernel_log_openable()) {
        rounds.push_back({"the kernel log in the show, removed, then a request", true, false, ending::answered});
        rounds.push_back({"the kernel log in the request wait, then Escape", true, true, ending::escape});
        rounds.push_back({"the kernel log in the show, then the window close", true, false, ending::window_close});
    } else {
        std::printf("the kernel log is not linked: this test may not open /proc/kmsg\n");
    }
    const std::string request = run.tree->path("bin/engine.in");
    for (const round& r : rounds) {
        // A round that failed may have waited out a deadline; the next would do so again.
        if (HasFailure()) break;
        SCOPED_TRACE(r.name);
        const std::string trace_path = run.wine_dir + "/file-trace.txt";
        engine_process engine;
        ASSERT_TRUE(win32_start(engine, trace_path, "", "-all,+file"));
        ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; }))
            << engine.output;
        if (r.waiting) {
            ASSERT_NO_FATAL_FAILURE(request_wait_shown(engine, run.tree->bin(), "\r\n"));
        }
        nonregular_files pipes;
        const std::string pipe = run.wine_dir + "/request-pipe";
        fs::remove(pipe);
        if (r.kernel_log) {
            ASSERT_TRUE(nonregular_files::link(request, "/proc/kmsg"));
        } else {
            ASSERT_TRUE(pipes.pipe(pipe));
            ASSERT_TRUE(nonregular_files::link(request, pipe));
        }
        // The program has come back to the name a few times since it was made.
        const auto looks = [&] { return occurrences(file_read(trace_path), "engine.in"); };
        const size_t looked = looks();
        ASSERT_TRUE(engine.wait_until([&] { return looks() >= looked + 20; }, "engine.in looked at again"))
            << engine.output;

        if (r.end == ending::answered) {
            // The program reads the kernel log as an empty request and removes the link,
            // as a link: the log itself cannot go. The next request goes there only once
            // the name is free. Wine removes by name, so one renamed there in the middle
            // of that removal would go with it, unread.
            const auto name_free = [&] {
                std::error_code ignored;
                return !fs::exists(fs::symlink_status(request, ignored));
            };
            ASSERT_TRUE(engine.wait_until(name_free, "the kernel log link removed")) << engine.output;
            EXPECT_EQ(answer_of(engine, "DB\r\n0\r\n0\r\n0\r\n3\r\n0\r\n4\r\n"), "5.000000\n");
            la_ends_the_program(engine);
            continue;
        }
        // engine.in stands taken: no questions can be sent.
        ends_by(engine, trace_path, r.end == ending::window_close ? program_end::window_close : program_end::escape,
                false);
        fs::remove(request);
    }
}

namespace {

// The program's opens of engine.in for reading in Wine's +file trace, each with its
// outcome: refused (a sharing violation), or a handle returned. The outcome is the next
// CreateFileW outcome of the thread that opened (Wine begins each line with the
// thread's number), since other threads open other files meanwhile. An open whose
// outcome has not come yet counts as neither, and so does one that failed otherwise.
struct engine_in_opens {
    size_t refused = 0, let_through = 0;
};

engine_in_opens engine_in_looks(const std::string& trace) {
    const std::string open = "CreateFileW L\"engine.in\" GENERIC_READ";
    engine_in_opens counted;
    for (size_t at = trace.find(open); at != std::string::npos; at = trace.find(open, at + 1)) {
        const size_t before = trace.rfind('\n', at);
        const size_t line = before == std::string::npos ? 0 : before + 1;
        const std::string thread = trace.substr(line, trace.find(':', line) + 1 - line);
        for (size_t next = trace.find('\n', at); next != std::string::npos; next = trace.find('\n', next + 1)) {
            const size_t end = trace.find('\n', next + 1);
            if (end == std::string::npos) break;  // a line not yet written whole
            const std::string text = trace.substr(next + 1, end - next - 1);
            if (text.compare(0, thread.size(), thread) != 0) continue;
            if (text.find("CreateFileW Unable to create file L\"engine.in\"") != std::string::npos) {
                ++counted.refused;
                break;
            }
            if (text.find("CreateFileW returning") != std::string::npos) {
                if (text.find("returning FFFFFFFFFFFFFFFF") == std::string::npos) ++counted.let_through;
                break;
            }
        }
    }
    return counted;
}

}  // namespace

// A Windows peer that writes engine.in in place (request-writer-probe.exe): it creates
// the file and holds it open, empty, while the program looks at it again and again (in
// the show once a frame, in the request wait once a pause), then writes a distance
// question in two halves, the program looking at it between them, and closes it. The
// program takes nothing while the file is held, and answers the whole question once it
// is closed. Each look opens the file sharing no writing, which the writer's hold
// refuses: Wine's +file channel warns of each refused open, and that warning is the one
// sign outside the program of a look that took nothing (in the request wait no frame is
// drawn, and no request can be sent while the writer has the name).
TEST_F(Win32Program, ARequestAWindowsWriterHoldsOpenIsReadWholeOnceClosed) {
    const std::string bin = run.tree->bin();
    const std::string request = bin + "/engine.in";
    const std::string trace_path = run.wine_dir + "/request-writer-trace.txt";
    engine_process engine;
    ASSERT_TRUE(win32_start(engine, trace_path, "", "-all,+file"));
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; }))
        << engine.output;
    const std::string answer = bin + "/engine.out";
    // The program's looks at engine.in so far.
    const auto looks_now = [&] { return engine_in_looks(file_read(trace_path)); };
    // Five more refused looks, or an open let through, or the name gone, or an answer: a
    // program that took the file does not come back to it, and one that ran what it held so
    // far answers it (the writer's hold keeps the file from being removed).
    const auto looked_again = [&] {
        const engine_in_opens from = looks_now();
        engine_in_opens now = from;
        return engine.wait_until(
                   [&] {
                       now = looks_now();
                       return now.refused >= from.refused + 5 || now.let_through > from.let_through ||
                              !fs::exists(request) || fs::exists(answer);
                   },
                   "engine.in looked at again and refused") &&
               now.let_through == from.let_through && fs::exists(request) && !fs::exists(answer);
    };
    const struct {
        const char* where;
        const char* mode;  // the request that puts the program there
        const char* distance;
    } cases[] = {
        {"in the show", "KA\r\n1\r\n", "3"},
        {"in the request wait", "KA\r\n0\r\n", "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(request_send(engine, c.mode)) << engine.output;
        fs::remove(answer);
        engine_process writer;
        ASSERT_TRUE(writer.start(bin, {run.request_writer_probe}, run.wine64));
        ASSERT_TRUE(writer.wait_for_output("held")) << writer.output;
        const std::string halves[] = {"DB\r\n0\r\n0\r\n", "0\r\n" + std::string(c.distance) + "\r\n0\r\n0\r\n"};
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(looked_again()) << "the program took engine.in while it was written\n" << engine.output;
            // Each half comes whole under its name, as the probe reads it at once.
            const std::string half = "half-" + std::to_string(k + 1);
            ASSERT_TRUE(file_write(bin + "/" + half + ".tmp", halves[k]));
            ASSERT_EQ(rename((bin + "/" + half + ".tmp").c_str(), (bin + "/" + half).c_str()), 0);
            ASSERT_TRUE(writer.wait_for_output("wrote " + half)) << writer.output;
        }
        ASSERT_TRUE(writer.wait_for_output("closed")) << writer.output;
        EXPECT_EQ(writer.wait_exit(), 0) << writer.output;
        ASSERT_TRUE(engine.wait_for_file_gone(request)) << engine.output;
        EXPECT_EQ(file_read(answer), std::string(c.distance) + ".000000\n");
    }
    la_ends_the_program(engine);
    fs::remove(request);
}

namespace {

// A Windows program (file-hold-probe.exe) that holds the file `name` in bin/ open with
// the access and sharing given ("r", "w", "d" as the probe reads them) until release().
struct file_hold {
    engine_process probe;
    std::string release_path;

    bool hold(const std::string& name, const char* access, const char* sharing) {
        const std::string release = "release-" + name;
        release_path = run.tree->bin() + "/" + release;
        std::error_code ignored;
        fs::remove(release_path, ignored);
        return probe.start(run.tree->bin(), {run.file_hold_probe, name, access, sharing, release}, run.wine64) &&
               probe.wait_for_output("held");
    }
    bool release() { return file_write(release_path, "") && probe.wait_for_output("released") && probe.wait_exit() == 0; }
};

// How often the trace at `trace_path` holds `part`.
size_t trace_count(const std::string& trace_path, const std::string& part) {
    return occurrences(file_read(trace_path), part);
}

}  // namespace

// engine.out that the program can neither write the answer into nor remove: a file a
// Windows program holds open sharing only reading (Wine's +file channel warns of each
// refused open of it), and a Unix pipe, which an open for writing would wait on for good
// without a reader, or feed the answer to one (the program looks at its attributes only). The question stays in
// engine.in, and what stands under engine.out stays as it was, while the program looks
// again and again. Once the name is free the next look writes the answer whole, and
// only then engine.in goes: a peer that reads engine.out once engine.in is gone never
// reads the older answer.
TEST_F(Win32Program, AnAnswerFileTheProgramCannotWriteKeepsTheQuestionUntilItIsAnswered) {
    const std::string bin = run.tree->bin();
    const std::string request = bin + "/engine.in";
    const std::string answer = bin + "/engine.out";
    const std::string trace_path = run.wine_dir + "/held-answer-trace.txt";
    engine_process engine;
    ASSERT_TRUE(win32_start(engine, trace_path, "", "-all,+file"));
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; }))
        << engine.output;
    const struct {
        const char* what;
        bool pipe;         // a Unix pipe, else a file a Windows program holds
        bool reader;       // the pipe has a reader (the test), which would take the answer
        const char* look;  // what the trace shows of each look at engine.out
    } cases[] = {
        {"held by a Windows program", false, false, "Unable to create file L\"engine.out\""},
        {"a Unix pipe", true, false, "GetFileAttributesW L\"engine.out\""},
        {"a Unix pipe with a reader", true, true, "GetFileAttributesW L\"engine.out\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(answer_of(engine, "DB\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n"), "1.000000\n");
        file_hold holder;
        nonregular_files readers;
        if (c.pipe) {
            ASSERT_EQ(std::remove(answer.c_str()), 0);
            ASSERT_TRUE(nonregular_files::lone_pipe(answer));
            if (c.reader) {
                readers.held.push_back(open(answer.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
                ASSERT_GE(readers.held.back(), 0);
            }
        } else {
            ASSERT_TRUE(holder.hold("engine.out", "r", "r")) << holder.probe.output;
        }
        const size_t from = trace_count(trace_path, c.look);
        ASSERT_TRUE(request_put(run.tree->bin(), "DB\r\n0\r\n0\r\n0\r\n0\r\n0\r\n2\r\n"));
        // Five looks more, or the question gone.
        ASSERT_TRUE(engine.wait_until(
            [&] { return trace_count(trace_path, c.look) >= from + 5 || !fs::exists(request); },
            "engine.out looked at again"))
            << engine.output;
        EXPECT_TRUE(fs::exists(request)) << "the question went while its answer could not be written";
        if (c.pipe) {
            struct stat info;
            EXPECT_TRUE(lstat(answer.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << "the pipe was removed";
            for (const int reader : readers.held) {
                char byte;
                EXPECT_LE(read(reader, &byte, 1), 0) << "the pipe's reader got bytes";
            }
            ASSERT_EQ(std::remove(answer.c_str()), 0);
        } else {
            EXPECT_EQ(file_read(answer), "1.000000\n");
            ASSERT_TRUE(holder.release()) << holder.probe.output;
        }
        ASSERT_TRUE(engine.wait_for_file_gone(request)) << engine.output;
        EXPECT_EQ(file_read(answer), "2.000000\n");
    }
    la_ends_the_program(engine);
    fs::remove(request);
}

// A Windows program holds engine.in open sharing reading but not deletion, so that the
// program can read the request and not remove it. The request runs once, however often
// the program looks at it meanwhile (Wine's trace of its opens of engine.in), and goes
// once the hold ends: the object it moves one step on has moved exactly one step.
TEST_F(Win32Program, ARequestAWindowsProgramKeepsFromDeletionRunsOnce) {
    const std::string bin = run.tree->bin();
    const std::string request = bin + "/engine.in";
    const std::string trace_path = run.wine_dir + "/held-request-trace.txt";
    engine_process engine;
    ASSERT_TRUE(win32_start(engine, trace_path, "", "-all,+file"));
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; }))
        << engine.output;
    ASSERT_TRUE(request_send(engine, "BA\r\n..\\DATA\\glm\\meteor.glm\r\n790\r\n"));
    ASSERT_TRUE(request_send(engine, "MA\r\n790\r\n0\r\n0\r\n0\r\n"));
    ASSERT_EQ(answer_of(engine, "ZA\r\n790\r\n"), "0.000000\n0.000000\n0.000000\n");

    // Held under a name of its own, then renamed onto engine.in: the program never sees
    // it unheld.
    file_hold holder;
    ASSERT_TRUE(file_write(bin + "/forward", "FB\r\n790\r\n1\r\n"));
    ASSERT_TRUE(holder.hold("forward", "r", "r")) << holder.probe.output;
    const std::string opened = "CreateFileW L\"engine.in\" GENERIC_READ";
    const size_t from = trace_count(trace_path, opened);
    ASSERT_EQ(rename((bin + "/forward").c_str(), request.c_str()), 0);
    ASSERT_TRUE(engine.wait_until(
        [&] { return trace_count(trace_path, opened) >= from + 10 || !fs::exists(request); },
        "engine.in looked at again"))
        << engine.output;
    EXPECT_TRUE(fs::exists(request)) << "a request held from deletion was removed";

    ASSERT_TRUE(holder.release()) << holder.probe.output;
    ASSERT_TRUE(engine.wait_for_file_gone(request)) << engine.output;
    float x = 0, y = 0, z = 0;
    const std::string where = answer_of(engine, "ZA\r\n790\r\n");
    ASSERT_EQ(std::sscanf(where.c_str(), "%f %f %f", &x, &y, &z), 3) << where;
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0f, 1e-4f) << "the object's position:\n" << where;
    la_ends_the_program(engine);
    fs::remove(request);
}

// An answer that the full disk of the run folder cannot hold leaves no engine.out, not
// even an empty one, for a peer to take as the answer; once there is room the next one
// is answered right. The program runs in a folder on a small disk beside bin/.
TEST_F(Win32Program, AnAnswerIntoAFullDiskLeavesNoAnswerFile) {
    small_disk disk(run.tree->path("small"));
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    engine_process engine;
    ASSERT_TRUE(win32_start(engine, run.wine_dir + "/mci-trace-full.txt", disk.folder));
    ASSERT_TRUE(engine.wait_until([] { return window_lit_share(engine_window_title) > 0.1; }, "a lit screen"))
        << engine.output;
    const std::string question = "DB\r\n0\r\n0\r\n0\r\n3\r\n0\r\n4\r\n";
    ASSERT_EQ(query_answer(engine, disk.folder, question), "5.000000\n");

    // The request is in place before the disk fills: a rename needs no room. The older
    // answer goes first, since the answer would take the room it frees.
    FILE* f = std::fopen((disk.folder + "/question").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(question.c_str(), f);
    std::fclose(f);
    ASSERT_EQ(remove((disk.folder + "/engine.out").c_str()), 0);
    ASSERT_TRUE(disk.fill());
    ASSERT_EQ(rename((disk.folder + "/question").c_str(), (disk.folder + "/engine.in").c_str()), 0);
    ASSERT_TRUE(engine.wait_for_file_gone(disk.folder + "/engine.in")) << engine.output;
    EXPECT_FALSE(fs::exists(disk.folder + "/engine.out")) << "an answer that did not fit was left";

    ASSERT_TRUE(disk.make_room());
    EXPECT_EQ(query_answer(engine, disk.folder, question), "5.000000\n");
    EXPECT_EQ(program_end_by_la(engine, disk.folder, "\r\n"), 0);
    closing_lines_once(engine.output);
}

// On a disk without a free inode the program's own files still go: the program runs in
// a folder on a small disk whose inodes the test takes, but for the two an expansion
// needs at a time, and loads a gzip and a raw .pak from there. Each request is renamed
// onto engine.in, which takes no inode, and each answer rewrites engine.out. gzip.exe
// removes its input, the program its work files, engine.in after each request (a
// read-only one too), and the expanded models after LA, none of which takes a new file.
TEST_F(Win32Program, WithoutAFreeInodeTheProgramsOwnFilesAndTheRequestStillGo) {
    small_disk disk(run.tree->path("small-inodes"), "size=4m,nr_inodes=64");
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    const std::string model = file_read(run.tree->path("DATA/glm/meteor.glm"));
    ASSERT_FALSE(model.empty());
    ASSERT_TRUE(file_write(disk.folder + "/gz.glm.pak", gzip_through(model, "-9n")));
    ASSERT_TRUE(file_write(disk.folder + "/raw.glm.pak", model));

    engine_process engine;
    ASSERT_TRUE(win32_start(engine, run.wine_dir + "/mci-trace-inodes.txt", disk.folder));
    ASSERT_TRUE(engine.wait_until([] { return window_lit_share(engine_window_title) > 0.1; }, "a lit screen"))
        << engine.output;
    // The models on the small disk are named from the data folder.
    const auto load = [](const char* name, int slot) {
        return "BA\r\n..\\..\\small-inodes\\" + std::string(name) + "\r\n" + std::to_string(slot) + "\r\n";
    };
    const auto place = [](int slot) { return "MA\r\n" + std::to_string(slot) + "\r\n3\r\n0\r\n3\r\n"; };
    const std::vector<std::string> setup = {"BA\r\nmeteor.glm\r\n769\r\n", place(769)};
    for (const std::string& request : setup) ASSERT_TRUE(request_send(engine, disk.folder, request)) << request;
    // engine.out stands from here on: an answer rewrites it.
    ASSERT_EQ(query_answer(engine, disk.folder, "TA\r\n769\r\n769\r\n"), "1\n");

    const struct {
        const char* name;
        std::string text;
    } requests[] = {
        {"gzip .pak", load("gz.glm", 770)}, {"placed", place(770)},
        {"touches", "TA\r\n769\r\n770\r\n"}, {"raw .pak", load("raw.glm", 771)},
        {"placed", place(771)}, {"touches", "TA\r\n769\r\n771\r\n"},
    };
    int made = 0;
    for (size_t k = 0; k < std::size(requests); ++k)
        ASSERT_TRUE(file_write(disk.folder + "/request-" + std::to_string(k), requests[k].text));
    ASSERT_TRUE(file_write(disk.folder + "/request-read-only", "DB\r\n0\r\n0\r\n0\r\n3\r\n0\r\n4\r\n"));
    ASSERT_EQ(chmod((disk.folder + "/request-read-only").c_str(), 0444), 0);
    ASSERT_TRUE(file_write(disk.folder + "/request-la", "LA\r\n"));
    made = disk.fill_inodes();
    ASSERT_GT(made, 0);
    ASSERT_TRUE(disk.free_inodes(made, 2));
    const std::string request = disk.folder + "/engine.in";
    for (size_t k = 0; k < std::size(requests); ++k) {
        SCOPED_TRACE(requests[k].name);
        fs::rename(disk.folder + "/request-" + std::to_string(k), request);
        ASSERT_TRUE(engine.wait_for_file_gone(request)) << "engine.in stayed\n" << output_last_lines(engine.output, 12);
        if (requests[k].text[0] == 'T') {
            EXPECT_EQ(file_read(disk.folder + "/engine.out"), "1\n") << "the model did not load";
        }
        EXPECT_EQ(own_names_in(disk.folder), std::vector<std::string>{});
    }
    EXPECT_TRUE(file_read(disk.folder + "/raw.glm.pak").compare(0, 2, "\x1f\x8b") == 0) << "the raw .pak was not packed";
    {
        SCOPED_TRACE("a read-only request, every inode taken");
        // The inodes the requests and the expansions freed are taken again; the answer
        // rewrites engine.out, which takes none.
        for (int taken = 1; file_write(disk.folder + "/taken-" + std::to_string(taken), ""); ++taken) {
        }
        fs::rename(disk.folder + "/request-read-only", request);
        ASSERT_TRUE(engine.wait_for_file_gone(request)) << "engine.in stayed\n" << output_last_lines(engine.output, 12);
        EXPECT_EQ(file_read(disk.folder + "/engine.out"), "5.000000\n");
    }
    fs::rename(disk.folder + "/request-la", request);
    EXPECT_EQ(engine.wait_exit(), 0);
    closing_lines_once(engine.output);
    for (const char* expanded : {"gz.glm", "raw.glm"})
        EXPECT_FALSE(fs::exists(disk.folder + "/" + expanded)) << expanded << " was left";
    EXPECT_EQ(own_names_in(disk.folder), std::vector<std::string>{});
}

namespace {

// Our gzip.exe in `folder` with `words`, its messages in `said`; the exit status. A start
// that Wine cut off before the program ran is made again, up to three starts: Wine's
// process then ends with status 1, its output beginning with Wine's own line "wine
// client error:0: ..." (thread 0: its link to the wineserver was lost while the process
// was being set up, as on a busy machine), and gzip.exe has not touched a file.
int gzip_exe_in(const std::string& folder, const std::vector<std::string>& words, std::string* said) {
    std::vector<std::string> all = {"-c", "cd \"$0\" && exec \"$@\" 2>&1", folder, run.wine64, run.gzip_exe};
    all.insert(all.end(), words.begin(), words.end());
    for (int start = 1;; ++start) {
        const int status = program_run("/bin/sh", all, said);
        if (status != 1 || said->compare(0, 20, "wine client error:0:") != 0 || start == 3) return status;
    }
}

}  // namespace

// Our gzip.exe on a disk without room for its whole output: -9 and -d end with status 1
// and gzip's message, keep the input byte for byte and leave no output. Wine's C runtime
// reports a flush at the close that meets the full disk as a success, so the room is the
// pages the output takes (learnt from a run with room) less 1 to 3: one page short, that
// last flush is the only write that finds the disk full. With -c into a file there the
// same: status 1 and gzip's message for standard output.
TEST_F(Win32Program, GzipExeOnANearlyFullDiskFailsAndKeepsItsInput) {
    const std::string folder = run.wine_dir + "/gzip-full";
    fs::create_directories(folder);
    small_disk disk(folder + "/disk");
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    const std::string model = file_read(run.tree->path("DATA/glm/meteor.glm"));
    ASSERT_FALSE(model.empty());
    const std::string packed = gzip_through(model, "-9n");
    ASSERT_FALSE(packed.empty());
    for (const char* option : {"-9", "-d"}) {
        const bool packing = option[1] == '9';
        const std::string input = packing ? "m.glm" : "m.glm.gz";
        const std::string output = packing ? "m.glm.gz" : "m.glm";
        const std::string bytes = packing ? model : packed;
        ASSERT_TRUE(file_write(disk.folder + "/" + input, bytes));
        std::string said;
        ASSERT_EQ(gzip_exe_in(disk.folder, {option, "-k", input}, &said), 0) << option << " " << said;
        const uint64_t needed = small_disk::pages(file_read(disk.folder + "/" + output).size());
        ASSERT_TRUE(fs::remove(disk.folder + "/" + output));
        for (uint64_t short_by = 1; short_by <= 3; ++short_by) {
            SCOPED_TRACE(std::string(option) + ", pages short: " + std::to_string(short_by));
            ASSERT_TRUE(disk.leave_pages_free(needed - short_by));
            EXPECT_EQ(gzip_exe_in(disk.folder, {option, input}, &said), 1) << said;
            EXPECT_NE(said.find("gzip: " + output + ": No space left on device"), std::string::npos) << said;
            EXPECT_TRUE(file_read(disk.folder + "/" + input) == bytes) << "the input changed";
            EXPECT_EQ(names_sorted(disk.folder), (std::vector<std::string>{"filler", input}));
            ASSERT_TRUE(disk.make_room());
        }
        // -c into a file on the disk: the flush of what standard output still holds is
        // the write that fails, and it is named as gzip names it.
        for (uint64_t short_by = 1; short_by <= 3; ++short_by) {
            SCOPED_TRACE(std::string(option) + " -c, pages short: " + std::to_string(short_by));
            ASSERT_TRUE(disk.leave_pages_free(needed - short_by));
            EXPECT_EQ(program_run("/bin/sh",
                                  {"-c", "cd \"$0\" && exec \"$1\" \"$2\" \"$3\" -c \"$4\" 2>&1 >\"$5\"",
                                   disk.folder, run.wine64, run.gzip_exe, option, input, "out"},
                                  &said),
                      1)
                << said;
            EXPECT_NE(said.find("gzip: stdout: No space left on device"), std::string::npos) << said;
            EXPECT_TRUE(file_read(disk.folder + "/" + input) == bytes) << "the input changed";
            ASSERT_TRUE(fs::remove(disk.folder + "/out"));
            ASSERT_TRUE(disk.make_room());
        }
        ASSERT_TRUE(fs::remove(disk.folder + "/" + input));
    }
}

namespace {

bool packed_name(const std::string& name) { return name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0; }

}  // namespace

// Our gzip.exe removes its input, and with -f an output that stands, as a name. A link
// whose target's path differs from its own only in the letters' case goes as a link and
// the file it leads to keeps every byte, in a folder D beside d and in one folder; an
// input whose full name (Z: and the path) is MAX_PATH characters or longer goes too, and
// one whose last part is 240 characters, plain or a link: the fresh file its removal
// may put under the name has a last part that fits wherever that one does.
// An input that cannot go, expanded or packed (a link on a disk without a free inode,
// which its removal needs), is a warning as gzip has it: status 2 and the reason, the
// output whole and the input and the file it leads to as they were.
TEST_F(Win32Program, GzipExeRemovesItsInputAsANameWhateverItsCaseOrLength) {
    const std::string folder = run.wine_dir + "/gzip-names";
    fs::create_directories(folder + "/D");
    fs::create_directories(folder + "/d");
    const std::string text = "a user's file\n", packed = gzip_through(text, "-9n");
    ASSERT_FALSE(packed.empty());
    // A link's removal always takes a fresh file beside it: v's name has a last part of
    // 240 characters.
    const std::string v(237, 'v');
    const struct {
        const char* name;
        std::vector<std::string> words;
        std::string link;    // in d, leading to `target`
        std::string target;  // the user's file, beside d or in it
        std::string made;    // gzip's output in d
        std::string input;   // a plain input in d, when the link is the output's name
    } rounds[] = {
        {"the input links into D", {"x"}, "x", "../D/x", "x.gz", ""},
        {"-d, the input links into D", {"-d", "y.gz"}, "y.gz", "../D/y.gz", "y", ""},
        {"-f, the output's name links into D", {"-f", "z"}, "z.gz", "../D/z.gz", "z.gz", "z"},
        {"the input links to X beside it", {"w"}, "w", "W", "w.gz", ""},
        {"-d, an input of 240 characters links into D", {"-d", v + ".gz"}, v + ".gz", "../D/" + v + ".gz", v, ""},
    };
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.name);
        const std::string target = folder + "/d/" + r.target;
        const std::string target_bytes = r.words[0] == "-d" ? packed : text;
        ASSERT_TRUE(file_write(target, target_bytes));
        ASSERT_TRUE(nonregular_files::link(folder + "/d/" + r.link, r.target));
        if (!r.input.empty()) {
            ASSERT_TRUE(file_write(folder + "/d/" + r.input, text));
        }
        std::string said;
        EXPECT_EQ(gzip_exe_in(folder + "/d", r.words, &said), 0) << said;
        EXPECT_TRUE(file_read(target) == target_bytes) << "the file the link leads to changed or went";
        if (r.input.empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/d/" + r.link))) << "the link stayed";
        }
        const std::string made = file_read(folder + "/d/" + r.made);
        EXPECT_TRUE((packed_name(r.made) ? gzip_through(made, "-dc") : made) == text) << "no whole output";
        EXPECT_FALSE(fs::is_symlink(folder + "/d/" + r.made));
    }
    EXPECT_EQ(own_names_in(folder + "/d"), std::vector<std::string>{}) << "fresh files of the removals stayed";

    // Inputs whose full names (Z: and the path) are 260 characters or longer, expanded
    // and packed: in a folder of 200 characters, names that bring the full name to 260,
    // 261, 270 and 280; and names whose last part is 240 characters, near the 255 a part
    // may have on the disk, in a short folder and in that long one.
    const std::string deep = folder + "/" + std::string(200, 'f'), short_folder = folder + "/n";
    fs::create_directories(deep);
    fs::create_directories(short_folder);
    const size_t deep_base = 2 + deep.size() + 1;  // "Z:", the folder and the separator
    ASSERT_LT(deep_base + 4, 260u);
    const struct {
        const char* option;
        const std::string& folder;
        size_t last_part;  // the input's
    } long_rounds[] = {
        {"-d", deep, 260 - deep_base}, {"-d", deep, 261 - deep_base}, {"-d", deep, 270 - deep_base},
        {"-d", deep, 280 - deep_base}, {"-9", deep, 280 - deep_base}, {"-d", short_folder, 240},
        {"-9", short_folder, 240},     {"-d", deep, 240},             {"-9", deep, 240},
    };
    for (const auto& r : long_rounds) {
        const bool packing = r.option[1] == '9';
        const std::string input = std::string(r.last_part - (packing ? 0 : 3), 'n') + (packing ? "" : ".gz");
        const std::string output = packing ? input + ".gz" : input.substr(0, input.size() - 3);
        SCOPED_TRACE(std::string(r.option) + ", a last part of " + std::to_string(r.last_part) +
                     " characters, a full name of " + std::to_string(2 + r.folder.size() + 1 + r.last_part));
        ASSERT_TRUE(file_write(r.folder + "/" + input, packing ? text : packed));
        std::string said;
        EXPECT_EQ(gzip_exe_in(r.folder, {r.option, input}, &said), 0) << said;
        const std::string made = file_read(r.folder + "/" + output);
        EXPECT_TRUE((packing ? gzip_through(made, "-dc") : made) == text) << "no whole output";
        EXPECT_EQ(names_in(r.folder), std::vector<std::string>{output})
            << "the input, or a fresh file of its removal, stayed";
        fs::remove(r.folder + "/" + input);
        fs::remove(r.folder + "/" + output);
    }

    // On a disk without a free inode but the output's, an input that is a link to a file
    // outside, expanded and packed.
    small_disk inodes(folder + "/no-inodes", "size=1m,nr_inodes=32");
    if (!inodes.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    const struct {
        const char* option;
        const char* input;  // a link to `outside` beside the disk
        const char* output;
        const char* outside;
    } unremovable[] = {
        {"-d", "y.gz", "y", "outside.gz"},
        {"-9", "u", "u.gz", "outside"},
    };
    for (const auto& r : unremovable) {
        SCOPED_TRACE(r.option);
        const bool packing = r.option[1] == '9';
        const std::string outside = folder + "/" + r.outside, outside_bytes = packing ? text : packed;
        ASSERT_TRUE(file_write(outside, outside_bytes));
        ASSERT_TRUE(nonregular_files::link(inodes.folder + "/" + r.input, outside));
        const int made = inodes.fill_inodes();
        ASSERT_GT(made, 0);
        ASSERT_TRUE(inodes.free_inodes(made, 1));  // the output's
        std::string said;
        EXPECT_EQ(gzip_exe_in(inodes.folder, {r.option, r.input}, &said), 2) << said;
        EXPECT_NE(said.find("gzip: " + std::string(r.input) + ": No space left on device"), std::string::npos)
            << said;
        const std::string output = file_read(inodes.folder + "/" + r.output);
        EXPECT_TRUE((packing ? gzip_through(output, "-dc") : output) == text) << "no whole output";
        EXPECT_TRUE(fs::is_symlink(inodes.folder + "/" + r.input));
        EXPECT_TRUE(file_read(outside) == outside_bytes);
        EXPECT_EQ(own_names_in(inodes.folder), std::vector<std::string>{});
        ASSERT_TRUE(inodes.free_inodes(made - 1, made - 1));
        ASSERT_TRUE(fs::remove(inodes.folder + "/" + r.input) && fs::remove(inodes.folder + "/" + r.output));
    }
}

namespace {

// A model of comment lines (of pseudo-random numbers, so that they pack to some
// kilobytes) ending in one triangle far from the point where the tests place models:
// loaded whole or cut short, it touches no model there.
std::string far_model() {
    std::string text = "// far: comment lines and one triangle far away\r\n";
    unsigned state = 99;
    while (text.size() < 56000) {
        state = state * 1103515245u + 12345u;
        char line[40];
        std::snprintf(line, sizeof line, "// %08x %08x\r\n", state, state * 2654435761u);
        text += line;
    }
    return text + "nincskorvonal\r\nmeteor_ko.tga\r\nfloat mesh1_coords[] = {\r\n500.000, 0.000, 0.000,\r\n"
                  "501.000, 0.000, 0.000,\r\n500.000, 1.000, 0.000,\r\n};\r\n";
}

}  // namespace

// A raw .pak that the program packs in place keeps its read-only attribute (under Wine a
// mode without write bits). On a nearly full disk (mounted on DATA\glm\small) a .pak,
// raw or gzip, keeps every byte and nothing cut short is loaded: the slot keeps the
// model it had, and no file of the program's is left under the model's name or beside
// it. The room is what the copy of the .pak and gzip's output take, less 1 to 3 pages:
// one page short, only the flush at gzip's close meets the full disk. With room, the
// raw .pak then packs in place and loads.
TEST_F(Win32Program, RawPaksStayReadOnlyAndNearlyFullDisksLeaveEveryPakWhole) {
    const std::string glm = run.tree->path("DATA/glm");
    const std::string far = far_model();
    fs::remove(glm + "/n.glm");
    ASSERT_TRUE(file_write(glm + "/n.glm.pak", far));
    ASSERT_EQ(chmod((glm + "/n.glm.pak").c_str(), 0444), 0);
    small_disk disk(glm + "/small");

    engine_process engine;
    ASSERT_TRUE(win32_start(engine, run.wine_dir + "/mci-trace-full-paks.txt"));
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << engine.output;
    for (const char* request : {"BA\r\nmeteor.glm\r\n770\r\n", "MA\r\n770\r\n3\r\n0\r\n3\r\n",
                                "BA\r\nmeteor.glm\r\n771\r\n", "MA\r\n771\r\n3\r\n0\r\n3\r\n"})
        ASSERT_TRUE(request_send(engine, request)) << request;
    const std::string touching = "TA\r\n770\r\n771\r\n";
    ASSERT_EQ(answer_of(engine, touching), "1\n");
    ASSERT_NO_FATAL_FAILURE(request_wait_shown(engine, run.tree->bin(), "\r\n"));

    // The read-only raw .pak, packed in place by the load.
    ASSERT_TRUE(request_send(engine, "BA\r\nn.glm\r\n772\r\n")) << engine.output;
    const std::string packed = file_read(glm + "/n.glm.pak");
    EXPECT_TRUE(gzip_through(packed, "-dc") == far) << "the .pak was not packed in place";
    struct stat info;
    ASSERT_EQ(stat((glm + "/n.glm.pak").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u) << "the read-only .pak became writable";
    fs::remove(glm + "/n.glm.pak");

    if (disk.mounted()) {
        // gzip writes each output of less than 64 KiB in one piece: the pages before its
        // last one at once, the rest in the flush at the close.
        const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        ASSERT_TRUE(far.size() < 65536 && far.size() % page != 0) << far.size();
        ASSERT_TRUE(packed.size() > page && packed.size() < 65536 && packed.size() % page != 0) << packed.size();
        const uint64_t needed = small_disk::pages(far.size()) + small_disk::pages(packed.size());
        const std::string pak = disk.folder + "/m.glm.pak";
        const std::vector<std::pair<const char*, std::string>> forms = {{"raw", far}, {"gzip", packed}};
        for (const auto& [form, bytes] : forms) {
            for (uint64_t short_by = 1; short_by <= 3; ++short_by) {
                SCOPED_TRACE(std::string(form) + " .pak, pages short: " + std::to_string(short_by));
                ASSERT_TRUE(file_write(pak, bytes));
                ASSERT_TRUE(disk.leave_pages_free(needed - short_by));
                ASSERT_TRUE(request_send(engine, "BA\r\nsmall\\m.glm\r\n771\r\n")) << engine.output;
                EXPECT_EQ(answer_of(engine, touching), "1\n") << "a model cut short was loaded";
                EXPECT_TRUE(file_read(pak) == bytes) << "the .pak holds " << file_read(pak).size() << " bytes";
                EXPECT_FALSE(fs::exists(fs::symlink_status(disk.folder + "/m.glm"))) << "a model cut short was left";
                EXPECT_EQ(own_names_in(disk.folder), std::vector<std::string>{});
                ASSERT_TRUE(disk.make_room());
            }
        }
        // With room the raw .pak packs in place and its model takes the slot.
        ASSERT_TRUE(file_write(pak, far));
        ASSERT_TRUE(request_send(engine, "BA\r\nsmall\\m.glm\r\n771\r\n")) << engine.output;
        EXPECT_EQ(answer_of(engine, touching), "0\n") << "the .pak did not load";
        EXPECT_TRUE(gzip_through(file_read(pak), "-dc") == far) << "the .pak was not packed in place";
    } else {
        std::printf("no small file system can be mounted here (needs root): no nearly full disk\n");
    }
    la_ends_the_program(engine);
}

// On a FAT disk (mounted through FUSE on DATA\glm\fat), which makes no hard link, the
// rename onto a free name (files-probe.exe) still never replaces a name that stands,
// and the program loads a raw and a gzip .pak there as on any disk: the raw one packed
// in place, the gzip one as it was, and none of the program's work files left beside
// them.
TEST_F(Win32Program, PaksOnAFatDiskLoadAndLeaveNoWorkFiles) {
    const std::string glm = run.tree->path("DATA/glm");
    fat_disk disk(glm + "/fat");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    ASSERT_TRUE(file_write(disk.folder + "/kept", "kept"));
    files_probe_passes(disk.folder, "fat",
                       "own file not renamed onto a name a peer took after the link's refusal on FAT");
    for (const std::string& name : names_in(disk.folder)) fs::remove(disk.folder + "/" + name);

    const std::string far = far_model();
    const std::string packed = gzip_through(far, "-9n");
    ASSERT_FALSE(packed.empty());
    ASSERT_TRUE(file_write(disk.folder + "/r.glm.pak", far));
    ASSERT_TRUE(file_write(disk.folder + "/g.glm.pak", packed));
    engine_process engine;
    ASSERT_TRUE(win32_start(engine, run.wine_dir + "/mci-trace-fat-paks.txt"));
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << engine.output;
    for (const char* slot : {"780", "781", "782"}) {
        ASSERT_TRUE(request_send(engine, "BA\r\nmeteor.glm\r\n" + std::string(slot) + "\r\n"));
        ASSERT_TRUE(request_send(engine, "MA\r\n" + std::string(slot) + "\r\n3\r\n0\r\n3\r\n"));
    }
    for (const auto& [name, slot] : std::vector<std::pair<std::string, std::string>>{{"r.glm", "781"},
                                                                                    {"g.glm", "782"}}) {
        SCOPED_TRACE(name);
        const std::string touching = "TA\r\n780\r\n" + slot + "\r\n";
        ASSERT_EQ(answer_of(engine, touching), "1\n");
        ASSERT_TRUE(request_send(engine, "BA\r\nfat\\" + name + "\r\n" + slot + "\r\n")) << engine.output;
        EXPECT_EQ(answer_of(engine, touching), "0\n") << "the .pak on the FAT disk did not load";
        EXPECT_EQ(own_names_in(disk.folder), std::vector<std::string>{});
    }
    la_ends_the_program(engine);
    EXPECT_TRUE(gzip_through(file_read(disk.folder + "/r.glm.pak"), "-dc") == far) << "the raw .pak was not packed";
    EXPECT_TRUE(file_read(disk.folder + "/g.glm.pak") == packed) << "the gzip .pak was changed";
    EXPECT_EQ(names_sorted(disk.folder), (std::vector<std::string>{"g.glm.pak", "r.glm.pak"}));
}

// On a FAT disk a renamed file takes the time of the rename (in FAT's two-second steps).
// files-probe.exe expands a raw and a gzip .pak there with each rename of its own files
// held until FAT's clock has gone on by two steps, as a busy machine may hold it: both
// expand, no work file is left, and the expanded files are deleted at the end as the
// program's own, which it knows by the stamps they have under their new names.
TEST_F(Win32Program, PakRenamesInALaterTimeStepOnAFatDiskLeaveNothingBehind) {
    // No attributes kept by the kernel: the time after each rename is the disk's.
    fat_disk disk(run.wine_dir + "/fat-steps", 16, "attr_timeout=0");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string glm = disk.folder + "/DATA/glm";
    fs::create_directories(glm);
    fs::create_directories(disk.folder + "/DATA/engine");
    fs::create_directories(disk.folder + "/bin");
    const std::string far = far_model();
    const std::string packed = gzip_through(far, "-9n");
    ASSERT_FALSE(packed.empty());
    ASSERT_TRUE(file_write(disk.folder + "/DATA/engine/gzip.exe", file_read(run.gzip_exe)));
    ASSERT_TRUE(file_write(glm + "/model", far));
    ASSERT_TRUE(file_write(glm + "/r.glm.pak", far));
    ASSERT_TRUE(file_write(glm + "/g.glm.pak", packed));
    files_probe_passes(disk.folder + "/bin", "fat-paks", "the expanded files deleted as the program's own");
    EXPECT_EQ(names_sorted(glm), (std::vector<std::string>{"g.glm.pak", "model", "r.glm.pak"}));
    EXPECT_TRUE(gzip_through(file_read(glm + "/r.glm.pak"), "-dc") == far) << "the raw .pak was not packed";
    EXPECT_TRUE(file_read(glm + "/g.glm.pak") == packed) << "the gzip .pak was changed";
}

namespace {

// The whole Windows tree written anew under `root` (DATA and INFO by make_data_tree, and
// bin/ with a copy of the program in it, which runs from there): "" when it stands, else
// what failed.
std::string whole_tree_make(const std::string& root) {
    std::string log;
    if (program_run(run.make_data_tree, {"--gzip-exe", run.gzip_exe, root}, &log) != 0)
        return "make_data_tree failed: " + log;
    // Its bytes only: a FAT disk holds no mode, and Wine runs the program without one.
    std::error_code failed;
    fs::create_directories(root + "/bin", failed);
    const std::string program = file_read(run.exe);
    return !failed && !program.empty() && file_write(root + "/bin/engine-win32.exe", program)
               ? ""
               : "the program was not copied into bin";
}

// The program runs from bin/ of a whole tree under `root` (the tree's own disk): distance
// questions are each read whole and answered; a raw and a gzip .pak of DATA\glm load, and
// the gzip one loads again and again into one slot, between loads of a plain model there,
// each of them expanded anew since a frame drops the expanded file; no work file is left
// after any load; LA ends the program with status 0 and leaves no expanded file.
void whole_tree_plays(const std::string& root, const std::string& trace, int gzip_loads) {
    ASSERT_EQ(whole_tree_make(root), "");
    const std::string bin = root + "/bin";
    const std::string glm = root + "/DATA/glm";
    const std::string far = far_model();
    const std::string packed = gzip_through(far, "-9n");
    ASSERT_FALSE(packed.empty());
    ASSERT_TRUE(file_write(glm + "/r.glm.pak", far));
    ASSERT_TRUE(file_write(glm + "/g.glm.pak", packed));
    const std::vector<std::string> before = names_sorted(glm);

    engine_process engine;
    ASSERT_TRUE(win32_start(engine, trace, bin, "-all,+mci", false, bin + "/engine-win32.exe"));
    ASSERT_TRUE(engine.wait_until([] { return window_lit_share(engine_window_title) > 0.1; }, "a lit screen"))
        << engine.output;
    // A request read as zeros, or cut short, is no question and gets no answer. Each
    // answer rewrites engine.out, which stays as a peer leaves it: one shorter than the one
    // before (the first distance is the longest, each touch question shorter still) must
    // not keep the older answer's tail, and no answer differs from the one before it.
    const struct {
        const char* points;
        const char* distance;
    } questions[] = {
        {"-2 0 0 10 5 0", "13.000000"}, {"0 0 0 3 0 4", "5.000000"},  {"1 2 3 1 2 3", "0.000000"},
        {"0 0 0 1 1 1", "1.732051"},    {"0.5 0 0 0 0 0", "0.500000"}, {"100 200 0 100 200 -7", "7.000000"},
    };
    const auto answer = [&](const std::string& request) { return query_answer(engine, bin, request); };
    for (const auto& q : questions) {
        std::string request = "DB\r\n";
        std::string point = q.points;
        for (size_t at = 0, end; at <= point.size(); at = end + 1) {
            end = std::min(point.find(' ', at), point.size());
            request += point.substr(at, end - at) + "\r\n";
        }
        ASSERT_EQ(answer(request), std::string(q.distance) + "\n") << "DB " << q.points << "\n"
                                                                 << output_last_lines(engine.output, 8);
    }

    for (const char* slot : {"780", "781", "782"}) {
        ASSERT_TRUE(::request_send(engine, bin, "BA\r\nmeteor.glm\r\n" + std::string(slot) + "\r\n"));
        ASSERT_TRUE(::request_send(engine, bin, "MA\r\n" + std::string(slot) + "\r\n3\r\n0\r\n3\r\n"));
    }
    for (const auto& [name, slot] :
         std::vector<std::pair<std::string, std::string>>{{"r.glm", "781"}, {"g.glm", "782"}}) {
        SCOPED_TRACE(name);
        const std::string touching = "TA\r\n780\r\n" + slot + "\r\n";
        ASSERT_EQ(answer(touching), "1\n");
        ASSERT_TRUE(::request_send(engine, bin, "BA\r\n" + name + "\r\n" + slot + "\r\n")) << engine.output;
        EXPECT_EQ(answer(touching), "0\n") << "the .pak did not load\n" << pak_state(glm, name);
        EXPECT_EQ(own_names_in(glm), std::vector<std::string>{});
    }
    // The model far away and the plain one take turns in slot 782, at the pace the
    // program takes the requests.
    for (int load = 1; load <= gzip_loads && !testing::Test::HasFailure(); ++load) {
        SCOPED_TRACE("gzip load " + std::to_string(load));
        ASSERT_TRUE(::request_send(engine, bin, "BA\r\nmeteor.glm\r\n782\r\n")) << engine.output;
        ASSERT_EQ(answer("TA\r\n780\r\n782\r\n"), "1\n") << "the plain model did not take the slot";
        ASSERT_TRUE(::request_send(engine, bin, "BA\r\ng.glm\r\n782\r\n")) << engine.output;
        EXPECT_EQ(answer("TA\r\n780\r\n782\r\n"), "0\n") << "the .pak did not load\n" << pak_state(glm, "g.glm");
        EXPECT_EQ(own_names_in(glm), std::vector<std::string>{}) << pak_state(glm, "g.glm");
    }

    EXPECT_EQ(program_end_by_la(engine, bin, "\r\n"), 0) << "the program's end: " << engine.ending;
    closing_lines_once(engine.output);
    EXPECT_EQ(names_sorted(glm), before) << "work files or expanded models were left";
    EXPECT_TRUE(gzip_through(file_read(glm + "/r.glm.pak"), "-dc") == far) << "the raw .pak was not packed";
    EXPECT_TRUE(file_read(glm + "/g.glm.pak") == packed) << "the gzip .pak was changed";
}

}  // namespace

// The whole tree, the program in its bin/ included, on each disk the tests can have: a
// FAT image through FUSE (where a renamed file takes the time of the rename, an open
// that should empty a file keeps its length, and a second open of a name between the
// open and the read of the first made Wine read zeros), a tmpfs, and the test's own
// folder (ext4 here). Each disk plays as whole_tree_plays says, with 40 loads of the gzip
// .pak into one slot. One case a disk, in a suite of its own: a disk that cannot be
// mounted here skips its case.
namespace {
class Win32WholeTree : public Win32Program, public testing::WithParamInterface<const char*> {};
}  // namespace

TEST_P(Win32WholeTree, TheWholeTreeAnswersRequestsAndLoadsPaksOverAndOver) {
    const std::string kind = GetParam();
    const std::string root = run.wine_dir + "/whole-" + kind;
    std::unique_ptr<small_disk> tmpfs;
    std::unique_ptr<fat_disk> fat;
    if (kind == "tmpfs") {
        tmpfs = std::make_unique<small_disk>(root, "size=64m");
        if (!tmpfs->mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    } else if (kind == "fat") {
        fat = std::make_unique<fat_disk>(root, 128);
        if (!fat->mounted()) GTEST_SKIP() << fat->why();
    }
    whole_tree_plays(root, run.wine_dir + "/mci-trace-whole-" + kind + ".txt", 40);
    std::error_code ignored;
    if (kind == "ext4") fs::remove_all(root, ignored);
}

INSTANTIATE_TEST_SUITE_P(Disks, Win32WholeTree, testing::Values("fat", "tmpfs", "ext4"),
                         [](const testing::TestParamInfo<const char*>& disk) { return std::string(disk.param); });

// Under Wine on a busy machine the process of a gzip.exe sometimes ends before it has
// started, and CreateProcess fails (ERROR_INTERNAL_ERROR). A preloaded library ends the
// first start of gzip.exe after the test made its folder in just that way: the program
// starts gzip.exe again, and the packed model loads.
TEST_F(Win32Program, AGzipExeStartThatWineEndsIsMadeAgain) {
    const std::string glm = run.tree->path("DATA/glm");
    const std::string far = far_model();
    ASSERT_TRUE(file_write(glm + "/aborted.glm.pak", gzip_through(far, "-9n")));
    const std::string folder = run.wine_dir + "/aborted-start";
    setenv("ENGINE_TEST_ABORTED_START", folder.c_str(), 1);
    setenv("LD_PRELOAD", ABORTED_START_LIBRARY, 1);
    engine_process engine;
    const bool started = win32_start(engine, run.wine_dir + "/mci-trace-aborted-start.txt");
    unsetenv("LD_PRELOAD");
    unsetenv("ENGINE_TEST_ABORTED_START");
    ASSERT_TRUE(started);
    ASSERT_TRUE(each_frame_until(engine, [] { return window_lit_share(engine_window_title) > 0.1; })) << engine.output;
    for (const char* request : {"BA\r\nmeteor.glm\r\n790\r\n", "MA\r\n790\r\n3\r\n0\r\n3\r\n",
                                "BA\r\nmeteor.glm\r\n791\r\n", "MA\r\n791\r\n3\r\n0\r\n3\r\n"})
        ASSERT_TRUE(request_send(engine, request)) << request;
    const std::string touching = "TA\r\n790\r\n791\r\n";
    ASSERT_EQ(answer_of(engine, touching), "1\n");
    ASSERT_TRUE(fs::create_directories(folder));
    ASSERT_TRUE(request_send(engine, "BA\r\naborted.glm\r\n791\r\n")) << engine.output;
    EXPECT_TRUE(fs::exists(folder + "/aborted")) << "no start of gzip.exe was ended";
    EXPECT_EQ(answer_of(engine, touching), "0\n") << "the packed model did not load";
    EXPECT_EQ(own_names_in(glm), std::vector<std::string>{});
    la_ends_the_program(engine);
}

namespace {

// The program's windows on the screen: the top-level windows of its class, larger than
// the 1 x 1 helper window that Wine makes for each program. Found by class rather than
// by title, since the game-mode window has its title only once the mode is on.
std::vector<Window> program_windows(Display* display) {
    std::vector<Window> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
    const std::string program = fs::path(run.exe).filename().string();
    for (unsigned i = 0; i < count; ++i) {
        XClassHint hint = {};
        XWindowAttributes attributes;
        if (!XGetClassHint(display, children[i], &hint)) continue;
        const bool ours = hint.res_class && program == hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (ours && XGetWindowAttributes(display, children[i], &attributes) && attributes.width > 1 &&
            attributes.height > 1)
            found.push_back(children[i]);
    }
    if (children) XFree(children);
    return found;
}

// Waits until the program has a window, then sends each of its windows a window
// manager's close; false when the program ended first. A window may go while it is
// looked at or sent to (the program switches windows, or ends): the X errors that brings
// are let go.
bool program_windows_close(engine_process& engine) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::vector<Window> windows;
    const bool found = engine.wait_until(
        [&] {
            windows = program_windows(display);
            return !windows.empty();
        },
        "a window of the program");
    XCloseDisplay(display);
    bool sent = found;
    for (Window window : windows) sent = x11_send_window_close(window) && sent;
    XSetErrorHandler(previous);
    return sent;
}

}  // namespace

// A window manager's close at any moment of the set-up with the game mode on ends the
// program through the shutdown: status 0 and the closing lines once. The moments: as
// soon as the program's window is there (the game-mode window, while its mode is being
// switched on), after each line of the start-up report, when the loading begins (its
// music is opened) and at the set-up's end (the show's music is opened).
TEST_F(Win32Program, WindowCloseAtEachStepOfTheSetUpEndsTheProgram) {
    const struct {
        const char* name;
        std::string line;   // the console line that comes first, "" for none
        std::string music;  // or the music whose open the MCI trace shows first
    } moments[] = {
        {"as soon as the window is there", "", ""},
        {"after the GPU line", crlf("\ng_Int: GPU: "), ""},
        {"after the version line", crlf("\ng_Int: ...RGBA"), ""},
        {"after the refresh rate", crlf("Hz\n"), ""},
        {"after the capability report", "texturak szama: ", ""},
        {"when the loading begins", "", "tamaruske_time_trial.mp3"},
        {"at the end of the set-up", "", "zolk_zorezuda.mp3"},
    };
    run.tree->write("INFO/config.nfo", "1\n3\n1\n0\n");
    const std::string trace_path = run.wine_dir + "/mci-trace-setup-close.txt";
    for (int round = 0; round < 2; ++round) {
        for (const auto& m : moments) {
            // A round that failed may have waited out a deadline; the next would do so again.
            if (HasFailure()) break;
            SCOPED_TRACE(std::string(m.name) + ", round " + std::to_string(round + 1));
            std::error_code ignored;
            fs::remove(trace_path, ignored);
            engine_process engine;
            ASSERT_TRUE(win32_start(engine, trace_path));
            if (!m.line.empty()) {
                ASSERT_TRUE(engine.wait_for_output(m.line)) << engine.output;
            }
            if (!m.music.empty()) {
                ASSERT_TRUE(engine.wait_until(
                    [&] { return mci_call_find(file_read(trace_path), {"open ", m.music}).at != std::string::npos; },
                    "the open of " + m.music))
                    << engine.output;
            }
            ASSERT_TRUE(program_windows_close(engine)) << engine.output;
            EXPECT_TRUE(ends_within_frames(engine, run.tree->bin(), "\r\n"));
            EXPECT_EQ(engine.wait_exit(), 0) << output_last_lines(engine.output, 12);
            closing_lines_once(engine.output);
        }
    }
}

namespace {

// An X server of the test's own without GLX, on which Wine gives no pixel format and so
// no GL context to any window; its display name is ":N" (Xvfb writes N once it takes
// connections). The server ends with the object.
struct x_server_without_gl {
    engine_process server;
    std::string display;

    bool start() {
        if (!server.start("/tmp", {"-c", "exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -extension GLX 2>/dev/null"}, "/bin/sh") ||
            !server.wait_for_output("\n"))
            return false;
        display = ":" + server.output.substr(0, server.output.find('\n'));
        return true;
    }
};

// Runs `step` with the Wine processes of the prefix on `display`: the prefix's server
// and its desktop process end before and after, since they belong to one display.
template <typename Step>
void on_display(const std::string& display, Step step) {
    const std::string previous = env_or("DISPLAY", "");
    program_run(run.wineserver, {"-k"});
    program_run(run.wineserver, {"-w"});
    setenv("DISPLAY", display.c_str(), 1);
    step();
    setenv("DISPLAY", previous.c_str(), 1);
    program_run(run.wineserver, {"-k"});
    program_run(run.wineserver, {"-w"});
}

}  // namespace

// Where no video mode gives a window with a GL context (an X server without GLX), the
// program goes through each game mode and the window as its fallbacks, each failing, and
// ends through the shutdown: it never reads the GPU's strings or builds a texture
// without a context. Wine's debugger is off, so that a crash ends the program at once.
TEST_F(Win32Program, WithoutAnyGLContextTheProgramEndsBeforeItsGLReport) {
    x_server_without_gl server;
    ASSERT_TRUE(server.start()) << "no Xvfb without GLX";
    engine_process engine;
    on_display(server.display, [&] {
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winedbg.exe=d", 1);
        const bool started = win32_start(engine, run.wine_dir + "/mci-trace-no-gl.txt");
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        ASSERT_TRUE(started);
        EXPECT_EQ(engine.wait_exit(), 0) << output_last_lines(engine.output, 12);
    });
    EXPECT_EQ(occurrences(engine.output, " SIKERTELEN\a\r\n"), 3u) << engine.output;
    EXPECT_NE(engine.output.find(cp852("Nincs hardveres gyorsítás.")), std::string::npos);
    EXPECT_EQ(engine.output.find("GPU:"), std::string::npos) << engine.output;
    closing_lines_once(engine.output);
}

// A raw .pak that a Windows program holds open for writing (access to write, sharing
// reading and writing, as a C program's fopen gives) is not packed while it is held: in
// files-probe.exe the expansion loads the engine's copy and the .pak keeps every byte;
// once the writer has closed it, the next expansion packs it in place.
TEST_F(Win32Program, ARawPakAWindowsWriterHoldsOpenStaysRawUntilItIsClosed) {
    const std::string folder = run.wine_dir + "/held-pak";
    const std::string glm = folder + "/DATA/glm";
    fs::create_directories(glm);
    fs::create_directories(folder + "/DATA/engine");
    fs::create_directories(folder + "/bin");
    const std::string far = far_model();
    ASSERT_TRUE(file_write(folder + "/DATA/engine/gzip.exe", file_read(run.gzip_exe)));
    ASSERT_TRUE(file_write(glm + "/model", far));
    ASSERT_TRUE(file_write(glm + "/h.glm.pak", far));
    files_probe_passes(folder + "/bin", "held-pak", "the packed .pak loads");
    EXPECT_EQ(names_sorted(glm), (std::vector<std::string>{"h.glm.pak", "model"}));
    EXPECT_TRUE(gzip_through(file_read(glm + "/h.glm.pak"), "-dc") == far) << "the .pak was not packed once closed";
}

// engine.in as the request's read holds it open: a steering program renames it away
// meanwhile, and no writer gets in under its new name; the read gives its bytes whole.
TEST_F(Win32Program, ARequestBeingReadCanBeRenamedAwayAndNoWriterGetsIn) {
    const std::string folder = run.wine_dir + "/request-renamed";
    fs::create_directories(folder);
    ASSERT_TRUE(file_write(folder + "/engine.in", "request"));
    files_probe_passes(folder, "request-renamed", "the renamed request read whole");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"engine.moved"});
}

// The count of the program's looks at engine.in in Wine's +file trace takes each open's
// outcome from the thread that opened: another thread's CreateFileW between the open and
// its outcome, or a line still being written, changes nothing.
TEST_F(Win32Program, TheTraceCountsEachLookAtEngineInByItsOwnOutcome) {
    const std::string open = "0024:trace:file:CreateFileW L\"engine.in\" GENERIC_READ FILE_SHARE_READ\n";
    const std::string other = "0030:trace:file:CreateFileW L\"x.dll\" GENERIC_READ FILE_SHARE_READ\n"
                              "0030:trace:file:CreateFileW returning 0000000000000040\n";
    const std::string refused = "0024:warn:file:CreateFileW Unable to create file L\"engine.in\" (status c0000043)\n"
                                "0024:trace:file:CreateFileW returning FFFFFFFFFFFFFFFF\n";
    const std::string returned = "0024:trace:file:CreateFileW returning 0000000000000038\n";
    const struct {
        const char* name;
        std::string trace;
        size_t refused, let_through;
    } cases[] = {
        {"refused", open + refused, 1, 0},
        {"returned", open + returned, 0, 1},
        {"refused, another thread's open between", open + other + refused, 1, 0},
        {"returned, another thread's open between", open + other + returned, 0, 1},
        {"no outcome yet, another thread's open after", open + other, 0, 0},
        {"the outcome's line not yet whole", open + returned.substr(0, returned.size() - 8), 0, 0},
        {"two looks", open + refused + other + open + returned, 1, 1},
    };
    for (const auto& c : cases) {
        const engine_in_opens counted = engine_in_looks(c.trace);
        EXPECT_EQ(counted.refused, c.refused) << c.name;
        EXPECT_EQ(counted.let_through, c.let_through) << c.name;
    }
}
