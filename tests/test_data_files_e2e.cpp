// The real engine, steered through engine.in, given data names that are no files:
// devices (/dev/zero, /dev/urandom, /dev/null, /dev/tty and the serial port where there
// is one), named pipes without a writer in place of a texture and a model of the data
// tree, and folders. Every model, texture, shader and music request with such a name
// must be taken like a request for a missing file, the request deleted and the next one
// answered right, and LA must still end the program with status 0. A folder or a pipe
// under engine.in itself is no request, and the wait for one goes on past it; nor is an
// engine.in that its writer still holds open, until the writer closes it.
//
// Then the files the engine writes and deletes itself: models and frames expanded from
// .pak, its work files beside them, engine.in and ostavin.log. What the outside program
// puts under one of those names, before or while the engine works on it, stays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fat_disk_fixture.h"
#include "gzip_step_fixture.h"
#include "nonregular_file_fixtures.h"
#include "small_disk_fixture.h"
#include "support/test_support.h"
#include "tools/data_tree.h"

namespace {

// The question whether the models of slots 700 and 701 touch.
const std::string touching = "TA\n700\n701\n";

// Starts the engine in the tree and, once the scene is set up, puts one model into
// slots 700 and 701 at one point: they touch as long as slot 701 keeps its model.
void engine_with_two_models(engine_process& engine, const temp_tree& tree) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(engine.start(tree.bin()));
    ASSERT_TRUE(loading_finished(engine, tree.bin())) << engine.output;
    for (const char* request : {"BA\nmuzs_1.glm\n700\n", "BA\nmuzs_1.glm\n701\n", "MA\n700\n0\n0\n0\n",
                                "MA\n701\n0\n0\n0\n"})
        ASSERT_TRUE(request_send(engine, tree.bin(), request)) << request;
    ASSERT_EQ(query_answer(engine, tree.bin(), touching), "1\n");
}

// The gzip form of the file at `path`, as this machine's gzip packs it.
std::string gzip_of(const std::string& path) { return command_output("gzip -9 -c -- " + shell_word(path)); }

// Whether the file at `path` (a link followed) stands for `bytes`: holds them, or holds
// them packed by gzip. A mismatch is told by lengths rather than by the bytes.
testing::AssertionResult stands_for(const std::string& path, const std::string& bytes) {
    if (!name_there(path)) return testing::AssertionFailure() << path << " is gone";
    std::string content = file_read(path);
    if (content.compare(0, 2, "\x1f\x8b") == 0) content = command_output("gzip -dc -- " + shell_word(path));
    if (content == bytes) return testing::AssertionSuccess();
    return testing::AssertionFailure() << path << " stands for " << content.size() << " bytes, not the "
                                       << bytes.size() << " expected";
}

// The engine started with `gzip` first on its command path; the test's own environment
// is as before once the engine runs.
void engine_with_gzip(engine_process& engine, const temp_tree& tree, const gzip_with_steps& gzip) {
    ASSERT_FALSE(gzip.real.empty()) << "no gzip on the command path";
    const auto scope = gzip.on_path();
    engine_with_two_models(engine, tree);
}

}  // namespace

TEST(DataFilesEndToEnd, NamesOfDevicesPipesAndFoldersAreMissingFiles) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    // Pipes with no writer where the show's title card and its meteor model are, and in
    // the shader and audio folders: opening one for reading would wait for good.
    for (const char* pipe : {"DATA/tex/sz1.tga", "DATA/glm/meteor.glm", "DATA/shd/pipe.vs", "DATA/aud/pipe.ogg"}) {
        remove(tree.path(pipe).c_str());
        ASSERT_TRUE(nonregular_files::lone_pipe(tree.path(pipe))) << pipe;
    }
    for (const char* folder : {"DATA/glm/folder.glm", "DATA/tex/folder.tga", "DATA/aud/folder.ogg"})
        ASSERT_TRUE(nonregular_files::folder(tree.path(folder))) << folder;

    engine_process engine;
    engine_with_two_models(engine, tree);
    if (HasFatalFailure()) return;
    const std::string bin = tree.bin();

    std::vector<std::string> names = device_paths();
    std::vector<std::string> requests;
    for (const std::string& device : names) {
        requests.push_back("BA\n" + device + "\n701\n");
        requests.push_back("OC\n" + device + "\n");
        requests.push_back("QC\n" + device + "\n2\n5\n");
        requests.push_back("HB\n700\n1\n" + device + "\n");
        requests.push_back("IC\n" + device + "\n" + device + "\n6\n");
        requests.push_back("DA\n" + device + "\n1\n");
    }
    for (const char* request : {
             "BA\nmeteor.glm\n701\n",
             "BA\n..\\DATA\\glm\\meteor.glm\n701\n",
             "BA\nfolder.glm\n701\n",
             "BA\n..\\DATA\\glm\n701\n",
             "OC\nsz1.tga\n",
             "OC\n..\\DATA\\tex\\sz1.tga\n",
             "OC\nfolder.tga\n",
             "IB\n700\n1\nsz1.tga\n",
             "IC\n..\\DATA\\shd\\pipe.vs\n..\\DATA\\shd\\dof.ps\n6\n",
             "IC\n..\\DATA\\shd\n..\\DATA\\shd\n6\n",
             "DA\npipe.ogg\n1\n",
             "DA\npipe.mp3\n1\n",
             "DA\n..\\DATA\\aud\\pipe.ogg\n1\n",
             "DA\nfolder.ogg\n1\n",
         })
        requests.push_back(request);

    requests_change_nothing(engine, bin, requests, touching, "\n");

    // LA ends the program with status 0.
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);
    // The pipes are still pipes: nothing was packed, renamed or written over them.
    for (const char* pipe : {"DATA/tex/sz1.tga", "DATA/glm/meteor.glm", "DATA/shd/pipe.vs", "DATA/aud/pipe.ogg"}) {
        struct stat info;
        ASSERT_EQ(lstat(tree.path(pipe).c_str(), &info), 0) << pipe;
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << pipe;
    }
}

