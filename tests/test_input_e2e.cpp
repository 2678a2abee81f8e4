// The real engine under its own X server: Escape, q and a shifted Q pressed on the
// keyboard reach it through the grab and the per-frame drain and end it with status 0
// and the closing lines, also while it draws nothing and waits for a request, and also
// when another client held the keyboard while it started.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <iterator>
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

// The closing lines of the program's console, in the order it writes them.
const char* const closing_lines[] = {
    "Ablakok bez\xE1r\xE1sa...",
    "T\xE1rol\xF3k felszabad\xEDt\xE1sa...\n",
    "e_Int: \033[0m\033[39mProgram lez\xE1r\xE1sa...\n",
};

// The console ends with the closing lines, one after the other, and each stands in it
// once: a close that ran twice, or began twice, would show one of them again.
void closing_lines_once(const std::string& output) {
    size_t at = 0;
    for (const char* line : closing_lines) {
        at = output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << output_last_lines(output, 20);
        EXPECT_EQ(occurrences(output, line), 1u) << line;
    }
    const std::string last = closing_lines[std::size(closing_lines) - 1];
    EXPECT_EQ(at + last.size(), output.size()) << "the console goes on after the closing lines";
}

// A client of the test's own on the engine's display that holds the keyboard, as a
// launcher closing, a screen lock or the previous run still ending would while the
// program starts.
struct keyboard_holder {
    Display* display = XOpenDisplay(nullptr);
    ~keyboard_holder() {
        if (display) XCloseDisplay(display);
    }
    // The server's answer to a grab of the keyboard on the root window.
    int grab() {
        if (!display) return BadValue;
        return XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    }
    // Lets the keyboard go; once XSync returns the server has done so.
    void release() {
        XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
    }
    // Whether another client holds the keyboard: the server refuses a grab of ours. One it
    // grants is let go at once, so the other client's next try can succeed.
    bool held_by_another() {
        const int answer = grab();
        if (answer == GrabSuccess) release();
        return answer == AlreadyGrabbed;
    }
};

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
        closing_lines_once(engine.output);
    }
}

// Another client holds the keyboard while the program starts, so its first grab fails,
// and lets go only once the program has started (or, with `waiting`, has taken KA 0 and
// draws nothing until the next request, which never comes). The program takes the
// keyboard at its next key step, and Escape ends it with status 0 and the closing lines.
TEST(InputEndToEnd, KeysReachTheEngineOnceAnotherClientLetsTheKeyboardGo) {
    const struct {
        const char* name;
        bool waiting;
    } cases[] = {{"during the show", false}, {"while waiting for a request", true}};
    for (const auto& c : cases) {
        // A round that failed may have waited out a deadline; the next would do so again.
        if (HasFailure()) break;
        SCOPED_TRACE(c.name);
        temp_tree tree;
        keyboard_holder other;
        ASSERT_EQ(other.grab(), GrabSuccess) << "the test's own client did not get the keyboard";
        engine_process engine;
        ASSERT_TRUE(engine.start(tree.bin()));
        ASSERT_TRUE(engine.wait_for_output(ready_marker)) << engine.output;
        if (c.waiting) {
            ASSERT_TRUE(request_send(engine, tree.bin(), "KA\n0\n")) << engine.output;
        }
        other.release();
        // Until the program has the keyboard a key would go to the focused window, where
        // nothing reads it.
        ASSERT_TRUE(engine.wait_until([&other] { return other.held_by_another(); },
                                      "the program did not take the keyboard once it was free"));
        ASSERT_TRUE(x11_send_key("Escape"));
        // In the request wait the questions would themselves bring frames, and with them
        // the key step: there only the end is waited for.
        if (!c.waiting) {
            EXPECT_TRUE(ends_within_frames(engine, tree.bin(), "\n"));
        }
        EXPECT_EQ(engine.wait_exit(), 0) << engine.output;
        closing_lines_once(engine.output);
    }
}
