// Particle emitters: stepping and drawing, and the emitters attached to mesh vertices.
#include "graphics/particles.h"

// There are no emitters yet.
void particles_update(uint8_t) {}
// No emitter is attached yet.
void update_attached_points() {}