namespace {

// How often the program's main thread has gone to sleep of its own accord
// (/proc/PID/task/PID/status); -1 when that cannot be read.
long main_thread_sleeps(pid_t pid) {
    const std::string status = file_read("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    const std::string key = "\nvoluntary_ctxt_switches:";
    const size_t at = status.find(key);
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + key.size(), nullptr, 10);
}

// Whether the program's main thread is in a pause now (nanosleep, as
// /proc/PID/task/PID/syscall shows): in the wait for a request, the only place where it
// pauses.
bool main_thread_pausing(pid_t pid) {
    const std::string call = file_read("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/syscall");
    if (call.empty() || call[0] < '0' || call[0] > '9') return false;
    const long number = std::strtol(call.c_str(), nullptr, 10);
    return number == SYS_clock_nanosleep || number == SYS_nanosleep;
}

}  // namespace

// While the program waits for a request (KA 0), a folder and a pipe under engine.in are
// no request: each stays as it is while the wait goes on, drawing no frame (the frames of
// an animated model expanded from .pak, which each frame deletes one by one, stay), and
// the request that takes its place once it is gone is answered. The wait pauses between
// its looks at engine.in and looks right after each pause: once its thread has been seen
// in a pause after the thing was put there, and later in another pause, the wait has
// looked past it.
TEST(DataFilesEndToEnd, AFolderOrPipeUnderTheRequestNameIsNoRequestInTheWait) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    const std::string glm = tree.path("DATA/glm/");
    for (const std::string suffix : {"", ".0", ".1", ".2", ".3", ".4", ".5", ".6"})
        tree.write("DATA/glm/dance.glm" + suffix + ".pak", gzip_of(glm + "muzs_1.glm" + suffix));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine_process engine;
    ASSERT_TRUE(engine.start(tree.bin()));
    ASSERT_TRUE(loading_finished(engine, tree.bin())) << engine.output;
    const std::string bin = tree.bin();
    ASSERT_NO_FATAL_FAILURE(request_wait_shown(engine, bin, "\n"));
    // Slot 590 keeps the frames of its model listed, to go one a frame.
    ASSERT_TRUE(request_send(engine, bin, "BA\ndance.glm\n590\n")) << engine.output;
    const std::string in = bin + "/engine.in";
    const struct {
        const char* what;
        bool (*make)(const std::string& path);
        bool (*stands)(mode_t mode);
        const char* distance;
    } cases[] = {
        {"a folder", nonregular_files::folder, [](mode_t mode) { return S_ISDIR(mode); }, "3"},
        {"a pipe", nonregular_files::lone_pipe, [](mode_t mode) { return S_ISFIFO(mode); }, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The frame of the last request is over once the wait pauses.
        ASSERT_TRUE(engine.wait_until([&] { return main_thread_pausing(engine.pid); },
                                      "the program did not wait for the next request"));
        const std::vector<std::string> expanded = names_sorted(glm);
        ASSERT_TRUE(name_there(glm + "dance.glm.6")) << "no expanded frame left to tell a frame by";
        ASSERT_TRUE(c.make(in));
        long sleeps = -1;  // before the first pause seen
        ASSERT_TRUE(engine.wait_until(
            [&] {
                const long now = main_thread_sleeps(engine.pid);
                if (now < 0 || !main_thread_pausing(engine.pid)) return false;
                if (sleeps < 0) sleeps = now;
                return now >= sleeps + 2;
            },
            "the program did not wait on with engine.in there"));
        struct stat info;
        ASSERT_EQ(lstat(in.c_str(), &info), 0) << "engine.in was removed";
        EXPECT_TRUE(c.stands(info.st_mode)) << "engine.in was replaced";
        EXPECT_EQ(names_sorted(glm), expanded) << "frames were drawn in the wait";
        ASSERT_EQ(std::remove(in.c_str()), 0);
        EXPECT_EQ(query_answer(engine, bin, "DB\n0\n0\n0\n" + std::string(c.distance) + "\n0\n0\n"),
                  std::string(c.distance) + ".000000\n");
    }
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);
}

