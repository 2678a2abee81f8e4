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
// Written only by the input callbacks and the key drain; polled by the controllers
// and the command-file queries.
extern uint8_t key_state[256];          // 1 while down: GLUT character or keysym low byte
extern uint8_t function_key_held[12];   // F1..F12 down
extern uint8_t function_key_pressed[12];  // latched presses until function_key_latches_clear
extern uint8_t arrow_keys[4];           // left, right, up, down
extern uint8_t joystick_directions[4];  // x < -d, x > d, y < -d, y > d
extern uint8_t joystick_buttons[8];     // buttons 0..3; 4..7 stay 0
extern const uint8_t joystick_axes_on;  // compiled-in: axes ignored while 0
extern const int joystick_dead_zone;
extern float mouse_position[2];         // running sums of centre minus pointer
extern uint8_t mouse_buttons[2];        // left, right
extern float mouse_last_delta[2];       // last non-zero motion in x and in y
extern const uint8_t mouse_look_on;     // compiled-in: pointer motion turns the camera

// ---------------------------------------------------------------------------
// Camera (core/camera.cpp)
// ---------------------------------------------------------------------------
// Points are stored in two forms of a world point (x, y, z): the eye form (-x, -y, z),
// which is the translation that brings the eye to the GL origin, and the look form
// (x, -y, z).
struct camera_target_record {
    double eye[3];        // eye form
    double look[3];       // look form
    double follow_speed;  // gain and speed limit of camera_follow; negative snaps
    double damping;       // 0..1, applied to both velocities every step
};

extern double camera_position[3];       // eye form
extern double camera_look_point[3];     // look form
extern double camera_eye_velocity[3];   // per follow step
extern double camera_look_velocity[3];  // per follow step
extern camera_target_record camera_target;
// Pitch (about x), yaw (about y) and the third angle (about (0, 1, 1)) in degrees.
// Stored unwrapped; every sine-table look-up wraps them first.
extern float camera_angles[3];

// ---------------------------------------------------------------------------
// Graphics: capabilities, shaders, render targets (graphics/)
// ---------------------------------------------------------------------------
// Capability flags, written once by gl_caps_report (graphics/gl_caps.cpp); every path
// that needs an extension asks these, never the driver.
extern int has_multitexture;     // GL_ARB_multitexture usable
extern uint8_t VP;               // vertex buffer objects (draw_mesh may clear it)
extern uint8_t HW_SH;            // GLSL vertex and fragment programs
extern uint8_t SH_A;             // shader cel-shading mode; nothing sets it
extern uint8_t has_pn_triangles; // GL_ATI_pn_triangles
extern uint8_t shadows_enabled;  // depth textures, shadow compare and more than 2 units
extern int texture_units;        // GL_MAX_TEXTURE_UNITS_ARB, at least 2 with multitexture

// Lookup tables and cel shading (graphics/graphics_init.cpp).
// Sines and cosines of the whole degrees 0..360; entries 361..511 stay 0. Read it
// through sine_of_degrees / cosine_of_degrees (core/geometry.h), which wrap first.
struct sine_table_record {
    float sines[512];
    float cosines[512];
};
extern sine_table_record sine_table;
extern const uint8_t shading_mode;      // compiled-in 3: shape of cel_ramp and its filter
extern float cel_ramp[32][3];           // grey levels of cel shading, r = g = b
extern unsigned int cel_ramp_texture;   // GL name of the 32-texel 1D ramp
extern float cel_light_direction[3];    // light vector of the cel intensity: (0, 0, 1)
extern uint8_t nvidia_card;             // vendor or renderer names the maker

// Shader programs (graphics/shaders.cpp): 128 slots of GL object names, 0 = none.
constexpr int shader_slot_count = 128;
struct shader_slot_record {
    uint32_t vertex_shader;
    uint32_t fragment_shader;
    uint32_t program;
};
extern shader_slot_record shader_slots[shader_slot_count];

// Render targets (graphics/render_targets.cpp): GL texture names kept for the run.
struct render_texture_record {
    uint32_t trail[5];         // 512 x 512 RGBA ring of the motion trail
    uint32_t screen_copy;      // T x T RGBA, also texture slot 1
    uint32_t shadow_maps[2];   // T x T depth, only with shadows_enabled
    uint32_t slot_textures[2]; // 512 x 512 RGBA, texture slots 4 and 5
};
extern render_texture_record render_textures;
extern uint16_t render_target;  // texture slot that pass 19 captures into; nothing sets it
