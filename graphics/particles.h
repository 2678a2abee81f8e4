// Particle emitters: stepping and drawing, and the emitters attached to mesh vertices.
#pragma once

#include <cstdint>

// Steps every emitter; draws them unless no_draw is non-zero.
void particles_update(uint8_t no_draw);
// Moves every emitter attached to a vertex to that vertex.
void update_attached_points();
