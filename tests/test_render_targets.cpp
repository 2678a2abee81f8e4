// The quads of the full-screen redraws: the shader redraw and the four blur redraws,
// for the square sides that the video settings produce.
#include <gtest/gtest.h>

#include "graphics/render_targets.h"

TEST(PostRedrawQuad, ShapesBySizeAndRedraw) {
    const struct {
        int t, s, redraw;
        post_quad q;
    } cases[] = {
        // T 1024 on a 768-high screen: w = 1024 * 640.1 / 768, h = 640, so y runs -160..480.
        {1024, 768, 0, {-0.1f, float(1024 * 640.1 / 768), -160, 480}},
        // T 512 with a 600-high screen gives S 512: exactly 480 rows.
        {512, 512, 0, {-0.1f, 640.1f, 0, 480}},
        {1024, 1024, 0, {-0.1f, 640.1f, 0, 480}},
        // h in integer arithmetic: 1024 * 480 / 600 = 819.2 -> 819.
        {1024, 600, 0, {-0.1f, float(1024 * 640.1 / 600), 480 - 819, 480}},
        {512, 512, 1, {-0.8f, 640.1f, 0, 480}},
        {512, 512, 2, {-0.1f, 640.8f, 0, 480}},
        {512, 512, 3, {-0.9f, 640.9f, 0, 480.8f}},
        {512, 512, 4, {-0.9f, 640.9f, 0, 480.8f}},
        {1024, 768, 2, {-0.1f, float(1024 * 640.8 / 768), -160, 480}},
        // A zero side is taken as 1 rather than dividing by zero.
        {512, 0, 0, {-0.1f, float(512 * 640.1), 480 - 512 * 480, 480}},
    };
    for (const auto& c : cases) {
        const post_quad q = post_redraw_quad(c.t, c.s, c.redraw);
        EXPECT_FLOAT_EQ(q.left, c.q.left) << c.t << "/" << c.s << "/" << c.redraw;
        EXPECT_FLOAT_EQ(q.right, c.q.right) << c.t << "/" << c.s << "/" << c.redraw;
        EXPECT_FLOAT_EQ(q.top, c.q.top) << c.t << "/" << c.s << "/" << c.redraw;
        EXPECT_FLOAT_EQ(q.bottom, c.q.bottom) << c.t << "/" << c.s << "/" << c.redraw;
    }
    EXPECT_NEAR(post_redraw_quad(1024, 768, 0).right, 853.47, 0.01);
}
