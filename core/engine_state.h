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

// ---------------------------------------------------------------------------
// Files and packed data (core/files.cpp)
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Input (core/input.cpp)
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Camera (core/camera.cpp)
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Graphics: capabilities, shaders, render targets (graphics/)
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Music and command file (core/music.cpp, show/command_file/command_file.cpp)
// ---------------------------------------------------------------------------
struct _Mix_Music;  // SDL_mixer's music handle, Mix_Music

constexpr int music_slot_count = 64;
extern _Mix_Music* music_slots[music_slot_count];
extern uint8_t music_audio_state;  // 0 not opened yet, 1 open, 255 opening failed
extern const uint8_t music_files;  // 1: a name ending in "mp3" plays the "ogg" file

extern uint8_t command_poll_mode;    // non-zero: one look for engine.in per call; 0: wait
extern uint32_t command_idle_count;  // calls that ended in poll mode since the last 1
