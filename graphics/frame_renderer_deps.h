// Operations of the mesh renderer, the vertex buffers and the GL state helpers that the
// frame calls. Their modules are being written; this header goes once they are in.
#pragma once

#include <cstdint>

// The values a caller sets before each draw_mesh call.
struct draw_state_record {
    uint32_t object;
    int32_t mesh;
    uint8_t use_buffers;
    uint8_t blend_mode;
    uint8_t override_on;
    float override_colour[3];
    float alpha;
    int32_t primary_texture;
    int32_t second_texture;
    uint8_t two_texture;
    uint8_t two_texture_outline;
    uint8_t object_cel;
    uint8_t outline_on;
    uint8_t outline_near;
    float outline_width;
    uint8_t depth_lequal;
    float cull_origin[3];
};
extern draw_state_record draw_state;
extern int32_t bind_cache;  // texture slot last bound on unit 0 by draw_mesh; 0 unknown

void draw_mesh(uint32_t first, uint32_t last);
void build_mesh_vbos(int32_t object, int32_t mesh, uint32_t first, uint32_t last);
void truform_on(int32_t level);
void truform_off();