namespace {

// Counts the opens of one file through inotify: with the test's own writer open before
// the count starts, each open is the program looking at the file.
struct file_opens {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    long count = 0;

    explicit file_opens(const std::string& path) {
        if (fd >= 0 && inotify_add_watch(fd, path.c_str(), IN_OPEN) < 0) {
            close(fd);
            fd = -1;
        }
    }
    ~file_opens() {
        if (fd >= 0) close(fd);
    }
    // The opens counted so far.
    long now() {
        alignas(inotify_event) char events[4096];
        for (ssize_t got; fd >= 0 && (got = read(fd, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->mask & IN_OPEN) ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }
};

}  // namespace

// The two ways the program takes requests, each with a distance question of its own:
// once a frame in the show, and in the request wait.
struct poll_mode_case {
    const char* where;
    const char* mode;  // the request that puts the program there
    const char* distance;
};
const poll_mode_case poll_modes[] = {
    {"in the show", "KA\n1\n", "3"},
    {"in the request wait", "KA\n0\n", "4"},
};

// A peer that writes engine.in in place: it creates it and holds it open, empty, while
// the program looks at it again and again (in the show once a frame, in the request
// wait once a pause), then writes a distance question in two halves, the program
// looking at it between them, and closes it. The program takes nothing while the file is
// held and answers the whole question once it is closed.
TEST(DataFilesEndToEnd, ARequestItsWriterHoldsOpenIsReadWholeOnceClosed) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine_process engine;
    ASSERT_TRUE(engine.start(tree.bin()));
    ASSERT_TRUE(loading_finished(engine, tree.bin())) << engine.output;
    const std::string bin = tree.bin();
    const std::string in = bin + "/engine.in";
    for (const auto& c : poll_modes) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(request_send(engine, bin, c.mode)) << engine.output;
        const int writer = open(in.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(writer, 0);
        file_opens opens(in);
        ASSERT_GE(opens.fd, 0);
        const std::string halves[] = {"DB\n0\n0\n", "0\n" + std::string(c.distance) + "\n0\n0\n"};
        for (const std::string& half : halves) {
            // Five more looks, or the name gone: a program that took the file does not
            // look at it again.
            const long from = opens.now();
            ASSERT_TRUE(engine.wait_until([&] { return opens.now() >= from + 5 || !name_there(in); },
                                          "the program did not look at the held engine.in again"));
            ASSERT_TRUE(name_there(in)) << "the program took engine.in while it was written";
            ASSERT_EQ(write(writer, half.data(), half.size()), static_cast<ssize_t>(half.size()));
        }
        close(writer);
        ASSERT_TRUE(engine.wait_for_file_gone(in)) << engine.output;
        EXPECT_EQ(file_read(bin + "/engine.out"), std::string(c.distance) + ".000000\n");
    }
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);
}

// A pipe without a reader under engine.out: the program neither opens it (which would
// wait for good) nor removes it, and keeps the question in engine.in while it looks on,
// in the show and in the request wait alike; once the pipe is gone it answers. LA sent
// while a pipe stands there and a question waits still ends the program.
TEST(DataFilesEndToEnd, APipeUnderTheAnswerNameHoldsTheQuestionAndHangsNothing) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine_process engine;
    ASSERT_TRUE(engine.start(tree.bin()));
    ASSERT_TRUE(loading_finished(engine, tree.bin())) << engine.output;
    const std::string bin = tree.bin();
    const std::string in = bin + "/engine.in";
    const std::string out = bin + "/engine.out";
    const auto question_put = [&](const std::string& distance) {
        tree.write("bin/question", "DB\n0\n0\n0\n" + distance + "\n0\n0\n");
        return rename((bin + "/question").c_str(), in.c_str()) == 0;
    };
    for (const auto& c : poll_modes) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(request_send(engine, bin, c.mode)) << engine.output;
        std::remove(out.c_str());
        ASSERT_TRUE(nonregular_files::lone_pipe(out));
        ASSERT_TRUE(question_put(c.distance));
        file_opens opens(in);
        ASSERT_GE(opens.fd, 0);
        // Five looks more at the question that ran: a program that waits in the pipe's
        // open looks no more.
        ASSERT_TRUE(engine.wait_until([&] { return opens.now() >= 5 || !name_there(in); },
                                      "the program did not look at engine.in again"));
        ASSERT_TRUE(name_there(in)) << "the question went without its answer";
        struct stat info;
        EXPECT_TRUE(lstat(out.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << "the pipe was removed";
        ASSERT_EQ(std::remove(out.c_str()), 0);
        ASSERT_TRUE(engine.wait_for_file_gone(in)) << engine.output;
        EXPECT_EQ(file_read(out), std::string(c.distance) + ".000000\n");
    }
    ASSERT_TRUE(request_send(engine, bin, "KA\n1\n")) << engine.output;
    std::remove(out.c_str());
    ASSERT_TRUE(nonregular_files::lone_pipe(out));
    ASSERT_TRUE(question_put("5"));
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);
}

