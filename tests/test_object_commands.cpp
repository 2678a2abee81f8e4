// The object, model, animation and physics commands: each request text against the
// table change it must make, and the refusals that must change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/engine_state.h"
#include "command_fixtures.h"
#include "core/physics.h"
#include "graphics/graphics_init.h"
#include "model_fixtures.h"
#include "show/command_file/command_file.h"
#include "support/test_support.h"

namespace {

// Each test starts from a built sine table, a ready pool and no loaded models; the destructor
// resets the models again, while every other field a test sets is put back to zero by hand at that
// test's end.
struct commands : testing::Test {
    commands() {
        sine_table_build();
        pool_ready();
        models_reset();
    }
    ~commands() override { models_reset(); }
};

// Both helpers give the first entry of the object's transform, the only one these tests read or
// check.
float* position_of(int object) { return mesh_transform[object][0].position; }
float* rotation_of(int object) { return mesh_transform[object][0].rotation; }

}  // namespace

TEST_F(commands, PlacementTurnVisibilityAndParent) {
    // The z of the request is stored negated: 3 becomes -3.
    EXPECT_EQ(run("MA\n250\n1\n2\n3\n"), command_done);
    EXPECT_EQ(position_of(250)[0], 1.0f);
    EXPECT_EQ(position_of(250)[1], 2.0f);
    EXPECT_EQ(position_of(250)[2], -3.0f);

    // Stored angles for given turns: 720 stores 0, -90 stores 90, 0 stores 360, and 1e30 stores
    // 360 minus the float remainder of 1e30 by 360.
    const struct {
        const char* angle;
        float stored;
    } turns[] = {{"720", 0.0f}, {"-90", 90.0f}, {"0", 360.0f}, {"1e30", 360.0f - std::fmod(1e30f, 360.0f)}};
    for (const auto& t : turns) {
        EXPECT_EQ(run(std::string("RA\n250\n") + t.angle + "\n0\n0\n"), command_done);
        EXPECT_FLOAT_EQ(rotation_of(250)[0], t.stored) << t.angle;
    }

    // A value of 5 still stores visibility as 1.
    EXPECT_EQ(run("TB\n250\n5\n"), command_done);
    EXPECT_EQ(object_header[250].visible, 1);
    // Parent 65537 (65536 + 1) is stored as slot 1, and the three numbers after it go to the three
    // link flags in order.
    EXPECT_EQ(run("NC\n250\n65537\n1\n0\n1\n"), command_done);
    EXPECT_EQ(parent_slot[250], 1);
    EXPECT_EQ(link_flags[250][0], 1);
    EXPECT_EQ(link_flags[250][1], 0);
    EXPECT_EQ(link_flags[250][2], 1);
    EXPECT_EQ(run("NC\n250\n9000\n1\n1\n1\n"), command_refused);  // no such parent slot
    EXPECT_EQ(parent_slot[250], 1);
    // The shader number comes first and the object second: object 250 gets shader 3 and object 3
    // keeps 0; shader 128 is refused.
    EXPECT_EQ(run("HC\n3\n250\n"), command_done);
    EXPECT_EQ(object_shader[250], 3);
    EXPECT_EQ(object_shader[3], 0);
    EXPECT_EQ(run("HC\n128\n250\n"), command_refused);
    EXPECT_EQ(object_shader[250], 3);
    EXPECT_EQ(run("JC\n250\n7\n"), command_done);
    EXPECT_EQ(cel_refresh_flag[250], 1);
    // These fields are zeroed so later tests, such as the refusal test that expects object 250
    // untouched, start from zeros.
    object_header[250] = {};
    std::memset(mesh_transform[250], 0, sizeof mesh_transform[250]);
    parent_slot[250] = 0;
    object_shader[250] = 0;
    cel_refresh_flag[250] = 0;
}

