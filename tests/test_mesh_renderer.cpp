// The mesh renderer's decisions without a GL context: the run walk (extents, verdicts,
// odd-run extension, two-texture start), the buffers way's start, the blend table, the
// cel intensity, the refresh gate, the clone chain and the TruForm plan.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/deformation.h"
#include "core/engine_state.h"
#include "graphics/gl_state.h"
#include "graphics/mesh_renderer.h"

namespace {

// Chunk verdicts by table: every chunk in `hidden` fails, all others pass. Records the
// chunks tested.
struct chunk_script {
    std::set<int64_t> hidden;
    std::vector<int64_t> tested;
};

// Matches the chunk-test callback that run_walk and buffer_walk_start take. It casts the const
// away only so it can record each call, repeats included, in call order. It returns 0 for a chunk
// in `hidden` and 1 for any other.
uint8_t scripted_test(int64_t chunk, const void* context) {
    auto* script = const_cast<chunk_script*>(static_cast<const chunk_script*>(context));
    script->tested.push_back(chunk);
    return script->hidden.count(chunk) ? 0 : 1;
}

// Appends each drawn half-open range [begin, end) to the vector passed as context, so a test sees
// runs in the order they were drawn.
void record_draw(int64_t begin, int64_t end, void* context) {
    static_cast<std::vector<run_extent>*>(context)->push_back({begin, end});
}

struct walk_result {
    int32_t run_count;
    std::vector<run_extent> drawn;
    std::vector<int64_t> tested;
    std::vector<uint8_t> verdicts;  // entries 1..run_count
    std::vector<run_extent> extents;
};

// Runs run_walk over fresh tables and copies out table entries 1..run_count. A small `capacity`
// makes the tables fill before the walk ends.
walk_result walk(int64_t first, int64_t last, uint8_t two_texture, std::set<int64_t> hidden = {},
                 int capacity = run_list_capacity) {
    chunk_script script{std::move(hidden), {}};
    walk_result w;
    // Sentinels: an entry the walk never writes keeps 0xEE or {-7, -7}, so it shows up in a failed
    // comparison.
    std::vector<uint8_t> verdicts(static_cast<size_t>(capacity), 0xEE);
    std::vector<run_extent> extents(static_cast<size_t>(capacity), run_extent{-7, -7});
    run_walk_tables tables{verdicts.data(), extents.data(), capacity};
    w.run_count = run_walk(first, last, two_texture, scripted_test, &script, record_draw, &w.drawn, tables);
    w.tested = script.tested;
    // Entry 0 is never read. `k < capacity` keeps reads inside the tables when run_count outruns
    // them, so capacity 3 yields only entries 1 and 2.
    for (int32_t k = 1; k <= w.run_count && k < capacity; ++k) {
        w.verdicts.push_back(verdicts[k]);
        w.extents.push_back(extents[k]);
    }
    return w;
}

// Counts triangles over all runs, overlaps included: {1,1001} and {1000,1502} give 1000 + 502 =
// 1502.
int64_t drawn_total(const std::vector<run_extent>& runs) {
    int64_t n = 0;
    for (const auto& r : runs) n += r.end - r.begin;
    return n;
}

// Renders runs as "[1,1001)[1001,1501)" so a failed comparison prints readable ranges.
std::string text(const std::vector<run_extent>& runs) {
    std::string s;
    for (const auto& r : runs) s += "[" + std::to_string(r.begin) + "," + std::to_string(r.end) + ")";
    return s;
}

}  // namespace

