// Shared tables of the engine: every fixed, process-wide table that more than one
// module reads. Each table is defined and changed by the module named in its section;
// the others read it here and write it only through that module's setters.
#pragma once

#include <cstdint>
#include <X11/Xlib.h>

// ---------------------------------------------------------------------------
// Video settings (core/startup.cpp)
// ---------------------------------------------------------------------------
struct gl_string_record {
    char version[256];   // copies: the context that gave them may be destroyed later
    char renderer[256];
    char vendor[256];
    bool has_version;
    bool has_renderer;
    bool has_vendor;
    float version_number;  // leading decimal number of GL_VERSION
};

struct x_display_record {
    Display* display;  // private connection of the keyboard grab, or null
    Window root;
};

extern int screen_width;
extern int screen_height;
extern char mode_string[24];
extern int copy_texture_size;
extern int8_t post_effects;
extern uint8_t graphics_api;
extern uint8_t sound_on;
extern uint8_t windowed;
extern int window_id;
extern uint8_t software_renderer;
extern gl_string_record gl_strings;
extern x_display_record x_display;
extern float outline_base_width;
extern float outline_range;
extern uint8_t cel_shading_on;
extern const uint8_t banner_suppressed;
extern const uint8_t desktop_fullscreen;
extern const uint8_t clear_on_create;
extern bool glut_started;  // glutInit has run: GLUT may be called at shutdown

// ---------------------------------------------------------------------------
// Triangle pool (core/triangle_pool.cpp)
// ---------------------------------------------------------------------------
// Three vertices of u, v, nx, ny, nz, x, y, z: the interleaved GL_T2F_N3F_V3F layout.
struct triangle_record {
    float f[24];
};
static_assert(sizeof(triangle_record) == 96, "triangle_record is 96 bytes");

extern triangle_record** triangle_pool;
extern int32_t pool_capacity;
extern int32_t triangle_count;

// ---------------------------------------------------------------------------
// Object table (core/object_table.cpp)
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Models, keyframes and deformation (core/model_loader.cpp, core/keyframes.cpp,
// core/deformation.cpp)
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Texture registry (core/texture_registry.cpp)
// ---------------------------------------------------------------------------
// A texture slot: 0 means no texture; 1..6 are the engine's own (1 the screen copy,
// 2 the ground, 4 and 5 render targets); names registered later get 7, 8, ...
using texture_slot = int32_t;

constexpr int texture_name_capacity = 2048;  // names by slot 0..2047
constexpr int texture_name_size = 256;       // 255 characters and the terminator
constexpr int texture_id_capacity = 65536;   // GL names by slot
constexpr int texture_reserved_count = 6;    // the initial texture_count
constexpr int cell_grid_side = 1024;

extern char texture_names[texture_name_capacity][texture_name_size];
extern int32_t texture_ids[texture_id_capacity];  // GL texture name by slot, 0 = none
extern int32_t texture_count;                     // highest registered slot
extern texture_slot current_texture;              // ground texture of cells without their own
extern texture_slot black_texture_slot;           // "fekete.tga" when it loaded, else 0
// Ground texture slot per map cell at row x 1024 + column; 0 means current_texture.
// texture_set_cell writes it, the map loader clears it.
extern uint16_t cell_texture_grid[cell_grid_side * cell_grid_side];
extern uint8_t texture_brighten;  // double every texel byte before upload (never set on Linux)

// ---------------------------------------------------------------------------
// Files and packed data (core/files.cpp)
// ---------------------------------------------------------------------------
constexpr int unpacked_list_capacity = 384;  // entries 1..383; entry 0 is never used
constexpr int unpacked_name_size = 256;      // 255 characters and the terminator
constexpr int unpacked_list_limit = 256;     // more names than this are trimmed
constexpr int unpacked_trim_step = 16;       // names a trim deletes, oldest first

// Files expanded from .pak beside themselves, oldest first in entries 1..count.
struct unpacked_file_list_record {
    uint16_t count;
    char names[unpacked_list_capacity][unpacked_name_size];
};
extern unpacked_file_list_record unpacked_file_list;

// ---------------------------------------------------------------------------
// Input (core/input.cpp)
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Camera (core/camera.cpp)
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Graphics: capabilities, shaders, render targets (graphics/)
// ---------------------------------------------------------------------------
