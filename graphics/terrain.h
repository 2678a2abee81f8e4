// The terrain renderer: the ground of the loaded map around the eye, the grass tufts that
// sway on its green cells, the mirrored ground below the water line and the water surface
// (behind a compiled-in switch). The window and vertex rules are pure functions.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

// Saves the vertex positions of the two grass objects so the sway can restore them.
void grass_sway_save();
// Advances the sway phase and bends the grass vertices above the ground sideways.
void grass_sway();
// Puts back the grass vertices that grass_sway moved.
void grass_sway_restore();
// Draws one terrain pass: 0 grass and blended ground, 1 water, 3 grass, opaque ground
// and water, 5 the reflection.
void draw_terrain(uint8_t pass);

// Setters of the switches (command KC). terrain_range_set: 1, or 0 with nothing changed
// for a negative or non-finite range.
int terrain_range_set(float range);
void ground_transparency_set(uint8_t on);
void terrain_reflection_set(uint8_t on);

// Animation values of the renderer.
struct terrain_animation_record {
    float water_frame;        // 1.0 .. below water_frame_limit
    int32_t water_frame_limit;
    float reflection_phase;   // degrees, 0..360
    double sway_phase;        // degrees, 0..360
    double sway_step;         // set by every draw_terrain call
    double sway_amplitude;
};
extern terrain_animation_record terrain_animation;

// ---- Pure rules -------------------------------------------------------------------------

// Cells i_first..i_last and j_first..j_last, both ends included; empty when first > last.
struct terrain_window {
    int i_first, i_last;
    int j_first, j_last;
};

// The 12 x 12 cells of grass tufts around the point 18 units ahead of the eye (GL x and z).
terrain_window grass_window(double eye_x, double eye_z, float pitch, float yaw, int width, int height);
// The cell after the eye's cell, whose tuft is drawn without the view test.
void grass_eye_cell(double eye_x, double eye_z, int* i, int* j);
// The stored camera position moved ahead by 3.8 x range x cos(pitch), from which the
// ground window is taken.
void ground_eye_ahead(const double camera[3], float pitch, float yaw, float range, double moved[3]);
// The square of ground cells of half-width `range` around the GL point (x, z), kept two
// cells inside the map.
terrain_window ground_window(double eye_x, double eye_z, float range, int width, int height);
// The 11 x 11 cells of the water test around the point 18 units ahead of the eye.
terrain_window water_window(double eye_x, double eye_z, float pitch, float yaw);

// Alpha of a blended ground vertex: 0.4 for height 120 and less while see-through ground
// is on, else 1.0.
float ground_alpha(uint8_t height, uint8_t transparency_on);
// Alpha of a mirrored corner: 0.85 from height 131 up, 0 below.
float reflection_alpha(uint8_t height);
// GL position of the mirrored corner of cell (a, b), wobbled by the phase.
void reflection_corner(int a, int b, uint8_t height, float phase, float out[3]);

// Placement of the tuft on cell (i, j): the centre of the quad whose far corner is
// (i, j), on the ground there, tilted about x and y by the slopes.
struct tuft_placement {
    float position[3];
    float rotation[2];  // about x, then about y
};
tuft_placement tuft_place(int i, int j);
// Tint of the tuft on cell (i, j): the shaded cell colour over 384.
void tuft_tint(int i, int j, float out[3]);

// The water position after one step at step_rate: +20 / step_rate, back to 1.0 at the limit.
float water_frame_next(float frame, double rate, int32_t limit);
// Colour and alpha of a water corner over a cell of height h.
void water_colour(uint8_t height, float out[4]);
// A water cell near the view: inside the water window, or its corner (4i, 4j) less than
// 0.065 farther from the point 0.1 x cos(pitch) ahead of the eye than from the eye.
bool water_cell_near(int i, int j, const terrain_window& window, double eye_x, double eye_z, float pitch,
                     float yaw);
