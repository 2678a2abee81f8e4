// The show's scene set-up: loads its models and textures behind a loading screen, then
// leaves every loaded object hidden for the show to reveal.
#pragma once

#include "core/platform_form.h"

constexpr int loading_step_count = 16;

// Layers 33 to 35 for progress p: the first picture darkens, the second brightens and
// the white bar along the bottom widens with p.
void loading_screen_update(float p);

// The place (x, y, z as object_set_position takes them) of a random grass clone from
// the three rand values a, b, c drawn in that order: x a whole number -8..11 from
// (v mod 20) - 8, y = (b mod 10) / 10, z = (v mod 10) + 1.5. The Linux program takes x
// from c and z from a, the Windows program x from a and z from c.
void random_clone_place(int a, int b, int c, platform_form form, float out[3]);

// Runs once before the show: 16 loading steps, each after one frame of the loading
// screen, the grass clones, the shadow light, the sky and the show music.
void setup_scene();
