// The input tables and everything that writes them, without an X server: GLUT
// callbacks, the drain's key logic, the keys that end the program, and the start
// without a display.
#include <gtest/gtest.h>
#include <GL/freeglut.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>

#include "core/engine_state.h"
#include "core/input.h"
#include "graphics/hud.h"

namespace {

// The input tables, camera angles and HUD flags are globals shared by every test, so each is
// zeroed here. The 640 × 480 screen puts the centre at (320, 240), which the motion test measures
// from.
struct input_fixture : testing::Test {
    void SetUp() override {
        memset(key_state, 0, sizeof key_state);
        memset(function_key_held, 0, sizeof function_key_held);
        memset(function_key_pressed, 0, sizeof function_key_pressed);
        memset(arrow_keys, 0, sizeof arrow_keys);
        memset(joystick_directions, 0, sizeof joystick_directions);
        memset(joystick_buttons, 0, sizeof joystick_buttons);
        memset(mouse_position, 0, sizeof mouse_position);
        memset(mouse_buttons, 0, sizeof mouse_buttons);
        memset(mouse_last_delta, 0, sizeof mouse_last_delta);
        camera_angles[0] = camera_angles[1] = camera_angles[2] = 0;
        hud_master = hud_text = 0;
        screen_width = 640;
        screen_height = 480;
    }
};

// Counts the non-zero bytes among the first n. The tests compare it with a bool, so the count must
// be exactly 1 or 0.
int count_set(const uint8_t* table, int n) {
    int set = 0;
    for (int i = 0; i < n; ++i) set += table[i] != 0;
    return set;
}

}  // namespace

// While '0' is down it holds hud_master at 1. Pressing it also sets hud_text to 1, and the release
// does not clear that.
TEST_F(input_fixture, ZeroKeyHoldsTheHudAndLatchesItsText) {
    keyboard_callback('0', 0, 0);
    EXPECT_EQ(key_state['0'], 1);
    EXPECT_EQ(hud_master, 1);
    EXPECT_EQ(hud_text, 1);
    key_up_callback('0', 0, 0);
    EXPECT_EQ(key_state['0'], 0);
    EXPECT_EQ(hud_master, 0);
    EXPECT_EQ(hud_text, 1);

    // The same through the drain, by the main and the keypad 0.
    const unsigned long zero_keys[] = {XK_0, XK_KP_0};
    // hud_text is reset before each keysym so that each one must set it again on its own. XK_KP_0
    // is 0xFFB0, so the keypad key also passes through key_state[0xB0].
    for (unsigned long keysym : zero_keys) {
        hud_text = 0;
        x11_key_event(keysym, true);
        EXPECT_EQ(key_state['0'], 1) << keysym;
        EXPECT_EQ(hud_master, 1) << keysym;
        EXPECT_EQ(hud_text, 1) << keysym;
        x11_key_event(keysym, false);
        EXPECT_EQ(key_state['0'], 0) << keysym;
        EXPECT_EQ(hud_master, 0) << keysym;
        EXPECT_EQ(hud_text, 1) << keysym;
    }
    EXPECT_EQ(key_state[0xB0], 0);  // the keypad's own low byte was set and cleared
}

// GLUT_KEY_F1 through F12 are 1 to 12 and map to index key − 1. Left, Right, Up and Down map to
// arrow slots 0 to 3. Page Up, 0, 13 and −5 set nothing, and no special key touches key_state.
TEST_F(input_fixture, GlutSpecialKeys) {
    const struct {
        int key;
        int function;  // index in the function-key tables, or -1
        int arrow;     // index in arrow_keys, or -1
    } cases[] = {
        {GLUT_KEY_F1, 0, -1},    {GLUT_KEY_F3, 2, -1},     {GLUT_KEY_F11, 10, -1},  {GLUT_KEY_F12, 11, -1},
        {GLUT_KEY_LEFT, -1, 0},  {GLUT_KEY_RIGHT, -1, 1},  {GLUT_KEY_UP, -1, 2},    {GLUT_KEY_DOWN, -1, 3},
        {GLUT_KEY_PAGE_UP, -1, -1}, {0, -1, -1},           {13, -1, -1},            {-5, -1, -1},
    };
    for (const auto& c : cases) {
        // SetUp runs again for every case so that each one starts from zeroed tables. Otherwise
        // the latches left by earlier cases would break the counts.
        SetUp();
        special_key_callback(c.key, 0, 0);
        EXPECT_EQ(count_set(function_key_held, 12), c.function >= 0) << c.key;
        EXPECT_EQ(count_set(function_key_pressed, 12), c.function >= 0) << c.key;
        EXPECT_EQ(count_set(arrow_keys, 4), c.arrow >= 0) << c.key;
        if (c.function >= 0) {
            EXPECT_EQ(function_key_held[c.function], 1) << c.key;
        }
        if (c.arrow >= 0) {
            EXPECT_EQ(arrow_keys[c.arrow], 1) << c.key;
        }
        EXPECT_EQ(count_set(key_state, 256), 0) << c.key;
        special_key_up_callback(c.key, 0, 0);
        EXPECT_EQ(count_set(function_key_held, 12), 0) << c.key;
        EXPECT_EQ(count_set(arrow_keys, 4), 0) << c.key;
        // Releasing leaves the latch until it is cleared.
        EXPECT_EQ(count_set(function_key_pressed, 12), c.function >= 0) << c.key;
        function_key_latches_clear();
        EXPECT_EQ(count_set(function_key_pressed, 12), 0) << c.key;
    }
}

