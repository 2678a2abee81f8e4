// The model loader over small .glm files in a temporary data tree: triangle numbering,
// keywords and transforms as stored, texture lines, the mesh-254 cut-off, blank lines,
// missing files, reused slots, pool growth and animation frame files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/model_loader.h"
#include "core/object_table.h"
#include "core/texture_registry.h"
#include "model_fixtures.h"
#include "support/test_support.h"

namespace {

class ModelLoader : public testing::Test {
protected:
    void SetUp() override {
        pool_ready();
        models_reset();
        cwd = new working_directory(tree.bin());
    }
    void TearDown() override {
        delete cwd;
        models_reset();
    }
    void write(const std::string& name, const std::string& text) { tree.write("bin/" + name, text); }
    const float* vertex(int slot, int mesh, int t, int v) {
        return triangle_pool[mesh_record[slot][mesh].first_triangle + t]->f + 8 * v;
    }

    temp_tree tree;
    working_directory* cwd = nullptr;
};

}  // namespace

TEST_F(ModelLoader, MeshesAreConsecutiveAndOneIndexStaysFreeBetweenFiles) {
    write("a.glm", glm_mesh(2, 1) + glm_mesh(3, 2));
    write("b.glm", glm_mesh(1, 3));
    ASSERT_EQ(glm_load("a.glm", 201), 1);
    EXPECT_EQ(object_header[201].loaded, 1);
    EXPECT_EQ(object_header[201].visible, 1);
    EXPECT_EQ(object_header[201].mesh_count, 2);
    EXPECT_EQ(mesh_record[201][1].first_triangle, 1);
    EXPECT_EQ(mesh_record[201][1].last_triangle, 2);
    EXPECT_EQ(mesh_record[201][2].first_triangle, 3);
    EXPECT_EQ(mesh_record[201][2].last_triangle, 5);
    EXPECT_EQ(mesh_record[201][2].reserved1, 1);
    EXPECT_EQ(triangle_count, 4);
    EXPECT_EQ(previous_mesh_last, 2);
    EXPECT_EQ(pool_used_end, 6);
    EXPECT_TRUE(mesh_holds(201, 1, 1, 2));
    EXPECT_TRUE(mesh_holds(201, 2, 2, 3));

    ASSERT_EQ(glm_load("b.glm", 202), 1);
    EXPECT_EQ(mesh_record[202][1].first_triangle, 7);
    EXPECT_TRUE(mesh_holds(202, 1, 3, 1));
    EXPECT_TRUE(mesh_holds(201, 2, 2, 3));
    // Normals and texture coordinates of each vertex, in block order.
    EXPECT_EQ(vertex(201, 2, 2, 1)[4], 2.0f);  // nz = tag
    EXPECT_EQ(vertex(201, 2, 2, 1)[0], 2.0f);  // u = t
    EXPECT_EQ(vertex(201, 2, 2, 1)[1], 1.0f);  // v = vertex
    // Boxes of each mesh from its positions.
    EXPECT_EQ(mesh_bounds[201][2].max[1], 2.0f);
    EXPECT_EQ(mesh_bounds[201][2].min[2], 0.5f);
    EXPECT_EQ(mesh_bounds[201][2].max[2], 2.5f);
}

TEST_F(ModelLoader, KeywordLinesSetTheObjectAndTheNextMesh) {
    write("k.glm", "cullface\ndof_big dof_orias\nTrueform2\nnincskorvonal\nalphablending2\n" +
                       glm_mesh(1, 1) + "AlphablendingM\nTUKORTEXTURB\n" + glm_mesh(1, 2) +
                       "alphablending3\n");
    ASSERT_EQ(glm_load("k.glm", 203), 1);
    EXPECT_EQ(cull_mode[203], 1);
    EXPECT_EQ(dof_flag[203], 1);
    EXPECT_EQ(dof_range[203][0], 40);
    EXPECT_EQ(dof_range[203][1], 70);
    EXPECT_EQ(truform_mode[203], 2);
    EXPECT_EQ(object_header[203].cel_mode, 2);
    EXPECT_FLOAT_EQ(mesh_transform[203][1].alpha, 0.35f);
    EXPECT_FLOAT_EQ(mesh_transform[203][2].alpha, 0.11f);
    EXPECT_EQ(mesh_record[203][2].second_texture, 1);
    EXPECT_FLOAT_EQ(mesh_transform[203][3].alpha, 0.75f);  // no mesh 3: kept for one
    EXPECT_EQ(object_header[203].mesh_count, 2);
}

