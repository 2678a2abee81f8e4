// Input through a real X server: the mouse-look warp lands on the window's centre in
// window coordinates, and keys reach the tables through the grab and the drain.
#include <gtest/gtest.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstring>

#include "core/engine_state.h"
#include "core/input.h"
#include "support/test_support.h"

namespace {

// The pointer in root coordinates.
bool pointer_root_position(int* x, int* y) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window root_return, child;
    int wx, wy;
    unsigned mask;
    const bool ok = XQueryPointer(display, DefaultRootWindow(display), &root_return, &child, x, y, &wx, &wy, &mask);
    XCloseDisplay(display);
    return ok;
}

// Blocks until the connection has an event queued, then leaves it there.
void event_wait(Display* display) {
    while (!XPending(display)) {
        pollfd p = {ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, -1);
    }
}

int motion_x = -1, motion_y = -1;

}  // namespace

TEST(InputGl, MouseLookWarpsToTheWindowCentre) {
    gl_context_open(300, 200);
    glutDisplayFunc([] {});  // glutMainLoopEvent needs one
    glutPassiveMotionFunc([](int x, int y) {
        motion_x = x;
        motion_y = y;
    });
    // Away from the screen's origin, so root and window coordinates differ. The move is
    // carried out by the next event pass; the position queries then ask the server.
    glutPositionWindow(200, 150);
    glutMainLoopEvent();
    ASSERT_EQ(glutGet(GLUT_WINDOW_X), 200);
    ASSERT_EQ(glutGet(GLUT_WINDOW_Y), 150);
    screen_width = glutGet(GLUT_WINDOW_WIDTH);
    screen_height = glutGet(GLUT_WINDOW_HEIGHT);
    camera_angles[0] = camera_angles[1] = 0;

    mouse_motion_callback(10, 20);
    EXPECT_FLOAT_EQ(camera_angles[0], (screen_height / 2 - 20) * -0.125f);
    EXPECT_FLOAT_EQ(camera_angles[1], (screen_width / 2 - 10) * -0.125f);
    // The warp moves the pointer as a hand would: the window hears of it as a motion to
    // its centre, and by then the server has the pointer there.
    Display* glut_display = glXGetCurrentDisplay();
    ASSERT_NE(glut_display, nullptr);
    while (motion_x != screen_width / 2 || motion_y != screen_height / 2) {
        event_wait(glut_display);
        glutMainLoopEvent();
    }
    int x = 0, y = 0;
    ASSERT_TRUE(pointer_root_position(&x, &y));
    EXPECT_EQ(x, 200 + screen_width / 2);
    EXPECT_EQ(y, 150 + screen_height / 2);

    // The event the warp causes reports the centre: nothing turns any more.
    mouse_motion_callback(screen_width / 2, screen_height / 2);
    EXPECT_FLOAT_EQ(camera_angles[1], (screen_width / 2 - 10) * -0.125f);
}

TEST(InputGl, KeysReachTheTablesThroughGrabAndDrain) {
    x11_keyboard_grab();
    ASSERT_NE(x_display.display, nullptr);
    memset(function_key_pressed, 0, sizeof function_key_pressed);
    memset(arrow_keys, 0, sizeof arrow_keys);
    ASSERT_TRUE(x11_send_key("F3"));
    ASSERT_TRUE(x11_send_key("Up"));
    ASSERT_TRUE(x11_send_key("F4"));
    // Key events come in the order they were made: once F4's latch is set, the press and
    // release of both keys before it have been drained.
    while (!function_key_pressed[3]) {
        event_wait(x_display.display);
        x11_key_drain();
    }
    EXPECT_EQ(function_key_pressed[2], 1);  // the latch stays after the release
    EXPECT_EQ(function_key_held[2], 0);
    EXPECT_EQ(arrow_keys[2], 0);
    EXPECT_EQ(key_state[0x52], 0);
}
