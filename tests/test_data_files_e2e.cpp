// The real engine, steered through engine.in, given data names that are no files:
// devices (/dev/zero, /dev/urandom, /dev/null, /dev/tty and the serial port where there
// is one), named pipes without a writer in place of a texture and a model of the data
// tree, and folders. Every model, texture, shader and music request with such a name
// must be taken like a request for a missing file, the request deleted and the next one
// answered right, and LA must still end the program with status 0.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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
