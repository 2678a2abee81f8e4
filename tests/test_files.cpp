// Packed data files with the real gzip in a temporary folder (expansion, packing in
// place, stale .gz, unsafe names, long paths, the trim), the file and line readers, and
// which names and kinds of file count as data files at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_state.h"
#include "core/files.h"
#include "fat_disk_fixture.h"
#include "gzip_step_fixture.h"
#include "nonregular_file_fixtures.h"
#include "rename_on_create_fixture.h"
#include "small_disk_fixture.h"
#include "support/test_support.h"

namespace {

const std::string content = std::string("texel data\0\x1F\x8B more", 19);

bool is_gzip(const std::string& path) {
    const std::string head = file_read(path).substr(0, 2);
    return head == "\x1F\x8B";
}

// Writes `relative`.pak as the gzip stream of `bytes`, made by the real gzip. Its
// output is written by the test, so that the stream is made the same on any disk (gzip
// ends with a warning where the disk keeps no owner for its output, as FAT does).
void pak_write(const temp_tree& tree, const std::string& relative, const std::string& bytes) {
    tree.write(relative, bytes);
    const std::string plain = tree.path(relative);
    const std::string packed = command_output("gzip -9 -c -- " + shell_word(plain));
    ASSERT_GE(packed.size(), gzip_stream_least);
    tree.write(relative + ".pak", packed);
    ASSERT_EQ(unlink(plain.c_str()), 0);
}

// Writes `relative`.pak holding `bytes` as they are (raw) or as their gzip stream.
void pak_put(const temp_tree& tree, const std::string& relative, bool raw, const std::string& bytes) {
    if (raw)
        tree.write(relative + ".pak", bytes);
    else
        pak_write(tree, relative, bytes);
}

std::string listed_last() { return unpacked_file_list.names[unpacked_file_list.count]; }

struct list_reset {
    list_reset() { memset(&unpacked_file_list, 0, sizeof unpacked_file_list); }
    ~list_reset() { memset(&unpacked_file_list, 0, sizeof unpacked_file_list); }
};

// A step of another program that runs after gzip's run with `option` ("-9" or "-d"):
// shell commands in gzip's working folder.
struct gzip_step {
    const char* option;
    std::string commands;
};

// Expands `name` from the working folder with the tree's gzip_with_steps first on the
// command path, each of `steps` laid down for its option. A failure when there is no
// gzip, a step could not be laid down, or a step did not run.
testing::AssertionResult pak_expand_stepped(const temp_tree& tree, const char* name,
                                            const std::vector<gzip_step>& steps) {
    const gzip_with_steps gzip(tree);
    if (gzip.real.empty()) return testing::AssertionFailure() << "no gzip on the command path";
    for (const gzip_step& step : steps)
        if (!gzip.step_after(step.option, step.commands))
            return testing::AssertionFailure() << "the step after gzip " << step.option << " was not laid down";
    {
        const auto scope = gzip.on_path();
        pak_expand(name);
    }
    for (const gzip_step& step : steps)
        if (!gzip.step_taken(step.option))
            return testing::AssertionFailure() << "the step after gzip " << step.option << " did not run";
    return testing::AssertionSuccess();
}

}  // namespace

TEST(PakExpand, PresentFileIsLeftAloneAndMissingPakDoesNothing) {
    temp_tree tree;
    list_reset reset;
    tree.write("a.tga", "plain");
    pak_write(tree, "b.tga", "packed");
    tree.write("b.tga", "already here");
    pak_expand(tree.path("a.tga").c_str());
    pak_expand(tree.path("b.tga").c_str());
    pak_expand(tree.path("none.tga").c_str());
    pak_expand("");
    pak_expand(nullptr);
    EXPECT_EQ(unpacked_file_list.count, 0);
    EXPECT_EQ(file_read(tree.path("b.tga")), "already here");
    EXPECT_FALSE(tree.exists("none.tga"));
}

TEST(PakExpand, GzipAndRawPaksExpandBesideThemselvesUnderAnyName) {
    const struct {
        const char* what;
        const char* name;
        bool raw;
        bool stale_gz;
    } cases[] = {
        {"gzip .pak", "a.tga", false, false},
        {"raw .pak is packed in place", "r.tga", true, false},
        {"raw .pak with a stale .gz beside it", "s.tga", true, true},
        {"gzip .pak with a stale .gz beside it", "t.tga", false, true},
        {"blanks and shell characters", "my file $(touch pwned); `touch pwned2` 'q' \"d\" & | > x.tga", true, false},
        {"a name that looks like an option", "-rf.tga", false, false},
    };
    for (const auto& c : cases) {
        temp_tree tree;
        list_reset reset;
        working_directory here(tree.path("DATA"));
        pak_put(tree, std::string("DATA/") + c.name, c.raw, content);
        if (c.stale_gz) tree.write(std::string("DATA/") + c.name + ".gz", "stale, not even gzip");

        pak_expand(c.name);
        EXPECT_EQ(file_read(c.name), content) << c.what;
        EXPECT_TRUE(is_gzip(std::string(c.name) + ".pak")) << c.what;
        // A .gz beside the .pak is not the engine's own: it stays exactly as it was.
        if (c.stale_gz)
            EXPECT_EQ(file_read(std::string(c.name) + ".gz"), "stale, not even gzip") << c.what;
        else
            EXPECT_FALSE(file_exists((std::string(c.name) + ".gz").c_str())) << c.what;
        ASSERT_EQ(unpacked_file_list.count, 1) << c.what;
        EXPECT_EQ(listed_last(), c.name) << c.what;
        EXPECT_FALSE(file_exists("pwned") || file_exists("pwned2")) << c.what;

        // The second expansion after a drop starts from the packed form and gives the
        // same file again.
        drop_oldest_unpacked();
        EXPECT_FALSE(file_exists(c.name)) << c.what;
        pak_expand(c.name);
        EXPECT_EQ(file_read(c.name), content) << c.what;
        EXPECT_EQ(unpacked_file_list.count, 1) << c.what;
    }
}

// The engine's own work files beside `name`.
std::vector<std::string> own_files_of(const std::string& name) {
    const std::string own = name + ".~" + std::to_string(getpid());
    return {own, own + ".gz"};
}

