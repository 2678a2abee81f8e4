// The whole show played against a fake clock without GL: frames and camera steps per
// phase, phases whose time ran out during a set-up, the shared end of phases 11 and 12,
// what each set-up reveals, skies and music in order, the per-frame random values, the
// turning by the current angle, the unclamped eye over no map, and one shutdown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/engine_state.h"
#include "core/map_loader.h"
#include "core/object_table.h"
#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/overlay_layers.h"
#include "graphics/particles.h"
#include "graphics/shadow_stage.h"
#include "show/banners.h"
#include "show/show_hooks.h"
#include "show/show_timeline.h"
#include "support/test_support.h"

namespace {

constexpr float frame_time = 0.125f;  // exact in float: every phase end falls on a frame
constexpr float clock_origin = 5.0f;

struct music_call {
    std::string name;
    int slot;
    int loop;
    int phase;
};

// What one run of the show did, filled by the fake operations below.
struct show_record {
    float time = clock_origin;
    int frames[show_phase_count + 1] = {};
    int eases[show_phase_count + 1] = {};
    int total_frames = 0;
    int shutdowns = 0;
    int frames_at_shutdown = -1;
    std::vector<music_call> music;
    std::vector<std::pair<int, std::string>> skies;  // phase of the first frame, sky name
    // Extra work of a test: before a frame is counted (its time is `time`), and at
    // every easing step; each may move the clock on.
    std::function<void()> on_frame;
    std::function<void()> on_ease;
    // Seconds the current frame takes (frame_time unless a test says otherwise).
    std::function<float()> frame_length;
};

show_record* record = nullptr;

float fake_clock() { return record->time; }

std::string sky_name() {
    const int64_t slot = mesh_record[3][1].primary_texture;
    return slot > 0 && slot < texture_name_capacity ? texture_names[slot] : "";
}

void fake_draw() {
    const int phase = show_state.phase;
    if (record->on_frame) record->on_frame();
    ++record->frames[phase];
    ++record->total_frames;
    const std::string sky = sky_name();
    if (record->skies.empty() || record->skies.back().second != sky)
        record->skies.push_back({phase, sky});
    record->time += record->frame_length ? record->frame_length() : frame_time;
}

void fake_ease() {
    ++record->eases[show_state.phase];
    if (record->on_ease) record->on_ease();
}

int fake_music(const char* name, int slot, uint8_t loop) {
    record->music.push_back({name, slot, loop, show_state.phase});
    return 0;
}

void fake_shutdown() {
    ++record->shutdowns;
    record->frames_at_shutdown = record->total_frames;
}

class ShowTimeline : public testing::Test {
protected:
    void SetUp() override {
        cwd = new working_directory(tree.bin());  // no texture file is found: no GL
        texture_registry_clear();
        for (int s = 0; s < object_slot_count; ++s) {
            object_header[s] = {};
            mesh_transform[s][0] = {};
            clone_source[s] = 0;
            colour_override[s] = {};
        }
        std::memset(overlay_layers, 0, sizeof overlay_layers);
        colour_fade = {{1, 1, 1}, {1, 1, 1}, 1};
        map_loaded = 0;
        step_rate = 1 / frame_time;  // per-second steps then sum to whole seconds
        // The scene as the set-up leaves it: the noise panels parked, the forest sky.
        overlay_layer_set(noise_layer_fine, 1, 1, 2, 2, "zaj1.tga", 0.2f, 0.2f, 0.2f, 1, 0);
        overlay_layer_set(noise_layer_coarse, 1, 1, 3, 3, "zaj3.tga", 0.2f, 0.2f, 0.2f, 1, 0);
        texture_set_sky("erdo_eg.tga");
        show_hooks = {fake_clock, fake_draw, fake_ease, fake_music, fake_shutdown};
        record = &run;
    }
    void TearDown() override {
        show_hooks_reset();
        record = nullptr;
        step_rate = 40;
        delete cwd;
    }