// The `tested` column lists every chunk test in call order, repeats included. The chunk numbers of
// the "above 65535" case, 70, go past a 16-bit index range.
TEST(RunWalk, ExtentsAndVerdictsByMeshSize) {
    const struct {
        const char* name;
        int64_t first, last;
        uint8_t two_texture;
        std::set<int64_t> hidden;
        std::vector<run_extent> drawn;
        std::vector<uint8_t> verdicts;  // entries 1..run_count
        std::vector<int64_t> tested;
    } cases[] = {
        // Two full runs pass: exactly the mesh.
        {"1500", 1, 1500, 0, {}, {{1, 1001}, {1001, 1501}}, {0, 1, 1, 1}, {0, 1, 1}},
        // The odd second run begins one triangle earlier: 1502 drawn.
        {"1501", 1, 1501, 0, {}, {{1, 1001}, {1000, 1502}}, {0, 1, 1, 1}, {0, 1, 1}},
        // An odd mesh under 1000 takes in the triangle before `first`.
        {"501", 1, 501, 0, {}, {{0, 502}}, {0, 1, 1}, {0, 0}},
        // Pool index 0 has nothing before it: the odd run stays odd.
        {"501 from 0", 0, 500, 0, {}, {{0, 501}}, {0, 1, 1}, {0, 0}},
        // Two-texture: triangle `first` alone, a run of 1000, then 499 begun one earlier.
        {"two-texture 1500", 1, 1500, 1, {}, {{1, 2}, {2, 1002}, {1001, 1501}}, {1, 1, 1, 1}, {0, 1, 1}},
        // ... and `first` is drawn even though its chunk fails.
        {"two-texture hidden start", 1, 1500, 1, {0}, {{1, 2}, {1001, 1501}}, {1, 0, 1, 1}, {0, 1, 1}},
        // A failing run is skipped by 1000 and the walk goes on.
        {"hidden middle", 1000, 3999, 0, {2}, {{1000, 2000}, {3000, 4000}}, {0, 1, 0, 1, 1}, {1, 2, 3, 4}},
        // Nothing visible: only tests.
        {"all hidden", 1000, 2999, 0, {1, 2, 3}, {}, {0, 0, 0}, {1, 2}},
        // Chunk numbers over the full index width.
        {"above 65535", 70001, 70002, 0, {}, {{70001, 70003}}, {0, 1, 1}, {70, 70}},
        // An empty range draws and tests nothing.
        {"first past last", 10, 9, 0, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const walk_result w = walk(c.first, c.last, c.two_texture, c.hidden);
        EXPECT_EQ(text(w.drawn), text(c.drawn));
        EXPECT_EQ(w.tested, c.tested);
        // Only the empty-range case has no expected verdicts. There run_count still comes back as
        // 1, and no table entry is compared.
        if (c.verdicts.empty()) {
            EXPECT_EQ(w.run_count, 1);
            continue;
        }
        EXPECT_EQ(w.run_count, static_cast<int32_t>(c.verdicts.size()));
        EXPECT_EQ(w.verdicts, c.verdicts);
        // The stored extents of passing runs are exactly what was drawn, so the outline
        // redraws the filled triangles and nothing else.
        std::vector<run_extent> stored;
        // Skipped runs and zero-width entries are left out. What remains must equal the drawn list
        // run for run, since the outline is drawn from these stored extents.
        for (size_t k = 0; k < w.verdicts.size(); ++k)
            if (w.verdicts[k] == 1 && w.extents[k].end > w.extents[k].begin) stored.push_back(w.extents[k]);
        EXPECT_EQ(text(stored), text(c.drawn));
    }
}

// This is a sweep over starts and sizes; every `first` here is at least 1, so the index-0
// exception is not reached. For first 7 and count 999 (odd, under 1000), drawing begins at 6. For
// count 1001 it begins at `first`, and the odd last run reaches back instead. Either way the last
// run ends at first + count and at most one extra triangle is drawn.
TEST(RunWalk, EveryDrawnRunIsEvenExceptAtIndexZero) {
    for (int64_t first : {1, 7, 999, 1000, 1001, 123456}) {
        for (int64_t count : {1, 2, 999, 1000, 1001, 2500, 4001}) {
            const walk_result w = walk(first, first + count - 1, 0);
            ASSERT_FALSE(w.drawn.empty());
            for (const auto& r : w.drawn) EXPECT_EQ((r.end - r.begin) % 2, 0) << first << " " << count;
            EXPECT_EQ(w.drawn.front().begin, first - (count % 2 && count < 1000 ? 1 : 0));
            EXPECT_EQ(w.drawn.back().end, first + count);
            EXPECT_LE(drawn_total(w.drawn) - count, 1);
        }
    }
}

// With room for only two entries the walk still reports 7 runs and draws exactly 5000 triangles,
// so a full table never cuts drawing short.
TEST(RunWalk, FullTablesStillDrawEverything) {
    const walk_result w = walk(1, 5000, 0, {}, 3);
    EXPECT_EQ(drawn_total(w.drawn), 5000);
    EXPECT_EQ(w.run_count, 7);
    EXPECT_EQ(w.verdicts.size(), 2u);  // only entries 1 and 2 fit
}

// buffer_walk_start gives the index where the buffer draw begins, or -1 when every run fails or
// the range is empty. With chunk 0 hidden, 1..2500 starts at 1001, the first index of the next
// run. For object numbers up to 199, the rows show that hidden chunks do not move the start.
TEST(BufferWalk, StartOrNothing) {
    const struct {
        const char* name;
        int64_t first, last;
        uint32_t object;
        std::set<int64_t> hidden;
        int64_t start;
    } cases[] = {
        {"visible", 1, 1500, 300, {}, 1},
        {"one triangle", 5, 5, 300, {}, 5},
        {"one triangle, low slot", 5, 5, 10, {}, 5},
        {"leading run skipped", 1, 2500, 300, {0}, 1001},
        {"only the last triangle left", 1, 1001, 300, {0}, 1001},
        {"all hidden", 1, 2500, 300, {0, 1, 2}, -1},
        {"slots to 199 skip nothing", 1, 2500, 199, {0, 1, 2}, 1},
        {"first past last", 9, 8, 300, {}, -1},
    };
    for (const auto& c : cases) {
        // Each case gets its own script, so recorded tests and hidden sets never carry over
        // between rows.
        chunk_script script{c.hidden, {}};
        EXPECT_EQ(buffer_walk_start(c.first, c.last, c.object, scripted_test, &script), c.start) << c.name;
    }
}

// chunk_box returns the chunk_bounds row for an index in [0, chunk_bounds_count) and nullptr for
// negatives, for anything past the table, and for a 64-bit index such as 2^40.
TEST(ChunkBox, BoundedByTheTable) {
    EXPECT_EQ(chunk_box(0), chunk_bounds[0]);
    EXPECT_EQ(chunk_box(chunk_bounds_count - 1), chunk_bounds[chunk_bounds_count - 1]);
    EXPECT_EQ(chunk_box(chunk_bounds_count), nullptr);
    EXPECT_EQ(chunk_box(-1), nullptr);
    EXPECT_EQ(chunk_box(int64_t{1} << 40), nullptr);
}

// One row per mode, alpha and override combination. The override swaps the rgb for the tint and
// keeps the alpha. Mode 1 leaves (GL_ONE, GL_ONE) for (GL_DST_COLOR, GL_SRC_COLOR) between alpha
// 0.98 and 0.99. A `blend` or `depth_writes` of -1 is what the GL test shows leaving the previous
// state as it was, as for modes 12 and 255.
TEST(BlendTable, ModesAsData) {
    const float tint[3] = {0.2f, 0.4f, 0.6f};
    const struct {
        uint8_t mode;
        float alpha;
        uint8_t override_on;
        int8_t blend;
        uint32_t source, destination;
        int8_t depth_writes;
        uint32_t depth_function;
        uint8_t colour_kind;
        float colour[4];
    } cases[] = {
        {0, 0.5f, 0, -1, 0, 0, -1, 0, 3, {1, 1, 1, 1}},
        {0, 0.5f, 1, 0, 0, 0, -1, 0, 3, {0.2f, 0.4f, 0.6f, 1}},
        {1, 0.5f, 0, 1, GL_ONE, GL_ONE, 0, 0, 4, {1, 1, 1, 0.5f}},
        {1, 0.98f, 0, 1, GL_ONE, GL_ONE, 0, 0, 4, {1, 1, 1, 0.98f}},
        {1, 0.99f, 0, 1, GL_DST_COLOR, GL_SRC_COLOR, 0, 0, 4, {1, 1, 1, 0.99f}},
        {1, 1.0f, 1, 1, GL_DST_COLOR, GL_SRC_COLOR, 0, 0, 4, {0.2f, 0.4f, 0.6f, 1.0f}},
        {1, 0.5f, 1, 1, GL_ONE, GL_ONE, 0, 0, 4, {0.2f, 0.4f, 0.6f, 0.5f}},
        {2, 0.5f, 0, 1, GL_DST_COLOR, GL_SRC_COLOR, -1, 0, 4, {1, 1, 1, 0.5f}},
        {3, 0.5f, 1, 1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, -1, 0, 4, {0.2f, 0.4f, 0.6f, 0.5f}},
        {4, 0.2f, 0, 1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, -1, GL_LEQUAL, 4, {1, 1, 1, 0.2f}},
        {5, 0.5f, 0, 1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, 0, 4, {1, 1, 1, 0.5f}},
        {9, 0.5f, 1, 1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, 0, 4, {0.2f, 0.4f, 0.6f, 0.5f}},
        {6, 0.5f, 0, 0, 0, 0, 1, 0, 4, {1, 1, 1, 0.5f}},
        {7, 0.5f, 1, -1, 0, 0, 0, GL_LEQUAL, 0, {0, 0, 0, 0}},
        {8, 0.5f, 1, -1, 0, 0, 0, GL_LEQUAL, 0, {0, 0, 0, 0}},
        {10, 0.5f, 0, 1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1, 0, 4, {1, 1, 1, 0.5f}},
        {11, 0.5f, 1, 0, 0, 0, 0, 0, 4, {0.2f, 0.4f, 0.6f, 0.5f}},
        {12, 0.5f, 1, -1, 0, 0, -1, 0, 0, {0, 0, 0, 0}},
        {255, 0.5f, 0, -1, 0, 0, -1, 0, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " alpha " + std::to_string(c.alpha) +
                     " override " + std::to_string(c.override_on));
        const blend_state s = blend_mode_state(c.mode, c.alpha, c.override_on, tint);
        EXPECT_EQ(s.blend, c.blend);
        EXPECT_EQ(s.source, c.source);
        EXPECT_EQ(s.destination, c.destination);
        EXPECT_EQ(s.depth_writes, c.depth_writes);
        EXPECT_EQ(s.depth_function, c.depth_function);
        EXPECT_EQ(s.colour_kind, c.colour_kind);
        // Colour kind 3 compares rgb only, kind 4 all four channels, and any other kind no colour
        // at all.
        const int channels = c.colour_kind == 3 ? 3 : c.colour_kind == 4 ? 4 : 0;
        for (int i = 0; i < channels; ++i) EXPECT_FLOAT_EQ(s.colour[i], c.colour[i]) << i;
        // The stencil pass is set for modes 7 and 8 only.
        EXPECT_EQ(s.stencil_pass, c.mode == 7 || c.mode == 8);
    }
    // The two stencil modes differ only in winding and stencil operation: mode 7 uses GL_CCW with
    // GL_INCR, mode 8 GL_CW with GL_DECR.
    EXPECT_EQ(blend_mode_state(7, 1, 0, tint).front_face, uint32_t{GL_CCW});
    EXPECT_EQ(blend_mode_state(7, 1, 0, tint).stencil_op, uint32_t{GL_INCR});
    EXPECT_EQ(blend_mode_state(8, 1, 0, tint).front_face, uint32_t{GL_CW});
    EXPECT_EQ(blend_mode_state(8, 1, 0, tint).stencil_op, uint32_t{GL_DECR});
}

// The intensity is the eye-space z of the normal, clamped to [0.05, 0.99]. With the identity
// matrix, (0.6, 0, 0.8) gives 0.8 whatever the sign of x or y.
TEST(CelIntensity, EyeFacingNormalsAndClamps) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float light[3] = {0, 0, 1};
    EXPECT_FLOAT_EQ(cel_intensity(identity, 0, 0, 1, light), 0.99f);
    EXPECT_FLOAT_EQ(cel_intensity(identity, 0, 0, -1, light), 0.05f);
    EXPECT_FLOAT_EQ(cel_intensity(identity, 1, 0, 0, light), 0.05f);  // edge-on
    EXPECT_FLOAT_EQ(cel_intensity(identity, 0.6f, 0, 0.8f, light), 0.8f);
    EXPECT_FLOAT_EQ(cel_intensity(identity, 0, -0.6f, 0.8f, light), 0.8f);  // x and y do not count
    // A quarter turn about y (column-major) brings +x to face the eye; translation is ignored.
    const float turn[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 5, 6, 7, 1};
    EXPECT_FLOAT_EQ(cel_intensity(turn, 1, 0, 0, light), 0.99f);
    EXPECT_FLOAT_EQ(cel_intensity(turn, 0, 0, 1, light), 0.05f);
    // Another light vector takes the clamped eye-space components as they are.
    const float slanted[3] = {1, 1, 0};
    // Each eye-space component is clamped on its own before the dot product. x of -1 becomes 0.05
    // and y stays 0.5, so with light (1,1,0) the result is 0.05 + 0.5 = 0.55.
    EXPECT_FLOAT_EQ(cel_intensity(identity, -1, 0.5f, 0, slanted), 0.55f);
}