TEST_F(ModelLoader, RescaleZflipAndMirrorApplyToTheLinesThatFollow) {
    write("t.glm", "RESCALE_2,0\nzflip\n" + glm_mesh(1, 1) + "mirrornormals\nRESCALE_0,5\n" +
                       glm_mesh(1, 2) + "ZFLIP\n" + glm_mesh(1, 3));
    ASSERT_EQ(glm_load("t.glm", 204), 1);
    const struct {
        int mesh;
        float x, z, ny, nz;
    } cases[] = {
        {1, 2, -1, 1, -1},   // scale 2 and z flipped, the z normal with it
        {2, 4, -1, -1, -2},  // the scale stays 2; mirroring sets all three to -1
        {3, 6, 1, -1, 3},    // the second zflip turns z and the z normal back
    };
    for (const auto& c : cases) {
        const float* v = vertex(204, c.mesh, 0, 0);  // (tag, 0, 0.5), normal (0, 1, tag)
        EXPECT_EQ(v[5], c.x) << c.mesh;
        EXPECT_EQ(v[7], c.z) << c.mesh;
        EXPECT_EQ(v[3], c.ny) << c.mesh;
        EXPECT_EQ(v[4], c.nz) << c.mesh;
    }
}

TEST_F(ModelLoader, TextureLinesAndQuotedDiffuseNames) {
    write("tx.glm", "wood.tga\n" + glm_mesh(1, 1, glm_coords_only) +
                        "// diffuse texture \"Bark\"\nstone_BUMP_.tga\n" +
                        glm_mesh(1, 2, glm_with_texcoords) + "glass_MULTI_.bmp\n" +
                        glm_mesh(1, 3, glm_coords_only) + "tukortextura\nmetal.tga\n" +
                        glm_mesh(1, 4, glm_coords_only) + "after.tga\n");
    ASSERT_EQ(glm_load("tx.glm", 205), 1);
    const int64_t wood = texture_register("wood.tga");
    const int64_t bark = texture_register("bark.tga");
    const int64_t stone = texture_register("stone_BUMP_.tga");
    const int64_t glass = texture_register("glass_MULTI_.bmp");
    ASSERT_GT(wood, 0);
    // The quoted name after mesh 1's block replaces mesh 1's texture.
    EXPECT_EQ(mesh_record[205][1].primary_texture, bark);
    EXPECT_NE(bark, wood);
    EXPECT_EQ(bump_texture[205].on, 1);
    EXPECT_EQ(bump_texture[205].slot, stone);
    // Untextured mesh 2 with texture coordinates shows mesh 1's texture.
    EXPECT_EQ(mesh_record[205][2].primary_texture, bark);
    // Mesh 3 has no texture-coordinate block: no texture of its own, a second one.
    EXPECT_EQ(mesh_record[205][3].primary_texture, 0);
    EXPECT_EQ(mesh_record[205][3].second_texture, glass);
    // The texture line comes after the screen-copy keyword and wins.
    EXPECT_EQ(mesh_record[205][4].primary_texture, texture_register("metal.tga"));
    EXPECT_EQ(mesh_record[205][5].primary_texture, texture_register("after.tga"));
}

TEST_F(ModelLoader, BlankLinesInsideABlockAreVertices) {
    write("blank.glm", "a_coords[] = {\n1,1,1,\n\n2,2,2,\n3,3,3,\n4,4,4,\n5,5,5,\n};\n"
                       "a_normals[] = {\n0,0,1,\n\n};\n");
    ASSERT_EQ(glm_load("blank.glm", 206), 1);
    EXPECT_EQ(mesh_record[206][1].last_triangle - mesh_record[206][1].first_triangle, 1);
    EXPECT_EQ(vertex(206, 1, 0, 1)[5], 0.0f);  // the blank line: a vertex at 0
    EXPECT_EQ(vertex(206, 1, 0, 2)[5], 2.0f);
    EXPECT_EQ(vertex(206, 1, 1, 0)[5], 3.0f);
    EXPECT_EQ(vertex(206, 1, 1, 2)[5], 5.0f);
    EXPECT_EQ(vertex(206, 1, 0, 0)[4], 1.0f);
    EXPECT_EQ(vertex(206, 1, 0, 1)[4], 0.0f);
    EXPECT_EQ(mesh_bounds[206][1].min[0], 0.0f);
}