    temp_tree tree;
    working_directory* cwd = nullptr;
    show_record run;
};

// Frames of each phase at 8 frames a second, and the camera steps: one per frame but in
// phases 15 and 22 to 25, plus the one snap of the set-ups after 10, 14, 15, 16, 18, 19, 21.
TEST_F(ShowTimeline, FramesAndCameraStepsOfEveryPhase) {
    const struct {
        int phase;
        int frames;
        int eases;
    } cases[] = {
        {1, 24, 24},    {2, 4, 4},      {3, 16, 16},    {4, 32, 32},    {5, 48, 48},
        {6, 16, 16},    {7, 7, 7},      {8, 16, 16},    {9, 16, 16},    {10, 16, 17},
        {11, 12, 12},   {12, 44, 44},   {13, 80, 80},   {14, 64, 65},   {15, 80, 1},
        {16, 312, 313}, {17, 48, 48},   {18, 120, 121}, {19, 120, 121}, {20, 120, 120},
        {21, 144, 145}, {22, 16, 0},    {23, 32, 0},    {24, 208, 0},   {25, 192, 0},
    };
    show_timeline_run();
    int total = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(run.frames[c.phase], c.frames) << "phase " << c.phase;
        EXPECT_EQ(run.eases[c.phase], c.eases) << "phase " << c.phase;
        total += c.frames;
    }
    EXPECT_EQ(run.total_frames, total);
    // 223.2 seconds of phases; phases 6 and 7 end on their first frame past 1.9 and 0.8.
    EXPECT_FLOAT_EQ(run.time - clock_origin, 223.375f);
    EXPECT_FLOAT_EQ(show_state.phase_start[13] - show_state.phase_start[11], 7.0f);
    EXPECT_EQ(run.shutdowns, 1);
    EXPECT_EQ(run.frames_at_shutdown, total);  // nothing is drawn after the shutdown
}

// A set-up that outlasts the next phase's end: that phase draws nothing and its own
// set-up follows at once; the phase after it keeps its end from the main start.
TEST_F(ShowTimeline, PhaseOverBeforeItsLoopStartsDrawsNothing) {
    const struct {
        int setup_after;  // the set-up whose camera snap takes the time
        float phase_end;  // of that phase, from the main start (15: from S15)
        float seconds;
        int empty_phase;
        int next_phase;
        int next_frames;
    } cases[] = {
        {15, 10, 40, 16, 17, 40},  // M is read before the snap: phase 16 ends at M + 39
        {16, 39, 10, 17, 18, 88},  // set-up C from M + 39 to M + 49: past M + 45
        {18, 60, 20, 19, 20, 80},  // set-up D from M + 60 to M + 80: past M + 75
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup_after);
        show_record fresh;
        run = std::move(fresh);
        bool jumped = false;
        run.on_ease = [&] {
            const float start =
                c.setup_after == 15 ? show_state.phase_start[15] : show_state.main_start;
            if (!jumped && show_state.phase == c.setup_after && run.time - start >= c.phase_end) {
                jumped = true;
                run.time += c.seconds;
            }
        };
        bool checked = false;
        run.on_frame = [&] {
            if (checked || show_state.phase != c.next_phase) return;
            checked = true;
            // The empty phase's set-up ran before the next phase's first frame.
            if (c.empty_phase == 16) {
                EXPECT_EQ(map_loaded, 0);
                EXPECT_EQ(object_header[1201].visible, 1);
            }
        };
        show_timeline_run();
        EXPECT_TRUE(jumped);
        EXPECT_TRUE(checked);
        EXPECT_EQ(run.frames[c.empty_phase], 0);
        EXPECT_EQ(run.frames[c.next_phase], c.next_frames);
        EXPECT_EQ(run.shutdowns, 1);
    }
}

