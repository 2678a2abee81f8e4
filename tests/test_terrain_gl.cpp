// The terrain renderer in a real context, seen from an eye looking straight down: the
// ground drawn under the camera with its shade, see-through low ground and cell
// textures, grass tufts from object 1, the mirrored ground of pass 5, the state every pass
// leaves, a whole frame, and the generated map "mars" loaded and drawn.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/camera.h"
#include "core/engine_state.h"
#include "core/geometry.h"
#include "core/map_loader.h"
#include "core/object_table.h"
#include "core/terrain_queries.h"
#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphics_init.h"
#include "graphics/mesh_renderer.h"
#include "graphics/shadow_stage.h"
#include "graphics/terrain.h"
#include "model_fixtures.h"
#include "support/test_support.h"

namespace {

constexpr int side = 128;
constexpr int white_slot = 2;  // the ground texture's own slot
constexpr int red_slot = 8;
constexpr int blue_slot = 9;
constexpr int map_cells = 64;

map_cell& cell(int i, int j) { return map_grid[i * map_grid_side + j]; }

struct rgb {
    int r, g, b;
};

rgb pixel_at(int x, int y) {
    const std::vector<unsigned char> p = gl_read_pixels(x, y, 1, 1);
    return {p[0], p[1], p[2]};
}

void rgb_expect(const rgb& got, float r, float g, float b, const char* what) {
    EXPECT_NEAR(got.r, r * 255, 3) << what;
    EXPECT_NEAR(got.g, g * 255, 3) << what;
    EXPECT_NEAR(got.b, b * 255, 3) << what;
}

struct terrain_gl : testing::Test {
    void SetUp() override {
        gl_context_open(side, side);
        static bool resources = false;
        if (!resources) {
            sine_table_build();
            texture_id_set(white_slot, int32_t(texture_make(255, 255, 255)));
            texture_id_set(red_slot, int32_t(texture_make(255, 0, 0)));
            texture_id_set(blue_slot, int32_t(texture_make(0, 0, 255)));
            resources = true;
        }
        screen_width = screen_height = side;
        copy_texture_size = side;
        post_effects = -1;
        has_multitexture = 1;
        VP = 0;
        cel_shading_on = 1;
        vertex_lighting_on = 0;
        nvidia_card = 0;
        step_rate = frame_rate = 40.0;
        current_texture = white_slot;
        ground_bind_cache = 0;
        terrain_range_set(64);
        ground_transparency_set(1);
        terrain_reflection_set(1);
        draw_state_defaults();
        std::memset(cell_texture_grid, 0, sizeof cell_texture_grid);
        level_map(160, 200, 100, 50);
        // The eye 24 above the ground at the middle of the map, looking straight down.
        look_down_at(130.0f, 130.0f, 40.0f);
        glClearColor(0, 0, 0, 0);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        modelview_depth = integer_of(GL_MODELVIEW_STACK_DEPTH);
        projection_depth = integer_of(GL_PROJECTION_STACK_DEPTH);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(integer_of(GL_MODELVIEW_STACK_DEPTH), modelview_depth);
        EXPECT_EQ(integer_of(GL_PROJECTION_STACK_DEPTH), projection_depth);
        std::memset(map_grid, 0, sizeof map_grid);
        std::memset(cell_texture_grid, 0, sizeof cell_texture_grid);
        map_size = map_size_record{};
        map_loaded = 0;
    }

    // Every cell of a 64 x 64 map at one height and colour.
    static void level_map(int height, int r, int g, int b) {
        std::memset(map_grid, 0, sizeof map_grid);
        for (int i = 0; i < map_cells; ++i)
            for (int j = 0; j <= map_cells; ++j) cell(i, j) = map_cell{uint8_t(height), uint8_t(r), uint8_t(g), uint8_t(b)};
        map_size = map_size_record{map_cells, map_cells, map_cells, map_cells};
        map_loaded = 1;
    }
    // The eye at GL (x, y, z), looking down.
    static void look_down_at(float x, float z, float y) {
        camera_set_position(x, y, -z);
        camera_set_angles(90, 0, 0);
    }
    // A cleared frame with the camera loaded, then the pass.
    static void frame_draw(uint8_t pass) {
        camera_apply();
        draw_terrain(pass);
    }

