// The script of the built-in show: 25 timed phases in order, each with what it does
// every frame and the one-shot set-up that rearranges the scene when it ends.
#include "show/show_phases.h"

#include <cmath>
#include <cstdlib>

#include "core/camera.h"
#include "core/deformation.h"
#include "core/engine_state.h"
#include "core/geometry.h"
#include "core/map_loader.h"
#include "core/object_table.h"
#include "core/terrain_queries.h"
#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/overlay_layers.h"
#include "graphics/particles.h"
#include "graphics/shadow_stage.h"
#include "show/banners.h"
#include "show/show_hooks.h"
#include "show/show_timeline.h"

namespace {

// A reference to the one show_state record, so every phase reads and writes the values that
// show_timeline_run clears at the start of each run.
show_state_record& st = show_state;

// ---- Scene helpers ---------------------------------------------------------------------

const int group_a[] = {202, 203, 204, 210, 213, 214};
// Group B is shown with group A in setup_smoke and hidden with it after phase 5 and in
// setup_meteors.
const int group_b[] = {205, 206, 207, 208, 209};
// Shown together by setup_meteors and hidden together by setup_forest; slot 298, which phase 16
// also turns and places, is not in this list.
const int meteor_scene[] = {show_meteor_slot, show_planet_slot, show_palace_slot, 296, 297};

// The array size is a template parameter, so the loop covers exactly the listed slots.
template <size_t n>
void group_visible(const int (&slots)[n], int value) {
    for (int slot : slots) object_set_visible(slot, value);
}

// Both ends are inclusive, and first > last does nothing; for example, slots_visible(200, 899, 0)
// sets 700 slots.
void slots_visible(int first, int last, int value) {
    for (int slot = first; slot <= last; ++slot) object_set_visible(slot, value);
}

// Inclusive range: emitters_remove(1, 4) takes away the four smoke emitters that setup_smoke
// creates.
void emitters_remove(int first, int last) {
    for (int k = first; k <= last; ++k) emitter_remove(k);
}

// One row of place_all: slot, then position x, y, z and rotation a, b, c, handed unchanged to the
// object's two setters.
struct placement {
    int slot;
    float x, y, z;
    float a, b, c;
};
// Groups A and B after phase 4 and after phase 14; 210 keeps its loaded place.
const placement placements_after_4[] = {
    {202, 7.5f, 4, -8, 0, 70, 0},  {203, 7.5f, 4, -8, 0, 70, 0},   {204, 7.5f, 4, -8, 0, 70, 0},
    {213, 7.5f, 4, -8, 0, 70, 0},  {214, 7.5f, 4, -8, 0, 70, 0},   {205, 7, 5, -10, 0, 35, 20},
    {206, 1, 6, 4, 0, 0, 350},     {207, -2, 5, -2, 350, 0, 10},   {208, -14, 8, 9, 10, 10, 350},
    {209, 6, 4, 6, 0, 0, 340},
};
// Differs from placements_after_4 only in the heights of 206, 207 and 209 and the first angle of
// 208. Phase 15 adds st.lift to exactly these heights (5.8, 3.8, 2.8), so the rise starts where
// this table leaves them.
const placement placements_after_14[] = {
    {202, 7.5f, 4, -8, 0, 70, 0},  {203, 7.5f, 4, -8, 0, 70, 0},    {204, 7.5f, 4, -8, 0, 70, 0},
    {213, 7.5f, 4, -8, 0, 70, 0},  {214, 7.5f, 4, -8, 0, 70, 0},    {205, 7, 5, -10, 0, 35, 20},
    {206, 1, 5.8f, 4, 0, 0, 350},  {207, -2, 3.8f, -2, 350, 0, 10}, {208, -14, 8, 9, 350, 10, 350},
    {209, 6, 2.8f, 6, 0, 0, 340},
};

// Sets the position before the rotation for each entry, in table order.
template <size_t n>
void place_all(const placement (&list)[n]) {
    for (const placement& p : list) {
        object_set_position(p.slot, p.x, p.y, p.z);
        object_set_rotation(p.slot, p.a, p.b, p.c);
    }
}

// ---- Screen colour ---------------------------------------------------------------------

void fade_write(float cr, float cg, float cb, float tr, float tg, float tb, float speed) {
    // The fade record holds the current colour, the target colour and a speed, in that order.
    colour_fade = {{cr, cg, cb}, {tr, tg, tb}, speed};
}
// Uses the same grey for all three channels of both the current and the target colour.
void fade_grey(float current, float target, float speed) {
    fade_write(current, current, current, target, target, target, speed);
}
// The current and target colours are equal, so the fade has no change to make.
void fade_hold(float r, float g, float b) { fade_write(r, g, b, r, g, b, 1); }

// Sets a grey post tint and the motion trail minimum; show_phases_play writes a non-grey tint by
// hand where it needs one.
void tint_and_trail(float tint, float trail) {
    post_tint[0] = post_tint[1] = post_tint[2] = tint;
    motion_trail.minimum = trail;
}

// ---- Cameras ---------------------------------------------------------------------------

struct camera_values {
    // The eye point, the look point, then speed and damping, in the order camera_target_set takes
    // them.
    float ex, ey, ez, lx, ly, lz, speed, damping;
};
// Only sets the target; the camera moves toward it when phase_run eases (follow) or when
// camera_snap does.
void camera_write(const camera_values& c) {
    camera_target_set(c.ex, c.ey, c.ez, c.lx, c.ly, c.lz, c.speed, c.damping);
}

constexpr camera_values camera_c0 = {0, 0, 0, 1, 0, 0, -1, 0.9f};
constexpr camera_values camera_c3 = {6, 7.5f, -8.3f, 7, 8, 20, -1, 0.9f};
constexpr camera_values camera_c4 = {2, 10, 1, -1, 6, -10, -1, 0.9f};
constexpr camera_values camera_c7 = {4, 10, -15.7f, 4, 9, 0, -1, 0.9f};
// c8 and c9 share a look point, so after setup_meteors snaps to c8, phase 16 eases the eye from
// c8's eye toward c9's while the view stays on the same spot.
constexpr camera_values camera_c8 = {600, 30, -700, 185, 300, 480, -1, 0.99f};
constexpr camera_values camera_c9 = {800, 30, -260, 185, 300, 480, 0.14f, 0.9f};
constexpr camera_values camera_c10 = {0, 3, 10, 0, 3, 20, -1, 0.9f};
constexpr camera_values camera_c11 = {2, 2, -2, -12, 1, 20, 0.04f, 0.9f};
constexpr camera_values camera_c12 = {0, 2, -2, -12, 1, 20, -1, 0.9f};
constexpr camera_values camera_c13 = {0, 4, -1, -12, 12, 20, -1, 0.9f};

// The look sway of the title phases: 0.125 x sin(sway_angle), the angle in degrees.
float sway_lift() { return static_cast<float>(0.125 * std::sin(st.sway_angle * 3.14 / 180)); }

void camera_c1() { camera_write({0, 0, 0, 1, sway_lift(), 0, -1, 0.9f}); }

// The caller supplies the eye height; the look y sways around 8, completing a cycle every 360 /
// 280 ≈ 1.3 seconds of advances under sway_advance(280).
void camera_c2(float eye_y) {
    camera_write({-0.6f, eye_y, -3, static_cast<float>(32 + 100 / step_rate), 8 + sway_lift(), 6,
                  -1, 0.9f});
}

// The eye shakes in z by up to the grey level v (never below 0) x 9 / 320.
void camera_c5() {
    // grey[2] starts at 0.8 and loses 0.1 / step_rate each frame of phases 11 and 12, so the clamp
    // matters only once it has gone below zero.
    const float k = st.grey[2] >= 0 ? st.grey[2] : 0;
    // rand() % 10 gives 0..9, so at k = 0.8 the eye z is 0.8 plus up to 0.8 × 9 / 320 = 0.0225.
    camera_write({2, 12, 0.8f + k * (static_cast<float>(rand() % 10) / 320.0f), -1, 6, -10, 0.01f,
                  0.9f});
}

// The eye y jumps between 11, 11.33 and 11.67 from frame to frame.
void camera_c6() {
    camera_write({2, static_cast<float>(11 + (rand() % 3) / 3.0), 0.8f, -1, 6, -10, 0.001f, 0.9f});
}

// A camera target and one easing step, so the next phase starts on it.
void camera_snap(const camera_values& c) {
    // No frame is drawn between the two steps, so the next phase's first frame has already moved
    // one step toward the target.
    camera_write(c);
    // Eases through the hook, so a test's replacement step runs here as well.
    show_hooks.ease();
}

// ---- Turning by the current angle ------------------------------------------------------

// Turns about y from the angle last set, by `rate` degrees a second.
void turn_about_y(int slot, float rate) {
    // object_angle_of undoes the 360-minus form the transform keeps, so this adds rate / step_rate
    // to the angle last set. The x and z rotations are reset to 0 on every call.
    const double angle = object_angle_of(slot, 1) + rate / step_rate;
    object_set_rotation(slot, 0, static_cast<float>(angle), 0);
}

void noise_jitter_both() {
    noise_jitter(noise_layer_coarse);
    noise_jitter(noise_layer_fine);
}

// Both layers brighten from black at the same reference time.
void noise_ramp_both(float reference) {
    noise_ramp(noise_layer_fine, reference);
    noise_ramp(noise_layer_coarse, reference);
}

// Every phase time comes from the clock hook, so a test's fake clock governs the whole script.
float now() { return show_hooks.clock(); }

// ---- Phases 1 to 10: title cards over a dark scene -------------------------------------

void phase1_frame() { fade_grey(0, 0, 1); }

void phase2_frame() {
    noise_jitter_both();
    // The reference is the phase's own start, so over the 0.5 s of phase 2 the noise grey reaches
    // only 0.05; phase 3 takes it to 0.2 in 2 s.
    noise_ramp_both(st.phase_start[2]);
    sway_advance(140);
    camera_c1();
}

void phase3_frame() {
    title_card("irashatter.tga", "sz1.tga");
    noise_jitter_both();
    noise_ramp_both(st.phase_start[3]);
    sway_advance(140);
    camera_c1();
}

void phase4_frame() {
    title_card("irashatter.tga", "sz1.tga");
    noise_jitter_both();
    sway_advance(280);
    // Each frame the red channel lands somewhere from 0.6 to 3.5 while green and blue stay at 0.5.
    fade_flicker(0.6f, 0.5f);
    camera_c2(10);
}

void phase5_frame() {
    title_card("irashatter1.tga", "sz2.tga");
    noise_jitter_both();
    fade_flicker(0.3f, 0.4f);
    // A fixed target; the follow flag of phase_run does the easing toward it.
    camera_write(camera_c3);
}

void phase6_frame() {
    title_card("irashatter.tga", "sz3.tga");
    // Phases 6, 7 and 9 jitter only the fine layer, so the coarse layer stays wherever it was last
    // put.
    noise_jitter(noise_layer_fine);
    fade_flicker(0.6f, 0.5f);
    camera_write(camera_c4);
}

void phase7_frame() {
    title_card("irashatter.tga", "sz3.tga");
    noise_jitter(noise_layer_fine);
    sway_advance(280);
    fade_flicker(0.6f, 0.5f);
    camera_c2(10);
}

void phase8_frame() {
    title_card("irashatter.tga", "sz3.tga");
    noise_jitter(noise_layer_coarse);
    sway_advance(280);
    fade_flicker(0.6f, 0.5f);
    camera_c2(10);
}

void phase9_frame() {
    title_card("irashatter1.tga", "sz4.tga");
    noise_jitter(noise_layer_fine);
    sway_advance(280);
    fade_flicker(0.6f, 0.5f);
    camera_c2(10);
}

void phase10_frame() {
    title_card("irashatter1.tga", "sz4.tga");
    noise_jitter(noise_layer_coarse);
    sway_advance(280);
    // No flicker here: only the fade speed is held at 1, so the fade settles on the values set
    // before phase 10.
    colour_fade.speed = 1;
    // The eye height varies from 10 to 10.028 (9 / 320) each frame.
    camera_c2(10 + static_cast<float>(rand() % 10) / 320.0f);
}

// ---- Phases 11 to 15: glides, the dimming panel, the rising tint, smoke ----------------

void phase11_frame() {
    title_card("irashatter1.tga", "sz4.tga");
    noise_jitter(noise_layer_coarse);
    // All three channels drop together by 0.1 / step_rate per frame, starting from 0.7, 0.7 and
    // 0.8.
    for (float& g : st.grey) g = static_cast<float>(g - 0.1 / step_rate);
    // Passed in the order grey[2], grey[1], grey[0], so the 0.8 channel becomes red.
    overlay_layer_set_colour(noise_layer_coarse, st.grey[2], st.grey[1], st.grey[0], 1);
    camera_c5();
}

void rising_tint() {
    // Starts at 0.5 before phase 13 and keeps rising through phase 14, because both phases call
    // this function.
    st.tint_level = static_cast<float>(st.tint_level + 0.03 / step_rate);
    post_tint[0] = post_tint[1] = post_tint[2] = st.tint_level;
    camera_c6();
}

void phase13_frame() {
    title_card("irashatter1.tga", "sz4.tga");
    rising_tint();
}

void phase14_frame() {
    title_card("irashatter.tga", "sz5.tga");
    rising_tint();
}

void phase15_frame() {
    title_card("irashatter1.tga", "sz6.tga");
    // Reset to 0 in setup_smoke and grows by 0.29 / step_rate per frame.
    st.lift = static_cast<float>(st.lift + 0.29 / step_rate);
    float spin = static_cast<float>(st.spin + 6 / step_rate);
    // Wrapped before storing, so st.spin stays inside the range that wrap_angle keeps; the
    // rotation uses 360 minus it.
    wrap_angle(&spin);
    st.spin = spin;
    // Each height is its placements_after_14 value plus the lift, so the three figures rise
    // together from their places.
    object_set_position(206, 1, 5.8f + st.lift, 4);
    object_set_rotation(206, 0, 360 - st.spin, 350);
    object_set_position(207, -2, 3.8f + st.lift, -2);
    object_set_rotation(207, 350, 360 - st.spin, 10);
    object_set_position(209, 6, 2.8f + st.lift, 6);
    object_set_rotation(209, 0, 360 - st.spin, 340);
}

// ---- Phase 16: the meteor shower -------------------------------------------------------

constexpr int meteor_flame_first = 2;  // emitter of meteor j is 2 + j
// A single emitter for all meteors; it is moved to whichever meteor landed last in the frame.
constexpr int impact_emitter = 26;

// The eye in world terms: the stored eye form is (-x, -y, z).
void eye_world(float out[3]) {
    out[0] = static_cast<float>(-camera_position[0]);
    out[1] = static_cast<float>(-camera_position[1]);
    out[2] = static_cast<float>(camera_position[2]);
}

// The eye never goes below 1 above the ground once a height has been measured under it;
// until the eye has been over the map there is no ground to keep it above.
void ground_clamp() {
    float eye[3];
    eye_world(eye);
    // height starts as NaN, so only a value that terrain_height_at writes counts as measured.
    float height = NAN, slope_a = 0, slope_b = 0;
    terrain_height_at(eye[0], eye[2], &height, &slope_a, &slope_b);
    if (!std::isnan(height)) {
        st.ground_height = height;
        st.ground_known = 1;
    }
    // Uses the last height known, so after the eye leaves the map it is still kept above the last
    // ground it crossed; for example, at height 4 and eye y 3.2 the eye is raised to 5.
    if (st.ground_known && st.ground_height + 1 > eye[1])
        camera_set_position(eye[0], st.ground_height + 1, eye[2]);
}

void phase16_frame() {
    // The first card shows for the first 28 s after M; phase 16 ends at M + 39, so the second card
    // shows for the last 11 s.
    if (now() - st.main_start < 28)
        title_card("irashatter.tga", "sz7.tga");
    else
        title_card("irashatter1.tga", "sz8.tga");
    // Reset to 0 in setup_meteors; it also drives the palace swing and the planet turn below.
    st.meteor_time = static_cast<float>(st.meteor_time + 1 / step_rate);

    // The meteors fall in their stored frame; each flame follows its meteor.
    for (int j = 0; j < meteor_count; ++j) {
        // Moves the stored transform directly rather than going through object_set_position. Each
        // frame x and z grow by 3 / step_rate and y falls by 18 to 20 / step_rate.
        float* p = mesh_transform[meteor_clone_first + j][0].position;
        p[0] = static_cast<float>(p[0] + 3 / step_rate);
        p[2] = static_cast<float>(p[2] + 3 / step_rate);
        p[1] = static_cast<float>(p[1] - (18 + rand() % 3) / step_rate);
        float at[3];
        emitter_point_of_object(meteor_clone_first + j, at);
        emitter_move(meteor_flame_first + j, at[0], at[1], at[2]);
    }
    // A landed meteor leaves the impact mark and starts again high up.
    for (int j = 0; j < meteor_count; ++j) {
        const int slot = meteor_clone_first + j;
        // Skips every meteor whose stored height is not below 1.
        if (!(mesh_transform[slot][0].position[1] < 1)) continue;
        float at[3];
        emitter_point_of_object(slot, at);
        emitter_move(impact_emitter, at[0], at[1], at[2]);
        // The new start spans x 340..939, y 420..919 and z -80..219.
        const float x = static_cast<float>(rand() % 600 + 340);
        const float y = static_cast<float>(rand() % 500 + 420);
        const float z = static_cast<float>(rand() % 300 - 80);
        object_set_position(slot, x, y, z);
        emitter_move(meteor_flame_first + j, x, y, z);
    }

    // Slots 296 to 298 turn at 8, 7 and 6 per step_rate frames.
    turn_about_y(296, 8);
    turn_about_y(297, 7);
    turn_about_y(298, 6);

    // The palace swings wider and faster as the shower goes on.
    float swing = static_cast<float>(st.swing + (1 + 0.125 * st.meteor_time) / step_rate);
    wrap_angle(&swing);
    st.swing = swing;
    // The amplitude is meteor_time / 5, so after 10 units of meteor_time the palace tilts by up to
    // 2 either way.
    const float sway = static_cast<float>(st.meteor_time / 5 * std::sin(st.swing));
    object_set_rotation(show_palace_slot, sway, 0, 0);
    // The planet's z angle grows faster as the shower goes on, by (meteor_time + 2) / step_rate
    // per frame.
    object_set_rotation(show_planet_slot, 0, 0,
                        static_cast<float>(object_angle_of(show_planet_slot, 2) +
                                           (st.meteor_time + 2) / step_rate));

    // Phase 16 runs with follow off, so it eases here itself and clamps afterwards; the eased eye
    // is corrected before the draw.
    camera_write(camera_c9);
    show_hooks.ease();
    ground_clamp();

    float eye[3];
    eye_world(eye);
    // Placed relative to the eye at a fixed height of 6, so the three stay at the same offsets
    // from the eye wherever it moves.
    object_set_position(296, eye[0] + 600, 6, eye[2] - 740);
    object_set_position(297, eye[0] + 600, 6, eye[2] - 700);
    object_set_position(298, eye[0] + 600, 6, eye[2] - 660);
    object_set_colour_override(296, 1, 0.8f, 0.3f);
}

// ---- Phases 17 to 25: the forest, the banners, the end ---------------------------------

void nothing_frame() {}

// Red lands between 0.9 and 3.8 each frame; green and blue stay at 0.9.
void flicker_frame() { fade_flicker(0.9f, 0.9f); }

void phase21_frame() {
    // Phase 21 runs from M + 90 to M + 108, so v goes from 0.9 at its start to 0 after 9 s and to
    // -0.9 at its end.
    const float v = 0.9f - (now() - st.main_start - 90) / 10;
    fade_grey(v, v, 0.9f);
}

void phase22_frame() { colour_fade.speed = 1; }

void sky_turn() { turn_about_y(3, 1); }

// Phase 22 ends at M + 110, so the noise ramp below starts from black at this phase's own start
// and reaches 0.4 by M + 114.
void phase23_frame() {
    title_card("irashatter.tga", "sz9.tga");
    noise_jitter_both();
    noise_ramp_both(st.main_start + 110);
    colour_fade.speed = 1;
    // Red lands between 0.4 and about 1.37 each frame.
    post_tint[0] = static_cast<float>(0.4 + (rand() % 30) / 30.0);
    post_tint[1] = post_tint[2] = 0.45f;
    sky_turn();
}

void phase24_frame() {
    title_card("irashatter1.tga", "sz10.tga");
    noise_jitter_both();
    colour_fade.speed = 0.05f;
    sky_turn();
}

void phase25_frame() {
    noise_jitter_both();
    colour_fade.speed = 0.05f;
    // Each channel of the target is drawn anew every frame from 0 to 0.29.
    for (float& t : colour_fade.target) t = static_cast<float>((rand() % 30) / 100.0);
    sky_turn();
}

// ---- Set-ups ---------------------------------------------------------------------------

// Set-up A, after phase 14: the smoke scene with group B rising.
void setup_smoke() {
    tint_and_trail(0.6f, 0.5f);
    fade_hold(0.8f, 0.4f, 0.4f);
    object_set_visible(show_figure_slot, 0);
    texture_set_sky("asztro_ec.tga");
    group_visible(group_a, 1);
    group_visible(group_b, 1);
    place_all(placements_after_14);
    const float smoke[4][3] = {{1, 6, 4}, {-2, 5, -2}, {-14, 8, 9}, {6, 4, 6}};
    // Emitters 1 to 4 sit at the places that placements_after_4 gives slots 206 to 209.
    for (int k = 1; k <= 4; ++k) {
        const float* at = smoke[k - 1];
        emitter_set_textured(k, at[0], at[1], at[2], 4, 30, 4, 1, 1, 1, 1, 6, "fust_vilagos.tga",
                             2, 96);
    }
    camera_snap(camera_c7);
    camera_angles[2] = 357;
    // Read before particles_prewarm, so the time the prewarm takes counts against phase 15's 10 s.
    st.phase_start[15] = now();
    particles_prewarm();
    // Phase 15 adds lift and spin to the placements just set, so both must start from zero.
    st.lift = 0;
    st.spin = 0;
}

// Set-up B, after phase 15: the meteors over the terrain.
void setup_meteors() {
    emitters_remove(1, 4);
    group_visible(group_a, 0);
    group_visible(group_b, 0);
    // The fade's current and target colours are both white, so no fade is under way when the
    // shower starts.
    colour_fade.current[0] = colour_fade.current[1] = colour_fade.current[2] = 1;
    colour_fade.target[0] = colour_fade.target[1] = colour_fade.target[2] = 1;
    tint_and_trail(0.5f, 0.5f);
    // M is read here, before the clones and the prewarm, so their time counts against phase 16 and
    // against every later end offset.
    st.main_start = now();
    group_visible(meteor_scene, 1);
    // Set for the meteor stretch and cleared again in setup_forest.
    map_loaded = 1;
    for (int i = 1; i <= meteor_count; ++i) {
        const float x = static_cast<float>(rand() % 600 + 340);
        const float y = static_cast<float>(rand() % 800 + 120);
        const float z = static_cast<float>(rand() % 300 - 80);
        // Slots meteor_clone_first onward, one per meteor, which are the same slots phase 16
        // walks.
        const int slot = meteor_clone_first - 1 + i;
        object_clone(show_meteor_slot, slot);  // visible, as its source is
        object_set_position(slot, x, y, -z);
        // The flame starts 12 above its meteor, at the meteor's own stored z.
        float at[3];
        emitter_point_of_object(slot, at);
        // Meteor i gets emitter i + 1, which is meteor_flame_first + j for j = i - 1; meteors past
        // show_emitter_last get no flame.
        if (i + 1 <= show_emitter_last)
            emitter_set_textured(i + 1, at[0], y + 12, at[2], 4, 91, 4, 1, 1, 0.4f, 0.2f, 16,
                                 "fust_tuzes.tga", 14, 92);
    }
    // Parked at the origin until the first landing moves it.
    emitter_set_textured(impact_emitter, 0, 0, 0, 16, 80, 16, 1, 0.6f, 0.5f, 0.5f, 16,
                         "fust_vilagos.tga", 32, 64);
    texture_set_sky("asztro_3.tga");
    particles_prewarm();
    camera_snap(camera_c8);
    st.meteor_time = 0;
    st.swing = 0;
}

// Set-up C, after phase 16: the forest.
void setup_forest() {
    group_visible(meteor_scene, 0);
    map_loaded = 0;
    // Hides the whole range first, then shows the forest slots.
    slots_visible(200, 899, 0);
    slots_visible(forest_slot_first, forest_slot_last, 1);
    emitters_remove(1, 99);
    overlay_layer_hide(noise_layer_fine);
    overlay_layer_hide(noise_layer_coarse);
    overlay_layer_hide(card_background_layer);
    overlay_layer_hide(card_text_layer);
    texture_set_sky("erdegbolt.tga");
    fade_grey(0, 0.9f, 0.5f);
    // The snap puts the eye at c10 and leaves c11 as the target, so phase 17, which follows,
    // glides from c10 toward c11.
    camera_snap(camera_c10);
    camera_write(camera_c11);
}

// Set-up D, after phases 18 and 19: the last banner goes, the next one rises.
void setup_next_banner(int banner) {
    emitters_remove(1, 126);
    // The same snap-then-glide as setup_forest, starting from c12 this time.
    camera_snap(camera_c12);
    camera_write(camera_c11);
    banner_raise(banner);
}

// Set-up E, after phase 21: the closing music over one branch.
void setup_closing() {
    emitters_remove(1, 126);
    // The return value of the music hook is not used.
    show_hooks.music("zolk_zorezuda_a.mp3", 1, 0);
    slots_visible(forest_slot_first, forest_slot_last, 0);
    object_set_visible(1208, 1);
    object_set_shadow(1208, 0, 0);
    texture_set_sky("egbolt4.tga");
    fade_grey(0.1f, 1, 1);
    camera_snap(camera_c13);
}

// A phase of the first stretch: its start is read when the set-up before it is done.
void timed_phase(int phase, float duration, bool follow, void (*body)()) {
    // Phase N's start is read only after the set-up before it has run.
    st.phase_start[phase] = now();
    phase_run(phase, st.phase_start[phase], duration, follow, body);
}

// A phase of the last stretch: all of them end at the main start plus an offset.
void main_phase(int phase, float end_offset, bool follow, void (*body)()) {
    // The start is M and the duration is the offset, so the phase ends at M plus the offset
    // whenever it begins; one reached late draws fewer frames, or none.
    phase_run(phase, st.main_start, end_offset, follow, body);
}

}  // namespace