// Block lines in every form the reader takes, the same lines in all three blocks: each
// line's stored position, normal and texture coordinates, pinned as floats so that a
// faster reader is held to them bit for bit.
TEST_F(ModelLoader, EveryBlockLineFormStoresItsPinnedFloats) {
    const float inf = HUGE_VALF;
    struct vertex_values {
        float x, y, z;
    };
    const struct {
        std::string line;
        std::vector<vertex_values> vertices;  // the line pieces it gives
    } cases[] = {
        {"35.349998, -0.000001, 0.707107,\n", {{0x1.1accccp+5f, -0x1.0c6f7ap-20f, 0x1.6a09eep-1f}}},
        {"  -1.000000,0.000000,1.000000,\r\n", {{-1, 0, 1}}},
        {"1,5, 2,5, 3,5,\n", {{1, 5, 2}}},  // comma decimals: each comma ends a field
        {"2.5.5, +.5, 1e1,\n", {{2.5f, 0.5f, 10}}},
        {"0x10, -.5e1, 5.,\n", {{16, -5, 5}}},
        {"-12.75e+1,+.25E-2,  -.125,\n", {{-0x1.fep+6f, 0x1.47ae14p-9f, -0x1p-3f}}},
        {" 1 , 2 ,3\n", {{1, 2, 3}}},
        {"1\t,\t2,\t3,\r\n", {{1, 2, 3}}},
        {"1.5 2.5, 3\n", {{1.5f, 3, 0}}},  // one number per field
        {"7abc,8;,9\n", {{7, 8, 9}}},
        {"x,7,,\n", {{0, 7, 0}}},
        {",,,\n", {{0, 0, 0}}},
        {"1, 2\n", {{1, 2, 0}}},
        {"\n", {{0, 0, 0}}},
        {"0.1, 0.2, 0.3,\n", {{0x1.99999ap-4f, 0x1.99999ap-3f, 0x1.333334p-2f}}},
        {"inf, -inf, 1e39,\n", {{inf, -inf, inf}}},
        {"1e-50, -0, 4.9e-324,\n", {{0, -0.0f, 0}}},
        {"3.4028235e38, 1.17549435e-38, -35.349998,\n",
         {{0x1.fffffep+127f, 0x1p-126f, -0x1.1accccp+5f}}},
        // Through a double: 2^53 + 1 and 2^24 + 1 round to even, and a value just above
        // a float halfway point rounds twice, down to 1.
        {"9007199254740993, 16777217, 1.00000005960464477539062500001,\n",
         {{0x1p+53f, 0x1p+24f, 1}}},
        {std::string("1,2,3,\0}\n", 9), {{1, 2, 3}}},  // a NUL hides the '}'
        // A line is read 254 characters at a time.
        {"1," + std::string(260, ' ') + "2, 3,\n", {{1, 0, 0}, {2, 3, 0}}},
    };
    std::string lines;
    std::vector<vertex_values> expected;
    for (const auto& c : cases) {
        lines += c.line;
        expected.insert(expected.end(), c.vertices.begin(), c.vertices.end());
    }
    while (expected.size() % 3 != 0) {
        lines += "0,0,0,\n";
        expected.push_back({0, 0, 0});
    }
    write("forms.glm", "f_coords[] = {\n" + lines + "};\nf_normals[] = {\n" + lines +
                           "};\nf_texcoords[] = {\n" + lines + "};\n");
    ASSERT_EQ(glm_load("forms.glm", 221), 1);
    const int triangles = static_cast<int>(expected.size() / 3);
    ASSERT_EQ(mesh_record[221][1].last_triangle - mesh_record[221][1].first_triangle + 1, triangles);
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (size_t i = 0; i < expected.size(); ++i) {
        const vertex_values& e = expected[i];
        const float* f = vertex(221, 1, static_cast<int>(i / 3), static_cast<int>(i % 3));
        const float want[8] = {e.x, e.y, e.x, e.y, e.z, e.x, e.y, e.z};  // u v nx ny nz x y z
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE(same(f[k], want[k])) << "vertex " << i << " value " << k << ": "
                                             << std::hexfloat << f[k] << " for " << want[k];
    }
}

