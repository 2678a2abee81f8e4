// Particle emitters: stepping and drawing, and the emitters attached to mesh vertices.
#pragma once

#include <cstdint>

// Steps every emitter; draws them unless no_draw is non-zero.
void particles_update(uint8_t no_draw);
// Moves every emitter attached to a vertex to that vertex.
void update_attached_points();

// Emitters 0..127: set (type, colour and lifetime), set with a billboard texture, moved,
// freed; and 128 silent steps before a scene shows.
void emitter_set(int k, float x, float y, float z, float spread_x, float spread_y, float spread_z,
                 float type, float r, float g, float b, float lifetime);
void emitter_set_textured(int k, float x, float y, float z, float spread_x, float spread_y,
                          float spread_z, float ignored, float r, float g, float b,
                          float lifetime, const char* texture, float half_size, float count);
void emitter_move(int k, float x, float y, float z);
void emitter_remove(int k);
void particles_prewarm();