// A .pak may be a link to a file outside the tree: raw or gzip, the name expands from it
// and the file it points to keeps every byte (a raw one's packed form takes the link's
// place). A .pak of no length (a kernel file) gives nothing, and neither a name taken by
// a broken link nor a leftover under the engine's own work names is written through or
// removed (the load goes on beside the leftover).
TEST(PakExpand, LinkedPaksAreReadAndNeverWrittenThrough) {
    temp_tree tree;
    list_reset reset;
    working_directory here(tree.path("DATA"));
    tree.write("elsewhere/raw.glm", content);
    pak_write(tree, "elsewhere/packed.glm", content);
    const std::string packed = file_read(tree.path("elsewhere/packed.glm.pak"));
    kernel_file environment("KEY=value\n" + content);
    ASSERT_FALSE(environment.path.empty());
    for (const auto& [link, target] : std::vector<std::pair<std::string, std::string>>{
             {"raw.glm.pak", tree.path("elsewhere/raw.glm")},
             {"packed.glm.pak", "../elsewhere/packed.glm.pak"},
             {"kernel.glm.pak", environment.path},
             {"taken.glm", tree.path("elsewhere/missing.glm")},
         })
        ASSERT_TRUE(nonregular_files::link(tree.path("DATA/" + link), target)) << link;
    tree.write("DATA/taken.glm.pak", content);
    tree.write("DATA/own.glm.pak", content);
    const std::string leftover = own_files_of("own.glm")[0];
    tree.write("DATA/" + leftover, "left over");

    for (const char* name : {"raw.glm", "packed.glm", "kernel.glm", "taken.glm", "own.glm"}) pak_expand(name);

    EXPECT_EQ(file_read("raw.glm"), content);
    EXPECT_EQ(file_read("packed.glm"), content);
    EXPECT_EQ(file_read(tree.path("elsewhere/raw.glm")), content);
    EXPECT_EQ(file_read(tree.path("elsewhere/packed.glm.pak")), packed);
    struct stat info;
    ASSERT_EQ(lstat("raw.glm.pak", &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "the packed form stands in place of the link";
    EXPECT_TRUE(is_gzip("raw.glm.pak"));
    ASSERT_EQ(lstat("packed.glm.pak", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "a gzip .pak is only read";
    EXPECT_FALSE(file_exists("kernel.glm"));
    ASSERT_EQ(lstat("taken.glm", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_FALSE(file_exists(tree.path("elsewhere/missing.glm").c_str()));
    EXPECT_EQ(file_read("taken.glm.pak"), content);
    EXPECT_EQ(file_read("own.glm"), content);
    EXPECT_EQ(file_read(leftover), "left over");
    ASSERT_EQ(unpacked_file_list.count, 3);
    EXPECT_STREQ(unpacked_file_list.names[1], "raw.glm");
    EXPECT_STREQ(unpacked_file_list.names[2], "packed.glm");
    EXPECT_STREQ(unpacked_file_list.names[3], "own.glm");
    for (const char* name : {"raw.glm", "packed.glm", "kernel.glm", "taken.glm"})
        for (const std::string& own : own_files_of(name)) EXPECT_FALSE(name_present(own.c_str())) << own;
}

// The disks a test folder can lie on: the one of the test's own folder, a tmpfs and FAT
// through FUSE (no hard links, no rename flags). Mounted on `folder` for the test's
// length; mounted() is false where that cannot be done (not root), with why().
enum class disk_kind { test_folder, tmpfs, fat };

struct disk_on {
    std::unique_ptr<small_disk> tmpfs;
    std::unique_ptr<fat_disk> fat;

    disk_on(disk_kind kind, const std::string& folder) {
        if (kind == disk_kind::tmpfs) tmpfs = std::make_unique<small_disk>(folder, "size=8m");
        if (kind == disk_kind::fat) fat = std::make_unique<fat_disk>(folder);
    }
    bool mounted() const { return tmpfs ? tmpfs->mounted() : fat ? fat->mounted() : true; }
    std::string why() const { return fat ? fat->why() : "no tmpfs can be mounted here (needs root)"; }
};

// What a run that was killed leaves under the work names beside the name (name.~PID,
// name.~PID.gz), as a later run of the same process number finds it: the load goes on
// under the next free pair of work names (name.~PID-1, ...), whatever the .pak's form,
// and leaves those files as they were, byte for byte, and nothing of its own. Where all
// the work names are taken, nothing is expanded and nothing is touched. On each disk.
TEST(PakExpand, WorkFilesAKilledRunLeftStayAndTheLoadGoesOn) {
    const std::string pid = std::to_string(getpid());
    const std::string own = "r.tga.~" + pid;
    const struct {
        const char* what;
        std::vector<std::string> files;  // left under these names
        const char* folder;              // a folder left under this name, or null
    } cases[] = {
        {"name.~PID, a copy cut short", {own}, nullptr},
        {"name.~PID.gz, a packed form cut short", {own + ".gz"}, nullptr},
        {"both", {own, own + ".gz"}, nullptr},
        {"a folder at name.~PID", {}, "r.tga.~"},
        {"name.~PID and name.~PID-1.gz", {own, own + "-1.gz"}, nullptr},
    };
    const struct {
        const char* name;
        disk_kind kind;
    } disks[] = {{"the test folder's disk", disk_kind::test_folder}, {"tmpfs", disk_kind::tmpfs}, {"FAT", disk_kind::fat}};
    std::string skipped;
    for (const auto& d : disks) {
        {
            temp_tree probe;
            const disk_on disk(d.kind, probe.path("DATA"));
            if (!disk.mounted()) {
                skipped += std::string(" ") + d.name + " (" + disk.why() + ")";
                continue;
            }
        }
        for (const auto& c : cases) {
            for (const bool raw : {true, false}) {
                SCOPED_TRACE(std::string(d.name) + ": " + c.what + (raw ? ", raw .pak" : ", gzip .pak"));
                temp_tree tree;
                const disk_on disk(d.kind, tree.path("DATA"));
                ASSERT_TRUE(disk.mounted()) << disk.why();
                list_reset reset;
                working_directory here(tree.path("DATA"));
                pak_put(tree, "DATA/r.tga", raw, content);
                std::vector<std::string> left = c.files;
                for (size_t k = 0; k < left.size(); ++k)
                    tree.write("DATA/" + left[k], "left by a killed run " + left[k]);
                if (c.folder) {
                    left.push_back(c.folder + pid);
                    tree.write("DATA/" + left.back() + "/inside", "a folder's file");
                }

                pak_expand("r.tga");
                EXPECT_EQ(file_read("r.tga"), content);
                EXPECT_EQ(unpacked_file_list.count, 1);
                EXPECT_TRUE(is_gzip("r.tga.pak"));
                for (const std::string& name : c.files) EXPECT_EQ(file_read(name), "left by a killed run " + name);
                if (c.folder) {
                    EXPECT_EQ(file_read(std::string(c.folder) + pid + "/inside"), "a folder's file");
                }
                std::vector<std::string> expected = left;
                expected.push_back("r.tga");
                expected.push_back("r.tga.pak");
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(names_sorted("."), expected);
            }
        }

        SCOPED_TRACE(std::string(d.name) + ": every work name taken");
        temp_tree tree;
        const disk_on disk(d.kind, tree.path("DATA"));
        ASSERT_TRUE(disk.mounted()) << disk.why();
        list_reset reset;
        working_directory here(tree.path("DATA"));
        tree.write("DATA/r.tga.pak", content);
        tree.write("DATA/" + own, "left");
        for (int k = 1; k < 100; ++k) tree.write("DATA/" + own + "-" + std::to_string(k) + ".gz", "left");
        const std::vector<std::string> before = names_sorted(".");
        pak_expand("r.tga");
        EXPECT_FALSE(name_present("r.tga"));
        EXPECT_EQ(unpacked_file_list.count, 0);
        EXPECT_EQ(file_read("r.tga.pak"), content);
        EXPECT_EQ(names_sorted("."), before);
    }
    if (!skipped.empty()) GTEST_SKIP() << "not run on" << skipped;
}

TEST(PakExpand, FailedPackingKeepsTheRawPak) {
    temp_tree tree;
    list_reset reset;
    working_directory here(tree.path("DATA"));
    tree.write("DATA/r.tga.pak", content);
    const char* path = getenv("PATH");
    const std::string saved = path ? path : "";
    setenv("PATH", "/nonexistent-folder", 1);  // no gzip to be found
    pak_expand("r.tga");
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(file_exists("r.tga"));
    EXPECT_EQ(file_read("r.tga.pak"), content);
    EXPECT_FALSE(file_exists("r.tga.gz"));
    for (const std::string& own : own_files_of("r.tga")) EXPECT_FALSE(name_present(own.c_str())) << own;
    EXPECT_EQ(unpacked_file_list.count, 0);
}

// gzip's warning (status 2) for bytes after the stream comes with the whole output
// written: such a .pak loads. A .pak that does not expand leaves the name missing and
// none of the engine's work files behind.
TEST(PakExpand, AGzipWarningLoadsAndAFailureLeavesNoWorkFiles) {
    temp_tree tree;
    working_directory here(tree.path("DATA"));
    pak_write(tree, "DATA/whole.tga", content);
    const std::string packed = file_read(tree.path("DATA/whole.tga.pak"));
    const struct {
        const char* what;
        std::string pak;
        bool loads;
    } cases[] = {
        {"bytes after the stream", packed + "trailing bytes", true},
        {"a second member after the first", packed + packed, true},
        {"a stream cut short", packed.substr(0, packed.size() / 2), false},
        {"a stream whose data is broken", packed.substr(0, 12) + std::string(40, '\x55'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        list_reset reset;
        tree.write("DATA/case.tga.pak", c.pak);
        pak_expand("case.tga");
        if (c.loads) {
            EXPECT_EQ(file_read("case.tga").substr(0, content.size()), content);
            EXPECT_EQ(unpacked_file_list.count, 1);
        } else {
            EXPECT_FALSE(name_present("case.tga"));
            EXPECT_EQ(unpacked_file_list.count, 0);
        }
        EXPECT_EQ(file_read("case.tga.pak"), c.pak);
        for (const std::string& own : own_files_of("case.tga")) EXPECT_FALSE(name_present(own.c_str())) << own;
        unpacked_files_delete_all();
        EXPECT_FALSE(name_present("case.tga"));
    }
}

// What another program does to the names while the engine expands: a file it puts
// under the name stays with its bytes, and a raw .pak it is still writing keeps every
// byte, while the load takes the copy of what it held at the open. Nothing of the
// engine's own is left behind either way.
TEST(PakExpand, NamesAnotherProgramTakesOrWritesDuringTheExpansionStayItsOwn) {
    const struct {
        const char* what;
        const char* option;
        const char* step;
        const char* expanded;  // the name's bytes afterwards
        const char* pak;       // the .pak's bytes afterwards, "gzip" for the packed form
        bool listed;
    } cases[] = {
        {"a file put under the name", "-d", "printf 'user bytes' > r.tga", "user bytes", "gzip", false},
        {"a link put under the name", "-d", "ln -s ../outside r.tga", "outside bytes", "gzip", false},
        {"the .pak lengthened", "-9", "printf ' and more' >> r.tga.pak", "raw bytes", "raw bytes and more", true},
        {"the .pak rewritten", "-9", "printf 'new raw bytes' > r.tga.pak", "raw bytes", "new raw bytes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_tree tree;
        list_reset reset;
        working_directory here(tree.path("DATA"));
        tree.write("outside", "outside bytes");
        tree.write("DATA/r.tga.pak", "raw bytes");
        ASSERT_TRUE(pak_expand_stepped(tree, "r.tga", {{c.option, c.step}}));
        EXPECT_EQ(file_read("r.tga"), c.expanded);
        if (std::string(c.pak) == "gzip") {
            EXPECT_TRUE(is_gzip("r.tga.pak"));
        } else {
            EXPECT_EQ(file_read("r.tga.pak"), c.pak);
        }
        EXPECT_EQ(unpacked_file_list.count, c.listed ? 1 : 0);
        for (const std::string& own : own_files_of("r.tga")) EXPECT_FALSE(name_present(own.c_str())) << own;
        unpacked_files_delete_all();
        EXPECT_EQ(name_present("r.tga"), c.listed ? 0 : 1);
        EXPECT_EQ(file_read(tree.path("outside")), "outside bytes");
    }
}

// Text lines that pack to some kilobytes, as a model does.
std::string model_text() {
    std::string text;
    unsigned state = 7;
    for (int line = 0; line < 1500; ++line) {
        state = state * 1103515245u + 12345u;
        text += std::to_string(state % 1000) + ".125, " + std::to_string(line) + ".5, -" +
                std::to_string(state >> 22) + ".25,\n";
    }
    return text;
}

// A raw .pak is not packed in place, nor loaded, on gzip's word alone: a packed form
// that does not count the copy's bytes in its trailer, or an expanded file of another
// length than the copy, is what a full disk leaves under a C runtime that does not tell.
// The .pak keeps its model (raw, or packed whole), nothing is listed and no work file is
// left; the next expansion, with gzip whole again, loads the model.
TEST(PakExpand, APackedOrExpandedFileCutShortNeitherReplacesThePakNorLoads) {
    const std::string model = model_text();
    const struct {
        const char* what;
        const char* option;
        const char* step;
        bool packed_in_place;  // the .pak holds the packed form afterwards
    } cases[] = {
        {"the packed form cut short", "-9", "truncate -s 4096 r.glm.~*.gz", false},
        {"the expanded file cut short", "-d", "truncate -s -100 r.glm.~*", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_tree tree;
        list_reset reset;
        working_directory here(tree.path("DATA"));
        tree.write("DATA/r.glm.pak", model);
        ASSERT_TRUE(pak_expand_stepped(tree, "r.glm", {{c.option, c.step}}));
        EXPECT_FALSE(name_present("r.glm")) << "a file cut short was given the name";
        EXPECT_EQ(unpacked_file_list.count, 0);
        if (c.packed_in_place) {
            EXPECT_TRUE(is_gzip("r.glm.pak"));
        } else {
            EXPECT_TRUE(file_read("r.glm.pak") == model) << "the .pak was replaced";
        }
        for (const std::string& own : own_files_of("r.glm")) EXPECT_FALSE(name_present(own.c_str())) << own;

        pak_expand("r.glm");
        EXPECT_TRUE(file_read("r.glm") == model) << "the .pak no longer holds the model";
        EXPECT_EQ(unpacked_file_list.count, 1);
    }
}

// A packed form is whole for its raw bytes only when it is long enough to be a gzip
// stream and its trailer counts them, mod 2^32.
TEST(PakExpand, ThePackedFormsTrailerCountsTheRawBytes) {
    const struct {
        uint64_t packed_length;
        uint8_t isize[4];
        uint64_t raw_length;
        bool whole;
    } cases[] = {
        {8218, {0x1F, 0xF5, 0x00, 0x00}, 62751, true},
        {8192, {0x1F, 0xF5, 0x00, 0x01}, 62751, false},  // cut inside the stream
        {20, {0x00, 0x00, 0x00, 0x00}, 0, true},          // an empty file packed
        {19, {0x00, 0x00, 0x00, 0x00}, 0, false},         // too short to be a stream
        {4, {0x1F, 0xF5, 0x00, 0x00}, 62751, false},      // four bytes that happen to count
        {9000, {0x05, 0x00, 0x00, 0x00}, (uint64_t{1} << 32) + 5, true},
        {9000, {0x05, 0x00, 0x00, 0x00}, 5 + 256, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gzip_trailer_whole(c.packed_length, c.isize, c.raw_length), c.whole)
            << c.packed_length << " bytes, raw " << c.raw_length;
}

// A raw .pak packed in place keeps its permissions, as gzip keeps those of its input: a
// read-only .pak stays read-only. A .pak that is a link takes the mode of the file it led
// to, which keeps its own mode and bytes. The packed form loads, also again after a drop.
TEST(PakExpand, ARawPakPackedInPlaceKeepsItsPermissions) {
    const struct {
        const char* what;
        mode_t mode;
        bool linked;
    } cases[] = {
        {"read-only", 0444, false},
        {"owner and group only", 0640, false},
        {"owner only, executable", 0700, false},
        {"a link to a read-only file", 0444, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_tree tree;
        list_reset reset;
        working_directory here(tree.path("DATA"));
        const std::string target = c.linked ? tree.path("elsewhere/r.glm") : tree.path("DATA/r.glm.pak");
        tree.write(c.linked ? "elsewhere/r.glm" : "DATA/r.glm.pak", content);
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        if (c.linked) {
            ASSERT_TRUE(nonregular_files::link(tree.path("DATA/r.glm.pak"), target));
        }
        pak_expand("r.glm");
        EXPECT_EQ(file_read("r.glm"), content);
        struct stat info;
        ASSERT_EQ(lstat("r.glm.pak", &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_TRUE(is_gzip("r.glm.pak"));
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        if (c.linked) {
            EXPECT_EQ(file_read(target), content);
            ASSERT_EQ(stat(target.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, c.mode);
        }
        drop_oldest_unpacked();
        pak_expand("r.glm");
        EXPECT_EQ(file_read("r.glm"), content);
        for (const std::string& own : own_files_of("r.glm")) EXPECT_FALSE(name_present(own.c_str())) << own;
    }
}

namespace {

// Waits for a child of the test to end, within the tests' deadline (after which it is
// killed): its exit status, or -1 when it ended by a signal.
int child_exit_status(pid_t child) {
    const int end = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (end >= 0) {
        pollfd ended = {end, POLLIN, 0};
        if (poll(&ended, 1, engine_wait_seconds() * 1000) <= 0) {
            ADD_FAILURE() << "the child did not end within " << engine_wait_seconds() << " s";
            kill(child, SIGKILL);
        }
        close(end);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A raw .pak is packed in place only where its packed form keeps its owner and group:
// root gives any, another user only a group it is a member of. A .pak of a group its
// user is not in stays raw, with its owner, group and mode, and loads all the same.
// (Another owner's .pak is not packed by a user that is not root: see
// ARawPakWhoseWriterCannotBeSeenKeepsEveryByte.) Each case packs in a child of the test
// that runs as the case's user, in a folder its group may write.
TEST(PakExpand, ARawPakPackedInPlaceKeepsItsOwnerAndGroupWhereTheSystemAllows) {
    if (geteuid() != 0) GTEST_SKIP() << "files of other owners are made only as root";
    const struct {
        const char* what;
        uid_t user;       // the packing program's user and own group; 0 stays root
        gid_t member_of;  // its one further group, which may write the folder
        uid_t pak_owner;
        gid_t pak_group;
        mode_t mode;
        bool packed;  // the .pak is packed in place
    } cases[] = {
        {"root packs nobody's .pak", 0, 0, 65534, 65534, 0600, true},
        {"a member of the .pak's group packs its own .pak", 5001, 5050, 5001, 5050, 0664, true},
        {"a user's own .pak of a group it is not in stays raw", 5001, 5050, 5001, 5060, 0664, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_tree tree;
        const std::string folder = tree.path("DATA");
        const std::string pak = tree.path("DATA/r.glm.pak");
        ASSERT_EQ(chmod(tree.root.c_str(), 0755), 0);
        ASSERT_EQ(chown(folder.c_str(), 0, c.member_of), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0775), 0);
        tree.write("DATA/r.glm.pak", content);
        ASSERT_EQ(chown(pak.c_str(), c.pak_owner, c.pak_group), 0);
        ASSERT_EQ(chmod(pak.c_str(), c.mode), 0);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const gid_t groups[] = {c.member_of};
            if (c.user != 0 && (setgroups(1, groups) != 0 || setgid(c.user) != 0 || setuid(c.user) != 0)) _exit(3);
            if (chdir(folder.c_str()) != 0) _exit(4);
            pak_expand("r.glm");
            _exit(file_exists("r.glm") ? 0 : 5);
        }
        EXPECT_EQ(child_exit_status(child), 0) << "3: the user was not taken, 4: no folder, 5: nothing expanded";
        EXPECT_EQ(file_read(tree.path("DATA/r.glm")), content);
        struct stat info;
        ASSERT_EQ(lstat(pak.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        if (c.packed) {
            EXPECT_TRUE(is_gzip(pak));
        } else {
            EXPECT_EQ(file_read(pak), content);
        }
        EXPECT_EQ(info.st_uid, c.pak_owner);
        EXPECT_EQ(info.st_gid, c.pak_group);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(names_sorted(folder), (std::vector<std::string>{"r.glm", "r.glm.pak"}));
    }
}

// A link that another program puts under the packed form's work name right after gzip -9
// packed the copy is not followed when the packed form takes the .pak's permissions: the
// file it leads to outside the tree keeps its mode and owner, and the .pak does not
// become the link. The file outside is a whole packed form of as many bytes, so that
// nothing before that step turns it away.
TEST(PakExpand, ALinkPutUnderThePackedFormGetsNothingOfThePak) {
    temp_tree tree;
    list_reset reset;
    working_directory here(tree.path("DATA"));
    pak_write(tree, "outside", content);
    const std::string outside = tree.path("outside.pak");
    const std::string outside_bytes = file_read(outside);
    ASSERT_EQ(chmod(outside.c_str(), 0604), 0);
    struct stat before;
    ASSERT_EQ(stat(outside.c_str(), &before), 0);
    tree.write("DATA/r.glm.pak", content);
    ASSERT_EQ(chmod("r.glm.pak", 0640), 0);
    // As root the .pak is another user's, whose owner and group the packed form takes.
    if (geteuid() == 0) {
        ASSERT_EQ(chown("r.glm.pak", 5002, 5050), 0);
    }
    ASSERT_TRUE(
        pak_expand_stepped(tree, "r.glm", {{"-9", "for f in r.glm.~*.gz; do ln -sf ../outside.pak \"$f\"; done"}}));

    struct stat after;
    ASSERT_EQ(lstat(outside.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(file_read(outside), outside_bytes);
    ASSERT_EQ(lstat("r.glm.pak", &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode)) << "the .pak became the link";
    EXPECT_EQ(file_read("r.glm.pak"), content);
    for (const std::string& own : own_files_of("r.glm")) EXPECT_FALSE(name_present(own.c_str())) << own;
}

// Another program that renames a file of its own onto one of the engine's work names
// just as the engine writes its file there (the copy of the .pak, or for a raw .pak the
// copy of its packed form) gets nothing of it packed into the .pak nor expanded under the
// name: gzip never works on it, it stays where it was put with its bytes, and nothing of
// the engine's own is left. The other file is as long as the model, so that no length
// tells it apart. The .pak keeps the model, which the next expansion loads.
TEST(PakExpand, AFileRenamedOntoAWorkNameIsNeitherPackedNorExpanded) {
    const struct {
        const char* what;
        bool raw;
        int work_name;         // 0: name.~PID, 1: name.~PID.gz
        bool packed_in_place;  // the .pak holds the packed form afterwards
    } cases[] = {
        {"raw .pak, onto name.~PID as the .pak is copied there", true, 0, false},
        {"gzip .pak, onto name.~PID as the .pak is copied there", false, 0, false},
        {"raw .pak, onto name.~PID.gz as its packed form is copied there", true, 1, true},
    };
    const std::string other = "the other program's";
    ASSERT_EQ(other.size(), content.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_tree tree;
        list_reset reset;
        working_directory here(tree.path("DATA"));
        pak_put(tree, "DATA/r.glm", c.raw, content);
        const std::string pak = file_read("r.glm.pak");
        // Raw where gzip -9 would take it, packed where gzip -d would.
        pak_write(tree, "other", other);
        const std::string stranger = c.raw && c.work_name == 0 ? other : file_read(tree.path("other.pak"));
        tree.write("DATA/stranger", stranger);
        const std::vector<std::string> own = own_files_of("r.glm");
        {
            const rename_on_create step(tree.path("DATA"), own[c.work_name], "stranger");
            if (!step.watching()) GTEST_SKIP() << "no fanotify permission events here (needs root)";
            pak_expand("r.glm");
            ASSERT_TRUE(step.taken());
        }
        EXPECT_FALSE(name_present("r.glm"));
        EXPECT_EQ(unpacked_file_list.count, 0);
        EXPECT_EQ(file_read(own[c.work_name]), stranger);
        std::vector<std::string> expected = {"r.glm.pak", own[c.work_name]};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names_sorted("."), expected);
        if (c.packed_in_place) {
            EXPECT_TRUE(is_gzip("r.glm.pak"));
        } else {
            EXPECT_EQ(file_read("r.glm.pak"), pak);
        }

        ASSERT_TRUE(name_remove(own[c.work_name].c_str()));
        pak_expand("r.glm");
        EXPECT_EQ(file_read("r.glm"), content);
    }
}

// A writer that holds a raw .pak open may write on at any time, also long after the
// expansion: the .pak is not packed in its place, so every byte it writes stays there,
// and the load takes what the .pak held at the open.
TEST(PakExpand, ARawPakAWriterHoldsOpenKeepsEveryByte) {
    temp_tree tree;
    list_reset reset;
    working_directory here(tree.path("DATA"));
    FILE* writer = fopen("r.tga.pak", "wb");
    ASSERT_NE(writer, nullptr);
    ASSERT_GE(fputs("the first half", writer), 0);
    ASSERT_EQ(fflush(writer), 0);
    pak_expand("r.tga");
    EXPECT_EQ(file_read("r.tga"), "the first half");
    fputs(" and the second", writer);
    fclose(writer);
    EXPECT_EQ(file_read("r.tga.pak"), "the first half and the second");
    for (const std::string& own : own_files_of("r.tga")) EXPECT_FALSE(name_present(own.c_str())) << own;
    EXPECT_EQ(file_writer_state_of("r.tga.pak"), 0);
}

// The files the engine makes from a .pak (the copy NAME.~PID, the packed form
// NAME.~PID.gz, the expanded NAME) are open to no more users than the .pak: after each
// gzip run the work files there are looked at, and at the end the expanded file.
TEST(PakExpand, FilesMadeFromAPrivatePakAreNoMoreOpenThanIt) {
    const struct {
        const char* what;
        bool raw;
        mode_t mode;
    } cases[] = {
        {"a raw .pak of its owner alone", true, 0600},
        {"a gzip .pak of its owner alone", false, 0600},
        {"a raw .pak its group may read", true, 0640},
        {"a gzip .pak others may read", false, 0604},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_tree tree;
        list_reset reset;
        working_directory here(tree.path("DATA"));
        pak_put(tree, "DATA/r.glm", c.raw, content);
        ASSERT_EQ(chmod("r.glm.pak", c.mode), 0);
        const std::string look = "stat -c '%a %n' r.glm.~* >> " + shell_word(tree.path("modes")) + "\n";
        std::vector<gzip_step> steps = {{"-d", look}};
        if (c.raw) steps.push_back({"-9", look});
        ASSERT_TRUE(pak_expand_stepped(tree, "r.glm", steps));
        EXPECT_EQ(file_read("r.glm"), content);
        const std::string looks = file_read(tree.path("modes"));
        EXPECT_EQ(std::count(looks.begin(), looks.end(), '\n'), c.raw ? 2 : 1) << looks;
        struct stat info;
        ASSERT_EQ(stat("r.glm", &info), 0);
        std::string all = looks;
        char expanded[32];
        snprintf(expanded, sizeof expanded, "%o r.glm\n", static_cast<unsigned>(info.st_mode & 0777));
        all += expanded;
        std::istringstream seen(all);
        for (std::string octal, name; seen >> octal >> name;) {
            const unsigned long mode = std::stoul(octal, nullptr, 8);
            EXPECT_EQ(mode & 077 & ~static_cast<unsigned long>(c.mode), 0u) << name << " is " << octal;
        }
    }
}

// A .pak of 5001:5002, mode 0640, loaded by user 5001 of primary group 100, a member of
// 5002 or not. No file made from it (the copy, the packed form, the expanded file) gives
// group bits to any group but 5002, nor bits to others: the work files are looked at
// after each gzip run, and the expanded file at the end. A member's files are the
// group's; a raw .pak is packed in place only where its packed form keeps 5001:5002 and
// otherwise stays raw with its owner, group and mode. Each case loads in a child of the
// test that runs as user 5001.
TEST(PakExpand, FilesMadeFromAPakOfAnotherGroupGiveNoOtherGroupItsBits) {
    if (geteuid() != 0) GTEST_SKIP() << "files of other groups are made only as root";
    constexpr uid_t user = 5001;
    constexpr gid_t primary = 100;
    constexpr gid_t pak_group = 5002;
    const struct {
        const char* what;
        bool member;  // of the .pak's group
        bool raw;
        gid_t group;  // of the expanded file
    } cases[] = {
        {"a member, a raw .pak", true, true, pak_group},
        {"a member, a gzip .pak", true, false, pak_group},
        {"not a member, a raw .pak", false, true, primary},
        {"not a member, a gzip .pak", false, false, primary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_tree tree;
        const std::string folder = tree.path("DATA");
        pak_put(tree, "DATA/r.glm", c.raw, content);
        const std::string pak = tree.path("DATA/r.glm.pak");
        const std::string pak_bytes = file_read(pak);
        ASSERT_EQ(chown(pak.c_str(), user, pak_group), 0);
        ASSERT_EQ(chmod(pak.c_str(), 0640), 0);
        tree.write("looks/modes", "");
        const gzip_with_steps gzip(tree);
        ASSERT_FALSE(gzip.real.empty()) << "no gzip on the command path";
        for (const std::string& writable : {tree.root, folder, tree.path("looks"), gzip.folder})
            ASSERT_EQ(chmod(writable.c_str(), 0777), 0) << writable;
        ASSERT_EQ(chmod(tree.path("looks/modes").c_str(), 0666), 0);
        const std::string look = "stat -c '%a %g %n' r.glm.~* >> " + shell_word(tree.path("looks/modes")) + "\n";
        ASSERT_TRUE(gzip.step_after("-d", look));
        if (c.raw) {
            ASSERT_TRUE(gzip.step_after("-9", look));
        }

        pid_t child = -1;
        {
            const auto scope = gzip.on_path();
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const gid_t groups[] = {pak_group};
                if (setgroups(c.member ? 1 : 0, groups) != 0 || setgid(primary) != 0 || setuid(user) != 0) _exit(3);
                if (chdir(folder.c_str()) != 0) _exit(4);
                pak_expand("r.glm");
                _exit(file_exists("r.glm") ? 0 : 5);
            }
        }
        ASSERT_EQ(child_exit_status(child), 0) << "3: the user was not taken, 4: no folder, 5: nothing expanded";
        EXPECT_TRUE(gzip.step_taken("-d"));
        if (c.raw) {
            EXPECT_TRUE(gzip.step_taken("-9"));
        }
        EXPECT_EQ(file_read(tree.path("DATA/r.glm")), content);

        struct stat info;
        ASSERT_EQ(stat(tree.path("DATA/r.glm").c_str(), &info), 0);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 0777, c.member ? 0640u : 0600u);
        std::ostringstream made;
        made << std::oct << (info.st_mode & 0777) << std::dec << " " << info.st_gid << " r.glm\n";
        const std::string looks = file_read(tree.path("looks/modes"));
        EXPECT_EQ(std::count(looks.begin(), looks.end(), '\n'), c.raw ? 2 : 1) << looks;
        std::istringstream seen(looks + made.str());
        for (std::string octal, group, name; seen >> octal >> group >> name;) {
            const unsigned long mode = std::stoul(octal, nullptr, 8);
            if (std::stoul(group) != pak_group) {
                EXPECT_EQ(mode & 070, 0u) << name << " is " << octal << " " << group;
            }
            EXPECT_EQ(mode & 07, 0u) << name << " is " << octal << " " << group;
        }

        ASSERT_EQ(stat(pak.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, user);
        EXPECT_EQ(info.st_gid, pak_group);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        if (c.raw && c.member) {
            EXPECT_TRUE(is_gzip(pak)) << "a member's raw .pak is packed in place";
        } else {
            EXPECT_EQ(file_read(pak), pak_bytes);
        }
        EXPECT_EQ(names_sorted(folder), (std::vector<std::string>{"r.glm", "r.glm.pak"}));
    }
}

// A raw .pak of another owner, which a program that is not root gets no read lease on,
// may have a writer that cannot be seen: it is not packed in place. A writer (of another
// user) holds it open with its first half while a user's program loads it, then writes
// the rest: every byte stays in the .pak, the load takes the first half, and no work
// file is left. The same .pak packs in place once the loading program is its owner.
TEST(PakExpand, ARawPakWhoseWriterCannotBeSeenKeepsEveryByte) {
    if (geteuid() != 0) GTEST_SKIP() << "files of other owners are made only as root";
    temp_tree tree;
    list_reset reset;
    const std::string folder = tree.path("DATA");
    const std::string pak = tree.path("DATA/w.glm.pak");
    ASSERT_EQ(chmod(tree.root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    const int writer = open(pak.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(fchown(writer, 65534, 65534), 0);
    ASSERT_EQ(fchmod(writer, 0666), 0);
    ASSERT_EQ(write(writer, "the first half", 14), 14);
    const auto load_as = [&](uid_t user) {
        const pid_t child = fork();
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(3);
            if (chdir(folder.c_str()) != 0) _exit(4);
            pak_expand("w.glm");
            _exit(file_exists("w.glm") ? 0 : 5);
        }
        return child_exit_status(child);
    };
    EXPECT_EQ(load_as(5001), 0) << "3: the user was not taken, 4: no folder, 5: nothing expanded";
    EXPECT_EQ(file_read(tree.path("DATA/w.glm")), "the first half");
    ASSERT_EQ(write(writer, " and the second", 15), 15);
    close(writer);
    EXPECT_EQ(file_read(pak), "the first half and the second");
    EXPECT_EQ(names_sorted(folder), (std::vector<std::string>{"w.glm", "w.glm.pak"}));

    ASSERT_EQ(unlink(tree.path("DATA/w.glm").c_str()), 0);
    ASSERT_EQ(chown(pak.c_str(), 5001, 5001), 0);
    EXPECT_EQ(load_as(5001), 0);
    EXPECT_EQ(file_read(tree.path("DATA/w.glm")), "the first half and the second");
    EXPECT_TRUE(is_gzip(pak));
}

namespace {

volatile sig_atomic_t lease_breaks = 0;
void lease_break_count(int) { lease_breaks = lease_breaks + 1; }

}  // namespace

// A writer that opens the .pak while the check of file_writer_state_of holds its read
// lease breaks the lease, and the kernel signals the break to the checking process: the
// check must outlive it (SIGIO, the signal by default, would end the process). In a
// child of the test the check runs over and over, while the test opens the .pak for
// writing over and over, until the child has been signalled a break (SIGURG, counted by
// a handler of the test's own) and ends by itself.
TEST(PakExpand, AWriterOpeningThePakDuringTheWriterCheckEndsNothing) {
    temp_tree tree;
    tree.write("DATA/r.tga.pak", content);
    const std::string pak = tree.path("DATA/r.tga.pak");
    {
        const int fd = open(pak.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const int leased = fcntl(fd, F_SETLEASE, F_RDLCK);
        const int error = errno;
        close(fd);
        if (leased != 0) GTEST_SKIP() << "no read lease can be taken here: " << strerror(error);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct sigaction action = {};
        action.sa_handler = lease_break_count;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGURG, &action, nullptr) != 0) _exit(3);
        while (lease_breaks == 0) file_writer_state_of(pak.c_str());
        _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(engine_wait_seconds());
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        const int fd = open(pak.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) close(fd);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the check saw no lease break within " << engine_wait_seconds() << " s";
    }
    ASSERT_EQ(ended, child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? std::string("the checking process was ended by ") + strsignal(WTERMSIG(status))
                                : "the checking process ended with status " + std::to_string(WEXITSTATUS(status)));
}

// On a FAT disk (a USB stick: no hard links, no rename flags) a raw and a gzip .pak
// expand as on any disk, the raw one packed in place, and none of the engine's work
// files is left beside them.
TEST(PakExpand, RawAndGzipPaksOnAFatDiskExpandAndLeaveNoWorkFiles) {
    temp_tree tree;
    fat_disk disk(tree.path("fat"));
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    list_reset reset;
    tree.write("fat/r.tga.pak", content);
    // gzip warns on FAT, where it cannot give its output the input's owner: the packed
    // form is made outside.
    pak_write(tree, "g.tga", content);
    tree.write("fat/g.tga.pak", file_read(tree.path("g.tga.pak")));
    working_directory here(disk.folder);
    for (const char* name : {"r.tga", "g.tga"}) {
        pak_expand(name);
        EXPECT_EQ(file_read(name), content) << name;
        EXPECT_EQ(listed_last(), name);
        EXPECT_TRUE(is_gzip(std::string(name) + ".pak")) << name;
        for (const std::string& own : own_files_of(name)) EXPECT_FALSE(name_present(own.c_str())) << own;
    }
    EXPECT_EQ(unpacked_file_list.count, 2);
    EXPECT_EQ(names_sorted(disk.folder), (std::vector<std::string>{"g.tga", "g.tga.pak", "r.tga", "r.tga.pak"}));
}

TEST(PakExpand, PathsOf255CharactersWorkAndLongerOnesAreRefused) {
    temp_tree tree;
    list_reset reset;
    // Folders of 100 characters keep each path component under the file system's name limit.
    std::string folder = tree.root;
    for (int k = 0; k < 2; ++k) {
        folder += "/" + std::string(100, 'd');
        mkdir(folder.c_str(), 0755);
    }
    std::string name = folder + "/";
    name += std::string(255 - name.size() - 4, 'n') + ".tga";
    ASSERT_EQ(name.size(), 255u);
    const std::string relative = name.substr(tree.root.size() + 1);
    pak_write(tree, relative, content);
    pak_expand(name.c_str());
    EXPECT_EQ(file_read(name), content);
    ASSERT_EQ(unpacked_file_list.count, 1);
    EXPECT_EQ(listed_last(), name);
    EXPECT_FALSE(file_exists((name + ".gz").c_str()));

    // One character more would not fit in the list: nothing happens.
    const std::string longer = name.substr(0, name.size() - 4) + "m.tga";
    pak_write(tree, longer.substr(tree.root.size() + 1), content);
    pak_expand(longer.c_str());
    EXPECT_FALSE(file_exists(longer.c_str()));
    EXPECT_EQ(unpacked_file_list.count, 1);
}

TEST(UnpackedList, TrimAt257NamesDeletesTheSixteenOldest) {
    temp_tree tree;
    list_reset reset;
    working_directory here(tree.path("DATA"));
    for (int k = 1; k <= 257; ++k) {
        const std::string name = "u" + std::to_string(k);
        tree.write("DATA/" + name, "x");
        unpacked_list_add(name);
    }
    pak_write(tree, "DATA/new.tga", content);
    pak_expand("new.tga");
    ASSERT_EQ(unpacked_file_list.count, 242);  // 241 kept and the new one
    for (int k = 1; k <= 16; ++k) EXPECT_FALSE(file_exists(("u" + std::to_string(k)).c_str())) << k;
    EXPECT_TRUE(file_exists("u17"));
    EXPECT_STREQ(unpacked_file_list.names[1], "u17");
    EXPECT_STREQ(unpacked_file_list.names[241], "u257");
    EXPECT_STREQ(unpacked_file_list.names[242], "new.tga");
    EXPECT_EQ(unpacked_file_list.names[243][0], 0);
    EXPECT_EQ(file_read("new.tga"), content);

    // 256 names are kept as they are.
    unpacked_file_list.count = 256;
    unpacked_list_trim();
    EXPECT_EQ(unpacked_file_list.count, 256);
}

TEST(UnpackedList, DropsOldestFirstAndDeletesAll383) {
    temp_tree tree;
    list_reset reset;
    working_directory here(tree.path("DATA"));
    drop_oldest_unpacked();  // an empty list stays empty
    EXPECT_EQ(unpacked_file_list.count, 0);

    for (int k = 1; k <= 383; ++k) {
        const std::string name = "f" + std::to_string(k);
        tree.write("DATA/" + name, "x");
        unpacked_list_add(name);
    }
    drop_oldest_unpacked();
    EXPECT_FALSE(file_exists("f1"));
    EXPECT_TRUE(file_exists("f2"));
    EXPECT_EQ(unpacked_file_list.count, 382);
    EXPECT_STREQ(unpacked_file_list.names[1], "f2");
    EXPECT_STREQ(unpacked_file_list.names[382], "f383");
    EXPECT_EQ(unpacked_file_list.names[383][0], 0);

    // A listed file that is already gone is simply dropped.
    remove("f2");
    unpacked_files_delete_all();
    EXPECT_EQ(unpacked_file_list.count, 0);
    for (int k = 1; k <= 383; ++k) ASSERT_FALSE(file_exists(("f" + std::to_string(k)).c_str())) << k;
}

// A listed file goes only while its name still holds the file the engine wrote: a file
// put in its place, a link to a file elsewhere, and the engine's file rewritten in place
// all stay, and their names leave the list all the same.
TEST(UnpackedList, OnlyTheFileTheEngineWroteIsDeleted) {
    temp_tree tree;
    list_reset reset;
    working_directory here(tree.path("DATA"));
    tree.write("outside", "outside bytes");
    const struct {
        const char* name;
        const char* step;  // what another program does to the name; null for nothing
        const char* after;
    } cases[] = {
        {"kept.tga", nullptr, nullptr},
        {"replaced.tga", "replaced", "user bytes"},
        {"linked.tga", "linked", "outside bytes"},
        {"rewritten.tga", "rewritten", "rewritten in place"},
    };
    for (const auto& c : cases) {
        pak_write(tree, std::string("DATA/") + c.name, content);
        pak_expand(c.name);
        ASSERT_EQ(file_read(c.name), content) << c.name;
    }
    ASSERT_EQ(unpacked_file_list.count, 4);
    ASSERT_EQ(remove("replaced.tga"), 0);
    tree.write("DATA/replaced.tga", "user bytes");
    ASSERT_EQ(remove("linked.tga"), 0);
    ASSERT_TRUE(nonregular_files::link(tree.path("DATA/linked.tga"), tree.path("outside")));
    tree.write("DATA/rewritten.tga", "rewritten in place");

    drop_oldest_unpacked();
    EXPECT_FALSE(name_present("kept.tga"));
    unpacked_files_delete_all();
    EXPECT_EQ(unpacked_file_list.count, 0);
    for (const auto& c : cases) {
        if (c.after) {
            EXPECT_EQ(file_read(c.name), c.after) << c.name;
        }
    }
    struct stat info;
    ASSERT_EQ(lstat("linked.tga", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(file_read(tree.path("outside")), "outside bytes");
}

TEST(FileHelpers, ExistsPlainAndCopy) {
    temp_tree tree;
    const std::string plain = tree.path("plain");
    const std::string packed = tree.path("packed");
    const std::string one = tree.path("one");
    tree.write("plain", content);
    tree.write("packed", "\x1F\x8B rest");
    tree.write("one", "\x1F");
    EXPECT_EQ(file_exists(plain.c_str()), 1);
    EXPECT_EQ(file_exists(tree.path("missing").c_str()), 0);
    EXPECT_EQ(file_exists(nullptr), 0);
    EXPECT_EQ(file_is_plain(plain.c_str()), 1);
    EXPECT_EQ(file_is_plain(packed.c_str()), 0);
    EXPECT_EQ(file_is_plain(one.c_str()), 1);
    EXPECT_EQ(file_is_plain(tree.path("missing").c_str()), 0);

    // The copy is a new file, byte for byte, zero bytes included.
    EXPECT_EQ(file_copy(plain.c_str(), tree.path("target").c_str()), 1);
    EXPECT_EQ(file_read(tree.path("target")), content);
    // A target that stands already is neither replaced nor removed, and a missing source
    // leaves it as it is.
    tree.write("taken", std::string(1000, 'z'));
    EXPECT_EQ(file_copy(plain.c_str(), tree.path("taken").c_str()), 0);
    EXPECT_EQ(file_read(tree.path("taken")), std::string(1000, 'z'));
    EXPECT_EQ(file_copy(tree.path("missing").c_str(), tree.path("taken").c_str()), 0);
    EXPECT_EQ(file_read(tree.path("taken")), std::string(1000, 'z'));
    // A target that cannot be created: nothing happens to the source.
    EXPECT_EQ(file_copy(plain.c_str(), tree.path("no-folder/target").c_str()), 0);
    EXPECT_EQ(file_read(plain), content);
}

// A copy that the disk cannot hold whole counts as a failure and leaves no cut-short
// target; once there is room it is made whole. So is the engine's own file, and its close
// tells whether all the bytes written reached the disk.
TEST(FileHelpers, ACopyCutShortByAFullDiskIsAFailureAndRemoved) {
    temp_tree tree;
    small_disk disk(tree.path("small"));
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    const std::string source = tree.path("source");
    tree.write("source", std::string(64 * 1024, 's') + content);
    const std::string target = disk.folder + "/target";
    ASSERT_TRUE(disk.fill());
    EXPECT_EQ(file_copy(source.c_str(), target.c_str()), 0);
    EXPECT_FALSE(name_present(target.c_str()));

    FILE* own = own_file_create(target.c_str());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(fwrite("answer", 1, 6, own), 6u);  // only buffered yet
    EXPECT_EQ(own_file_close(own, 6), 0);
    remove(target.c_str());

    ASSERT_TRUE(disk.make_room());
    EXPECT_EQ(file_copy(source.c_str(), target.c_str()), 1);
    EXPECT_EQ(file_read(target), file_read(source));
}

// The engine's own files are made new and never through a name already there; the
// rename onto a link replaces the link, not the file it points to.
TEST(FileHelpers, OwnFilesAreNewAndRenamedOntoLinksNotThroughThem) {
    temp_tree tree;
    tree.write("elsewhere", "kept");
    ASSERT_TRUE(nonregular_files::link(tree.path("link"), tree.path("elsewhere")));
    ASSERT_TRUE(nonregular_files::link(tree.path("broken"), tree.path("missing")));
    tree.write("plain", "kept");
    for (const char* name : {"link", "broken", "plain"}) {
        EXPECT_EQ(own_file_create(tree.path(name).c_str()), nullptr) << name;
        EXPECT_TRUE(name_present(tree.path(name).c_str())) << name;
    }
    EXPECT_FALSE(name_present(tree.path("missing").c_str()));
    EXPECT_FALSE(tree.exists("missing"));
    EXPECT_EQ(file_read(tree.path("plain")), "kept");

    FILE* own = own_file_create(tree.path("own").c_str());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(fwrite("new", 1, 3, own), 3u);
    EXPECT_EQ(own_file_close(own, 3), 1);
    EXPECT_EQ(own_file_rename(tree.path("own").c_str(), tree.path("link").c_str()), 1);
    EXPECT_EQ(file_read(tree.path("link")), "new");
    EXPECT_EQ(file_read(tree.path("elsewhere")), "kept");
    struct stat info;
    ASSERT_EQ(lstat(tree.path("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

// The rename that puts an expanded file in place never replaces a name: a file, a link
// or a broken link there stays, and so does the engine's own file. Removing a name takes
// a link itself, never the file it points to, and leaves a folder alone.
TEST(FileHelpers, RenamesOntoFreeNamesOnlyAndRemovesNamesNotWhatTheyPointTo) {
    temp_tree tree;
    tree.write("elsewhere", "kept");
    tree.write("plain", "kept");
    ASSERT_TRUE(nonregular_files::link(tree.path("link"), tree.path("elsewhere")));
    ASSERT_TRUE(nonregular_files::link(tree.path("broken"), tree.path("missing")));
    tree.write("own", "own bytes");
    for (const char* name : {"plain", "link", "broken"}) {
        EXPECT_EQ(own_file_rename_new(tree.path("own").c_str(), tree.path(name).c_str()), 0) << name;
        EXPECT_EQ(file_read(tree.path("own")), "own bytes") << name;
    }
    EXPECT_EQ(file_read(tree.path("plain")), "kept");
    EXPECT_FALSE(name_present(tree.path("missing").c_str()));
    EXPECT_EQ(own_file_rename_new(tree.path("own").c_str(), tree.path("free").c_str()), 1);
    EXPECT_EQ(file_read(tree.path("free")), "own bytes");
    EXPECT_FALSE(name_present(tree.path("own").c_str()));

    EXPECT_EQ(name_remove(tree.path("link").c_str()), 1);
    EXPECT_FALSE(name_present(tree.path("link").c_str()));
    EXPECT_EQ(file_read(tree.path("elsewhere")), "kept");
    mkdir(tree.path("folder").c_str(), 0755);
    EXPECT_EQ(name_remove(tree.path("folder").c_str()), 0);
    EXPECT_TRUE(name_present(tree.path("folder").c_str()));
    EXPECT_EQ(name_remove(tree.path("missing").c_str()), 0);
}

// On a FAT disk, where neither the rename flag nor a hard link is to be had, the rename
// onto a free name still takes only a free name: a file that stands there, or one that
// an earlier rename put there, stays, and so does the engine's own file.
TEST(FileHelpers, OnAFatDiskRenamesOntoFreeNamesOnly) {
    temp_tree tree;
    fat_disk disk(tree.path("fat"));
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    tree.write("fat/plain", "kept");
    tree.write("fat/own", "own bytes");
    const std::string own = disk.folder + "/own";
    EXPECT_EQ(own_file_rename_new(own.c_str(), (disk.folder + "/plain").c_str()), 0);
    EXPECT_EQ(file_read(disk.folder + "/plain"), "kept");
    EXPECT_EQ(file_read(own), "own bytes");
    EXPECT_EQ(own_file_rename_new(own.c_str(), (disk.folder + "/free").c_str()), 1);
    EXPECT_EQ(file_read(disk.folder + "/free"), "own bytes");
    EXPECT_FALSE(name_present(own.c_str()));
    tree.write("fat/own", "second");
    EXPECT_EQ(own_file_rename_new(own.c_str(), (disk.folder + "/free").c_str()), 0);
    EXPECT_EQ(file_read(disk.folder + "/free"), "own bytes");
    EXPECT_EQ(file_read(own), "second");
}

namespace {

// Stand-ins for the hard link of a file system that makes none, as FAT's was seen to
// answer (nothing made, an error). The "appears" ones are the moment when another
// program puts a file under the name right after the link was refused.
std::string link_target_bytes;
int link_refused_as(int error, const char* to) {
    if (!link_target_bytes.empty()) {
        FILE* file = fopen(to, "wb");
        if (file) {
            fputs(link_target_bytes.c_str(), file);
            fclose(file);
        }
    }
    errno = error;
    return -1;
}
int link_eperm(const char*, const char* to) { return link_refused_as(EPERM, to); }
int link_eopnotsupp(const char*, const char* to) { return link_refused_as(EOPNOTSUPP, to); }
int link_enosys(const char*, const char* to) { return link_refused_as(ENOSYS, to); }

struct link_call_scope {
    explicit link_call_scope(own_file_link_call call) { own_file_link_call_set(call); }
    ~link_call_scope() {
        own_file_link_call_set(nullptr);
        link_target_bytes.clear();
    }
    link_call_scope(const link_call_scope&) = delete;
    link_call_scope& operator=(const link_call_scope&) = delete;
};

}  // namespace

// Where the file system makes no hard link (each refusal a file system gives for that),
// the rename goes ahead only while the name is free: a file another program puts there
// right after the refusal stays with its bytes, and the engine's file stays where it was.
TEST(FileHelpers, WithoutHardLinksANameTakenAfterTheRefusalStays) {
    temp_tree tree;
    fat_disk disk(tree.path("fat"));
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const struct {
        const char* what;
        own_file_link_call call;
    } refusals[] = {{"EPERM", link_eperm}, {"EOPNOTSUPP", link_eopnotsupp}, {"ENOSYS", link_enosys}};
    const std::string own = disk.folder + "/own";
    const std::string target = disk.folder + "/target";
    for (const auto& refusal : refusals) {
        for (const bool appears : {false, true}) {
            SCOPED_TRACE(std::string(refusal.what) + (appears ? ", a file appears under the name" : ", name free"));
            tree.write("fat/own", "own bytes");
            const link_call_scope scope(refusal.call);
            if (appears) link_target_bytes = "another program's";
            EXPECT_EQ(own_file_rename_new(own.c_str(), target.c_str()), appears ? 0 : 1);
            EXPECT_EQ(file_read(target), appears ? "another program's" : "own bytes");
            EXPECT_EQ(name_present(own.c_str()), appears ? 1 : 0);
            name_remove(own.c_str());
            name_remove(target.c_str());
        }
    }
}

namespace {

// Stand-ins for renameat2 with RENAME_NOREPLACE that refuse it as a file system or kernel
// would, making nothing.
int rename_refused_as(int error) {
    errno = error;
    return -1;
}
int rename_einval(const char*, const char*) { return rename_refused_as(EINVAL); }
int rename_enosys(const char*, const char*) { return rename_refused_as(ENOSYS); }
int rename_eacces(const char*, const char*) { return rename_refused_as(EACCES); }
int rename_exdev(const char*, const char*) { return rename_refused_as(EXDEV); }

struct rename_call_scope {
    explicit rename_call_scope(own_file_rename_call call) { own_file_rename_call_set(call); }
    ~rename_call_scope() { own_file_rename_call_set(nullptr); }
    rename_call_scope(const rename_call_scope&) = delete;
    rename_call_scope& operator=(const rename_call_scope&) = delete;
};

}  // namespace

// Where the rename that never replaces is refused because the file system lacks the flag
// (EINVAL) or the kernel lacks the call or a filter refuses it (ENOSYS), the hard link
// takes over: the file stands under the free name, and its own name is gone, so a load
// leaves no second copy. Any other refusal ends the rename with the file where it was.
// A name that stands is never replaced on either path.
TEST(FileHelpers, ARenameRefusedForWantOfTheFlagOrTheCallGoesThroughTheLink) {
    const struct {
        const char* what;
        own_file_rename_call call;
        bool renamed;
    } cases[] = {
        {"EINVAL", rename_einval, true},
        {"ENOSYS", rename_enosys, true},
        {"EACCES", rename_eacces, false},
        {"EXDEV", rename_exdev, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_tree tree;
        tree.write("own", "own bytes");
        tree.write("taken", "kept");
        const std::string own = tree.path("own");
        const rename_call_scope scope(c.call);
        EXPECT_EQ(own_file_rename_new(own.c_str(), tree.path("taken").c_str()), 0);
        EXPECT_EQ(file_read(tree.path("taken")), "kept");
        EXPECT_EQ(own_file_rename_new(own.c_str(), tree.path("free").c_str()), c.renamed ? 1 : 0);
        EXPECT_EQ(name_present(own.c_str()), c.renamed ? 0 : 1);
        if (c.renamed) {
            EXPECT_EQ(file_read(tree.path("free")), "own bytes");
        } else {
            EXPECT_EQ(file_read(own), "own bytes");
            EXPECT_FALSE(name_present(tree.path("free").c_str()));
        }
    }
}

namespace {

// The count of this process's open descriptors.
int descriptors_open() {
    int count = 0;
    for (const std::string& name : names_sorted("/proc/self/fd")) count += name.empty() ? 0 : 1;
    return count;
}

}  // namespace

// A watched open of a file that a writer holds open (here the test itself: any write
// open refuses a read lease) tells the writer and closes what it opened: a program that
// looks at a held file a thousand times keeps its descriptors.
TEST(DataFileWatched, LooksAtAFileAWriterHoldsOpenKeepNoDescriptor) {
    temp_tree tree;
    tree.write("held", "bytes");
    const std::string held = tree.path("held");
    const int writer = open(held.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    data_file file;
    file_writer_state state = file_writer_none;
    if (data_file_open_watched(&file, held.c_str(), &state)) {
        data_file_close(&file);
        close(writer);
        GTEST_SKIP() << "no read lease is refused here: the file system has none";
    }
    ASSERT_EQ(state, file_writer_present);
    const int before = descriptors_open();
    for (int look = 0; look < 1000; ++look) {
        ASSERT_EQ(data_file_open_watched(&file, held.c_str(), &state), 0);
        ASSERT_EQ(state, file_writer_present);
        ASSERT_EQ(file_writer_state_of(held.c_str()), file_writer_present);
    }
    EXPECT_EQ(descriptors_open(), before);
    close(writer);
    EXPECT_EQ(file_writer_state_of(held.c_str()), file_writer_none);
}

namespace {

// A link refusal that comes once FAT's clock has turned to its next two-second step, as
// on a busy machine: the rename that follows gives the file the new time.
int link_refused_in_the_next_time_step(const char*, const char*) {
    const time_t start = time(nullptr);
    while (time(nullptr) / 2 == start / 2) {
        struct timespec pause = {0, 10000000};
        nanosleep(&pause, nullptr);
    }
    errno = EPERM;
    return -1;
}

}  // namespace

// On a FAT disk a renamed file takes the time of the rename. The engine's renames of its
// own files (the gzip .pak's copy onto its packed name, the expanded file onto the name)
// come in a later two-second step than the writes: the loads go through, no work file is
// left, and the expanded files are known as the engine's and deleted at the end.
TEST(PakExpand, OnAFatDiskARenameThatGivesANewTimeLeavesNothingBehind) {
    temp_tree tree;
    fat_disk disk(tree.path("fat"));
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    list_reset reset;
    tree.write("fat/r.tga.pak", content);
    pak_write(tree, "g.tga", content);
    tree.write("fat/g.tga.pak", file_read(tree.path("g.tga.pak")));
    working_directory here(disk.folder);
    const link_call_scope scope(link_refused_in_the_next_time_step);
    for (const char* name : {"r.tga", "g.tga"}) {
        pak_expand(name);
        EXPECT_EQ(file_read(name), content) << name;
        for (const std::string& own : own_files_of(name)) EXPECT_FALSE(name_present(own.c_str())) << own;
    }
    EXPECT_EQ(unpacked_file_list.count, 2);
    unpacked_files_delete_all();
    EXPECT_EQ(names_sorted(disk.folder), (std::vector<std::string>{"g.tga.pak", "r.tga.pak"}));
}

// A renamed file's stamp is taken anew under its name, as long as the name leads to that
// very file.
TEST(FileHelpers, ARenamedFilesStampIsTakenUnderItsNewName) {
    temp_tree tree;
    tree.write("before", "bytes");
    file_stamp before;
    ASSERT_EQ(file_stamp_of(tree.path("before").c_str(), &before), 1);
    ASSERT_EQ(rename(tree.path("before").c_str(), tree.path("after").c_str()), 0);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tree.path("after").c_str(), times, 0), 0);
    file_stamp after;
    EXPECT_EQ(file_renamed_stamp(tree.path("after").c_str(), before, &after), 1);
    EXPECT_EQ(file_same_as(tree.path("after").c_str(), after), 1);
    EXPECT_EQ(after.modified, 946684800LL * 1000000000);
    tree.write("other", "bytes");
    ASSERT_EQ(rename(tree.path("other").c_str(), tree.path("after").c_str()), 0);
    EXPECT_EQ(file_renamed_stamp(tree.path("after").c_str(), before, &after), 0) << "another file of one length";
}

TEST(LineReaders, FileAndTextGiveTheSameLines) {
    const std::string text = std::string("abcdef\nxy\r\nlong line here\0after", 31);
    const struct {
        int size;
        const char* expected[6];
    } cases[] = {
        // Size 4 stops after four characters and leaves the rest for the next call;
        // CR and LF each end a line, so CR LF gives an empty line between.
        {4, {"abcd", "ef", "xy", "", "long", " lin"}},
        {255, {"abcdef", "xy", "", "long line here", "after", ""}},
        {0, {"", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        FILE* file = tmpfile();
        ASSERT_NE(file, nullptr);
        fwrite(text.data(), 1, text.size(), file);
        rewind(file);
        std::string memory = text.substr(0, text.find('\0'));  // the in-memory text ends at its NUL
        text_cursor = 0;
        for (int k = 0; k < 6; ++k) {
            std::string from_file(static_cast<size_t>(c.size > 0 ? c.size : 0) + 1, '#');
            file_get_line(&from_file[0], c.size, file);
            EXPECT_STREQ(from_file.c_str(), c.expected[k]) << c.size << " line " << k;
            if (k < 4 || c.size == 0) {
                std::string from_text(static_cast<size_t>(c.size > 0 ? c.size : 0) + 1, '#');
                text_get_line(&from_text[0], c.size, memory.c_str());
                EXPECT_STREQ(from_text.c_str(), c.expected[k]) << "text " << c.size << " line " << k;
            }
        }
        fclose(file);
    }

    // A last line without a line end stops at the end of the file.
    FILE* file = tmpfile();
    fputs("last", file);
    rewind(file);
    char buffer[16];
    file_get_line(buffer, 10, file);
    EXPECT_STREQ(buffer, "last");
    file_get_line(buffer, 10, file);
    EXPECT_STREQ(buffer, "");
    fclose(file);

    // Missing file or text: nothing written. At the end of a text the cursor stays.
    strcpy(buffer, "keep");
    file_get_line(buffer, 10, nullptr);
    text_get_line(buffer, 10, nullptr);
    EXPECT_STREQ(buffer, "keep");
    text_cursor = 0;
    text_get_line(buffer, 10, "one");
    EXPECT_EQ(text_cursor, 3);
    text_get_line(buffer, 10, "one");
    text_get_line(buffer, 10, "one");
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(text_cursor, 3);
    // A cursor beyond the text (left from a longer one) reads nothing.
    text_cursor = 40;
    text_get_line(buffer, 10, "one");
    EXPECT_STREQ(buffer, "");
    text_cursor = 0;
}

// The Windows command line: every word quoted, trailing backslashes of an argument
// doubled so they stay literal, and no word that could end early and start another.
TEST(WindowsCommandLine, WordsAreQuotedAndUnsafeWordsRefused) {
    const struct {
        std::vector<const char*> words;
        const char* line;  // null: refused
    } cases[] = {
        {{"..\\DATA\\engine\\gzip.exe", "-d", "..\\DATA\\tex\\a.tga.gz"},
         "\"..\\DATA\\engine\\gzip.exe\" \"-d\" \"..\\DATA\\tex\\a.tga.gz\""},
        {{"engine_SSE.exe", "CHAIN"}, "\"engine_SSE.exe\" \"CHAIN\""},
        {{"gzip.exe", "-9", "two words & more|x.tga"}, "\"gzip.exe\" \"-9\" \"two words & more|x.tga\""},
        {{"gzip.exe", "folder\\"}, "\"gzip.exe\" \"folder\\\\\""},
        {{"gzip.exe", "a\\\\b\\\\"}, "\"gzip.exe\" \"a\\\\b\\\\\\\\\""},
        {{"gzip.exe", ""}, "\"gzip.exe\" \"\""},
        {{"gzip.exe", "-d", "x.gz\" & del *"}, nullptr},
        {{"gzip.exe", "-d", "x\n.gz"}, nullptr},
        {{"gzip.exe", "-d", "x\t.gz"}, nullptr},
        {{"gzip.exe", "-d", "x\x7f.gz"}, nullptr},
        {{"gzip\".exe", "-d"}, nullptr},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = c.words;
        argv.push_back(nullptr);
        char line[256];
        memset(line, '#', sizeof line);
        const int refused = program_command_line(argv.data(), line, sizeof line);
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words.back());
        EXPECT_EQ(refused, c.line ? 0 : 1);
        EXPECT_STREQ(line, c.line ? c.line : "");
    }
    EXPECT_TRUE(program_word_acceptable("plain name with blanks \\ and \x80 bytes"));
    EXPECT_FALSE(program_word_acceptable(nullptr));

    // A line longer than the buffer is not cut: it is not built at all.
    const char* const argv[] = {"gzip.exe", "-d", "0123456789", nullptr};
    char line[29];  // 28 characters and the terminator
    EXPECT_EQ(program_command_line(argv, line, 28), 1);  // no room for the terminator
    EXPECT_STREQ(line, "");
    EXPECT_EQ(program_command_line(argv, line, sizeof line), 0);
    EXPECT_STREQ(line, "\"gzip.exe\" \"-d\" \"0123456789\"");
}

TEST(DataPaths, GzipCallsAndFoldersInBothForms) {
    gzip_call call;
    ASSERT_EQ(gzip_call_make(platform_linux, "-d", "-x.tga.gz", &call), 0);
    EXPECT_STREQ(call.argv[0], "gzip");
    EXPECT_STREQ(call.argv[2], "--");
    EXPECT_STREQ(call.argv[3], "-x.tga.gz");
    EXPECT_EQ(call.argv[4], nullptr);
    EXPECT_EQ(gzip_program_file(platform_linux), nullptr);

    ASSERT_EQ(gzip_call_make(platform_windows, "-9", "..\\DATA\\tex\\a.tga", &call), 0);
    const char* const expected[] = {"..\\DATA\\engine\\gzip.exe", "-9", "..\\DATA\\tex\\a.tga"};
    for (int k = 0; k < 3; ++k) EXPECT_STREQ(call.argv[k], expected[k]);
    EXPECT_EQ(call.argv[3], nullptr);
    EXPECT_STREQ(gzip_program_file(platform_windows), "..\\DATA\\engine\\gzip.exe");
    // Without "--" a leading '-' would be an option: the same file is named from ".\".
    ASSERT_EQ(gzip_call_make(platform_windows, "-d", "-x.tga.gz", &call), 0);
    EXPECT_STREQ(call.argv[2], ".\\-x.tga.gz");
    EXPECT_EQ(gzip_call_make(platform_windows, "-d", std::string(300, 'a').c_str(), &call), 1);
    EXPECT_EQ(call.argv[0], nullptr);

    EXPECT_STREQ(data_folder_prefix(platform_linux, data_folder_glm), "../DATA/glm/");
    EXPECT_STREQ(data_folder_prefix(platform_windows, data_folder_glm), "..\\DATA\\glm\\");
    EXPECT_STREQ(data_folder_prefix(platform_windows, data_folder_aud), "..\\DATA\\aud\\");
    EXPECT_STREQ(data_folder_prefix(platform_linux, data_folder_config), "../DATA/config/");

    // Linux turns '\' into '/', Windows keeps the name; both cut at a LF and the limit.
    char name[16];
    EXPECT_EQ(data_name_copy(platform_linux, "sub\\a.tga\nrest", name, 15), 9u);
    EXPECT_STREQ(name, "sub/a.tga");
    EXPECT_EQ(data_name_copy(platform_windows, "sub\\a.tga\nrest", name, 15), 9u);
    EXPECT_STREQ(name, "sub\\a.tga");
    EXPECT_EQ(data_name_copy(platform_windows, "0123456789abcdefgh", name, 15), 15u);
    EXPECT_STREQ(name, "0123456789abcde");
    EXPECT_EQ(data_name_copy(platform_linux, nullptr, name, 15), 0u);
    EXPECT_STREQ(name, "");
}

// The Windows program never opens a reserved device name, wherever it stands and however
// it is written; the Linux program has no such names. Only null and "" are refused there.
TEST(DataFileNames, WindowsDeviceNamesAreRefusedInTheWindowsFormOnly) {
    const struct {
        const char* name;
        bool windows_refused;
    } cases[] = {
        {"COM1", true},
        {"com1", true},
        {"CoM9", true},
        {"AUX", true},
        {"aux.glm", true},
        {"CON", true},
        {"PRN", true},
        {"NUL", true},
        {"nul.tga", true},
        {"COM1.glm", true},
        {"COM1.tga", true},
        {"LPT1.tar.gz", true},
        {"CONIN$", true},
        {"conout$.txt", true},
        {"COM0", true},
        {"LPT0.bmp", true},
        {"COM\xB9", true},  // a superscript one in the ANSI code page
        {"LPT\xB3.glm", true},
        // Windows drops blanks and dots at the end of the name and before the extension.
        {"COM1 .glm", true},
        {"AUX   .tga", true},
        {"COM1..glm", true},
        {"COM1.", true},
        {"NUL ", true},
        {"COM1:", true},
        {"aux:stream", true},
        // In any folder and after a drive.
        {"..\\DATA\\tex\\COM1.tga", true},
        {"..\\DATA\\glm\\Aux.glm", true},
        {"C:\\x\\LPT3.txt", true},
        {"c:con", true},
        {"sub/com2.ogg", true},
        {"Z:\\dev\\..\\NUL", true},
        // The device namespaces.
        {"\\\\.\\COM1", true},
        {"\\\\.\\pipe\\engine", true},
        {"//./PhysicalDrive0", true},
        {"\\\\?\\C:\\DATA\\a.glm", true},
        {"\\??\\C:\\DATA\\a.glm", true},
        // Names that only look like devices.
        {"COM10", false},
        {"COM", false},
        {"COMA.glm", false},
        {"LPT10.glm", false},
        {"console.tga", false},
        {"auxiliary.glm", false},
        {"NULL", false},
        {"xCOM1", false},
        {"COM1x.glm", false},
        {"a.COM1", false},
        {"COM1\\meteor.glm", false},
        {"..\\DATA\\glm\\meteor.glm", false},
        {"Z:\\dev\\zero", false},  // no device name: refused by its kind instead
        {"\\\\server\\share\\a.glm", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(data_name_refused(platform_windows, c.name), c.windows_refused) << c.name;
        EXPECT_FALSE(data_name_refused(platform_linux, c.name)) << c.name;
    }
    for (platform_form form : {platform_linux, platform_windows}) {
        EXPECT_TRUE(data_name_refused(form, nullptr));
        EXPECT_TRUE(data_name_refused(form, ""));
    }
}

// Only a regular file (also through a link) is a data file; a device, pipe, socket or
// folder counts as missing for every helper, and none of them opens or reads it.
TEST(DataFileKinds, OnlyRegularFilesAreDataFiles) {
    temp_tree tree;
    nonregular_files nonregular;
    tree.write("plain", content);
    tree.write("empty", "");
    ASSERT_TRUE(nonregular_files::link(tree.path("plain-link"), tree.path("plain")));
    ASSERT_TRUE(nonregular_files::folder(tree.path("folder")));
    ASSERT_TRUE(nonregular.pipe(tree.path("pipe")));
    ASSERT_TRUE(nonregular_files::lone_pipe(tree.path("lone-pipe")));
    ASSERT_TRUE(nonregular.socket(tree.path("socket")));
    ASSERT_TRUE(nonregular_files::link(tree.path("zero-link"), "/dev/zero"));
    ASSERT_TRUE(nonregular_files::link(tree.path("pipe-link"), tree.path("pipe")));

    struct kind_case {
        std::string path;
        bool data;
    };
    std::vector<kind_case> cases = {
        {tree.path("plain"), true},      {tree.path("empty"), true},     {tree.path("plain-link"), true},
        {tree.path("folder"), false},    {tree.path("pipe"), false},     {tree.path("socket"), false},
        {tree.path("zero-link"), false}, {tree.path("pipe-link"), false}, {tree.path("lone-pipe"), false},
        {tree.path("missing"), false},   {"", false},
    };
    for (const std::string& device : device_paths()) cases.push_back({device, false});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(data_file_is_regular(c.path.c_str()), c.data ? 1 : 0);
        data_file file;
        EXPECT_EQ(data_file_open(&file, c.path.c_str(), "rb"), c.data ? 1 : 0);
        EXPECT_EQ(file.file != nullptr, c.data);
        data_file_close(&file);
        EXPECT_EQ(file_exists(c.path.c_str()), c.data ? 1 : 0);
        EXPECT_EQ(file_is_plain(c.path.c_str()), c.data ? 1 : 0);
    }
    EXPECT_EQ(data_file_is_regular(nullptr), 0);
    data_file file;
    EXPECT_EQ(data_file_open(&file, nullptr, "rb"), 0);
    EXPECT_EQ(data_file_open(nullptr, tree.path("plain").c_str(), "rb"), 0);
    // Only reading modes: a writing one would truncate the data file.
    for (const char* mode : {static_cast<const char*>(nullptr), "w", "wb", "a", "r+", "rb+", "w+", ""}) {
        EXPECT_EQ(data_file_open(&file, tree.path("plain").c_str(), mode), 0) << (mode ? mode : "null");
        EXPECT_EQ(file.file, nullptr);
    }
    EXPECT_EQ(file_read(tree.path("plain")), content);

    // What opens reads as a plain file does, in text mode too.
    ASSERT_EQ(data_file_open(&file, tree.path("plain-link").c_str(), "r"), 1);
    char head[6] = {};
    EXPECT_EQ(data_file_read(&file, head, 5), 5u);
    EXPECT_STREQ(head, "texel");
    data_file_close(&file);
}

// A copy from a device or a pipe leaves the target as it was, and a .pak that is one is
// never packed, renamed or expanded; nor is anything that stands under the plain name.
TEST(DataFileKinds, CopyAndExpansionLeaveSpecialFilesAlone) {
    temp_tree tree;
    list_reset reset;
    nonregular_files nonregular;
    working_directory here(tree.path("DATA"));
    ASSERT_TRUE(nonregular.pipe(tree.path("DATA/pipe")));
    for (const std::string& source : {std::string("/dev/zero"), std::string("/dev/urandom"), tree.path("DATA/pipe"),
                                     tree.path("DATA")}) {
        tree.write("DATA/target", "kept");
        file_copy(source.c_str(), tree.path("DATA/target").c_str());
        EXPECT_EQ(file_read(tree.path("DATA/target")), "kept") << source;
    }

    const auto kind_of = [&](const std::string& relative) {
        struct stat info;
        return lstat(tree.path(relative).c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
    };
    ASSERT_TRUE(nonregular_files::link(tree.path("DATA/zero.tga.pak"), "/dev/zero"));
    ASSERT_TRUE(nonregular_files::link(tree.path("DATA/random.tga.pak"), "/dev/urandom"));
    ASSERT_TRUE(nonregular.pipe(tree.path("DATA/pipe.tga.pak")));
    ASSERT_TRUE(nonregular_files::lone_pipe(tree.path("DATA/lone.tga.pak")));
    ASSERT_TRUE(nonregular_files::folder(tree.path("DATA/folder.tga.pak")));
    ASSERT_TRUE(nonregular.pipe(tree.path("DATA/piped.tga")));
    tree.write("DATA/piped.tga.pak", content);
    pak_write(tree, "DATA/dir.tga", content);  // gzip leaves only the .pak
    ASSERT_TRUE(nonregular_files::folder(tree.path("DATA/dir.tga")));
    const struct {
        const char* name;
        const char* stays;  // the entry that must keep its kind
        mode_t kind;
    } cases[] = {
        {"zero.tga", "DATA/zero.tga.pak", S_IFLNK},
        {"random.tga", "DATA/random.tga.pak", S_IFLNK},
        {"pipe.tga", "DATA/pipe.tga.pak", S_IFIFO},
        {"lone.tga", "DATA/lone.tga.pak", S_IFIFO},
        {"folder.tga", "DATA/folder.tga.pak", S_IFDIR},
        {"piped.tga", "DATA/piped.tga", S_IFIFO},
        {"dir.tga", "DATA/dir.tga", S_IFDIR},
    };
    for (const auto& c : cases) {
        pak_expand(c.name);
        EXPECT_EQ(kind_of(c.stays), c.kind) << c.name;
    }
    EXPECT_EQ(unpacked_file_list.count, 0);
    EXPECT_EQ(file_read(tree.path("DATA/piped.tga.pak")), content);
    EXPECT_TRUE(is_gzip(tree.path("DATA/dir.tga.pak")));
    for (const char* left : {"DATA/zero.tga", "DATA/random.tga", "DATA/pipe.tga", "DATA/piped.tga.gz",
                             "DATA/dir.tga.gz"})
        EXPECT_FALSE(tree.exists(left)) << left;
}

namespace {

void file_append(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
}

// The ways a loader reads an open data file, each to the end it is given.
const struct {
    const char* name;
    std::string (*read)(data_file* file);
} reading_ways[] = {
    {"blocks", [](data_file* file) {
         std::string out;
         char block[7];
         for (size_t got; (got = data_file_read(file, block, sizeof block)) > 0;) out.append(block, got);
         return out;
     }},
    {"one read", [](data_file* file) {
         std::string out(4096, '\0');
         out.resize(data_file_read(file, &out[0], out.size()));
         return out;
     }},
    {"bytes", [](data_file* file) {
         std::string out;
         for (int c; (c = data_file_getc(file)) != EOF;) out += static_cast<char>(c);
         return out;
     }},
    {"seek to 5 and read", [](data_file* file) {
         if (data_file_seek(file, 5) != 0) return std::string("seek failed");
         std::string out(4096, '\0');
         out.resize(data_file_read(file, &out[0], out.size()));
         return content.substr(0, 5) + out;
     }},
};

}  // namespace

// A file that grows after it was opened is read to the length it had at the open, in
// every way of reading, and stays at its end however much more is written.
TEST(DataFileBound, AGrowingFileIsReadToItsLengthAtTheOpen) {
    temp_tree tree;
    for (const auto& way : reading_ways) {
        SCOPED_TRACE(way.name);
        tree.write("growing", content);
        data_file file;
        ASSERT_EQ(data_file_open(&file, tree.path("growing").c_str(), "rb"), 1);
        file_append(tree.path("growing"), "appended after the open\n");
        EXPECT_EQ(data_file_length(&file), content.size());
        EXPECT_EQ(way.read(&file), content);
        file_append(tree.path("growing"), "and more");
        char byte = 0;
        EXPECT_EQ(data_file_read(&file, &byte, 1), 0u);
        EXPECT_EQ(data_file_getc(&file), EOF);
        data_file_close(&file);
    }

    // Seeks reach the length and no further; one past it leaves nothing to read.
    data_file file;
    ASSERT_EQ(data_file_open(&file, tree.path("growing").c_str(), "rb"), 1);
    const uint64_t length = data_file_length(&file);
    file_append(tree.path("growing"), "tail");
    EXPECT_EQ(data_file_seek(&file, length), 0);
    EXPECT_EQ(data_file_getc(&file), EOF);
    EXPECT_EQ(data_file_seek(&file, 0), 0);
    EXPECT_EQ(data_file_getc(&file), 't');
    EXPECT_EQ(data_file_seek(&file, length + 1), 1);
    EXPECT_EQ(data_file_getc(&file), EOF);
    data_file_close(&file);
    EXPECT_EQ(file.file, nullptr);
    data_file_close(&file);  // a closed handle closes again as nothing
    char byte = 0;
    EXPECT_EQ(data_file_read(&file, &byte, 1), 0u);
    EXPECT_EQ(data_file_seek(&file, 0), 1);
}

// Text mode (the Windows program's "r") reads each CR LF as LF in reads of any size and
// byte by byte alike, and never takes the LF just past the length for a CR at its end.
TEST(DataFileBound, TextModeFoldsLineEndsWithinTheLength) {
    std::string bytes = "a\r\nb\r\r\n\rc\r\n\r\nd\r";
    const std::string folded = "a\nb\r\n\rc\n\nd\r";
    const size_t length = bytes.size();
    bytes += "\nbeyond";
    const auto opened = [&] {
        return data_file{fmemopen(&bytes[0], bytes.size(), "rb"), length, 0, 1, 0, 0, {}};
    };
    for (size_t chunk = 1; chunk <= length + 1; ++chunk) {
        data_file file = opened();
        ASSERT_NE(file.file, nullptr);
        std::string out;
        std::string block(chunk, '\0');
        for (size_t got; (got = data_file_read(&file, &block[0], chunk)) > 0;) out.append(block, 0, got);
        EXPECT_EQ(out, folded) << "reads of " << chunk;
        data_file_close(&file);
    }
    data_file file = opened();
    std::string out;
    for (int c; (c = data_file_getc(&file)) != EOF;) out += static_cast<char>(c);
    EXPECT_EQ(out, folded);
    data_file_close(&file);
}

// A kernel file reports no length: it opens, holds nothing and copies as empty, even
// where it has text to give (a process's environment) or would give without end (the
// page map, 8 bytes for each page of the address space).
TEST(DataFileBound, KernelFilesOfNoLengthReadAsEmpty) {
    temp_tree tree;
    kernel_file environment("KEY=value\n" + content);
    ASSERT_FALSE(environment.path.empty());
    // Read to its end, it gives the bytes.
    std::string held;
    FILE* f = fopen(environment.path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    for (int c; (c = fgetc(f)) != EOF;) held += static_cast<char>(c);
    fclose(f);
    ASSERT_EQ(held, "KEY=value\n" + content + std::string(1, '\0'));
    for (const std::string& path : {environment.path, std::string("/proc/self/pagemap"),
                                    std::string("/proc/self/maps")}) {
        SCOPED_TRACE(path);
        // A read past the length of the page map would never end.
        const step_deadline deadline("reading " + path);
        for (const auto& way : reading_ways) {
            data_file file;
            ASSERT_EQ(data_file_open(&file, path.c_str(), "rb"), 1);
            EXPECT_EQ(data_file_length(&file), 0u);
            const std::string read = way.read(&file);
            EXPECT_TRUE(read.empty() || read == "seek failed") << way.name;
            data_file_close(&file);
        }
        EXPECT_EQ(file_exists(path.c_str()), 1);
        EXPECT_EQ(file_has_data(path.c_str()), 0);
        remove(tree.path("target").c_str());
        EXPECT_EQ(file_copy(path.c_str(), tree.path("target").c_str()), 1);
        EXPECT_EQ(file_read(tree.path("target")), "");
    }
    tree.write("plain", content);
    tree.write("empty", "");
    EXPECT_EQ(file_has_data(tree.path("plain").c_str()), 1);
    EXPECT_EQ(file_has_data(tree.path("empty").c_str()), 0);
    EXPECT_EQ(file_has_data(tree.path("missing").c_str()), 0);
}

// There is no cap on the length: a file of some megabytes is copied whole.
TEST(DataFileBound, AFileOfMegabytesIsReadWhole) {
    temp_tree tree;
    std::string bytes(9 << 20, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    tree.write("large", bytes);
    data_file file;
    ASSERT_EQ(data_file_open(&file, tree.path("large").c_str(), "rb"), 1);
    EXPECT_EQ(data_file_length(&file), bytes.size());
    data_file_close(&file);
    file_copy(tree.path("large").c_str(), tree.path("copy").c_str());
    EXPECT_TRUE(file_read(tree.path("copy")) == bytes);
}