// Without a texture-coordinate block the triangles keep what the pool held; a block
// opener on a '}' line starts the next block; end of file closes an open block.
TEST_F(ModelLoader, MissingBlocksOpenersOnCloseLinesAndEndOfFile) {
    write("pre.glm", glm_mesh(2, 5));
    ASSERT_EQ(glm_load("pre.glm", 207), 1);
    remove_object(207);
    write("part.glm", "m_coords[] = {\n1,2,3,\n4,5,6,\n7,8,9,\n}; m_normals[] = {\n0,0,2,\n"
                      "}; m_texcoords[] = {\n0.25,0.75,\n} m_coords[] = {\n"
                      "m_coords[] = {\n9,9,9,\n");
    ASSERT_EQ(glm_load("part.glm", 208), 1);
    EXPECT_EQ(object_header[208].mesh_count, 2);  // the last '}' line opens no coordinates
    EXPECT_EQ(vertex(208, 1, 0, 0)[4], 2.0f);
    EXPECT_EQ(vertex(208, 1, 0, 0)[0], 0.25f);
    // Left as the pool held it: the new model lands on the removed one's first triangle,
    // whose vertex 1 has texture coordinates (0, 1).
    EXPECT_EQ(mesh_record[208][1].first_triangle, 1);
    EXPECT_EQ(vertex(208, 1, 0, 1)[1], 1.0f);
    EXPECT_EQ(mesh_record[208][2].last_triangle, mesh_record[208][2].first_triangle);
    EXPECT_EQ(vertex(208, 2, 0, 0)[5], 9.0f);
}

TEST_F(ModelLoader, ReadingStopsAfterTheCoordinatesOfMesh254) {
    std::string text;
    for (int m = 1; m <= 256; ++m) text += glm_mesh(1, static_cast<float>(m), glm_coords_only);
    write("many.glm", text);
    ASSERT_EQ(glm_load("many.glm", 209), 1);
    EXPECT_EQ(object_header[209].mesh_count, 254);
    EXPECT_TRUE(mesh_holds(209, 254, 254, 1));
    EXPECT_EQ(mesh_record[209][255].first_triangle, 0);

    // Mesh 254 gets no normal block, and the keywords after it are not read.
    std::string cut;
    for (int m = 1; m <= 254; ++m) cut += glm_mesh(1, static_cast<float>(m), glm_coords_only);
    write("cut.glm", cut + "x_normals[] = {\n0,0,7,\n};\ncullback\n");
    ASSERT_EQ(glm_load("cut.glm", 210), 1);
    EXPECT_NE(vertex(210, 254, 0, 0)[4], 7.0f);
    EXPECT_EQ(cull_mode[210], 0);
}

TEST_F(ModelLoader, MissingFileLeavesTheSlotUntouched) {
    write("m.glm", "alphablending\n" + glm_mesh(2, 1));
    ASSERT_EQ(glm_load("m.glm", 211), 1);
    const int32_t count = triangle_count;
    const mesh_record_entry record = mesh_record[211][1];
    EXPECT_EQ(glm_load("nothing.glm", 211), 0);
    EXPECT_EQ(glm_load(std::string(400, 'n').c_str(), 211), 0);  // a name longer than a path buffer
    EXPECT_EQ(glm_load("m.glm", 8000), 0);
    EXPECT_EQ(glm_load(nullptr, 211), 0);
    EXPECT_EQ(object_header[211].loaded, 1);
    EXPECT_EQ(triangle_count, count);
    EXPECT_EQ(std::memcmp(&record, &mesh_record[211][1], sizeof record), 0);
    EXPECT_FLOAT_EQ(mesh_transform[211][1].alpha, 0.5f);
    EXPECT_TRUE(mesh_holds(211, 1, 1, 2));
}

