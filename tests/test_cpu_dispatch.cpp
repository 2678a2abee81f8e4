// The processor dispatch: the family flags read from CPU texts, the choice of build file
// with files present and missing in a folder, the start of the chosen build and of the
// driver-settings helper, and the off switch that every build ships with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cpu_dispatch.h"
#include "support/test_support.h"

namespace {

// A build file that records the words it was started with.
void build_file_write(const temp_tree& tree, const std::string& relative, const char* record = "args.txt") {
    tree.write(relative, std::string("#!/bin/sh\necho \"$@\" > ") + record + "\n");
    chmod(tree.path(relative).c_str(), 0755);
}

std::string flags_text(const cpu_class_flags& f) {
    std::string s;
    if (f.amd) s += "AMD ";
    if (f.athlon) s += "Athlon ";
    if (f.bit64) s += "64 ";
    if (f.three_dnow) s += "3DNow ";
    if (f.core2) s += "Core2 ";
    if (f.sse2) s += "SSE2 ";
    if (f.sse) s += "SSE ";
    if (f.mmx) s += "MMX ";
    return s;
}

const char* const athlon64_text = "AuthenticAMD AMD Athlon(tm) 64 X2 Dual Core Processor 4200+";
const char* const athlon_xp_text = "AuthenticAMD AMD Athlon(tm) XP 2500+";
const char* const k6_text = "AuthenticAMD AMD-K6(tm) 3D processor";
const char* const core2_text = "GenuineIntel Intel Core2 Duo CPU E6600";
const char* const pentium3_text = "GenuineIntel Intel Pentium III";
const char* const winchip_text = "CentaurHauls IDT WinChip 3dnow";

}  // namespace

TEST(cpu_dispatch, FamilyFlagsOfCpuTexts) {
    const struct {
        const char* text;
        const char* flags;
    } cases[] = {
        // "Dual Core" holds "l Cor"; an AMD never looks at the Intel families
        {athlon64_text, "AMD Athlon 64 3DNow Core2 SSE2 "},
        {athlon_xp_text, "AMD Athlon 3DNow "},
        {k6_text, "AMD 3DNow "},
        {"AuthenticAMD AMD Opteron", "AMD "},
        {core2_text, "Core2 SSE2 64 "},
        {"GenuineIntel Intel Pentium 4 CPU", "SSE "},
        {pentium3_text, "SSE MMX "},  // "um II" lies inside "um III"
        {"GenuineIntel Pentium D 820", "64 SSE2 "},
        {"GenuineIntel Intel Celeron", "MMX "},
        {"CentaurHauls VIA Samuel 2", "MMX "},
        {"GenuineTMx86 Transmeta Crusoe TM5800", "MMX "},
        {winchip_text, "3DNow "},
        {"GenuineIntel Intel(R) Core(TM) i7-8700 CPU", ""},
        {"authenticamd amd athlon core2", ""},  // the words are case-sensitive
        {"", ""},
    };
    for (const auto& c : cases) {
        const cpu_class_flags got = cpu_class_of(c.text);
        const std::string words = c.flags;
        cpu_class_flags expected = {};
        expected.amd = words.find("AMD ") != std::string::npos;
        expected.athlon = words.find("Athlon ") != std::string::npos;
        expected.bit64 = words.find("64 ") != std::string::npos;
        expected.three_dnow = words.find("3DNow ") != std::string::npos;
        expected.core2 = words.find("Core2 ") != std::string::npos;
        expected.sse2 = words.find("SSE2 ") != std::string::npos;
        expected.sse = words.find("SSE ") != std::string::npos;
        expected.mmx = words.find("MMX ") != std::string::npos;
        EXPECT_EQ(flags_text(got), flags_text(expected)) << c.text;
    }
}

TEST(cpu_dispatch, CpuTextJoinsVendorAndBrandWithoutControlCodes) {
    char brand[48] = "  Some\tCPU\x1d" "X\x1e";
    char out[cpu_text_size];
    cpu_text_compose("GenuineIntel", brand, out);
    EXPECT_STREQ(out, "GenuineIntel   Some CPU X\x1e");

    // A brand that fills all 48 bytes has no terminator of its own.
    std::memset(brand, 'B', sizeof brand);
    cpu_text_compose("AuthenticAMD", brand, out);
    EXPECT_EQ(std::string(out), "AuthenticAMD " + std::string(48, 'B'));

    cpu_brand_string(out);
    const size_t length = strnlen(out, cpu_text_size);
    ASSERT_LT(length, static_cast<size_t>(cpu_text_size));
    EXPECT_GE(length, 12u);
    for (size_t k = 0; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(out[k]);
        EXPECT_FALSE(c >= 1 && c <= 29) << k;
    }
}

// The Windows program appends the registry's processor name; the text stays within its
// 1024 bytes however long the two parts are.
TEST(cpu_dispatch, RegistryNameIsAppendedWithinTheText) {
    char text[cpu_text_size];
    const char no_brand[48] = {};
    cpu_text_compose("GenuineIntel", no_brand, text);
    EXPECT_EQ(cpu_class_of(text).sse, 0);
    cpu_text_append(text, "Intel Pentium III Xeon");
    EXPECT_NE(strstr(text, "GenuineIntel"), nullptr);
    EXPECT_NE(strstr(text, "Pentium III Xeon"), nullptr);
    EXPECT_EQ(cpu_class_of(text).sse, 1);  // the family comes from the registry's name

    const std::string long_name(2000, 'n');
    std::string guarded(cpu_text_size + 16, '#');
    memcpy(&guarded[0], text, strlen(text) + 1);
    cpu_text_append(&guarded[0], long_name.c_str());
    EXPECT_EQ(strlen(guarded.c_str()), static_cast<size_t>(cpu_text_size - 1));
    EXPECT_EQ(guarded.substr(cpu_text_size), std::string(16, '#'));
    cpu_text_append(&guarded[0], "more");  // a full text takes nothing more
    EXPECT_EQ(strlen(guarded.c_str()), static_cast<size_t>(cpu_text_size - 1));
}

