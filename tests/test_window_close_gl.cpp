// The window manager's close of a freeglut window, taken by the key step on the window's
// own X connection without handing control to GLUT: it ends the program through the
// shutdown (status 0 and the closing lines, once). Everything else on that connection is
// let go, so the queue that GLUT no longer reads stays empty, and a message that is no
// close of this window ends nothing.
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

namespace {

// The state the program is in once its window is open.
void program_window_open() {
    gl_context_open(64, 64);
    glut_started = true;
    windowed = 1;
    window_id = glutGetWindow();
}

}  // namespace

TEST(WindowCloseGl, TheKeyStepEndsTheProgramThroughTheShutdown) {
    // The child runs in a fresh process of its own, so the GLUT window is its alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);  // the closing lines go where the check reads
            program_window_open();
            Display* display = glXGetCurrentDisplay();
            if (!x11_send_window_close(glXGetCurrentDrawable())) _exit(2);
            // The round trip brings the close into the window's connection; GLUT is
            // never given control. Coming back from the key step means the program
            // went on.
            XSync(display, False);
            keys_poll();
            _exit(3);
        },
        testing::ExitedWithCode(0), "^[^P]*Ablakok bez[^P]*Program lez[^P]*$");
}

TEST(WindowCloseGl, OtherMessagesEndNothingAndLeaveNoQueue) {
    program_window_open();
    Display* display = glXGetCurrentDisplay();
    const Window window = glXGetCurrentDrawable();
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
    XSync(display, False);
    const struct {
        const char* name;
        Window to;
        const char* type;
        const char* first;
    } cases[] = {
        {"a close of another window", other, "WM_PROTOCOLS", "WM_DELETE_WINDOW"},
        {"another protocol", window, "WM_PROTOCOLS", "WM_TAKE_FOCUS"},
        {"another message type", window, "_NET_WM_STATE", "WM_DELETE_WINDOW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Many at once, as a connection that no one reads would pile them up.
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(x11_send_client_message(c.to, c.type, c.first));
        XSync(display, False);
        ASSERT_GT(XEventsQueued(display, QueuedAlready), 0);
        keys_poll();
        EXPECT_EQ(XEventsQueued(display, QueuedAlready), 0);
    }
    XDestroyWindow(display, other);
    XSync(display, False);
}

TEST(WindowCloseGl, TheCloseEventOfTheWindowAlone) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = 7;
    event.xclient.message_type = 100;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 200;
    EXPECT_TRUE(window_close_event_is(event, 7, 100, 200));
    const struct {
        const char* name;
        void (*change)(XEvent*);
    } others[] = {
        {"another window", [](XEvent* e) { e->xclient.window = 8; }},
        {"another type", [](XEvent* e) { e->xclient.message_type = 101; }},
        {"another protocol", [](XEvent* e) { e->xclient.data.l[0] = 201; }},
        {"bytes, not longs", [](XEvent* e) { e->xclient.format = 8; }},
        {"no client message", [](XEvent* e) { e->type = PropertyNotify; }},
    };
    for (const auto& o : others) {
        XEvent changed = event;
        o.change(&changed);
        EXPECT_FALSE(window_close_event_is(changed, 7, 100, 200)) << o.name;
    }
}