TEST_F(ModelLoader, ModelFolderAndBackslashesInNames) {
    tree.write("DATA/glm/sub/d.glm", glm_mesh(1, 4));
    ASSERT_EQ(glm_load("sub\\d.glm", 212), 1);
    EXPECT_TRUE(mesh_holds(212, 1, 4, 1));
    const struct {
        std::string path;
        int attempt;
        std::string name;
        platform_form form;
    } cases[] = {
        {"a\\b\nc", 0, "a/b", platform_linux},
        {"a\\b\nc", 1, "../DATA/glm/a/b", platform_linux},
        {std::string(300, 'q'), 0, std::string(255, 'q'), platform_linux},
        {std::string(300, 'q'), 1, "../DATA/glm/" + std::string(243, 'q'), platform_linux},
        // The Windows program keeps the name's backslashes and looks in ..\DATA\glm\.
        {"a\\b\nc", 0, "a\\b", platform_windows},
        {"a\\b\nc", 1, "..\\DATA\\glm\\a\\b", platform_windows},
        {std::string(300, 'q'), 1, "..\\DATA\\glm\\" + std::string(243, 'q'), platform_windows},
    };
    for (const auto& c : cases) {
        char name[256];
        glm_model_path(c.path.c_str(), c.attempt, name, sizeof name, c.form);
        EXPECT_EQ(std::string(name), c.name) << c.path.substr(0, 8) << " " << c.attempt << " " << int(c.form);
    }
}

// A reloaded slot starts without the old model's per-mesh alpha, textures and outline
// mode; its old triangles are given back first.
TEST_F(ModelLoader, ReusedSlotInheritsNoMaterials) {
    write("old.glm", "nincskorvonal\nalphablending\nold.tga\n" + glm_mesh(3, 1) +
                         "TUKORTEXTURB\n" + glm_mesh(1, 2));
    write("new.glm", glm_mesh(2, 7, glm_coords_only) + glm_mesh(1, 8, glm_coords_only));
    ASSERT_EQ(glm_load("old.glm", 213), 1);
    ASSERT_NE(mesh_record[213][1].primary_texture, 0);
    ASSERT_EQ(glm_load("new.glm", 213), 1);
    EXPECT_EQ(object_header[213].cel_mode, 0);
    EXPECT_EQ(mesh_transform[213][1].alpha, 0.0f);
    EXPECT_EQ(mesh_record[213][1].primary_texture, 0);
    EXPECT_EQ(mesh_record[213][2].second_texture, 0);
    EXPECT_EQ(mesh_record[213][1].first_triangle, 1);  // the old range was the pool's tail
    EXPECT_TRUE(mesh_holds(213, 1, 7, 2));
}

// A mesh larger than the pool's free part: the pool grows while the block is read.
TEST_F(ModelLoader, PoolGrowsWithinOneLargeMesh) {
    if (pool_capacity > 65536) GTEST_SKIP() << "the pool has grown past a small test file";
    const int32_t capacity = pool_capacity;
    const int triangles = capacity + 100;
    write("big.glm", glm_mesh(triangles, 9, glm_coords_only));
    ASSERT_EQ(glm_load("big.glm", 214), 1);
    EXPECT_GT(pool_capacity, capacity + 100);
    EXPECT_TRUE(mesh_holds(214, 1, 9, triangles));
    EXPECT_GE(int64_t{chunk_bounds_count} * chunk_run, pool_capacity);
}

// Past the first 7,000,000 indices the box table grows with the pool.
TEST_F(ModelLoader, ChunkBoundsCoverTrianglesPastSevenMillion) {
    triangle_count = 7100000;
    pool_used_end = 7100001;
    write("far.glm", glm_mesh(2, 6, glm_coords_only));
    ASSERT_EQ(glm_load("far.glm", 215), 1);
    const int64_t first = mesh_record[215][1].first_triangle;
    ASSERT_GT(first, 7000000);
    ASSERT_GT(chunk_bounds_count, first / chunk_run);
    const float* box = chunk_bounds[first / chunk_run];
    EXPECT_EQ(box[0], 6.0f);
    EXPECT_EQ(box[4], 1.0f);  // max y: triangle 1
    EXPECT_EQ(box[5], 0.5f);  // first vertices only
}

class ModelAnimation : public ModelLoader {
protected:
    // A base of two meshes and `frames` frame files, frame n moved by 100 (n + 1) in x.
    void frames_write(const std::string& base, int frames) {
        write(base, glm_mesh(2, 1) + glm_mesh(1, 2));
        for (int n = 0; n < frames; ++n)
            write(base + "." + std::to_string(n),
                  glm_mesh(2, 100.0f * (n + 1) + 1) + glm_mesh(1, 100.0f * (n + 1) + 2));
    }
};