// Data files read no further than their length at the open: a model that another
// program is still lengthening loads as it was when the engine opened it, and names of
// kernel files that report no length (the page map would give 8 bytes for each page of
// the address space, the kernel log waits in a read) read as empty files. Each request
// is answered while the writer still runs, the next questions are answered right, and
// LA still ends the program with status 0.
TEST(DataFilesEndToEnd, GrowingAndKernelFilesAreReadToTheirLengthAtTheOpen) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    tree.write("DATA/glm/growing.glm", file_read(tree.path("DATA/glm/muzs_1.glm")));
    file_writer writer;
    ASSERT_TRUE(writer.start(tree.path("DATA/glm/growing.glm")));

    engine_process engine;
    engine_with_two_models(engine, tree);
    if (HasFatalFailure()) return;
    const std::string bin = tree.bin();

    // The growing model takes slot 701 with the model it began with: the two still touch.
    ASSERT_TRUE(writer.grow());
    ASSERT_TRUE(request_send(engine, bin, "BA\ngrowing.glm\n701\n")) << engine.output;
    ASSERT_TRUE(request_send(engine, bin, "MA\n701\n0\n0\n0\n"));
    EXPECT_EQ(query_answer(engine, bin, touching), "1\n");
    EXPECT_TRUE(writer.running());

    std::vector<std::string> requests;
    std::vector<std::string> kernel_files = {"/proc/self/pagemap", "/proc/self/maps"};
    // The kernel log is named only where this test may open it; the engine must not
    // read it.
    if (kernel_log_openable())
        kernel_files.push_back("/proc/kmsg");
    else
        printf("/proc/kmsg is not asked for: this test may not open it\n");
    for (const std::string& name : kernel_files) {
        requests.push_back("BA\n" + name + "\n702\n");
        requests.push_back("OC\n" + name + "\n");
        requests.push_back("IC\n" + name + "\n" + name + "\n6\n");
        requests.push_back("DA\n" + name + "\n1\n");
    }
    requests_change_nothing(engine, bin, requests, touching, "\n");
    EXPECT_TRUE(writer.running());
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);
}

// A .pak that is a link to a model outside the data tree, raw or gzip, loads, and the
// model outside keeps every byte. A .pak that is a link to the page map, a kernel file
// of no length that would give bytes without end, is answered at once and leaves
// nothing of size in the tree.
TEST(DataFilesEndToEnd, LinkedPaksLoadAndTheFilesOutsideStayAsTheyWere) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    const std::string model = file_read(tree.path("DATA/glm/muzs_1.glm"));
    tree.write("outside/raw.glm", model);
    tree.write("outside/packed.glm", model);
    ASSERT_EQ(std::system(("gzip -9 '" + tree.path("outside/packed.glm") + "'").c_str()), 0);
    const std::string packed = file_read(tree.path("outside/packed.glm.gz"));
    for (const auto& [pak, target] : std::vector<std::pair<const char*, std::string>>{
             {"DATA/glm/raw link.glm.pak", tree.path("outside/raw.glm")},
             {"DATA/glm/packed_link.glm.pak", tree.path("outside/packed.glm.gz")},
             {"DATA/glm/pagemap.glm.pak", "/proc/self/pagemap"},
         })
        ASSERT_TRUE(nonregular_files::link(tree.path(pak), target)) << pak;
    const std::vector<std::string> before = names_in(tree.path("DATA/glm"));

    engine_process engine;
    engine_with_two_models(engine, tree);
    if (HasFatalFailure()) return;
    const std::string bin = tree.bin();
    // Each into a slot of its own, which touches slot 700 only once it holds a model.
    for (const char* request : {"BA\nraw link.glm\n702\n", "BA\npacked_link.glm\n703\n"}) {
        SCOPED_TRACE(request);
        const std::string slot = std::string(request).substr(std::string(request).size() - 4, 3);
        ASSERT_TRUE(request_send(engine, bin, request));
        ASSERT_TRUE(request_send(engine, bin, "MA\n" + slot + "\n0\n0\n0\n"));
        EXPECT_EQ(query_answer(engine, bin, "TA\n700\n" + slot + "\n"), "1\n") << "the linked model did not load";
    }
    requests_change_nothing(engine, bin, {"BA\npagemap.glm\n701\n"}, touching, "\n");
    EXPECT_LT(bytes_added(tree.path("DATA/glm"), before), 64u * 1024) << "the page map was written into the tree";
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);

    EXPECT_TRUE(file_read(tree.path("outside/raw.glm")) == model) << "the raw model outside was changed";
    EXPECT_TRUE(file_read(tree.path("outside/packed.glm.gz")) == packed) << "the packed model outside was changed";
}

// The disks the whole tree is played on: FAT through FUSE (a USB stick), a tmpfs, and
// the disk of the test's own folder.
enum class tree_disk { fat, tmpfs, test_folder };