TEST_F(commands, ForwardMovesAlongTheHeading) {
    // With no turn a forward step of 10 lowers the stored z by 10, since stored z is the negated
    // request z; heading 90 adds 10 to x and heading 180 adds 10 to z.
    const struct {
        const char* heading;
        float dx, dz;
    } cases[] = {
        {"0", 0.0f, -10.0f},   // never turned: along +z of the user, stored z falls
        {"90", 10.0f, 0.0f},   // heading 90: along +x
        {"180", 0.0f, 10.0f},
    };
    for (const auto& c : cases) {
        // Each case starts at the origin with no turn, so earlier moves and headings do not add
        // up.
        std::memset(mesh_transform[260], 0, sizeof mesh_transform[260]);
        // The heading is the second angle of the turn request; heading 0 sends no turn at all,
        // testing an object never turned.
        if (std::strcmp(c.heading, "0") != 0) run(std::string("RA\n260\n0\n") + c.heading + "\n0\n");
        EXPECT_EQ(run("FB\n260\n10\n"), command_done);
        EXPECT_NEAR(position_of(260)[0], c.dx, 1e-4) << c.heading;
        EXPECT_EQ(position_of(260)[1], 0.0f);
        EXPECT_NEAR(position_of(260)[2], c.dz, 1e-4) << c.heading;
    }
    std::memset(mesh_transform[260], 0, sizeof mesh_transform[260]);
}

TEST_F(commands, AnimationFollowAndPhysics) {
    EXPECT_EQ(run("PA\n150\n2.5\n"), command_done);
    EXPECT_EQ(anim_state[150].speed, 2.5);
    EXPECT_EQ(run("QA\n150\n3\n"), command_done);
    EXPECT_EQ(anim_state[150].position, 3.0);
    // Mode 1 stores a clamp of 0, while modes 0 and 2 both store 1.
    EXPECT_EQ(run("OB\n150\n1\n"), command_done);
    EXPECT_EQ(keyframe_clamp[150], 0);
    for (const char* mode : {"0", "2"}) {
        EXPECT_EQ(run(std::string("OB\n150\n") + mode + "\n"), command_done);
        EXPECT_EQ(keyframe_clamp[150], 1) << mode;
    }
    // The five numbers become six follow parameters, with -1 placed at index 3: {1, 2, 3, -1, 4,
    // 5}.
    EXPECT_EQ(run("GB\n300\n1\n2\n3\n4\n5\n"), command_done);
    EXPECT_EQ(follow_flag[300], 1);
    const float expected[6] = {1, 2, 3, -1, 4, 5};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(follow_params[300][k], expected[k]) << k;
    // The three numbers set solid, physics and gravity flags; 7 is stored as 1.
    EXPECT_EQ(run("VA\n300\n1\n0\n7\n"), command_done);
    EXPECT_EQ(solid_flag[300], 1);
    EXPECT_EQ(physics_flag[300], 0);
    EXPECT_EQ(gravity_flag[300], 1);
    EXPECT_EQ(run("AC\n0\n"), command_done);
    EXPECT_EQ(impact_threshold, 0.0f);
    // Only the y component of gravity is set; x stays 0.
    EXPECT_EQ(run("LC\n-1\n"), command_done);
    EXPECT_EQ(gravity[1], -1.0f);
    EXPECT_EQ(gravity[0], 0.0f);
    anim_state[150] = {};
    keyframe_clamp[150] = 0;
    follow_flag[300] = 0;
    std::memset(follow_params[300], 0, sizeof follow_params[300]);
    solid_flag[300] = gravity_flag[300] = 0;
    // 2.3 and -0.3 are the values the refusal test expects to find unchanged.
    impact_threshold = 2.3f;
    gravity[1] = -0.3f;
}