TEST_F(ModelAnimation, TwoFrameFilesGiveFourKeyframesAtTheBaseShape) {
    frames_write("walk.glm", 2);
    ASSERT_EQ(glm_load("walk.glm", 216), 1);
    EXPECT_EQ(keyframe_counts[216], 4);
    EXPECT_EQ(anim_state[216].position, 1.0);
    EXPECT_EQ(anim_state[216].speed, 0.01);
    EXPECT_EQ(object_header[216].buffers_valid, 0);
    EXPECT_TRUE(mesh_holds(216, 1, 1, 2));
    EXPECT_TRUE(mesh_holds(216, 2, 2, 1));
    const struct {
        int frame;
        float x_of_mesh_1;
    } frames[] = {{1, 1}, {2, 101}, {3, 201}, {4, 1}};
    for (const auto& f : frames) {
        ASSERT_NE(keyframe_table[216][f.frame][1].positions, nullptr) << f.frame;
        EXPECT_EQ(keyframe_table[216][f.frame][1].positions[0], f.x_of_mesh_1) << f.frame;
        EXPECT_EQ(keyframe_length(216, f.frame, 2), 1);
    }
    EXPECT_EQ(keyframe_table[216][5][1].positions, nullptr);
    EXPECT_EQ(object_header[animation_scratch_slot].loaded, 0);
    // The frames went through the scratch slot at the pool's tail and gave it back.
    EXPECT_EQ(pool_used_end, mesh_record[216][2].last_triangle + 1);
    // Keyframe 2.5 lies half-way between the frame files.
    keyframe_blend(216, 2.5, 0);
    EXPECT_EQ(vertex(216, 1, 1, 0)[5], 151.0f);
}

TEST_F(ModelAnimation, ModelWithoutFramesKeepsItsCountAndState) {
    write("still.glm", glm_mesh(1, 1));
    anim_state[217] = {3.5, 0.2};
    ASSERT_EQ(glm_load("still.glm", 217), 1);
    EXPECT_EQ(keyframe_counts[217], 0);
    EXPECT_EQ(anim_state[217].position, 3.5);
    EXPECT_EQ(anim_state[217].speed, 0.2);
}

TEST_F(ModelAnimation, FramesStopAtTheTablesLimits) {
    frames_write("long.glm", 12);
    ASSERT_EQ(glm_load("long.glm", 218), 1);
    EXPECT_EQ(keyframe_counts[218], 11);  // base, nine frame files, base
    EXPECT_EQ(keyframe_table[218][10][1].positions[0], 901.0f);
    EXPECT_EQ(keyframe_table[218][11][1].positions[0], 1.0f);

    // Slots outside the keyframe tables load their base shape and nothing else.
    frames_write("show.glm", 2);
    ASSERT_EQ(glm_load("show.glm", 1201), 1);
    EXPECT_TRUE(mesh_holds(1201, 1, 1, 2));
    EXPECT_EQ(object_header[animation_scratch_slot].loaded, 0);
}

TEST_F(ModelAnimation, FrameWithAnotherLayoutDropsTheAnimation) {
    write("odd.glm", glm_mesh(2, 1) + glm_mesh(1, 2));
    write("odd.glm.0", glm_mesh(2, 101) + glm_mesh(1, 102));
    write("odd.glm.1", glm_mesh(3, 201) + glm_mesh(1, 202));  // one triangle more
    ASSERT_EQ(glm_load("odd.glm", 219), 1);
    EXPECT_EQ(keyframe_counts[219], 0);
    EXPECT_EQ(keyframe_table[219][2][1].positions, nullptr);
    EXPECT_TRUE(mesh_holds(219, 1, 1, 2));
    EXPECT_EQ(object_header[animation_scratch_slot].loaded, 0);

    write("fewer.glm", glm_mesh(2, 1) + glm_mesh(1, 2));
    write("fewer.glm.0", glm_mesh(2, 101));
    ASSERT_EQ(glm_load("fewer.glm", 220), 1);
    EXPECT_EQ(keyframe_counts[220], 0);
}