// Phase 12 ends 7 seconds after the start of phase 11, however long phase 11 took.
TEST_F(ShowTimeline, PhaseTwelveEndsSevenSecondsAfterPhaseEleven) {
    bool slowed = false;
    float last_frame_of_12 = 0;
    run.frame_length = [&] {
        if (show_state.phase == 11 && !slowed) {
            slowed = true;
            return 3.0f;
        }
        return frame_time;
    };
    run.on_frame = [&] {
        if (show_state.phase == 12) last_frame_of_12 = run.time;
    };
    show_timeline_run();
    EXPECT_EQ(run.frames[11], 1);
    EXPECT_EQ(run.frames[12], 32);  // from S11 + 3 to S11 + 7
    EXPECT_FLOAT_EQ(show_state.phase_start[13] - show_state.phase_start[11], 7.0f);
    EXPECT_LT(last_frame_of_12 - show_state.phase_start[11], 7.0f);
}

// Which objects each phase shows, from its first frame: the set-ups reveal and hide by
// groups, the meteor clones take their source's flag, and the forest is a slot range.
TEST_F(ShowTimeline, VisibilityAfterEverySetUp) {
    enum : unsigned {
        figure = 1,
        group_a = 2,
        group_b = 4,
        meteors = 8,
        clones = 16,
        forest = 32,
        branch = 64,
        mixed = 1u << 31,
    };
    auto all_of = [](std::initializer_list<int> slots, unsigned bit) -> unsigned {
        int shown = 0, count = 0;
        for (int s : slots) {
            shown += object_header[s].visible != 0;
            ++count;
        }
        return shown == 0 ? 0 : shown == count ? bit : mixed;
    };
    auto range_of = [&](int first, int last, unsigned bit) -> unsigned {
        int shown = 0;
        for (int s = first; s <= last; ++s) shown += object_header[s].visible != 0;
        return shown == 0 ? 0 : shown == last - first + 1 ? bit : mixed;
    };
    unsigned seen[show_phase_count + 1] = {};
    int map_on[show_phase_count + 1] = {};
    run.on_frame = [&] {
        const int p = show_state.phase;
        if (run.frames[p] != 0) return;
        seen[p] = all_of({201}, figure) | all_of({202, 203, 204, 210, 213, 214}, group_a) |
                  all_of({205, 206, 207, 208, 209}, group_b) |
                  all_of({291, 292, 293, 296, 297}, meteors) | range_of(311, 334, clones) |
                  all_of({1201, 1203, 1207, 1211, 1259}, forest) | all_of({1208}, branch);
        map_on[p] = map_loaded;
    };
    show_timeline_run();
    const unsigned expected[show_phase_count + 1] = {
        0,
        0, 0, 0, figure, group_a,                                          // 1..5
        figure, figure, figure, figure, figure,                            // 6..10
        figure, figure, figure, figure, group_a | group_b,                 // 11..15
        meteors | clones, forest | branch, forest | branch, forest | branch,  // 16..19
        forest | branch, forest | branch,                                  // 20, 21
        branch, branch, branch, branch,                                    // 22..25
    };
    for (int p = 1; p <= show_phase_count; ++p) {
        EXPECT_EQ(seen[p], expected[p]) << "phase " << p;
        EXPECT_EQ(map_on[p], p == 16 ? 1 : 0) << "phase " << p;
    }
    EXPECT_EQ(shadow_caster_flag[1208], 0);
    EXPECT_EQ(shadow_receiver_flag[1208], 0);
}

TEST_F(ShowTimeline, SkiesAndMusicInOrder) {
    show_timeline_run();
    const std::vector<std::pair<int, std::string>> skies = {
        {1, "erdo_eg.tga"},    {5, "asztro_ec.tga"}, {6, "erdo_eg.tga"},   {15, "asztro_ec.tga"},
        {16, "asztro_3.tga"},  {17, "erdegbolt.tga"}, {22, "egbolt4.tga"},
    };
    EXPECT_EQ(run.skies, skies);
    ASSERT_EQ(run.music.size(), 1u);
    EXPECT_EQ(run.music[0].name, "zolk_zorezuda_a.mp3");
    EXPECT_EQ(run.music[0].slot, 1);
    EXPECT_EQ(run.music[0].loop, 0);
    EXPECT_EQ(run.music[0].phase, 21);  // in the set-up after phase 21
}

