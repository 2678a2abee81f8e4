// Texture loading against a real GL context: the uploaded size, format, filters and
// mipmap levels of each image kind, channel order and orientation read back from GL
// and from a drawn quad, the software renderer's 32 x 32 shrink, and the deletion.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <dlfcn.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/files.h"
#include "core/texture_registry.h"
#include "image_fixtures.h"
#include "support/test_support.h"

namespace {

// Mesa unloads its driver at exit, before the leak check, and the driver's lifetime
// allocations then come from an unknown module that no suppression can name: keep the
// driver mapped so they are matched like the rest of the GL library allocations.
const bool driver_kept = [] {
    const char* const paths[] = {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so",
                                 "/usr/lib64/dri/swrast_dri.so"};
    for (const char* path : paths)
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE)) return true;
    return false;
}();

struct level_info {
    int width, height, internal_format;
};

level_info level_of(uint32_t texture, int level) {
    glBindTexture(GL_TEXTURE_2D, texture);
    level_info info{};
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &info.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &info.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &info.internal_format);
    return info;
}

int min_filter_of(uint32_t texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    return filter;
}

// Level 0 read back as RGBA, rows from the bottom (GL's t = 0) up.
std::vector<uint8_t> texels_of(uint32_t texture) {
    const level_info info = level_of(texture, 0);
    std::vector<uint8_t> out(static_cast<size_t>(info.width) * info.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

struct upload_fixture : testing::Test {
    temp_tree tree;
    working_directory here{tree.bin()};
    upload_fixture() {
        gl_context_open();
        texture_registry_clear();
    }
    ~upload_fixture() override {
        texture_delete_all();
        texture_registry_clear();
        unpacked_files_delete_all();
        software_renderer = 0;
    }
    texture_slot load(const std::string& name, const image_bytes& file) {
        tree.write("DATA/tex/" + name, as_string(file));
        return texture_register(name.c_str());
    }
};

}  // namespace

using TextureUpload = upload_fixture;

TEST_F(TextureUpload, EachKindGetsItsFormatFiltersAndMipmaps) {
    const struct {
        const char* name;
        image_bytes file;
        int side, components, min_filter, levels;
    } cases[] = {
        {"plain.tga", tga_file(2, 64, 64, 24, grid_pixels(64, 3)), 64, 3, GL_LINEAR_MIPMAP_NEAREST, 7},
        {"packed.tga", tga_file(10, 4, 4, 24, {143, 1, 2, 3}), 4, 3, GL_LINEAR_MIPMAP_NEAREST, 3},
        {"alpha.tga", tga_file(2, 16, 16, 32, grid_pixels(16, 4)), 16, 4, GL_LINEAR_MIPMAP_NEAREST, 5},
        {"smoke.bmp", bmp_file(16, 16, 54, grid_pixels(16, 3)), 16, 3, GL_LINEAR, 1},
        {"RGBA_smoke.bmp", bmp_file(16, 16, 54, grid_pixels(16, 3)), 16, 4, GL_LINEAR_MIPMAP_NEAREST, 5},
    };
    for (const auto& c : cases) {
        const texture_slot slot = load(c.name, c.file);
        ASSERT_GT(slot, 0) << c.name;
        const uint32_t id = static_cast<uint32_t>(texture_ids[slot]);
        ASSERT_NE(id, 0u) << c.name;
        ASSERT_EQ(glIsTexture(id), GL_TRUE) << c.name;
        const level_info base = level_of(id, 0);
        EXPECT_EQ(base.width, c.side) << c.name;
        EXPECT_EQ(base.height, c.side) << c.name;
        EXPECT_EQ(base.internal_format, c.components) << c.name;  // as requested: 3 or 4
        EXPECT_EQ(min_filter_of(id), c.min_filter) << c.name;
        for (int level = 1; level < c.levels; ++level) EXPECT_EQ(level_of(id, level).width, c.side >> level) << c.name << " level " << level;
        EXPECT_EQ(level_of(id, c.levels).width, 0) << c.name << " no level " << c.levels;
        EXPECT_EQ(glGetError(), GL_NO_ERROR) << c.name;
    }
}

TEST_F(TextureUpload, ChannelOrderAndOrientationReadBack) {
    // TGA rows are flipped: the file's first row ends up at the top (t = 1). Rows of
    // two RGB texels (6 bytes) must not be skewed by the unpack alignment.
    const texture_slot tga = load("two.tga", tga_file(2, 2, 2, 24, {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(texels_of(static_cast<uint32_t>(texture_ids[tga])),
              (std::vector<uint8_t>{13, 12, 11, 255, 16, 15, 14, 255, 3, 2, 1, 255, 6, 5, 4, 255}));
    // An odd width without mipmaps keeps its size.
    const texture_slot odd = load("three.bmp", bmp_file(3, 3, 26,
                                                         {1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                          11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                          21, 22, 23, 24, 25, 26, 27, 28, 29}));
    EXPECT_EQ(texels_of(static_cast<uint32_t>(texture_ids[odd])),
              (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255,
                                    13, 12, 11, 255, 16, 15, 14, 255, 19, 18, 17, 255,
                                    23, 22, 21, 255, 26, 25, 24, 255, 29, 28, 27, 255}));

    // BMP rows stay bottom-up as stored; "RGBA_" adds the brightness alpha.
    const texture_slot bmp = load("two.bmp", bmp_file(2, 2, 26, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(texels_of(static_cast<uint32_t>(texture_ids[bmp])),
              (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}));
    const texture_slot rgba = load("RGBA_two.bmp", bmp_file(2, 2, 26, {2, 2, 2, 2, 2, 3, 200, 200, 200, 0, 0, 9}));
    EXPECT_EQ(texels_of(static_cast<uint32_t>(texture_ids[rgba])),
              (std::vector<uint8_t>{2, 2, 2, 0, 3, 2, 2, 235, 200, 200, 200, 255, 9, 0, 0, 243}));

    // A 32-bit TGA goes up with its alpha, not as scrambled RGB.
    const texture_slot alpha = load("alpha.tga", tga_file(2, 2, 2, 32, {1, 2, 3, 40, 4, 5, 6, 50, 7, 8, 9, 60, 10, 11, 12, 70}));
    EXPECT_EQ(texels_of(static_cast<uint32_t>(texture_ids[alpha])),
              (std::vector<uint8_t>{9, 8, 7, 60, 12, 11, 10, 70, 3, 2, 1, 40, 6, 5, 4, 50}));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(TextureUpload, DrawnQuadShowsTheFirstTgaRowAtTheTop) {
    // File rows: red, green / blue, white.
    const texture_slot slot = load("quad.tga", tga_file(2, 2, 2, 24, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}));
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_ids[slot]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    const struct {
        int x, y;
        uint8_t r, g, b;
    } probes[] = {{64, 192, 255, 0, 0}, {192, 192, 0, 255, 0}, {64, 64, 0, 0, 255}, {192, 64, 255, 255, 255}};
    for (const auto& p : probes) {
        const std::vector<unsigned char> pixel = gl_read_pixels(p.x, p.y, 1, 1);
        EXPECT_EQ(pixel[0], p.r) << p.x << "," << p.y;
        EXPECT_EQ(pixel[1], p.g) << p.x << "," << p.y;
        EXPECT_EQ(pixel[2], p.b) << p.x << "," << p.y;
    }
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(TextureUpload, SoftwareRendererGets32x32) {
    software_renderer = 1;
    const texture_slot tga = load("big.tga", tga_file(2, 64, 64, 24, grid_pixels(64, 3)));
    const texture_slot bmp = load("big.bmp", bmp_file(64, 64, 54, grid_pixels(64, 3)));
    const texture_slot rgba = load("RGBA_big.bmp", bmp_file(64, 64, 54, grid_pixels(64, 3)));
    const texture_slot small = load("small.tga", tga_file(2, 16, 16, 24, grid_pixels(16, 3)));
    EXPECT_EQ(level_of(static_cast<uint32_t>(texture_ids[tga]), 0).width, 32);
    EXPECT_EQ(level_of(static_cast<uint32_t>(texture_ids[tga]), 5).width, 1);
    EXPECT_EQ(level_of(static_cast<uint32_t>(texture_ids[bmp]), 0).width, 32);
    EXPECT_EQ(level_of(static_cast<uint32_t>(texture_ids[rgba]), 0).width, 64);
    EXPECT_EQ(level_of(static_cast<uint32_t>(texture_ids[small]), 0).width, 16);

    // The TGA keeps every second texel of every second file row, then the flip: GL row
    // k (from the bottom) holds file row 62 - 2k, whose blue byte is the row number.
    const std::vector<uint8_t> texels = texels_of(static_cast<uint32_t>(texture_ids[tga]));
    for (int k = 0; k < 32; ++k)
        for (int j = 0; j < 32; ++j) {
            const uint8_t* p = &texels[(k * 32 + j) * 4];
            ASSERT_EQ(p[0], 7) << k << "," << j;
            ASSERT_EQ(p[1], 2 * j) << k << "," << j;
            ASSERT_EQ(p[2], 62 - 2 * k) << k << "," << j;
        }
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(TextureUpload, RegisteredOnceFailedFilesStayEmptyAndDeletionFreesAll) {
    const texture_slot stone = load("stone.tga", tga_file(2, 2, 2, 24, image_bytes(12, 9)));
    const int32_t id = texture_ids[stone];
    ASSERT_NE(id, 0);
    EXPECT_EQ(texture_register("stone.tga"), stone);
    EXPECT_EQ(texture_ids[stone], id);  // no second GL name

    // Unreadable or refused images keep their slot without a texture.
    const struct {
        const char* name;
        image_bytes file;
    } refused[] = {
        {"grey.tga", tga_file(3, 2, 2, 24, image_bytes(12, 9))},
        {"wide.tga", tga_file(2, 4, 2, 24, image_bytes(24, 9))},
        {"cut.tga", tga_file(2, 4, 4, 24, image_bytes(20, 9))},
        {"wide.bmp", bmp_file(4, 2, 26, image_bytes(24, 9))},
    };
    for (const auto& c : refused) {
        const texture_slot slot = load(c.name, c.file);
        EXPECT_GT(slot, stone) << c.name;
        EXPECT_EQ(texture_ids[slot], 0) << c.name;
    }

    // Loading into a slot that holds a texture replaces the slot's GL name.
    texture_load_file("stone.tga", stone);
    EXPECT_NE(texture_ids[stone], id);
    glDeleteTextures(1, reinterpret_cast<const GLuint*>(&id));

    const GLuint kept = static_cast<GLuint>(texture_ids[stone]);
    texture_delete_all();
    EXPECT_EQ(texture_ids[stone], 0);
    EXPECT_EQ(glIsTexture(kept), GL_FALSE);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}
