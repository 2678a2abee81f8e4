// The show's scene set-up: loads its models and textures behind a loading screen, then
// leaves every loaded object hidden for the show to reveal.
#pragma once

constexpr int loading_step_count = 16;

// Layers 33 to 35 for progress p: the first picture darkens, the second brightens and
// the white bar along the bottom widens with p.
void loading_screen_update(float p);

// Which of the three rand values of a random grass clone (drawn a, b, c in that order)
// places x and which z: the Linux program takes x from c and z from a, the Windows
// program x from a and z from c. y always comes from b.
enum random_clone_order { random_clone_order_linux = 0, random_clone_order_windows = 1 };
#ifdef _WIN32
constexpr random_clone_order random_clone_order_native = random_clone_order_windows;
#else
constexpr random_clone_order random_clone_order_native = random_clone_order_linux;
#endif
// The place (x, y, z as object_set_position takes them) of a random clone: x a whole
// number -8..11 from (v mod 20) - 8, y = (b mod 10) / 10, z = (v mod 10) + 1.5.
void random_clone_place(int a, int b, int c, random_clone_order order, float out[3]);

// Runs once before the show: 16 loading steps, each after one frame of the loading
// screen, the grass clones, the shadow light, the sky and the show music.
void setup_scene();
