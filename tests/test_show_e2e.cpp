// The real engine plays the show from the generated data tree under Xvfb: its frames are
// not blank, an outside program steers it through engine.in meanwhile (a model loaded
// into a free slot, placed, shown and removed again), and LA or Escape end it with
// status 0.
// gtest first: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/console.h"
#include "support/test_support.h"
#include "tools/data_tree.h"
#include "tools/glm_writer.h"
#include "tools/image_writer.h"
#include "tools/mesh_builder.h"
#include "tools/screen_grab.h"
#include "tools/texture_paint.h"

namespace {

// The share of the screen's window area (the 800 x 600 window at the top left) whose
// pixels pass the test.
template <typename Test>
double window_share(const screen_picture& p, Test test) {
    int hits = 0, total = 0;
    for (int y = 0; y < 600 && y < p.height; y += 4)
        for (int x = 0; x < 800 && x < p.width; x += 4) {
            const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
            hits += test(c[0], c[1], c[2]) ? 1 : 0;
            ++total;
        }
    return total ? double(hits) / total : 0.0;
}

screen_picture screen_now() {
    screen_picture picture;
    Display* display = XOpenDisplay(nullptr);
    if (display) {
        screen_capture(display, &picture);
        XCloseDisplay(display);
    }
    return picture;
}

// A frame that is not blank: many pixels away from black and some variety.
bool picture_has_content(const screen_picture& p) {
    const double lit = window_share(p, [](int r, int g, int b) { return r + g + b > 60; });
    return lit > 0.1;
}

// The engine takes at most one request per frame, at the frame's start: once a request
// is taken, every frame before that one is on the screen. A question that changes
// nothing serves as the tick of that clock.
bool frame_passed(engine_process& engine, const std::string& bin) {
    return request_send(engine, bin, "DB\n0\n0\n0\n0\n0\n0\n");
}

// Checks the screen after each frame until the check holds (true) or the engine has
// ended (false): the show's own clock decides when a scene shows, the test never does.
template <typename Check>
bool screen_until(engine_process& engine, const std::string& bin, Check check) {
    while (!check(screen_now())) {
        if (!frame_passed(engine, bin)) return check(screen_now());
    }
    return true;
}

// A magenta ball of radius 400 seen from inside: it hides the sky of every early scene.
void fixture_ball_write(const temp_tree& tree) {
    triangle_list ball;
    shape_add_sphere(ball, vec3{0, 0, 0}, vec3{400, 400, 400}, 24, 12, nullptr);
    shape_add_back_faces(ball, 0);
    glm_model model;
    model.keyword_lines = {"nincskorvonal", "nincscellshading"};
    model.meshes.push_back(mesh_from_world(ball, placement{}, "proba_magenta.tga"));
    ASSERT_EQ(glm_model_write(tree.path("DATA/glm/proba_gomb.glm"), model), 0);
    ASSERT_EQ(texture_tga_write(tree.path("DATA/tex"), "proba_magenta.tga", image_make(8, 8, colour{1, 0, 1})), 0);
}

// Magenta however dark the show's fade makes it: red and blue well above green.
bool magenta(int r, int g, int b) { return r > 2 * g + 8 && b > 2 * g + 8; }

}  // namespace

TEST(ShowEndToEnd, PlaysSteeredThroughTheCommandFileAndEndsWithLA) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    fixture_ball_write(tree);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    engine_process engine;
    ASSERT_TRUE(engine.start(tree.bin()));
    const std::string bin = tree.bin();
    ASSERT_TRUE(loading_finished(engine, bin)) << engine.output;
    // The show's first scene may open from black: its first picture with content.
    ASSERT_TRUE(screen_until(engine, bin, picture_has_content)) << engine.output;
    const double before = window_share(screen_now(), magenta);
    EXPECT_LT(before, 0.05);

    ASSERT_TRUE(request_send(engine, bin, "BA\n..\\DATA\\glm\\proba_gomb.glm\n500\n"));
    ASSERT_TRUE(request_send(engine, bin, "MA\n500\n0\n0\n0\n"));
    ASSERT_TRUE(request_send(engine, bin, "TB\n500\n1\n"));
    auto magenta_over = [](double limit, bool above) {
        return [=](const screen_picture& p) {
            const double share = window_share(p, magenta);
            return above ? share > limit : share < limit;
        };
    };
    EXPECT_TRUE(screen_until(engine, bin, magenta_over(0.2, true)));

    ASSERT_TRUE(request_send(engine, bin, "CA\n500\n"));
    EXPECT_TRUE(screen_until(engine, bin, magenta_over(0.05, false)));

    // Out-of-range requests are refused and the engine runs on.
    ASSERT_TRUE(request_send(engine, bin, "MA\n9000\n1\n2\n3\n"));
    ASSERT_TRUE(request_send(engine, bin, "BA\n..\\DATA\\glm\\proba_gomb.glm\n7999\n"));

    // LA ends the program with status 0 and leaves its request in place.
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);
    EXPECT_TRUE(tree.exists("bin/engine.in"));
    EXPECT_NE(engine.output.find(text_to_latin2("Program lezárása...\n")), std::string::npos);
}

// Escape and the window manager's close (WM_DELETE_WINDOW) end the show with status 0
// and the closing lines, and so does the close while the engine, after KA 0, draws
// nothing and waits for a request that never comes.
TEST(ShowEndToEnd, EscapeAndTheWindowCloseEndTheShow) {
    enum class ending { escape, window_close };
    const struct {
        const char* name;
        ending end;
        bool waiting;
    } cases[] = {
        {"Escape during the show", ending::escape, false},
        {"window close during the show", ending::window_close, false},
        {"window close while waiting for a request", ending::window_close, true},
    };
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string bin = tree.bin();
    for (const auto& c : cases) {
        // A round that failed may have waited out a deadline; the next would do so again.
        if (HasFailure()) break;
        SCOPED_TRACE(c.name);
        engine_process engine;
        ASSERT_TRUE(engine.start(bin));
        // The set-up's loading frames are past: GLUT's loop has handed control to the show.
        ASSERT_TRUE(loading_finished(engine, bin)) << engine.output;
        ASSERT_TRUE(screen_until(engine, bin, picture_has_content));
        if (c.waiting) {
            ASSERT_NO_FATAL_FAILURE(request_wait_shown(engine, bin, "\n"));
        }
        if (c.end == ending::escape) {
            ASSERT_TRUE(x11_send_key("Escape"));
        } else {
            ASSERT_TRUE(x11_close_window_titled(engine_window_title)) << "no window of the program";
        }
        // In the request wait the questions would themselves bring frames, and with them
        // the key step: there only the end is waited for.
        if (!c.waiting) {
            EXPECT_TRUE(ends_within_frames(engine, bin, "\n"));
        }
        EXPECT_EQ(engine.wait_exit(), 0);
        const std::string closing = text_to_latin2("Ablakok bezárása...");
        const size_t at = engine.output.find(closing);
        EXPECT_NE(at, std::string::npos);
        EXPECT_EQ(engine.output.find(closing, at + 1), std::string::npos) << "the closing lines twice";
        EXPECT_NE(engine.output.find(text_to_latin2("Program lezárása...\n")), std::string::npos);
    }
}