// The drain sets key_state at the keysym's low byte, for example XK_Up 0xFF52 → 0x52 and XK_F1
// 0xFFBE → 0xBE. XK_Left and XK_Q share the low byte 0x51, so the per-case SetUp keeps them apart.
TEST_F(input_fixture, DrainKeysByUnshiftedKeysym) {
    const struct {
        unsigned long keysym;
        int function;
        int arrow;
        int low;  // key_state index set on press
    } cases[] = {
        {XK_Up, -1, 2, 0x52},     {XK_Left, -1, 0, 0x51}, {XK_Right, -1, 1, 0x53}, {XK_Down, -1, 3, 0x54},
        {XK_F1, 0, -1, 0xBE},     {XK_F3, 2, -1, 0xC0},   {XK_F10, 9, -1, 0xC7},
        {XK_F11, -1, -1, 0xC8},  // only key_state through the drain
        {XK_F12, -1, -1, 0xC9},   {XK_a, -1, -1, 'a'},    {XK_Q, -1, -1, 'Q'},  // an upper-case keysym is no q
    };
    for (const auto& c : cases) {
        SetUp();
        x11_key_event(c.keysym, true);
        EXPECT_EQ(key_state[c.low], 1) << std::hex << c.keysym;
        // Exactly one key_state entry may be set per press. This catches a key that writes both
        // its keysym byte and a letter.
        EXPECT_EQ(count_set(key_state, 256), 1) << std::hex << c.keysym;
        EXPECT_EQ(count_set(function_key_held, 12), c.function >= 0) << std::hex << c.keysym;
        EXPECT_EQ(count_set(arrow_keys, 4), c.arrow >= 0) << std::hex << c.keysym;
        if (c.function >= 0) {
            EXPECT_EQ(function_key_pressed[c.function], 1) << std::hex << c.keysym;
        }
        if (c.arrow >= 0) {
            EXPECT_EQ(arrow_keys[c.arrow], 1) << std::hex << c.keysym;
        }
        x11_key_event(c.keysym, false);
        EXPECT_EQ(count_set(key_state, 256), 0) << std::hex << c.keysym;
        EXPECT_EQ(count_set(function_key_held, 12), 0) << std::hex << c.keysym;
        EXPECT_EQ(count_set(arrow_keys, 4), 0) << std::hex << c.keysym;
        // As with GLUT, the release clears the held and arrow tables but leaves
        // function_key_pressed latched.
        EXPECT_EQ(count_set(function_key_pressed, 12), c.function >= 0) << std::hex << c.keysym;
    }
}

