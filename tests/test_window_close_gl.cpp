// A window manager's close reaching the engine through freeglut while GLUT has control:
// the close callback ends the program through the shutdown (status 0 and the closing
// lines, once), never through freeglut's own exit; the shutdown's window close from
// inside freeglut's destroy step, and freeglut's exit handler after it, neither come
// back to the shutdown nor crash.
#include <gtest/gtest.h>
// gtest first: Xlib defines macros (None, Bool) that gtest uses as names.
// clang-format off
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
// clang-format on
#include <unistd.h>

#include "core/engine_state.h"
#include "core/input.h"
#include "support/test_support.h"

TEST(WindowCloseGl, EndsTheProgramThroughTheShutdown) {
    // The child runs in a fresh process of its own, so the GLUT window is its alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);  // the closing lines go where the check reads
            gl_context_open(64, 64);
            glutDisplayFunc([] {});
            // The state the program is in once its window is open.
            glut_started = true;
            windowed = 1;
            window_id = glutGetWindow();
            window_close_register();
            Display* display = glXGetCurrentDisplay();
            if (!x11_send_window_close(glXGetCurrentDrawable())) _exit(2);
            // The round trip brings the close into the queue; one pass of GLUT's loop
            // then handles it. Coming back from that pass means the program went on.
            XSync(display, False);
            glutMainLoopEvent();
            _exit(3);
        },
        testing::ExitedWithCode(0), "^[^P]*Ablakok bez[^P]*Program lez[^P]*$");
}
