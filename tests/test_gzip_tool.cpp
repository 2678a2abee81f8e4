// Our gzip for the Windows data tree (tools/gzip_win32.c), built for Linux here and held
// against gzip itself: what one packs the other expands, with the names, suffixes,
// refusals and exit statuses the engine's -9 and -d calls rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "nonregular_file_fixtures.h"
#include "small_disk_fixture.h"
#include "support/test_support.h"

namespace {

const std::string tool = std::string(ENGINE_BUILD_DIR) + "/tools/gzip_tool";

int run_in(const std::string& folder, const std::vector<std::string>& words) {
    engine_process process;
    if (!process.start(folder, words, tool)) return -1;
    return process.wait_exit();
}

int run(const temp_tree& tree, const std::vector<std::string>& words, const std::string& binary = tool) {
    engine_process process;
    if (!process.start(tree.bin(), words, binary)) return -1;
    return process.wait_exit();
}

// gzip itself, through the shell, in the tree's bin folder.
int gzip_shell(const temp_tree& tree, const std::string& command) {
    return std::system(("cd '" + tree.bin() + "' && " + command).c_str()) == 0 ? 0 : 1;
}

// Bytes that pack well and bytes that do not, 200 kB in all.
std::string sample_bytes() {
    std::string bytes;
    unsigned state = 12345;
    for (int i = 0; i < 100000; ++i) {
        bytes += static_cast<char>("modell szoveg "[i % 14]);
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace

TEST(GzipTool, PacksWhatGzipExpandsAndExpandsWhatGzipPacks) {
    const std::string bytes = sample_bytes();
    const struct {
        const char* name;
        const char* packed_by;  // "tool" or "gzip"
        std::vector<std::string> expand_words;
    } cases[] = {
        {"a.glm", "tool", {"-d", "a.glm.gz"}},
        {"b.tga", "gzip", {"-d", "b.tga.gz"}},
        {"c.tga", "gzip", {"-d", "c.tga"}},  // the name without its suffix means c.tga.gz
        {"with blank.glm", "tool", {"-d", "--", "with blank.glm.gz"}},
        {"-dash.glm", "tool", {"-d", "--", "-dash.glm.gz"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_tree tree;
        const std::string name = c.name;
        tree.write("bin/" + name, bytes);
        if (std::string(c.packed_by) == "tool")
            ASSERT_EQ(run(tree, {"-9", "--", name}), 0);
        else
            ASSERT_EQ(gzip_shell(tree, "gzip -9 -- '" + name + "'"), 0);
        EXPECT_FALSE(tree.exists("bin/" + name));
        ASSERT_TRUE(tree.exists("bin/" + name + ".gz"));
        // Whoever packed it, gzip finds the stream whole and the name in its header.
        EXPECT_EQ(gzip_shell(tree, "gzip -t -- '" + name + ".gz'"), 0);
        EXPECT_EQ(gzip_shell(tree, "gzip -lN -- '" + name + ".gz' | grep -qF -- '" + name + "'"), 0);

        EXPECT_EQ(run(tree, c.expand_words), 0);
        EXPECT_EQ(file_read(tree.path("bin/" + name)), bytes);
        EXPECT_FALSE(tree.exists("bin/" + name + ".gz"));
    }
}

TEST(GzipTool, RefusesAndWarnsAsGzipDoes) {
    const std::string bytes = sample_bytes();
    temp_tree tree;
    tree.write("bin/x.glm", bytes);
    ASSERT_EQ(gzip_shell(tree, "gzip -9 -k x.glm && cp x.glm.gz whole.gz"), 0);
    const std::string packed = file_read(tree.path("bin/whole.gz"));

    // An output in the way is kept, and so is the input: a warning.
    tree.write("bin/x.glm", "other");
    EXPECT_EQ(run(tree, {"-d", "x.glm.gz"}), 2);
    EXPECT_EQ(file_read(tree.path("bin/x.glm")), "other");
    EXPECT_TRUE(tree.exists("bin/x.glm.gz"));
    // -f replaces it.
    EXPECT_EQ(run(tree, {"-d", "-f", "x.glm.gz"}), 0);
    EXPECT_EQ(file_read(tree.path("bin/x.glm")), bytes);

    // Packing a .gz name, or expanding a name that has no .gz beside it: a warning.
    EXPECT_EQ(run(tree, {"-9", "whole.gz"}), 2);
    EXPECT_EQ(run(tree, {"-d", "x.glm"}), 2);
    EXPECT_EQ(file_read(tree.path("bin/x.glm")), bytes);
    // Nothing at all by that name: an error.
    EXPECT_EQ(run(tree, {"-d", "none.glm"}), 1);
    EXPECT_EQ(run(tree, {"-9", "none.glm"}), 1);

    // A cut stream is an error that leaves no partial output, and the input stays.
    tree.write("bin/cut.glm.gz", packed.substr(0, packed.size() / 2));
    EXPECT_EQ(run(tree, {"-d", "cut.glm.gz"}), 1);
    EXPECT_FALSE(tree.exists("bin/cut.glm"));
    EXPECT_TRUE(tree.exists("bin/cut.glm.gz"));
    // So is a file that is no gzip stream at all.
    tree.write("bin/plain.glm.gz", "not packed\n");
    EXPECT_EQ(run(tree, {"-d", "plain.glm.gz"}), 1);
    EXPECT_FALSE(tree.exists("bin/plain.glm"));

    // Two members expand one after the other; bytes after the last member are a warning
    // and the output is still whole.
    tree.write("bin/two.glm.gz", packed + packed);
    EXPECT_EQ(run(tree, {"-d", "two.glm.gz"}), 0);
    EXPECT_EQ(file_read(tree.path("bin/two.glm")), bytes + bytes);
    tree.write("bin/tail.glm.gz", packed + "junk");
    EXPECT_EQ(run(tree, {"-d", "tail.glm.gz"}), 2);
    EXPECT_EQ(file_read(tree.path("bin/tail.glm")), bytes);

    // An unknown option does nothing.
    EXPECT_EQ(run(tree, {"-x", "x.glm"}), 1);
    EXPECT_EQ(file_read(tree.path("bin/x.glm")), bytes);
}

// An input is read no further than its length at the open, so a kernel file that
// reports none packs as empty, and only a regular file is read (a pipe with no writer is
// a warning, not a wait). An output name that is a link, broken or not, is never written
// through: the file it points to is neither made nor changed.
TEST(GzipTool, ReadsToTheLengthAtTheOpenAndNeverWritesThroughALink) {
    const std::string bytes = sample_bytes();
    temp_tree tree;
    kernel_file environment("KEY=value\n" + bytes.substr(0, 1000));
    ASSERT_FALSE(environment.path.empty());
    ASSERT_TRUE(nonregular_files::link(tree.path("bin/kernel.glm"), environment.path));
    EXPECT_EQ(run(tree, {"-9", "kernel.glm"}), 0);
    ASSERT_EQ(gzip_shell(tree, "gzip -dc kernel.glm.gz > kernel.out"), 0);
    EXPECT_EQ(file_read(tree.path("bin/kernel.out")), "");

    ASSERT_TRUE(nonregular_files::lone_pipe(tree.path("bin/pipe.glm")));
    EXPECT_EQ(run(tree, {"-9", "pipe.glm"}), 2);
    EXPECT_FALSE(tree.exists("bin/pipe.glm.gz"));

    tree.write("bin/x.glm", bytes);
    tree.write("elsewhere/kept", "kept");
    ASSERT_TRUE(nonregular_files::link(tree.path("bin/x.glm.gz"), tree.path("elsewhere/made")));
    EXPECT_EQ(run(tree, {"-9", "x.glm"}), 2);
    EXPECT_FALSE(tree.exists("elsewhere/made"));
    EXPECT_EQ(file_read(tree.path("bin/x.glm")), bytes);
    ASSERT_EQ(gzip_shell(tree, "gzip -9 -c x.glm > y.glm.gz"), 0);
    ASSERT_TRUE(nonregular_files::link(tree.path("bin/y.glm"), tree.path("elsewhere/kept")));
    EXPECT_EQ(run(tree, {"-d", "y.glm.gz"}), 2);
    EXPECT_EQ(file_read(tree.path("elsewhere/kept")), "kept");
    EXPECT_TRUE(tree.exists("bin/y.glm.gz"));
}

// On a disk without room for the whole output, packing and expanding fail (status 1),
// keep the input byte for byte and leave no output. The room is the pages the output
// takes, learnt from a run with room, less 1 to 3: one page short, the last bytes meet
// the full disk only when the output is closed.
TEST(GzipTool, ANearlyFullDiskFailsAndKeepsTheInput) {
    temp_tree tree;
    small_disk disk(tree.path("small"));
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    const std::string bytes = sample_bytes().substr(0, 60000);
    tree.write("small/m.glm", bytes);
    ASSERT_EQ(gzip_shell(tree, "gzip -9 -c -- '" + disk.folder + "/m.glm' > '" + disk.folder + "/m.glm.gz'"), 0);
    const std::string packed = file_read(tree.path("small/m.glm.gz"));
    for (const char* option : {"-9", "-d"}) {
        const bool packing = option[1] == '9';
        const std::string input = packing ? "m.glm" : "m.glm.gz";
        const std::string output = packing ? "m.glm.gz" : "m.glm";
        tree.write("small/" + input, packing ? bytes : packed);
        std::remove(tree.path("small/" + output).c_str());
        ASSERT_EQ(run_in(disk.folder, {option, "-k", input}), 0) << option;
        const uint64_t needed = small_disk::pages(file_read(tree.path("small/" + output)).size());
        ASSERT_EQ(std::remove(tree.path("small/" + output).c_str()), 0);
        for (uint64_t short_by = 1; short_by <= 3; ++short_by) {
            SCOPED_TRACE(std::string(option) + ", pages short: " + std::to_string(short_by));
            ASSERT_TRUE(disk.leave_pages_free(needed - short_by));
            EXPECT_EQ(run_in(disk.folder, {option, input}), 1);
            EXPECT_TRUE(file_read(tree.path("small/" + input)) == (packing ? bytes : packed)) << "the input changed";
            EXPECT_EQ(names_sorted(disk.folder), (std::vector<std::string>{"filler", input}));
            ASSERT_TRUE(disk.make_room());
        }
        ASSERT_EQ(std::remove(tree.path("small/" + input).c_str()), 0);
    }
}