// Cards, noise panels and the fade flicker of every frame: the right pictures in the
// right phases and every random value within its range.
TEST_F(ShowTimeline, PerFrameCardsNoiseAndFlicker) {
    struct phase_look {
        const char* background;  // null: no card this phase
        const char* text;
        char fine;    // layer 23: 'j' jittered, 'p' parked at (2, 0), 'h' hidden, '-' any
        char coarse;  // layer 24, the same
        float flicker_base;  // below 0: no flicker
        float flicker_level;
    };
    const phase_look looks[show_phase_count + 1] = {
        {},
        {nullptr, nullptr, '-', '-', -1, 0},                 // 1
        {nullptr, nullptr, 'j', 'j', -1, 0},                 // 2
        {"irashatter.tga", "sz1.tga", 'j', 'j', -1, 0},      // 3
        {"irashatter.tga", "sz1.tga", 'j', 'j', 0.6f, 0.5f}, // 4
        {"irashatter1.tga", "sz2.tga", 'j', 'j', 0.3f, 0.4f},
        {"irashatter.tga", "sz3.tga", 'j', 'p', 0.6f, 0.5f}, // 6
        {"irashatter.tga", "sz3.tga", 'j', 'p', 0.6f, 0.5f},
        {"irashatter.tga", "sz3.tga", 'p', 'j', 0.6f, 0.5f}, // 8
        {"irashatter1.tga", "sz4.tga", 'j', 'j', 0.6f, 0.5f},
        {"irashatter1.tga", "sz4.tga", 'p', 'j', -1, 0},     // 10
        {"irashatter1.tga", "sz4.tga", 'p', 'j', -1, 0},
        {"irashatter1.tga", "sz4.tga", 'p', 'j', -1, 0},     // 12
        {"irashatter1.tga", "sz4.tga", 'p', 'j', -1, 0},
        {"irashatter.tga", "sz5.tga", 'p', 'j', -1, 0},      // 14
        {"irashatter1.tga", "sz6.tga", 'p', 'j', -1, 0},
        {"?", "?", 'p', 'j', -1, 0},                         // 16: sz7, then sz8
        {nullptr, nullptr, 'h', 'h', -1, 0},
        {nullptr, nullptr, 'h', 'h', 0.9f, 0.9f},            // 18
        {nullptr, nullptr, 'h', 'h', 0.9f, 0.9f},
        {nullptr, nullptr, 'h', 'h', 0.9f, 0.9f},            // 20
        {nullptr, nullptr, 'h', 'h', -1, 0},
        {nullptr, nullptr, 'h', 'h', -1, 0},                 // 22
        {"irashatter.tga", "sz9.tga", 'j', 'j', -1, 0},
        {"irashatter1.tga", "sz10.tga", 'j', 'j', -1, 0},    // 24
        {nullptr, nullptr, 'j', 'j', -1, 0},
    };
    auto name_of = [](int layer) {
        return std::string(texture_names[overlay_layers[layer].texture]);
    };
    auto near_step = [](float v, float step) {
        return std::fabs(v / step - std::round(v / step)) < 1e-3f;
    };
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok && failures++ < 10) ADD_FAILURE() << "phase " << show_state.phase << ": " << what;
    };
    run.on_frame = [&] {
        const int p = show_state.phase;
        const phase_look& look = looks[p];
        const overlay_layer_record& bg = overlay_layers[card_background_layer];
        const overlay_layer_record& fg = overlay_layers[card_text_layer];
        if (look.background) {
            std::string background = look.background, text = look.text;
            if (p == 16) {
                const bool early = run.time - show_state.main_start < 28;
                background = early ? "irashatter.tga" : "irashatter1.tga";
                text = early ? "sz7.tga" : "sz8.tga";
            }
            check(bg.active && fg.active, "card layers on");
            check(name_of(card_background_layer) == background, "card background");
            check(name_of(card_text_layer) == text, "card text");
            check(bg.blend == 3 && fg.blend == 0, "card blends");
            for (const overlay_layer_record* l : {&bg, &fg}) {
                check(l->x >= -0.012f && l->x <= -0.0065f && l->y >= -0.012f && l->y <= -0.0065f,
                      "card corner");
                check(l->width >= 0.987f && l->width <= 0.9925f && l->height >= 0.987f &&
                          l->height <= 0.9925f,
                      "card size");
                check(l->r == 0.5f && l->g == 0.5f && l->b == 0.5f && l->a == 1, "card colour");
            }
        }
        if ((p >= 17 && p <= 22) || p == 25) check(!bg.active && !fg.active, "card layers off");
        for (int layer : {noise_layer_fine, noise_layer_coarse}) {
            const char state = layer == noise_layer_fine ? look.fine : look.coarse;
            const overlay_layer_record& l = overlay_layers[layer];
            if (state == 'h') check(!l.active, "noise layer off");
            if (state == 'p') check(l.active && l.x == 2 && l.y == 0, "noise layer parked");
            if (state == 'j' && layer == noise_layer_fine)
                check(l.active && l.x >= -0.9001f && l.x <= 0.0001f && l.y >= -0.9001f &&
                          l.y <= 0.0001f && near_step(l.x + 0.9f, 0.1f) &&
                          near_step(l.y + 0.9f, 0.1f),
                      "fine jitter");
            if (state == 'j' && layer == noise_layer_coarse)
                check(l.active && l.x >= 0 && l.x <= 0.0045f && l.y >= 0 && l.y <= 0.0045f &&
                          near_step(l.x, 0.0005f) && near_step(l.y, 0.0005f),
                      "coarse jitter");
        }
        if (look.flicker_base >= 0) {
            const float red = colour_fade.current[0] - look.flicker_base;
            check(red >= -1e-5f && red <= 2.90001f && near_step(red, 0.1f), "flicker red");
            check(colour_fade.current[1] == look.flicker_level &&
                      colour_fade.current[2] == look.flicker_level && colour_fade.speed == 1,
                  "flicker level");
        }
    };
    show_timeline_run();
    EXPECT_EQ(failures, 0);
}

