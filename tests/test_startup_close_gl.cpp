// The Linux program's start-up, run in a child process from the generated data tree
// (settings 1 3 1 0: OpenGL, 1024x768 in game mode), with the window manager's close of
// its window sent after the set-up's last loading frame. Nothing of the set-up reads the
// window's events after that frame, so only the start-up's own step before the GLUT main
// loop can take the close; GLUT's loop would end the program on it without the shutdown.
#include <gtest/gtest.h>
// gtest first: Xlib defines macros (None, Bool) that gtest uses as names.
// clang-format off
#include <GL/glx.h>
#include <X11/Xlib.h>
// clang-format on
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "core/console.h"
#include "core/music.h"
#include "core/startup.h"
#include "graphics/frame_renderer.h"
#include "show/show_hooks.h"
#include "support/test_support.h"
#include "tools/data_tree.h"

namespace {

bool frame_drawn = false;
bool close_sent = false;

void frame_noted() {
    render_frame();
    frame_drawn = true;
}

// The set-up's music after a loading frame is its last step: the close of the current
// GL window goes out there, and the round trip of the sender's own connection puts it
// into the window's connection before the start-up goes on.
int music_then_close(const char* name, int slot, uint8_t loop) {
    const int result = music_play(name, slot, loop);
    if (frame_drawn && !close_sent) {
        close_sent = true;
        if (!x11_send_window_close(glXGetCurrentDrawable())) _exit(2);
    }
    return result;
}

struct child_run {
    int status = -1;  // the exit status, -1 for a signal or no exit
    std::string output;
};

// Runs the program's start-up in a forked child in `bin` with the hooks above, its
// standard output gathered until it ends (or the wait's deadline passes: then it is
// killed).
child_run startup_run_with_late_close(const std::string& bin) {
    child_run run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        if (chdir(bin.c_str()) != 0) _exit(3);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        show_hooks.draw = frame_noted;
        show_hooks.music = music_then_close;
        char name[] = "engine";
        char* argv[] = {name, nullptr};
        engine_main(1, argv);
        _exit(4);  // the main loop came back
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(engine_wait_seconds());
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(child, SIGKILL);
            ADD_FAILURE() << "the start-up did not end:\n" << output_last_lines(run.output, 20);
            break;
        }
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int wait_status = 0;
    if (waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    return run;
}

}  // namespace

TEST(StartupCloseGl, ACloseAfterTheLastLoadingFrameEndsTheProgramThroughTheShutdown) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    const child_run run = startup_run_with_late_close(tree.bin());
    EXPECT_EQ(run.status, 0) << output_last_lines(run.output, 20);
    EXPECT_EQ(occurrences(run.output, text_to_latin2("Ablakok bezárása...")), 1u) << output_last_lines(run.output, 20);
    EXPECT_EQ(occurrences(run.output, text_to_latin2("Program lezárása...\n")), 1u);
}