// Out-of-range numbers, scratch slots and non-finite reals: refused, nothing changed.
TEST_F(commands, RefusedRequestsChangeNothing) {
    const char* refused[] = {
        "MA\n8000\n1\n2\n3\n", "MA\n-1\n1\n2\n3\n", "MA\n7999\n1\n2\n3\n", "MA\n6\n1\n2\n3\n",
        "MA\n250\ninf\n2\n3\n", "MA\n250\n1\nnan\n3\n", "RA\n250\n1e999\n0\n0\n", "RA\n7\n10\n0\n0\n",
        "FB\n250\ninf\n", "FB\n99999999999\n1\n", "TB\n8000\n1\n", "CA\n8000\n", "CA\n-5\n",
        "BA\nmodel.glm\n7999\n", "BA\nmodel.glm\n6\n", "BA\nmodel.glm\n8000\n", "MC\n250\n7999\n",
        "MC\n250\n8000\n", "MC\n-1\n250\n", "HB\n8000\n1\nx.tga\n", "HB\n250\n256\nx.tga\n",
        "IB\n250\n-1\nx.tga\n", "HC\n-1\n250\n", "HC\n1\n8000\n", "JC\n8000\n1\n",
        "PA\n99\n1\n", "PA\n600\n1\n", "PA\n7999\n1\n", "QA\n8000\n1\n", "QA\n150\nnan\n",
        "OB\n8000\n1\n", "OB\n-1\n1\n", "GB\n8000\n1\n2\n3\n4\n5\n", "GB\n300\n1\n2\ninf\n4\n5\n",
        "VA\n99\n1\n1\n1\n", "VA\n8000\n1\n1\n1\n", "AC\nnan\n", "LC\n-inf\n", "LC\nnan\n",
    };
    for (const char* text : refused) EXPECT_EQ(run(text), command_refused) << text;
    // These checks hold only because the tests above put back every field they changed.
    for (int object : {6, 7, 250, 300, 7999}) {
        EXPECT_EQ(position_of(object)[0], 0.0f) << object;
        EXPECT_EQ(rotation_of(object)[0], 0.0f) << object;
        EXPECT_EQ(object_header[object].visible, 0) << object;
        EXPECT_EQ(follow_flag[object], 0) << object;
    }
    EXPECT_EQ(anim_state[150].speed, 0.0);
    EXPECT_EQ(impact_threshold, 2.3f);
    EXPECT_EQ(gravity[1], -0.3f);
}

TEST_F(commands, LoadCloneAndRemoveThroughRequests) {
    temp_tree tree;
    tree.write("DATA/glm/box.glm", glm_mesh(4, 1.0f) + glm_mesh(2, 2.0f));
    working_directory here(tree.bin());
    // The backslashed path is read relative to the bin folder, where the two meshes written above
    // load into object 240.
    EXPECT_EQ(run("BA\n..\\DATA\\glm\\box.glm\n240\n"), command_done);
    ASSERT_EQ(object_header[240].loaded, 1);
    EXPECT_EQ(object_header[240].mesh_count, 2);
    // The source comes first and the target second; the clone draws from the same triangles as its
    // source.
    EXPECT_EQ(run("MC\n240\n241\n"), command_done);
    EXPECT_EQ(clone_source[241], 240);
    EXPECT_EQ(mesh_record[241][1].first_triangle, mesh_record[240][1].first_triangle);
    // Cloning an object onto itself reports done but leaves its source as it was.
    EXPECT_EQ(run("MC\n241\n241\n"), command_done);  // onto itself: nothing changes
    EXPECT_EQ(clone_source[241], 240);
    // Removing the source also empties the clone that draws its triangles.
    EXPECT_EQ(run("CA\n240\n"), command_done);
    EXPECT_EQ(object_header[240].loaded, 0);
    EXPECT_EQ(object_header[241].mesh_count, 0);  // its clone is emptied with it
    // A missing model file still reports done, yet nothing is loaded.
    EXPECT_EQ(run("BA\nmissing.glm\n242\n"), command_done);
    EXPECT_EQ(object_header[242].loaded, 0);
}
