// Stand-ins for the operations of graphics/frame_renderer_deps.h while their modules are
// being written: weak, so the real definitions replace them; they draw nothing.
#include "graphics/frame_renderer_deps.h"

__attribute__((weak)) draw_state_record draw_state = {0, 0, 0, 0, 0, {1, 1, 1}, 1.0f, 0, 0,
                                                       0, 0, 1, 1, 0, 2.15f, 0, {0, 0, 0}};
__attribute__((weak)) int32_t bind_cache = 0;

__attribute__((weak)) void draw_mesh(uint32_t, uint32_t) {}
__attribute__((weak)) void build_mesh_vbos(int32_t, int32_t, uint32_t, uint32_t) {}
__attribute__((weak)) void truform_on(int32_t) {}
__attribute__((weak)) void truform_off() {}
