// The real engine steered through engine.in to load the same model into the same slot,
// and to build the same shader pair into the same slot, hundreds of times: its resident
// memory must stay where it was after the first reloads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model_fixtures.h"
#include "support/test_support.h"

namespace {

// VmRSS of the process in kB, -1 when it cannot be read.
long resident_kb(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return -1;
    long kb = -1;
    char line[256];
    while (fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    fclose(f);
    return kb;
}

}  // namespace

TEST(ReloadMemoryEndToEnd, RepeatedModelAndShaderReloadsKeepMemoryFlat) {
    temp_tree tree;
    // A small mesh, then a large one: the last mesh of a model is what a reload used to
    // leave behind in the pool.
    tree.write("DATA/glm/reload.glm", glm_mesh(40, 1.0f) + glm_mesh(4000, 2.0f));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // In the sanitizer build freed blocks wait in a quarantine of up to 256 MB before they
    // are reused, which reads as growth here; the engine started below keeps none.
    const char* sanitizer = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(sanitizer ? sanitizer : "") + ":quarantine_size_mb=0").c_str(), 1);

    engine_process engine;
    ASSERT_TRUE(engine.start(tree.bin()));
    const std::string bin = tree.bin();
    const std::string model = "BA\n..\\DATA\\glm\\reload.glm\n500\n";
    const std::string shader = "IC\nvcells.vs\nvcells.ps\n50\n";

    constexpr int warm_up = 20, reloads = 220;
    long settled = -1;
    for (int round = 1; round <= reloads; ++round) {
        ASSERT_TRUE(request_send(engine, bin, model)) << "reload " << round << "\n" << engine.output;
        ASSERT_TRUE(request_send(engine, bin, shader)) << "reload " << round << "\n" << engine.output;
        if (round == warm_up) settled = resident_kb(engine.pid);
    }
    const long last = resident_kb(engine.pid);
    ASSERT_GT(settled, 0);
    ASSERT_GT(last, 0);
    const long grown = last - settled;
    std::printf("resident after reload %d: %ld kB, after reload %d: %ld kB (%+ld kB)\n", warm_up, settled,
                reloads, last, grown);
    EXPECT_LT(grown, 8 * 1024) << "kB over " << reloads - warm_up << " reloads";

    // The slot holds the model after all: a probe stepping into its column meets it, and
    // meets nothing in an empty slot.
    ASSERT_TRUE(request_send(engine, bin, "MA\n500\n0\n0\n0\n"));
    for (const char* slot : {"500", "501"}) {
        ASSERT_TRUE(request_send(engine, bin, std::string("DC\n") + slot + "\n1.5\n10\n-1.5\n0\n0\n0\n0\n1\n5\n0\n"));
        EXPECT_EQ(file_read(bin + "/engine.out"), std::string(slot) == "500" ? "1\n" : "0\n") << slot;
    }

    EXPECT_EQ(program_end_by_la(engine, bin, "\n"), 0);
}