const char* const tree_disk_names[] = {"fat", "tmpfs", "test_folder"};

void PrintTo(tree_disk disk, std::ostream* out) { *out << tree_disk_names[static_cast<int>(disk)]; }

class TheWholeTreeOnEachDisk : public testing::TestWithParam<tree_disk> {};

// The whole tree on a disk, the working folder too: requests are read whole and
// answered, a raw and a gzip .pak there load again and again, and after LA, which ends
// the program with status 0, neither work files nor expanded models are left; the raw
// .pak is packed in place, the gzip one stays as it was. A disk that cannot be mounted
// here (not root) skips its case.
TEST_P(TheWholeTreeOnEachDisk, IsSteeredAndLeavesNothingBehind) {
    temp_tree tree;
    const std::string folder = tree.path("disk");
    std::unique_ptr<fat_disk> fat;
    std::unique_ptr<small_disk> tmpfs;
    switch (GetParam()) {
        case tree_disk::fat:
            fat = std::make_unique<fat_disk>(folder, 64);
            if (!fat->mounted()) GTEST_SKIP() << fat->why();
            break;
        case tree_disk::tmpfs:
            tmpfs = std::make_unique<small_disk>(folder, "size=256m");
            if (!tmpfs->mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
            break;
        case tree_disk::test_folder:
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            break;
    }
    ASSERT_EQ(data_tree_write(folder, DATA_TREE_SHADER_SOURCE_DIR), 0);
    ASSERT_EQ(mkdir((folder + "/bin").c_str(), 0755), 0);
    const std::string glm = folder + "/DATA/glm/";
    const std::string model = file_read(glm + "muzs_1.glm");
    tree.write("disk/DATA/glm/r.glm.pak", model);
    const std::string packed = gzip_of(glm + "muzs_1.glm");
    tree.write("disk/DATA/glm/g.glm.pak", packed);
    const std::vector<std::string> before = names_sorted(glm);

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine_process engine;
    const std::string bin = folder + "/bin";
    ASSERT_TRUE(engine.start(bin));
    ASSERT_TRUE(loading_finished(engine, bin)) << engine.output;
    for (const auto& [question, distance] : std::vector<std::pair<std::string, std::string>>{
             {"DB\n0\n0\n0\n3\n0\n4\n", "5.000000\n"}, {"DB\n1\n1\n1\n1\n1\n13\n", "12.000000\n"}})
        EXPECT_EQ(query_answer(engine, bin, question), distance) << question;
    ASSERT_TRUE(request_send(engine, bin, "BA\nmuzs_1.glm\n700\n"));
    ASSERT_TRUE(request_send(engine, bin, "MA\n700\n0\n0\n0\n"));
    for (int slot = 702; slot < 714; ++slot) {
        const std::string name = slot % 2 ? "g.glm" : "r.glm";
        SCOPED_TRACE(name + " into slot " + std::to_string(slot));
        const std::string at = std::to_string(slot);
        ASSERT_TRUE(request_send(engine, bin, "BA\n" + name + "\n" + at + "\n"));
        ASSERT_TRUE(request_send(engine, bin, "MA\n" + at + "\n0\n0\n0\n"));
        EXPECT_EQ(query_answer(engine, bin, "TA\n700\n" + at + "\n"), "1\n") << "the model did not load";
    }
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);
    EXPECT_EQ(names_sorted(glm), before);
    EXPECT_EQ(work_files_under(folder), std::vector<std::string>{});
    EXPECT_TRUE(stands_for(glm + "r.glm.pak", model));
    EXPECT_EQ(file_read(glm + "r.glm.pak").substr(0, 2), "\x1f\x8b") << "the raw .pak was not packed in place";
    EXPECT_TRUE(file_read(glm + "g.glm.pak") == packed) << "the gzip .pak was changed";
}

std::string tree_disk_name(const testing::TestParamInfo<tree_disk>& info) {
    return tree_disk_names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Disks, TheWholeTreeOnEachDisk,
                         testing::Values(tree_disk::fat, tree_disk::tmpfs, tree_disk::test_folder), tree_disk_name);

// An answer that the full disk of the run folder cannot hold leaves no engine.out, not
// even an empty one, for a peer to take as the answer; once there is room again the next
// one is answered right.
TEST(DataFilesEndToEnd, AnAnswerIntoAFullDiskLeavesNoAnswerFile) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    small_disk disk(tree.path("small"));
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine_process engine;
    ASSERT_TRUE(engine.start(disk.folder));
    ASSERT_TRUE(loading_finished(engine, disk.folder)) << engine.output;

    // The request is in place before the disk fills: a rename needs no room. The older
    // answer goes first, since the answer would take the room it frees.
    const std::string question = "ZA\n1211\n";
    tree.write("small/question", question);
    ASSERT_EQ(remove(tree.path("small/engine.out").c_str()), 0);
    ASSERT_TRUE(disk.fill());
    ASSERT_EQ(rename(tree.path("small/question").c_str(), tree.path("small/engine.in").c_str()), 0);
    ASSERT_TRUE(engine.wait_for_file_gone(tree.path("small/engine.in"))) << engine.output;
    EXPECT_FALSE(tree.exists("small/engine.out")) << "an answer that did not fit was left";

    ASSERT_TRUE(disk.make_room());
    EXPECT_EQ(query_answer(engine, disk.folder, question), "10.000000\n1.200000\n10.000000\n");
    EXPECT_EQ(program_end_by_la(engine, disk.folder, "\n"), 0);
}