    int modelview_depth = 0, projection_depth = 0;
};

TEST_F(terrain_gl, EveryPassLeavesTheCommonStateAndTheCameraAsItWas) {
    ground_transparency_set(1);
    level_map(118, 200, 100, 50);  // see-through and mirrored cells side by side
    for (int i = 0; i < map_cells; i += 2)
        for (int j = 0; j <= map_cells; ++j) cell(i, j).height = 200;
    cell(33, 33).green = 255;  // a tuft cell, though no grass model is loaded
    const double camera_before[3] = {camera_position[0], camera_position[1], camera_position[2]};
    for (uint8_t pass : {0, 1, 3, 5, 7}) {
        for (uint8_t nvidia : {0, 1}) {
            nvidia_card = nvidia;
            frame_draw(pass);
            const int p = pass;
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << p;
            EXPECT_EQ(integer_of(GL_MODELVIEW_STACK_DEPTH), modelview_depth) << p;
            EXPECT_EQ(integer_of(GL_PROJECTION_STACK_DEPTH), projection_depth) << p;
            EXPECT_EQ(integer_of(GL_DEPTH_FUNC), GL_LESS) << p;
            EXPECT_EQ(integer_of(GL_DEPTH_WRITEMASK), GL_TRUE) << p;
            EXPECT_FALSE(glIsEnabled(GL_BLEND)) << p;
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << p;
            EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << p;
            EXPECT_EQ(integer_of(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB) << p;
            EXPECT_EQ(integer_of(GL_CULL_FACE_MODE), GL_BACK) << p;
            EXPECT_EQ(draw_state.use_buffers, 1) << p;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(camera_position[k], camera_before[k]) << p;
        }
    }
}

TEST_F(terrain_gl, GroundIsDrawnUnderTheCameraWithItsShade) {
    frame_draw(1);  // the water surface is compiled out: pass 1 draws nothing
    rgb_expect(pixel_at(side / 2, side / 2), 0, 0, 0, "pass 1");
    for (uint8_t pass : {0, 3}) {
        frame_draw(pass);
        // Level ground: the shade is 0.7 of the cell's colour, the texture white.
        rgb_expect(pixel_at(side / 2, side / 2), 0.7f * 200 / 255, 0.7f * 100 / 255, 0.7f * 50 / 255, "level");
        rgb_expect(pixel_at(5, side - 5), 0.7f * 200 / 255, 0.7f * 100 / 255, 0.7f * 50 / 255, "corner");
    }
    // A drop toward the next cell in j darkens its vertices to the lowest shade.
    for (int i = 0; i < map_cells; ++i)
        for (int j = 0; j <= map_cells; ++j) cell(i, j).height = uint8_t(j % 2 ? 160 : 150);
    // Only the middle cells of the picture; their corners alternate between shades.
    frame_draw(0);
    const rgb striped = pixel_at(side / 2, side / 2);
    EXPECT_LT(striped.r, int(0.7f * 200 - 10));
    EXPECT_GT(striped.r, int(0.35f * 200 - 10));
}

TEST_F(terrain_gl, LowGroundIsSeeThroughInTheBlendedPass) {
    const struct {
        int height;
        uint8_t transparency;
        uint8_t pass;
        float alpha;
    } cases[] = {{120, 1, 0, 0.4f}, {121, 1, 0, 1.0f}, {120, 0, 0, 1.0f}, {120, 1, 3, 1.0f}};
    for (const auto& c : cases) {
        level_map(c.height, 255, 0, 0);
        ground_transparency_set(c.transparency);
        glClearColor(0, 0, 1, 1);
        frame_draw(c.pass);
        const float a = c.alpha, red = 0.7f;
        rgb_expect(pixel_at(side / 2, side / 2), a * red, 0, 1 - a, ("height " + std::to_string(c.height)).c_str());
    }
    glClearColor(0, 0, 0, 0);
}

TEST_F(terrain_gl, CellTexturesAndTheCurrentTextureColourTheGround) {
    level_map(160, 255, 255, 255);
    // The eye looks down on cell corner (32.5, 32.5): cells 30..32 carry the red texture.
    for (int i = 30; i <= 32; ++i)
        for (int j = 30; j <= 32; ++j) cell_texture_grid[i * 1024 + j] = red_slot;
    frame_draw(0);
    // The picture spans about 30 x 30 units: its centre lies on cell (32, 32), its
    // corners on cells 28 and 36.
    const rgb centre = pixel_at(side / 2, side / 2), corner = pixel_at(4, 4);
    rgb_expect(centre, 0.7f, 0, 0, "own texture");
    rgb_expect(corner, 0.7f, 0.7f, 0.7f, "current texture");
    current_texture = blue_slot;
    frame_draw(0);
    rgb_expect(pixel_at(side / 2, side / 2), 0.7f, 0, 0, "own texture stays");
    rgb_expect(pixel_at(4, 4), 0, 0, 0.7f, "current texture changed");
}

// The tuft model: mesh 1 a flat square of side 3 one unit above its origin, meshes 2 and
// 3 the two that are never drawn, each a single triangle far away.
struct terrain_grass_gl : terrain_gl {
    void SetUp() override {
        terrain_gl::SetUp();
        pool_ready();
        models_reset();
        const float square[6][3] = {{-1.5f, 1, -1.5f}, {1.5f, 1, -1.5f}, {1.5f, 1, 1.5f},
                                    {-1.5f, 1, -1.5f}, {1.5f, 1, 1.5f}, {-1.5f, 1, 1.5f}};
        for (int t = 0; t < 4; ++t)
            for (int v = 0; v < 3; ++v) {
                float* f = triangle_pool[1 + t]->f + 8 * v;
                std::memset(f, 0, 8 * sizeof(float));
                f[3] = 1;
                for (int k = 0; k < 3; ++k) f[5 + k] = t < 2 ? square[3 * t + v][k] : 500.0f + v;
            }
        triangle_count = 5;
        object_header[1] = object_header_entry{1, 3, 0, 1, {}, 0};
        const int64_t ranges[3][2] = {{1, 2}, {3, 3}, {4, 4}};
        for (int m = 1; m <= 3; ++m) {
            mesh_record[1][m].first_triangle = ranges[m - 1][0];
            mesh_record[1][m].last_triangle = ranges[m - 1][1];
        }
        cull_mode[1] = 0;
        grass_sway_save();
        for (int t = 1; t <= 4; ++t) loaded.push_back(*triangle_pool[t]);
    }
    void TearDown() override {
        models_reset();
        cull_mode[1] = 0;
        terrain_gl::TearDown();
    }
    bool grass_as_loaded() const {
        for (int t = 1; t <= 4; ++t)
            if (std::memcmp(triangle_pool[t], &loaded[t - 1], sizeof(triangle_record)) != 0) return false;
        return true;
    }
    std::vector<triangle_record> loaded;
};

TEST_F(terrain_grass_gl, TuftsStandOnGreenCellsOnly) {
    // Red ground everywhere: no cell is green enough, so no tuft and no sway.
    level_map(160, 200, 50, 50);
    const double phase = terrain_animation.sway_phase;
    frame_draw(0);
    rgb_expect(pixel_at(side / 2, side / 2), 0.7f * 200 / 255, 0.7f * 50 / 255, 0.7f * 50 / 255, "no grass");
    EXPECT_EQ(terrain_animation.sway_phase, phase);

    // The eye's own cell turns green: its tuft is drawn at the centre of the quad whose
    // far corner is (33, 33), GL (130, 17, 130), tinted with the cell colour over 384.
    cell(33, 33) = map_cell{160, 50, 200, 50};
    for (uint8_t pass : {0, 3}) {
        frame_draw(pass);
        rgb_expect(pixel_at(side / 2, side / 2), 0.7f * 50 / 384, 0.7f * 200 / 384, 0.7f * 50 / 384, "tuft");
        EXPECT_NE(terrain_animation.sway_phase, phase);
        EXPECT_TRUE(grass_as_loaded()) << "the sway is put back after the pass";
        for (int object : {1, 2, 6}) EXPECT_EQ(object_header[object].visible, 0) << object;
        EXPECT_EQ(draw_state.override_on, 0);
        const float* p = mesh_transform[1][0].position;
        EXPECT_FLOAT_EQ(p[0], 130.0f);
        EXPECT_FLOAT_EQ(p[1], 16.0f);
        EXPECT_FLOAT_EQ(p[2], 130.0f);
    }
    // Passes 1 and 5 draw no grass.
    const double after = terrain_animation.sway_phase;
    frame_draw(5);
    frame_draw(1);
    EXPECT_EQ(terrain_animation.sway_phase, after);
}

TEST_F(terrain_grass_gl, AModelWithTooFewMeshesDrawsNoTuft) {
    object_header[1].mesh_count = 2;  // meshes 1 .. 0: nothing to draw
    level_map(160, 50, 200, 50);
    frame_draw(0);
    rgb_expect(pixel_at(side / 2, side / 2), 0.7f * 50 / 255, 0.7f * 200 / 255, 0.7f * 50 / 255, "ground");
    EXPECT_TRUE(grass_as_loaded());
}

TEST_F(terrain_gl, ReflectionMirrorsTheGroundAboveTheWaterLine) {
    level_map(160, 200, 100, 50);
    const float phase = terrain_animation.reflection_phase;
    frame_draw(5);
    // Alpha 0.85 over the cleared black picture.
    rgb_expect(pixel_at(side / 2, side / 2), 0.85f * 0.7f * 200 / 255, 0.85f * 0.7f * 100 / 255,
               0.85f * 0.7f * 50 / 255, "mirrored");
    float expected = phase + 2.5f;  // 100 / step_rate
    wrap_angle(&expected);
    EXPECT_FLOAT_EQ(terrain_animation.reflection_phase, expected);
    // Depth writes were off: the ground still draws where the reflection lies.
    EXPECT_EQ(integer_of(GL_DEPTH_WRITEMASK), GL_TRUE);

    const struct {
        int height;
        uint8_t on;
    } nothing[] = {{128, 1}, {130, 1}, {160, 0}};  // not mirrored, alpha 0, switched off
    for (const auto& c : nothing) {
        level_map(c.height, 200, 100, 50);
        terrain_reflection_set(c.on);
        frame_draw(5);
        rgb_expect(pixel_at(side / 2, side / 2), 0, 0, 0, ("height " + std::to_string(c.height)).c_str());
    }
}

TEST_F(terrain_gl, AWholeFrameDrawsTheTerrain) {
    colour_fade = colour_fade_record{{1, 1, 1}, {1, 1, 1}, 1};
    frame_clock = frame_clock_record{30, 0, 0.0, 0.0, 25.0f, 2000.0f};
    for (int frame = 0; frame < 3; ++frame) render_frame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    rgb_expect(pixel_at(side / 2, side / 2), 0.7f * 200 / 255, 0.7f * 100 / 255, 0.7f * 50 / 255, "frame");
    map_loaded = 0;
    render_frame();
    rgb_expect(pixel_at(side / 2, side / 2), 0, 0, 0, "no terrain");
}

// A flat square hovering between the eye and the ground, drawn by the object walk right
// after the ground passes: its texture slot decides what it shows, never the ground's
// texture that those passes leave behind.
TEST_F(terrain_gl, AMeshDrawnAfterTheGroundInTheWalkShowsItsOwnTexture) {
    constexpr int green_slot = 10;
    constexpr int slot = 300;  // above 100: the ground passes run just before it
    static const GLuint green = texture_make(0, 255, 0);
    texture_id_set(green_slot, int32_t(green));
    current_texture = green_slot;  // every ground cell green, so a leak shows as green
    pool_ready();
    models_reset();
    const float saved_distance = draw_distance;
    draw_distance = 400;
    colour_fade = colour_fade_record{{1, 1, 1}, {1, 1, 1}, 1};
    frame_clock = frame_clock_record{30, 0, 0.0, 0.0, 25.0f, 2000.0f};

    // Two triangles in the x-z plane facing up at the eye, 10 below it.
    const float corners[6][2] = {{-3, -3}, {3, -3}, {3, 3}, {-3, -3}, {3, 3}, {-3, 3}};
    for (int t = 0; t < 2; ++t)
        for (int v = 0; v < 3; ++v) {
            float* f = triangle_pool[1 + t]->f + 8 * v;
            const float vertex[8] = {0.5f, 0.5f, 0, 1, 0, corners[3 * t + v][0], 0, corners[3 * t + v][1]};
            std::memcpy(f, vertex, sizeof vertex);
        }
    triangle_count = 3;
    object_header[slot] = object_header_entry{1, 1, 1, 1, {}, 0};  // no cel shading, no outline
    mesh_record[slot][1].first_triangle = 1;
    mesh_record[slot][1].last_triangle = 2;
    ASSERT_EQ(object_set_position(slot, 130, 30, -130), object_ok);  // stored (130, 30, 130)
    ASSERT_EQ(object_set_colour_override(slot, 1, 1, 1), object_ok);
    chunk_bounds_update_object(slot);

    const struct {
        int texture;
        float r, g, b;
        const char* what;
    } cases[] = {
        {0, 1, 1, 1, "untextured"},
        {red_slot, 1, 0, 0, "own texture"},
        {0, 1, 1, 1, "untextured after a textured frame"},
    };
    for (const auto& c : cases) {
        mesh_record[slot][1].primary_texture = c.texture;
        for (int frame = 0; frame < 2; ++frame) render_frame();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
        rgb_expect(pixel_at(side / 2, side / 2), c.r, c.g, c.b, c.what);
        // The ground around the square keeps its own texture.
        rgb_expect(pixel_at(4, 4), 0, 0.7f * 100 / 255, 0, c.what);
    }

    object_clear_colour_override(slot);
    models_reset();
    draw_distance = saved_distance;
}

TEST_F(terrain_gl, TheGeneratedMarsMapLoadsAndDraws) {
    const std::string generator = std::string(ENGINE_BUILD_DIR) + "/tools/make_data_tree";
    if (access(generator.c_str(), X_OK) != 0) GTEST_SKIP() << "no data tree generator";
    temp_tree tree;
    engine_process make;
    ASSERT_TRUE(make.start(tree.bin(), {tree.root}, generator));
    ASSERT_EQ(make.wait_exit(), 0);
    working_directory here(tree.bin());
    pool_ready();
    models_reset();
    std::memset(map_grid, 0, sizeof map_grid);
    map_loaded = 0;
    map_object_count = 1000;

    map_load_objects("mars");
    ASSERT_EQ(map_loaded, 1);
    EXPECT_EQ(map_size.width, 256);
    EXPECT_EQ(map_size.height, 256);
    for (int i = 0; i < 256; i += 15)
        for (int j = 1; j <= 256; j += 15) EXPECT_GT(cell(i, j).height, 128) << i << ", " << j;
    // Eight fallen meteors and pebble fields, in reading order; the first at row 6,
    // column 10, solid and on the ground.
    EXPECT_EQ(map_object_count, 1008);
    for (int s = 1001; s <= 1008; ++s) EXPECT_EQ(object_header[s].loaded, 1) << s;
    EXPECT_EQ(cell_object_grid[11 * 1024 + 7], 1001);
    EXPECT_EQ(solid_flag[1001], 1);
    float ground = -1, a = 0, b = 0;
    terrain_height_at(40.0f, -24.0f, &ground, &a, &b);
    EXPECT_GT(ground, 0.0f);
    EXPECT_FLOAT_EQ(mesh_transform[1001][0].position[1], ground);

    // Over the meteor camera's first stretch, looking down.
    terrain_height_at(600.0f, -700.0f, &ground, &a, &b);
    look_down_at(600.0f, 700.0f, ground + 20);
    frame_draw(5);
    frame_draw(0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const rgb p = pixel_at(side / 2, side / 2);
    EXPECT_GT(p.r, p.b) << "red dust";
    EXPECT_GT(p.r, 40);
    remove_map_objects();
    models_reset();
}

}  // namespace