TEST_F(input_fixture, JoystickAndMouseButtons) {
    // The first argument is a button mask. 0xFF sets only buttons 0 to 3, and axis values of −1000
    // and 1000 leave every direction off. A later mask of 0x5 must clear buttons 1 and 3.
    joystick_callback(0xFFu, -1000, 1000, 77);
    EXPECT_EQ(count_set(joystick_directions, 4), 0);  // the axes stay off
    for (int i = 0; i < 4; ++i) EXPECT_EQ(joystick_buttons[i], 1) << i;
    for (int i = 4; i < 8; ++i) EXPECT_EQ(joystick_buttons[i], 0) << i;
    joystick_callback(0x5u, 0, 0, 0);
    const uint8_t expected[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(joystick_buttons[i], expected[i]) << i;

    // Left goes to slot 0 and right to slot 1; the middle button is ignored. A left release clears
    // only slot 0.
    mouse_button_callback(GLUT_LEFT_BUTTON, GLUT_DOWN, 5, 5);
    mouse_button_callback(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 5, 5);
    EXPECT_EQ(mouse_buttons[0], 1);
    EXPECT_EQ(mouse_buttons[1], 0);
    mouse_button_callback(GLUT_RIGHT_BUTTON, GLUT_DOWN, 5, 5);
    mouse_button_callback(GLUT_LEFT_BUTTON, GLUT_UP, 5, 5);
    EXPECT_EQ(mouse_buttons[0], 0);
    EXPECT_EQ(mouse_buttons[1], 1);
}

// Each event is measured as (x − 320, y − 240) from the centre. Yaw adds dx / 8, pitch adds dy /
// 8, and the sums take −dx and −dy. A non-zero delta's negation is kept as last. Example: (300,
// 250) gives dx −20 and dy 10, so yaw goes from 1.25 to −1.25, pitch from −0.5 to 0.75, and last
// becomes (20, −10).
TEST_F(input_fixture, MouseMotionTurnsTheCameraFromTheCentre) {
    // No GLUT window in this program: the warp is skipped, the tables still change.
    const struct {
        int x, y;
        float pitch, yaw;        // camera angles after the event
        float position[2];       // running sums
        float last[2];           // last non-zero motion per axis
    } steps[] = {
        {320, 240, 0, 0, {0, 0}, {0, 0}},                 // the centre changes nothing
        {330, 240, 0, 1.25f, {-10, 0}, {-10, 0}},         // right: yaw grows, x sum shrinks
        {320, 236, -0.5f, 1.25f, {-10, 4}, {-10, 4}},     // up: pitch falls; x delta kept
        {300, 250, 0.75f, -1.25f, {10, -6}, {20, -10}},
        {320, 240, 0.75f, -1.25f, {10, -6}, {20, -10}},
    };
    for (const auto& s : steps) {
        mouse_motion_callback(s.x, s.y);
        EXPECT_FLOAT_EQ(camera_angles[0], s.pitch) << s.x << "," << s.y;
        EXPECT_FLOAT_EQ(camera_angles[1], s.yaw) << s.x << "," << s.y;
        EXPECT_FLOAT_EQ(mouse_position[0], s.position[0]) << s.x << "," << s.y;
        EXPECT_FLOAT_EQ(mouse_position[1], s.position[1]) << s.x << "," << s.y;
        EXPECT_FLOAT_EQ(mouse_last_delta[0], s.last[0]) << s.x << "," << s.y;
        EXPECT_FLOAT_EQ(mouse_last_delta[1], s.last[1]) << s.x << "," << s.y;
    }
}

TEST(InputWithoutDisplay, TheEngineGoesOnWithoutGrabOrWarp) {
    // Display 31999 is set with the intent of having no X server there. The grab must leave
    // display null, and the drain and both warps must simply return. The same is repeated with
    // DISPLAY unset.
    setenv("DISPLAY", ":31999", 1);  // no server there
    x_display = x_display_record{nullptr, 0, false};
    x11_keyboard_grab();
    EXPECT_EQ(x_display.display, nullptr);
    x11_key_drain();
    pointer_warp_to(10, 10);
    pointer_warp_by(5, 5);
    unsetenv("DISPLAY");
    x11_keyboard_grab();
    EXPECT_EQ(x_display.display, nullptr);
    x11_key_drain();
}

// EXPECT_EXIT runs each press in a child process and requires exit code 0.
TEST(InputEndsTheProgram, QAndEscapeThroughGlutAndTheDrain) {
    const struct {
        const char* what;
        void (*press)();
    } cases[] = {
        {"GLUT q", [] { keyboard_callback('q', 0, 0); }},
        {"GLUT Escape", [] { keyboard_callback(0x1B, 0, 0); }},
        {"drain Escape", [] { x11_key_event(XK_Escape, true); }},
        {"drain q", [] { x11_key_event(XK_q, true); }},
    };
    for (const auto& c : cases) EXPECT_EXIT(c.press(), testing::ExitedWithCode(0), "") << c.what;
    // Releases and other keys do not.
    x11_key_event(XK_Escape, false);
    x11_key_event(XK_q, false);
    keyboard_callback('Q', 0, 0);
    keyboard_callback('w', 0, 0);
}