TEST(cpu_dispatch, BuildChoiceByFilesPresent) {
    const std::string athlon64 = "engine_Athlon64.exe", dnow = "engine_3dnow.exe", c2d = "engine_core2duo.exe",
                      sse2 = "engine_SSE2.exe", sse = "engine_SSE.exe", mmx = "engine_MMX.exe";
    const struct {
        const char* text;
        std::vector<std::string> files;
        int chosen;
    } cases[] = {
        {athlon64_text, {athlon64, dnow}, cpu_build_athlon64},
        {athlon64_text, {dnow, sse, mmx}, -1},  // an AMD tries its one file only
        {athlon_xp_text, {dnow}, cpu_build_athlon},
        {k6_text, {dnow}, cpu_build_k6},
        {"AuthenticAMD AMD Opteron", {athlon64, dnow, c2d, sse2, sse, mmx}, -1},
        {core2_text, {c2d, sse}, cpu_build_core2},
        {core2_text, {sse}, cpu_build_sse},  // each missing file steps down a family
        {core2_text, {mmx}, cpu_build_mmx},
        {pentium3_text, {sse2, mmx}, cpu_build_mmx},  // never up to a later family
        {pentium3_text, {sse2}, -1},
        {winchip_text, {dnow}, cpu_build_cyrix},
        {winchip_text, {mmx}, -1},
        {"GenuineIntel Intel Celeron", {dnow}, -1},
        {"GenuineIntel Intel(R) Core(TM) i7-8700 CPU", {athlon64, dnow, c2d, sse2, sse, mmx}, -1},
    };
    for (const auto& c : cases) {
        temp_tree tree;
        for (const auto& file : c.files) tree.write("bin/" + file, "x");
        working_directory here(tree.bin());
        EXPECT_EQ(cpu_build_choose(cpu_class_of(c.text), cpu_build_file_present), c.chosen)
            << c.text << " with " << c.files.size() << " files";
    }
}

TEST(cpu_dispatch, ChosenBuildRunsWithChainThenTheProcessEnds) {
    temp_tree tree;
    build_file_write(tree, "bin/engine_SSE.exe");
    build_file_write(tree, "bin/engine_MMX.exe", "mmx.txt");
    working_directory here(tree.bin());
    EXPECT_EXIT(cpu_dispatch_from_text("GenuineIntel Intel Pentium 4"), testing::ExitedWithCode(0), "");
    EXPECT_EQ(file_read(tree.path("bin/args.txt")), "CHAIN\n");
    EXPECT_FALSE(tree.exists("bin/mmx.txt"));

    // Nothing of this family present: the call returns and the current build goes on.
    testing::internal::CaptureStdout();
    cpu_dispatch_from_text(winchip_text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(tree.exists("bin/mmx.txt"));
}

TEST(cpu_dispatch, BuildThatCannotStartLeavesTheCurrentOneRunning) {
    temp_tree tree;
    tree.write("bin/engine_SSE.exe", "not a program");  // there, but not executable
    working_directory here(tree.bin());
    EXPECT_EQ(cpu_build_start("engine_SSE.exe"), 1);
    EXPECT_EQ(cpu_build_start("engine_none.exe"), 1);
    testing::internal::CaptureStdout();
    cpu_dispatch_from_text("GenuineIntel Intel Pentium 4");  // returns instead of ending
    testing::internal::GetCapturedStdout();
    build_file_write(tree, "bin/engine_MMX.exe");
    EXPECT_EQ(cpu_build_start("engine_MMX.exe"), 0);
    EXPECT_EQ(file_read(tree.path("bin/args.txt")), "CHAIN\n");
}

TEST(cpu_dispatch, DriverHelperRunsOnlyWhenItIsThere) {
    temp_tree tree;
    working_directory here(tree.bin());
    truform_helper_run();  // missing: nothing happens
    EXPECT_FALSE(tree.exists("bin/args.txt"));
    build_file_write(tree, "DATA/config/TruformTurnOn.exe");
    truform_helper_run();
    EXPECT_EQ(file_read(tree.path("bin/args.txt")), "\n");  // started without words
}

TEST(cpu_dispatch, OffSwitchReturnsAtOnce) {
    ASSERT_EQ(cpu_dispatch_off, 1);
    temp_tree tree;
    for (const char* file : {"engine_Athlon64.exe", "engine_3dnow.exe", "engine_core2duo.exe", "engine_SSE2.exe",
                             "engine_SSE.exe", "engine_MMX.exe"})
        build_file_write(tree, std::string("bin/") + file);
    working_directory here(tree.bin());
    testing::internal::CaptureStdout();
    cpu_dispatch_run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(tree.exists("bin/args.txt"));
    EXPECT_EQ(cpu_name[0], 0);  // the processor was not even read
}
