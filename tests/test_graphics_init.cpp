// The lookup tables that graphics initialisation builds: sine table, cel ramps per
// shading mode with their filters, and the card-maker detection.
#include <gtest/gtest.h>
#include <GL/gl.h>

#include <cmath>

#include "core/engine_state.h"
#include "graphics/graphics_init.h"

TEST(SineTable, WholeDegreesAndTheEmptyTail) {
    // Entries 0 to 360 hold whole-degree values, and entries 361 to 511 must stay zero.
    sine_table_build();
    const struct {
        int degree;
        float sine, cosine;
    } cases[] = {
        {0, 0.0f, 1.0f}, {30, 0.5f, 0.8660254f}, {90, 1.0f, 0.0f}, {180, 0.0f, -1.0f},
        {270, -1.0f, 0.0f}, {359, -0.0174524f, 0.9998477f}, {360, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(sine_table.sines[c.degree], c.sine, 1e-6) << c.degree;
        EXPECT_NEAR(sine_table.cosines[c.degree], c.cosine, 1e-6) << c.degree;
    }
    // These two are compared exactly, not within a tolerance: sine 90 and cosine 360 must be
    // exactly 1.
    EXPECT_EQ(sine_table.sines[90], 1.0f);
    EXPECT_EQ(sine_table.cosines[360], 1.0f);
    for (int d = 361; d < 512; ++d) {
        EXPECT_EQ(sine_table.sines[d], 0.0f) << d;
        EXPECT_EQ(sine_table.cosines[d], 0.0f) << d;
    }
}

// Each mode fills 32 grey entries, all three channels equal: mode 2 is linear, 3 and 4 rise and
// then step, and 5 and 1 are stepped ramps filtered to the nearest texel; modes 0 and 6 get the
// three-step ramp of mode 1 but linear filtering.
TEST(CelRamp, LevelsPerShadingMode) {
    const struct {
        uint8_t mode;
        float (*level)(int i);
        int filter;
    } cases[] = {
        {2, [](int i) { return float(i / 31.0); }, GL_LINEAR},
        {3, [](int i) { return i <= 28 ? float(0.1L + i / 64.0L) : i == 29 ? 0.6f : 0.8f; }, GL_LINEAR},
        {4, [](int i) { return i <= 28 ? float(i / 80.0) : i == 29 ? 0.9f : 1.0f; }, GL_LINEAR},
        {5, [](int i) { return i <= 19 ? 0.31f : 0.7f; }, GL_NEAREST},
        {1, [](int i) { return i <= 8 ? 0.2f : i <= 18 ? 0.6f : 1.0f; }, GL_NEAREST},
        {0, [](int i) { return i <= 8 ? 0.2f : i <= 18 ? 0.6f : 1.0f; }, GL_LINEAR},
        {6, [](int i) { return i <= 8 ? 0.2f : i <= 18 ? 0.6f : 1.0f; }, GL_LINEAR},
    };
    for (const auto& c : cases) {
        float ramp[32][3];
        cel_ramp_fill(c.mode, ramp);
        for (int i = 0; i < 32; ++i) {
            EXPECT_FLOAT_EQ(ramp[i][0], c.level(i)) << "mode " << int(c.mode) << " entry " << i;
            EXPECT_EQ(ramp[i][1], ramp[i][0]);
            EXPECT_EQ(ramp[i][2], ramp[i][0]);
        }
        EXPECT_EQ(cel_ramp_filter(c.mode), c.filter) << int(c.mode);
    }
}

TEST(CelRamp, CompiledInModeThree) {
    // The build selects shading mode 3; worked values: entry 1 is 0.1+1/64 = 0.115625 and entry 28
    // is 0.1+28/64 = 0.5375, then 0.6 and 0.8.
    EXPECT_EQ(shading_mode, 3);
    float ramp[32][3];
    cel_ramp_fill(3, ramp);
    EXPECT_FLOAT_EQ(ramp[0][0], 0.1f);
    EXPECT_FLOAT_EQ(ramp[1][0], 0.115625f);
    EXPECT_FLOAT_EQ(ramp[28][0], 0.5375f);
    EXPECT_FLOAT_EQ(ramp[29][0], 0.6f);
    EXPECT_FLOAT_EQ(ramp[30][0], 0.8f);
    EXPECT_FLOAT_EQ(ramp[31][0], 0.8f);
}

// The vendor matches NVIDIA, nVidia, Nvidia and nvidia, and the renderer matches GeForce, GEFORCE
// and Geforce, each exactly as written; a null string counts as no match on its own side only.
TEST(NvidiaCard, WordsMatchedCaseForCase) {
    const struct {
        const char* vendor;
        const char* renderer;
        uint8_t card;
    } cases[] = {
        {"NVIDIA Corporation", "Quadro", 1},
        {"The NVIDIA people", "", 1},
        {"nVidia", "", 1},
        {"Nvidia", "", 1},
        {"nvidia", "", 1},
        {"Mesa/X.org", "GeForce 8800", 1},
        {"", "GEFORCE", 1},
        {"", "Geforce", 1},
        {"NVidia Corp", "llvmpipe", 0},
        {"NvIdIa", "geforce", 0},
        {"Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)", 0},
        {nullptr, nullptr, 0},
        {nullptr, "GeForce", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nvidia_card_detect(c.vendor, c.renderer), c.card)
            << (c.vendor ? c.vendor : "(null)") << " / " << (c.renderer ? c.renderer : "(null)");
}
