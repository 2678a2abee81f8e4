// Particle emitters: stepping and drawing, and the emitters attached to mesh vertices.
#include "graphics/particles.h"

// There are no emitters yet.
void particles_update(uint8_t) {}
// No emitter is attached yet.
void update_attached_points() {}
// No emitter is kept yet: setting, moving and freeing change nothing.
void emitter_set(int, float, float, float, float, float, float, float, float, float, float,
                 float) {}
void emitter_set_textured(int, float, float, float, float, float, float, float, float, float,
                          float, float, const char*, float, float) {}
void emitter_move(int, float, float, float) {}
void emitter_remove(int) {}
// Nothing to run ahead.
void particles_prewarm() {}