// A model shipped as .pak loads whatever its form: gzip, gzip with bytes after its
// stream (gzip ends with its warning status 2 then, its output written), or raw, which
// is packed in place first. A .pak that gzip cannot expand (cut short, or with a wrong
// check sum) loads nothing, as a missing model would, and leaves no work file of the
// engine behind. After LA the expanded models are gone, the gzip .pak files are as they
// were, the raw one holds its model packed, and no work file is left in the tree.
TEST(DataFilesEndToEnd, PackedModelsLoadInEachFormAndFailedExpansionsLeaveNoWorkFiles) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    const std::string glm = tree.path("DATA/glm/");
    const std::string model = file_read(glm + "muzs_1.glm");
    const std::string packed = gzip_of(glm + "muzs_1.glm");
    ASSERT_GT(packed.size(), 64u);
    std::string wrong_sum = packed;
    wrong_sum[wrong_sum.size() - 8] ^= 0x5A;  // the CRC-32 of the trailer
    struct pak_case {
        const char* what;
        const char* model;
        std::string pak;
        bool loads;
    };
    const pak_case cases[] = {
        {"gzip", "packed.glm", packed, true},
        {"gzip with bytes after its stream", "trailing.glm", packed + "bytes after the stream\n", true},
        {"raw", "raw.glm", model, true},
        {"gzip cut short", "cut.glm", packed.substr(0, packed.size() / 2), false},
        {"gzip with a wrong check sum", "sum.glm", wrong_sum, false},
    };
    for (const auto& c : cases) tree.write("DATA/glm/" + std::string(c.model) + ".pak", c.pak);

    engine_process engine;
    engine_with_two_models(engine, tree);
    if (HasFatalFailure()) return;
    const std::string bin = tree.bin();
    int slot = 702;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string object = std::to_string(slot++);
        ASSERT_TRUE(request_send(engine, bin, "BA\n" + std::string(c.model) + "\n" + object + "\n")) << engine.output;
        ASSERT_TRUE(request_send(engine, bin, "MA\n" + object + "\n0\n0\n0\n"));
        EXPECT_EQ(query_answer(engine, bin, "TA\n700\n" + object + "\n"), c.loads ? "1\n" : "0\n")
            << (c.loads ? "the model did not load" : "a model loaded from a .pak gzip could not expand");
        EXPECT_EQ(work_files_under(tree.path("DATA")), std::vector<std::string>{});
        if (!c.loads) {
            EXPECT_FALSE(name_there(glm + c.model)) << "a failed expansion left the model's name";
        }
    }
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(name_there(glm + c.model)) << "the expanded model was left after LA";
        const std::string pak = file_read(glm + c.model + ".pak");
        if (c.pak == model) {
            EXPECT_EQ(pak.compare(0, 2, "\x1f\x8b"), 0) << "the raw .pak was not packed in place";
            EXPECT_TRUE(stands_for(glm + c.model + ".pak", model));
        } else {
            EXPECT_TRUE(pak == c.pak) << "the .pak was changed";
        }
    }
    EXPECT_EQ(work_files_under(tree.path("DATA")), std::vector<std::string>{});
}

