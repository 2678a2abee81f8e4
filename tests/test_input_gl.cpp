// Input through a real X server: the mouse-look warp lands on the window's centre in
// window coordinates, and keys reach the tables through the grab and the drain.
#include <gtest/gtest.h>
#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/engine_state.h"
#include "core/input.h"
#include "support/test_support.h"

namespace {

// The pointer in root coordinates, once the server has handled earlier requests.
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

bool pointer_wait_at(int x, int y, int* got_x, int* got_y) {
    for (int i = 0; i < 100; ++i) {
        if (pointer_root_position(got_x, got_y) && *got_x == x && *got_y == y) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(InputGl, MouseLookWarpsToTheWindowCentre) {
    gl_context_open(300, 200);
    glutDisplayFunc([] {});  // glutMainLoopEvent needs one
    // Away from the screen's origin, so root and window coordinates differ.
    glutPositionWindow(200, 150);
    for (int i = 0; i < 50 && glutGet(GLUT_WINDOW_X) != 200; ++i) {
        glutMainLoopEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(glutGet(GLUT_WINDOW_X), 200);
    ASSERT_EQ(glutGet(GLUT_WINDOW_Y), 150);
    screen_width = glutGet(GLUT_WINDOW_WIDTH);
    screen_height = glutGet(GLUT_WINDOW_HEIGHT);
    camera_angles[0] = camera_angles[1] = 0;

    mouse_motion_callback(10, 20);
    int x = 0, y = 0;
    EXPECT_TRUE(pointer_wait_at(200 + screen_width / 2, 150 + screen_height / 2, &x, &y))
        << "pointer at " << x << "," << y;
    EXPECT_FLOAT_EQ(camera_angles[0], (screen_height / 2 - 20) * -0.125f);
    EXPECT_FLOAT_EQ(camera_angles[1], (screen_width / 2 - 10) * -0.125f);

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
    // Press and release of both keys: wait until the releases have been drained too.
    for (int i = 0; i < 100 && !(function_key_pressed[2] && key_state[0x52] == 0 && key_state[0xC0] == 0); ++i) {
        x11_key_drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(function_key_pressed[2], 1);  // the latch stays after the release
    EXPECT_EQ(function_key_held[2], 0);
    EXPECT_EQ(arrow_keys[2], 0);
    EXPECT_EQ(key_state[0x52], 0);
}