// On the Windows platform the switch is cleared for API values 2 and 4 only. On the Linux platform
// the input comes back unchanged.
TEST(CelSwitch, WindowsProgramClearsItForApisTwoAndFour) {
    const struct {
        uint8_t cel_on, api, windows_kept;
    } cases[] = {{1, 0, 1}, {1, 1, 1}, {1, 2, 0}, {1, 3, 1}, {1, 4, 0}, {1, 5, 1}, {1, 255, 1},
                 // A switch already cleared (the software renderer) stays cleared.
                 {0, 0, 0}, {0, 2, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(cel_shading_for_api(c.cel_on, c.api, platform_windows), c.windows_kept)
            << int(c.cel_on) << " api " << int(c.api);
        // The Linux program keeps the switch whatever the API.
        EXPECT_EQ(cel_shading_for_api(c.cel_on, c.api, platform_linux), c.cel_on) << int(c.api);
    }
}

// In these rows the gate opens once the counter reaches the interval, or when the object is
// flagged; a closed gate keeps the old parity. An open gate sets the parity to 0 if it was 1 and
// to 1 otherwise. The object is then due when object plus new parity is odd (201 + 0, 202 + 1),
// unless it is flagged. Cel off, an object without cel, or the shader cel mode still flips the
// parity but is never due.
TEST(CelRefreshGate, ParityAndDue) {
    const struct {
        const char* name;
        uint32_t counter;
        int32_t interval;
        uint8_t flag, parity;
        uint32_t object;
        uint8_t cel_on, object_cel, sh_a;
        cel_refresh_decision expected;
    } cases[] = {
        {"201 refreshes at new parity 0", 5, 4, 0, 1, 201, 1, 1, 0, {1, 0, 1}},
        {"201 waits at new parity 1", 5, 4, 0, 0, 201, 1, 1, 0, {1, 1, 0}},
        {"202 refreshes at new parity 1", 4, 4, 0, 0, 202, 1, 1, 0, {1, 1, 1}},
        {"202 waits at new parity 0", 4, 4, 0, 1, 202, 1, 1, 0, {1, 0, 0}},
        {"any parity but 1 becomes 1", 4, 4, 0, 7, 202, 1, 1, 0, {1, 1, 1}},
        {"gate closed", 3, 4, 0, 1, 201, 1, 1, 0, {0, 1, 0}},
        {"flagged: every draw", 0, 80, 1, 1, 202, 1, 1, 0, {1, 0, 1}},
        {"cel off: parity still flips", 9, 4, 0, 1, 201, 0, 1, 0, {1, 0, 0}},
        {"object without cel", 9, 4, 1, 1, 201, 1, 0, 0, {1, 0, 0}},
        {"shader cel mode", 9, 4, 1, 1, 201, 1, 1, 1, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        const cel_refresh_decision d =
            cel_refresh_decide(c.counter, c.interval, c.flag, c.parity, c.object, c.cel_on, c.object_cel, c.sh_a);
        EXPECT_EQ(d.gate_open, c.expected.gate_open) << c.name;
        EXPECT_EQ(d.parity, c.expected.parity) << c.name;
        EXPECT_EQ(d.due, c.expected.due) << c.name;
    }
}

// buffer_owner follows clone_source toward the source. A source number out of range (9000) leaves
// the object as its own owner. A two-object cycle ends at one of its members, and the test accepts
// either.
TEST(BufferOwner, FollowsTheCloneChain) {
    clone_source[1300] = 1200;  // a clone
    clone_source[1301] = 1300;  // a clone of the clone
    clone_source[1302] = 9000;  // a broken source number
    clone_source[1303] = 1304;  // a cycle
    clone_source[1304] = 1303;
    EXPECT_EQ(buffer_owner(1200), 1200);
    EXPECT_EQ(buffer_owner(1300), 1200);
    EXPECT_EQ(buffer_owner(1301), 1200);
    EXPECT_EQ(buffer_owner(1302), 1302);
    const int cycle = buffer_owner(1303);
    EXPECT_TRUE(cycle == 1303 || cycle == 1304);
    // clone_source is global, so the entries are zeroed again before other tests read them.
    for (int s : {1300, 1301, 1302, 1303, 1304}) clone_source[s] = 0;
}

// A zero second argument gives no enable and no calls. A false third argument gives the enable
// with no calls.
TEST(TruformPlan, LevelsAndMissingPieces) {
    const truform_plan none = truform_plan_for(3, 0, true);
    EXPECT_EQ(none.enable, 0);
    EXPECT_EQ(none.call_count, 0);
    const truform_plan enable_only = truform_plan_for(3, 1, false);
    EXPECT_EQ(enable_only.enable, 1);
    EXPECT_EQ(enable_only.call_count, 0);
    // A level of -1 becomes 1, while 3 and 2 pass through. The three calls always come in this
    // order: tessellation level, quadratic normals, cubic points.
    for (const auto& [level, expected] : {std::pair{-1, 1}, std::pair{3, 3}, std::pair{2, 2}}) {
        const truform_plan p = truform_plan_for(level, 1, true);
        EXPECT_EQ(p.enable, 1);
        ASSERT_EQ(p.call_count, 3);
        EXPECT_EQ(p.calls[0].name, uint32_t{GL_PN_TRIANGLES_TESSELATION_LEVEL_ATI});
        EXPECT_EQ(p.calls[0].value, expected);
        EXPECT_EQ(p.calls[1].name, uint32_t{GL_PN_TRIANGLES_NORMAL_MODE_ATI});
        EXPECT_EQ(p.calls[1].value, GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ATI);
        EXPECT_EQ(p.calls[2].name, uint32_t{GL_PN_TRIANGLES_POINT_MODE_ATI});
        EXPECT_EQ(p.calls[2].value, GL_PN_TRIANGLES_POINT_MODE_CUBIC_ATI);
    }
}
