// The show's scene set-up: loads its models and textures behind a loading screen, then
// leaves every loaded object hidden for the show to reveal.
#pragma once

constexpr int loading_step_count = 16;

// Layers 33 to 35 for progress p: the first picture darkens, the second brightens and
// the white bar along the bottom widens with p.
void loading_screen_update(float p);

// Runs once before the show: 16 loading steps, each after one frame of the loading
// screen, the grass clones, the shadow light, the sky and the show music.
void setup_scene();