void show_phases_play() {
    // Gives phase 1's easing a target to move toward.
    camera_write(camera_c0);

    timed_phase(1, 3, true, phase1_frame);
    tint_and_trail(0.5f, 0.5f);
    // Once phase 1 has passed, the fade runs from black toward 0.6, 0.5, 0.5.
    fade_write(0, 0, 0, 0.6f, 0.5f, 0.5f, 1);

    // Phase 2 is the first to advance the sway.
    st.sway_angle = 0;
    timed_phase(2, 0.5f, true, phase2_frame);
    // The fade starts from black again for phase 3.
    colour_fade.current[0] = colour_fade.current[1] = colour_fade.current[2] = 0;

    timed_phase(3, 2, true, phase3_frame);
    // Both noise layers are held at 0.14 grey after phase 3's ramp.
    overlay_layer_set_colour(noise_layer_fine, 0.14f, 0.14f, 0.14f, 1);
    overlay_layer_set_colour(noise_layer_coarse, 0.14f, 0.14f, 0.14f, 1);
    tint_and_trail(0.5f, 0.5f);
    fade_hold(0.6f, 0.5f, 0.5f);
    object_set_visible(show_figure_slot, 1);

    timed_phase(4, 4, true, phase4_frame);
    texture_set_sky("asztro_ec.tga");
    object_set_visible(show_figure_slot, 0);
    group_visible(group_a, 1);
    // A tint that is not grey, plus a stronger trail of 0.7, which tint_and_trail cannot set.
    post_tint[0] = 0.5f;
    post_tint[1] = post_tint[2] = 0.4f;
    motion_trail.minimum = 0.7f;
    fade_hold(0.5f, 0.6f, 0.6f);
    place_all(placements_after_4);

    timed_phase(5, 6, true, phase5_frame);
    group_visible(group_a, 0);
    group_visible(group_b, 0);
    texture_set_sky("erdo_eg.tga");
    tint_and_trail(0.5f, 0.5f);
    fade_hold(0.6f, 0.5f, 0.5f);
    object_set_visible(show_figure_slot, 1);
    // The coarse layer stays at (2, 0) until a phase jitters it again; phases 6 and 7 jitter only
    // the fine one.
    overlay_layer_jump(noise_layer_coarse, 2, 0);

    timed_phase(6, 1.9f, true, phase6_frame);
    tint_and_trail(0.5f, 0.5f);
    fade_hold(0.6f, 0.5f, 0.5f);

    timed_phase(7, 0.8f, true, phase7_frame);
    tint_and_trail(0.5f, 0.5f);
    fade_grey(1, 1, 1);
    // Phase 8 jitters only the coarse layer, so the fine one stays at (2, 0) through it.
    overlay_layer_jump(noise_layer_fine, 2, 0);

    timed_phase(8, 2, true, phase8_frame);
    object_set_visible(show_figure_slot, 1);
    tint_and_trail(0.5f, 0.5f);
    fade_hold(0.6f, 0.5f, 0.5f);

    timed_phase(9, 2, true, phase9_frame);
    object_set_visible(show_figure_slot, 1);
    tint_and_trail(0.5f, 0.5f);
    fade_grey(1, 1, 1);
    overlay_layer_jump(noise_layer_fine, 2, 0);

    timed_phase(10, 2, true, phase10_frame);
    tint_and_trail(0.5f, 0.5f);
    fade_hold(0.6f, 0.5f, 0.5f);
    object_set_visible(show_figure_slot, 1);
    overlay_layer_jump(noise_layer_coarse, 2, 0);
    // Phase 11 writes camera_c5 every frame, so this snap sets only its starting point.
    camera_snap(camera_c4);

    // Phase 12 goes on from the start of phase 11: both end together 7 s after it.
    st.phase_start[11] = now();
    st.grey[0] = 0.7f;
    st.grey[1] = 0.7f;
    st.grey[2] = 0.8f;
    phase_run(11, st.phase_start[11], 1.5f, true, phase11_frame);
    // Continues with the same frame body; phase 12 runs the 5.5 s left after phase 11's 1.5 s.
    phase_run(12, st.phase_start[11], 7, true, phase11_frame);

    st.phase_start[13] = now();
    st.tint_level = 0.5f;
    phase_run(13, st.phase_start[13], 10, true, phase13_frame);
    // Runs after phase 13 with its own start; tint_level carries on from where phase 13 left it.
    timed_phase(14, 8, true, phase14_frame);

    setup_smoke();
    // With follow off nothing eases the camera, which stays where setup_smoke snapped it.
    phase_run(15, st.phase_start[15], 10, false, phase15_frame);

    setup_meteors();
    main_phase(16, 39, false, phase16_frame);  // eases inside its own frame

    setup_forest();
    main_phase(17, 45, true, nothing_frame);
    // Raised once phase 17 has ended at M + 45.
    banner_raise(1);
    main_phase(18, 60, true, flicker_frame);
    setup_next_banner(2);
    main_phase(19, 75, true, flicker_frame);
    setup_next_banner(3);
    main_phase(20, 90, true, flicker_frame);
    main_phase(21, 108, true, phase21_frame);

    setup_closing();
    main_phase(22, 110, false, phase22_frame);
    // Runs after phase 22 ends at M + 110, so phase 23 jitters the parked layers.
    noise_layers_park();
    main_phase(23, 114, false, phase23_frame);
    // Phase 24's 0.05 speed then fades toward black.
    for (float& t : colour_fade.target) t = 0;
    main_phase(24, 140, false, phase24_frame);
    // Phase 25 draws no title card, so both card layers are hidden.
    overlay_layer_hide(card_background_layer);
    overlay_layer_hide(card_text_layer);
    main_phase(25, 164, false, phase25_frame);
}