// While the program waits for requests (KA 0) no frame runs but the one of each request,
// and each frame deletes one expanded file, the oldest: the frames of an animated model
// expanded from .pak stay listed, to be deleted later, the rest at LA. Each goes only
// while its name still holds the file the engine wrote. Frames the outside program has
// written over, replaced, or turned into a link to a file outside the tree meanwhile
// stay as it left them, and the file outside too; the engine's own frames go.
TEST(DataFilesEndToEnd, ExpandedFramesTheOutsideProgramReplacedStayAfterTheEnd) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    const std::string glm = tree.path("DATA/glm/");
    // The dance model and its seven frames, packed under a name of their own.
    ASSERT_TRUE(name_there(glm + "muzs_1.glm.6"));
    ASSERT_FALSE(name_there(glm + "muzs_1.glm.7"));
    std::vector<std::pair<std::string, std::string>> expanded;  // name, bytes
    for (const std::string suffix : {"", ".0", ".1", ".2", ".3", ".4", ".5", ".6"}) {
        expanded.emplace_back("dance.glm" + suffix, file_read(glm + "muzs_1.glm" + suffix));
        tree.write("DATA/glm/dance.glm" + suffix + ".pak", gzip_of(glm + "muzs_1.glm" + suffix));
    }
    const std::string own = "the outside program's own frame\n";
    const std::string elsewhere = "a file outside the data tree\n";
    tree.write("outside/frame", own);
    tree.write("outside/linked", elsewhere);
    const std::string linked = tree.path("outside/linked");
    struct replacement {
        const char* what;
        const char* frame;
        std::function<bool(const std::string&)> put;
        std::string bytes;  // what the name stands for after LA
    };
    const replacement replacements[] = {
        {"written over in place", "dance.glm.4",
         [&](const std::string& path) {
             FILE* file = fopen(path.c_str(), "r+b");
             if (!file) return false;
             const bool written = fwrite(own.data(), 1, own.size(), file) == own.size();
             return fclose(file) == 0 && written && truncate(path.c_str(), static_cast<off_t>(own.size())) == 0;
         },
         own},
        {"a file renamed onto it", "dance.glm.5",
         [&](const std::string& path) { return rename(tree.path("outside/frame").c_str(), path.c_str()) == 0; }, own},
        {"a link to a file outside the tree", "dance.glm.6",
         [&](const std::string& path) {
             return remove(path.c_str()) == 0 && symlink(linked.c_str(), path.c_str()) == 0;
         },
         elsewhere},
    };

    engine_process engine;
    engine_with_two_models(engine, tree);
    if (HasFatalFailure()) return;
    const std::string bin = tree.bin();
    ASSERT_TRUE(request_send(engine, bin, "KA\n0\n"));
    // Slot 590 keeps the frames of its model (animated models are 1..599).
    ASSERT_TRUE(request_send(engine, bin, "BA\ndance.glm\n590\n")) << engine.output;
    // The frame of that request may have taken the model itself; every frame is still
    // there as the engine expanded it.
    for (size_t k = 1; k < expanded.size(); ++k)
        ASSERT_TRUE(stands_for(glm + expanded[k].first, expanded[k].second)) << "not expanded, or deleted early";
    for (const auto& r : replacements) ASSERT_TRUE(r.put(glm + r.frame)) << r.what;
    // Three more requests, three more frames.
    requests_change_nothing(engine, bin, {"MA\n590\n0\n0\n0\n"}, touching, "\n");
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);

    for (const auto& r : replacements) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(stands_for(glm + r.frame, r.bytes));
    }
    struct stat info;
    EXPECT_TRUE(lstat((glm + "dance.glm.6").c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << "the link was removed";
    EXPECT_TRUE(stands_for(linked, elsewhere)) << "the file outside the tree was changed";
    for (const auto& [name, bytes] : expanded) {
        const bool replaced = std::any_of(std::begin(replacements), std::end(replacements),
                                          [&name = name](const replacement& r) { return name == r.frame; });
        if (!replaced) {
            EXPECT_FALSE(name_there(glm + name)) << name << ": the engine's own file was left";
        }
        EXPECT_TRUE(stands_for(glm + name + ".pak", bytes)) << name << ".pak was changed";
    }
    EXPECT_EQ(work_files_under(tree.path("DATA")), std::vector<std::string>{});
}

// The outside program's steps that come while the engine expands a model, each in the
// middle of it (the gzip on the engine's path takes it right after gzip's own work):
// it puts a file of its own under the model's name, it still writes the raw .pak asked
// for, or it renames its next request onto engine.in. Each stays as it left it: its
// file keeps its bytes, after LA too, while the engine's copy goes; the .pak holds every
// byte written to it (raw, or packed whole); the request is answered rather than deleted
// unread. No work file of the engine is left.
TEST(DataFilesEndToEnd, WhatTheOutsideProgramDoesWhileGzipRunsStays) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    const std::string model = file_read(tree.path("DATA/glm/muzs_1.glm"));
    const std::string packed = gzip_of(tree.path("DATA/glm/muzs_1.glm"));
    const std::string own = "the outside program's own model\n";
    const std::string first_half = model.substr(0, model.size() / 2);
    tree.write("outside/own.glm", own);
    tree.write("outside/rest", model.substr(first_half.size()));
    tree.write("outside/question", "DB\n0\n0\n0\n7\n0\n0\n");
    struct step_case {
        const char* what;
        const char* model;   // asked for by BA; DATA/glm/<model>.pak holds `pak`
        std::string pak;
        const char* option;  // the gzip call the step comes after
        std::string step;    // the outside program's step, as shell commands
        const char* file;    // a file of the tree that must stand for `bytes`, or null
        std::string bytes;
        const char* answer;  // engine.out once the request is taken, or null
    };
    const auto word = [&tree](const char* relative) { return shell_word(tree.path(relative)); };
    const step_case cases[] = {
        {"its own file under the model's name", "own.glm", packed, "-d",
         "mv -f -- " + word("outside/own.glm") + " " + word("DATA/glm/own.glm"), "DATA/glm/own.glm", own, nullptr},
        {"the rest of the raw .pak it writes", "growing.glm", first_half, "-9",
         "cat -- " + word("outside/rest") + " >> " + word("DATA/glm/growing.glm.pak"), "DATA/glm/growing.glm.pak",
         model, nullptr},
        {"its next request renamed onto engine.in", "asked.glm", packed, "-d",
         "mv -f -- " + word("outside/question") + " " + word("bin/engine.in"), nullptr, "", "7.000000\n"},
    };
    for (const auto& c : cases) tree.write("DATA/glm/" + std::string(c.model) + ".pak", c.pak);

    const gzip_with_steps gzip(tree);
    engine_process engine;
    engine_with_gzip(engine, tree, gzip);
    if (HasFatalFailure()) return;
    const std::string bin = tree.bin();
    int slot = 702;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(gzip.step_after(c.option, c.step));
        ASSERT_TRUE(request_send(engine, bin, "BA\n" + std::string(c.model) + "\n" + std::to_string(slot++) + "\n"))
            << engine.output;
        EXPECT_TRUE(gzip.step_taken(c.option)) << "no gzip " << c.option << " ran for the request";
        if (c.answer) {
            EXPECT_EQ(file_read(bin + "/engine.out"), c.answer) << "the request was not answered";
        }
        if (c.file) {
            EXPECT_TRUE(stands_for(tree.path(c.file), c.bytes));
        }
        EXPECT_EQ(work_files_under(tree.path("DATA")), std::vector<std::string>{});
    }
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file) {
            EXPECT_TRUE(stands_for(tree.path(c.file), c.bytes)) << "after LA";
        }
    }
    EXPECT_EQ(work_files_under(tree.path("DATA")), std::vector<std::string>{});
}