// The screen colour over time: black through phase 1, the fade to black of phase 21 by
// its own reading, the dim random targets of phase 25, and the rising tint of 13 and 14.
TEST_F(ShowTimeline, FadeAndTintOverTheShow) {
    int failures = 0;
    float last_tint = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok && failures++ < 10) ADD_FAILURE() << "phase " << show_state.phase << ": " << what;
    };
    run.on_frame = [&] {
        const int p = show_state.phase;
        const colour_fade_record& f = colour_fade;
        if (p == 1)
            check(f.current[0] == 0 && f.current[1] == 0 && f.current[2] == 0 && f.target[0] == 0 &&
                      f.target[1] == 0 && f.target[2] == 0 && f.speed == 1,
                  "black");
        if (p == 21) {
            const float v = 0.9f - (run.time - show_state.main_start - 90) / 10;
            check(f.current[0] == v && f.target[2] == v && f.speed == 0.9f, "fade to black");
        }
        if (p == 25)
            for (float t : f.target)
                check(t >= 0 && t <= 0.29f && std::fabs(t * 100 - std::round(t * 100)) < 1e-3f,
                      "dim target");
        if (p == 13 || p == 14) {
            check(post_tint[0] > last_tint && post_tint[0] == post_tint[2], "rising tint");
            last_tint = post_tint[0];
        }
    };
    show_timeline_run();
    EXPECT_EQ(failures, 0);
    // 18 seconds at 0.03 a second from 0.5.
    EXPECT_NEAR(last_tint, 0.5f + 0.03f * 18, 1e-4);
}