// engine.in and ostavin.log that are links to files outside the run folder: the engine
// removes the link (ostavin.log at the start, once the settings are read, and at the
// end; engine.in once its request is answered), never the file it leads to.
TEST(DataFilesEndToEnd, LinkedRequestAndLogFilesLeaveTheFilesOutside) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    const std::string bin = tree.bin();
    const std::vector<std::pair<std::string, std::string>> outside = {
        {tree.path("outside/log"), "the outside program's log\n"},
        {tree.path("outside/question"), "DB\n0\n0\n0\n5\n0\n0\n"},
    };
    for (const auto& [path, bytes] : outside) tree.write(path.substr(tree.root.size() + 1), bytes);
    const auto link_put = [&](const std::string& target, const std::string& name) {
        // Made beside the name and renamed onto it, so the name is whole when it appears.
        const std::string made = bin + "/" + name + ".link";
        return symlink(target.c_str(), made.c_str()) == 0 && rename(made.c_str(), (bin + "/" + name).c_str()) == 0;
    };

    ASSERT_TRUE(link_put(outside[0].first, "ostavin.log"));
    engine_process engine;
    engine_with_two_models(engine, tree);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(name_there(bin + "/ostavin.log")) << "the log was not removed at the start";

    ASSERT_TRUE(link_put(outside[1].first, "engine.in"));
    ASSERT_TRUE(engine.wait_for_file_gone(bin + "/engine.in")) << engine.output;
    EXPECT_FALSE(name_there(bin + "/engine.in"));
    EXPECT_EQ(file_read(bin + "/engine.out"), "5.000000\n");

    ASSERT_TRUE(link_put(outside[0].first, "ostavin.log"));
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);
    EXPECT_FALSE(name_there(bin + "/ostavin.log")) << "the log was not removed at the end";
    for (const auto& [path, bytes] : outside) EXPECT_TRUE(stands_for(path, bytes)) << "a file outside was changed";
}

// A raw .pak that another program still holds open for writing while BA asks for it may
// get more bytes at any time, also long after the expansion: it keeps its place, so that
// every byte written to it stays in it, after LA too. No work file is left.
TEST(DataFilesEndToEnd, ARawPakHeldOpenByItsWriterKeepsEveryByte) {
    temp_tree tree;
    ASSERT_EQ(data_tree_write(tree.root, DATA_TREE_SHADER_SOURCE_DIR), 0);
    const std::string model = file_read(tree.path("DATA/glm/muzs_1.glm"));
    const std::string pak = tree.path("DATA/glm/held.glm.pak");
    FILE* writer = fopen(pak.c_str(), "wb");
    ASSERT_NE(writer, nullptr);
    const size_t half = model.size() / 2;
    ASSERT_EQ(fwrite(model.data(), 1, half, writer), half);
    ASSERT_EQ(fflush(writer), 0);

    engine_process engine;
    engine_with_two_models(engine, tree);
    if (HasFatalFailure()) {
        fclose(writer);
        return;
    }
    const std::string bin = tree.bin();
    const bool taken = request_send(engine, bin, "BA\nheld.glm\n702\n");
    const bool written = fwrite(model.data() + half, 1, model.size() - half, writer) == model.size() - half;
    ASSERT_EQ(fclose(writer), 0);
    ASSERT_TRUE(taken) << engine.output;
    ASSERT_TRUE(written);
    EXPECT_TRUE(stands_for(pak, model));
    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);
    EXPECT_TRUE(stands_for(pak, model)) << "after LA";
    EXPECT_EQ(work_files_under(tree.path("DATA")), std::vector<std::string>{});
}