// Objects turned by their current angle keep turning one way: the angle read back is
// the one the setter was given, so each frame adds its step instead of flipping.
TEST_F(ShowTimeline, ObjectsTurnFromTheAngleLastSet) {
    const struct {
        int slot;
        int axis;
        int first_phase, last_phase;
        float degrees_per_second;  // 0: (s + 2) of the meteor time instead
    } cases[] = {
        {296, 1, 16, 16, 8}, {297, 1, 16, 16, 7}, {298, 1, 16, 16, 6},
        {292, 2, 16, 16, 0}, {3, 1, 23, 25, 1},
    };
    float previous[5] = {};
    int turned[5] = {};
    int failures = 0;
    run.on_frame = [&] {
        const int p = show_state.phase;
        for (int i = 0; i < 5; ++i) {
            const auto& c = cases[i];
            if (p < c.first_phase || p > c.last_phase) continue;
            const float angle = object_angle_of(c.slot, c.axis);
            if (turned[i]++ > 0) {
                // The step of this frame, (s + 2) / step_rate for the planet.
                const float step = c.degrees_per_second > 0
                                       ? c.degrees_per_second * frame_time
                                       : (show_state.meteor_time + 2) * frame_time;
                float moved = angle - previous[i];
                if (moved < -180) moved += 360;
                if (std::fabs(moved - step) > 2e-3f && failures++ < 10)
                    ADD_FAILURE() << "slot " << c.slot << " moved " << moved << " for " << step;
            }
            previous[i] = angle;
        }
    };
    show_timeline_run();
    EXPECT_EQ(failures, 0);
    for (int i = 0; i < 5; ++i) EXPECT_GT(turned[i], 30) << cases[i].slot;
    // 312 frames of 1 degree: the wind objects have gone most of a turn and no further.
    EXPECT_NEAR(object_angle_of(296, 1), 312.0f, 1e-2);
}

// Over no map the eye of the meteor shower is never clamped, even below the ground
// line, and the wind objects follow it, the empty slot 298 included.
TEST_F(ShowTimeline, MeteorEyeUnclampedUntilOverTheMapAndWindFollowsIt) {
    run.on_ease = [&] {
        if (show_state.phase != 16) return;
        camera_position[0] = -100;  // world (100, -5, -40)
        camera_position[1] = 5;
        camera_position[2] = -40;
    };
    int frames = 0;
    run.on_frame = [&] {
        if (show_state.phase != 16) return;
        ++frames;
        EXPECT_EQ(camera_position[1], 5);
        const struct {
            int slot;
            float z;
        } wind[] = {{296, -740}, {297, -700}, {298, -660}};
        for (const auto& w : wind) {
            const float* p = mesh_transform[w.slot][0].position;
            EXPECT_FLOAT_EQ(p[0], 700);
            EXPECT_FLOAT_EQ(p[1], 6);
            EXPECT_FLOAT_EQ(p[2], -(-40 + w.z));
        }
        if (frames == 1) {
            const colour_override_entry& c = colour_override[296];
            EXPECT_TRUE(c.on && c.colour[0] == 1 && c.colour[1] == 0.8f && c.colour[2] == 0.3f);
        }
    };
    show_timeline_run();
    EXPECT_EQ(frames, 312);
    EXPECT_EQ(show_state.ground_known, 0);
}

// The meteors fall and start again high up; the point their flames are moved to is
// the meteor's own place as the emitter stores it (z negated by the setter, as for
// objects), so flame and meteor share one stored z.
TEST_F(ShowTimeline, MeteorsFallRespawnAndCarryTheirFlames) {
    float lowest = 1e9f;
    int respawns = 0;
    float previous_y[meteor_count] = {};
    run.on_frame = [&] {
        if (show_state.phase != 16) return;
        for (int j = 0; j < meteor_count; ++j) {
            const int slot = meteor_clone_first + j;
            const float* p = mesh_transform[slot][0].position;
            EXPECT_EQ(clone_source[slot], show_meteor_slot);
            lowest = std::min(lowest, p[1]);
            if (run.frames[16] > 0 && p[1] > previous_y[j]) {
                ++respawns;
                EXPECT_GE(p[1], 420);
                EXPECT_LT(p[1], 920);
            }
            previous_y[j] = p[1];
            float at[3];
            emitter_point_of_object(slot, at);
            EXPECT_EQ(at[0], p[0]);
            EXPECT_EQ(at[1], p[1]);
            EXPECT_EQ(-at[2], p[2]);  // what emitter_move stores
        }
    };
    show_timeline_run();
    EXPECT_GE(lowest, 1 - 20 * frame_time);  // at most one fall step below height 1
    EXPECT_GT(respawns, 0);
}

}  // namespace
