// Shared tables of the engine: every fixed, process-wide table that more than one
// module reads. Each table is defined and changed by the module named in its section;
// the others read it here and write it only through that module's setters.
#pragma once

#include <cstdint>
#ifdef _WIN32
// The Windows program has no X connection; the record keeps its shape, always null.
typedef struct _XDisplay Display;
typedef unsigned long Window;
#else
#include <X11/Xlib.h>
#endif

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
    bool grabbed;  // the keyboard is ours; until then each key step asks for it again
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
extern const uint8_t truform_helper_on;  // Windows: TruformTurnOn.exe before glutInit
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
// Parallel arrays indexed by object slot, per-mesh arrays indexed by (slot, mesh) and
// per-model arrays for slots 0..599. All start zeroed; write them through the setters
// of core/object_table.h (the loader, removal and renderers own their own fields).
constexpr int object_slot_count = 8000;   // slots 0..7999
constexpr int mesh_slot_count = 256;      // records per object; meshes use 1..254
constexpr int mesh_table_width = 255;     // per-mesh byte/float tables: object x 255 + mesh
constexpr int model_slot_count = 600;     // models 0..599 of the keyframe tables
constexpr int keyframe_frame_count = 12;  // frame rows 0..11
constexpr int keyframe_mesh_count = 128;  // mesh entries 0..127
constexpr int occluder_list_length = 16;

struct object_header_entry {
    int32_t loaded;         // 1 when a model is present
    int32_t mesh_count;     // 1..254
    int32_t visible;        // 1 = drawn and animated
    int32_t cel_mode;       // 0 normal, 1 no cel shading, 2 no outline
    int32_t spare[5];
    int32_t buffers_valid;  // mesh_buffers match the triangles
};
static_assert(sizeof(object_header_entry) == 40, "ten 32-bit fields");

// Record 0 is the object's placement; of the others only alpha is read.
struct mesh_transform_entry {
    float position[3];  // stored (x, y, -z)
    float rotation[3];  // stored 360 - wrapped angle
    float alpha;        // above 0.02 the mesh is drawn blended
    float spare[2];
};
static_assert(sizeof(mesh_transform_entry) == 36, "nine floats");

struct mesh_record_entry {
    int64_t reserved0;  // written 0
    int64_t reserved1;  // written 1
    int64_t reserved2;  // written 0
    int64_t first_triangle;  // global pool index, inclusive
    int64_t last_triangle;   // inclusive
    int64_t primary_texture;
    int64_t reserved6;
    int64_t second_texture;  // non-zero selects the two-texture material
    int64_t reserved8;       // written 0
};
static_assert(sizeof(mesh_record_entry) == 72, "nine 64-bit integers");

struct mesh_bounds_entry {
    float max[3];  // object-local, as loaded
    float min[3];
};

// GL buffer names of one mesh; a clone holds copies of its source's names.
struct mesh_buffer_entry {
    int32_t position_buffer;
    int32_t texcoord_buffer;
    int32_t normal_buffer;
    int32_t vertex_count;  // 3 per triangle; 0 = no buffers
    int32_t intensity_buffer;
    int32_t intensity_valid;
};
static_assert(sizeof(mesh_buffer_entry) == 24, "six 32-bit fields");

struct colour_override_entry {
    uint8_t on;
    float colour[3];
};

struct bump_texture_entry {
    uint8_t on;
    int32_t slot;
};

struct occlusion_params_entry {
    float tolerance[3];  // per-axis tolerances of the occlusion test
    int32_t extra;       // fourth word, no reader fixes its meaning
};

struct anim_state_entry {
    double position;  // keyframe number, 1.0 = the base shape
    double speed;     // keyframes per 1/60 second
};

// The three streams of one captured keyframe of one mesh (owned by the keyframe code).
struct keyframe_entry {
    float* texcoords;  // 6 floats per triangle
    float* normals;    // 9 floats per triangle
    float* positions;  // 9 floats per triangle
};

// 64 counters that the map switch zeroes, with their count N and a companion value.
struct map_counter_block {
    int32_t value[64];
    int32_t count;
    int32_t companion;
};

enum voxel_shadow_kind { voxel_flag_caster = 0, voxel_flag_receiver = 1, voxel_flag_self_lit = 2 };
enum link_flag_kind { link_position = 0, link_yaw = 1, link_pitch_roll = 2 };

extern object_header_entry object_header[object_slot_count];
extern mesh_transform_entry mesh_transform[object_slot_count][mesh_slot_count];
extern mesh_record_entry mesh_record[object_slot_count][mesh_slot_count];
extern mesh_bounds_entry mesh_bounds[object_slot_count][mesh_slot_count];
extern mesh_buffer_entry mesh_buffers[object_slot_count][mesh_slot_count];

extern uint8_t cull_mode[object_slot_count];  // 0 none, 1 "cullface", 2 "cullback"
extern uint8_t solid_flag[object_slot_count];
extern uint8_t physics_flag[object_slot_count];
extern uint8_t ground_follow_flag[object_slot_count];
extern uint8_t gravity_flag[object_slot_count];
extern uint8_t keyframe_clamp[object_slot_count];
extern colour_override_entry colour_override[object_slot_count];
extern bump_texture_entry bump_texture[object_slot_count];
extern int32_t object_shader[object_slot_count];
extern uint8_t flat_shadow_flag[object_slot_count];
extern uint8_t shadow_caster_flag[object_slot_count];
extern uint8_t shadow_receiver_flag[object_slot_count];
extern uint8_t voxel_shadow_flags[3][object_slot_count];  // by voxel_shadow_kind
extern uint8_t truform_mode[object_slot_count];           // 0 off, 1 always, 2 by distance
extern uint8_t truform_mesh_mode[object_slot_count * mesh_table_width];
extern uint8_t dof_flag[object_slot_count];
extern uint8_t dof_range[object_slot_count][2];
extern uint16_t parent_slot[object_slot_count];  // 0 = none
extern uint8_t link_flags[object_slot_count][3];   // by link_flag_kind
extern uint8_t cel_refresh_flag[object_slot_count];
extern uint8_t cel_refresh_parity[object_slot_count];
extern uint8_t cel_upload_stamp[object_slot_count];
extern int32_t clone_source[object_slot_count];  // 0 = not a clone
extern uint8_t contact_side[object_slot_count][mesh_slot_count];
extern float object_velocity[object_slot_count][3];
extern uint8_t follow_flag[object_slot_count];
extern float follow_params[object_slot_count][6];
extern float wobble_flag[object_slot_count];
extern float wobble_mesh_flag[object_slot_count * mesh_table_width];
extern long double wobble_params[object_slot_count][6];  // ax, az, px, pz, freq x 360, speed
extern uint8_t occlusion_flag[object_slot_count];
extern uint8_t occlusion_skip[object_slot_count];
extern int32_t occluder_list[object_slot_count][occluder_list_length];  // 0 ends the list
extern occlusion_params_entry occlusion_params[object_slot_count];

extern keyframe_entry keyframe_table[model_slot_count][keyframe_frame_count][keyframe_mesh_count];
extern uint8_t keyframe_counts[model_slot_count];
extern anim_state_entry anim_state[model_slot_count];
extern float walk_phase[model_slot_count];

extern uint8_t truform_enabled;   // starts 1
extern float truform_distance;    // starts 15.0
extern uint8_t impact_event;      // set by a hard landing, taken by impact_event_take
extern map_counter_block map_counters;


// ---------------------------------------------------------------------------
// Models, keyframes and deformation (core/model_loader.cpp, core/keyframes.cpp,
// core/deformation.cpp)
// ---------------------------------------------------------------------------
// Local index of the last triangle of the most recently read mesh (its triangle count
// minus one), carried from mesh to mesh and from file to file: the next mesh starts at
// triangle_count + previous_mesh_last + 1.
extern int32_t previous_mesh_last;
// One past the last pool index that a loaded model may hold: the loader raises it with
// every mesh it reads and removal lowers it; compaction moves the records below it.
extern int32_t pool_used_end;

// Boxes over runs of 1000 pool triangles (box c covers indices c x 1000 .. c x 1000 +
// 999): min x, y, z, max x, y, z of each triangle's first vertex, object-local. The table
// grows with the pool; chunk_bounds_count boxes are always there.
extern float (*chunk_bounds)[6];
extern int32_t chunk_bounds_count;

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

// What tells one file from another and one state of a file from a later one: the file
// a name leads to (a link is followed), by device and file number (Linux st_dev and
// st_ino; Windows the volume serial number and the file index), with its length and its
// modification time (nanoseconds on Linux, 100-nanosecond units on Windows).
struct file_stamp {
    uint64_t device;
    uint64_t index;
    uint64_t length;
    int64_t modified;
};

// Files expanded from .pak beside themselves, oldest first in entries 1..count, each
// with the stamp of the file the engine wrote under that name.
struct unpacked_file_list_record {
    uint16_t count;
    char names[unpacked_list_capacity][unpacked_name_size];
    file_stamp stamps[unpacked_list_capacity];
};
extern unpacked_file_list_record unpacked_file_list;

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

// ---------------------------------------------------------------------------
// Overlay layers and HUD (graphics/overlay_layers.cpp, graphics/hud.cpp)
// ---------------------------------------------------------------------------
// Textured screen rectangles drawn over the finished frame, in 0..1 screen units
// (x across, y down). Change them through the setters of graphics/overlay_layers.h.
constexpr int overlay_layer_count = 1024;  // layers 0..1023
constexpr float overlay_glide_threshold = 0.002f;  // a speed at or below this does not glide

enum overlay_blend_kind : uint8_t {
    overlay_blend_additive = 0,  // GL_SRC_ALPHA, GL_ONE
    overlay_blend_none = 1,      // blending off: the layer covers what lies under it
    overlay_blend_alpha = 2,     // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
    overlay_blend_multiply = 3,  // any value from 3 up: GL_DST_COLOR, GL_SRC_COLOR
};

struct overlay_layer_record {
    uint16_t active;   // 0 = not drawn
    uint16_t texture;  // texture slot of the image
    float x, y;        // top-left corner
    float r, g, b, a;  // multiplied into the texture
    float target_x, target_y;
    float speed;       // screen units per second
    float width, height;
    uint8_t blend;     // overlay_blend_kind; values above 3 multiply too
};

extern overlay_layer_record overlay_layers[overlay_layer_count];

// Layers the HUD owns the alpha of: the statistics panel and the loading-log panel.
constexpr int hud_panel_layer = 1;
constexpr int hud_log_panel_layer = 2;

extern uint8_t hud_master;  // HUD shown while the 0 key is held; 0 after graphics_init
extern uint8_t hud_text;    // statistics lines on, from the first press of 0

struct hud_options_record {
    uint8_t loading_log;             // draw the loading log on screen; compiled-in 0
    uint8_t start_screen;            // draw the start screen; compiled-in 0 ...
    uint8_t start_screen_companion;  // ... and only while this is set too; compiled-in 1
    uint8_t layout_3dfx;             // 3dfx layout of the lines (the Windows program only)
};
extern hud_options_record hud_options;

constexpr int loading_log_line_count = 5;
constexpr int loading_log_line_size = 256;  // 255 characters and the terminator
struct loading_log_record {
    char lines[loading_log_line_count][loading_log_line_size];  // oldest first
    char incoming[loading_log_line_size];  // the name of the file loaded last
    double fade;                           // 1.0 after a load, down by 0.015 per HUD call
};
extern loading_log_record loading_log;

// ---------------------------------------------------------------------------
// Mesh renderer (graphics/mesh_renderer.cpp, graphics/vertex_buffers.cpp,
// graphics/gl_state.cpp)
// ---------------------------------------------------------------------------
// What a caller sets before each draw_mesh call; every field keeps its last value until
// a caller changes it. The frame and terrain renderers write it directly: it is the
// argument record of draw_mesh.
struct draw_state_record {
    uint32_t object;             // object slot being drawn
    int32_t mesh;                // 1-based mesh number (mesh_record and mesh_buffers)
    uint8_t use_buffers;         // 1: draw from the vertex buffers when VP is 1
    uint8_t blend_mode;          // 0..11 (see blend_mode_state); 12 and up change nothing
    uint8_t override_on;         // 1: tint with override_colour
    float override_colour[3];
    float alpha;                 // opacity of the blend modes
    int32_t primary_texture;     // texture slot on unit 0
    int32_t second_texture;      // texture slot of the two-texture material
    uint8_t two_texture;         // 1: the two-texture material
    uint8_t two_texture_outline; // 1: a two-texture mesh is still outlined
    uint8_t object_cel;          // per-draw cel-shading switch
    uint8_t outline_on;          // per-draw outline switch
    uint8_t outline_near;        // 1: near enough to the eye for an outline
    float outline_width;         // line width of the outline pass
    uint8_t depth_lequal;        // 1: depth function GL_LEQUAL for this draw
    float cull_origin[3];        // added to the chunk boxes before the view test
};
extern draw_state_record draw_state;

// Texture slot last bound on unit 0 by the mesh renderer; 0 = unknown. Reset through
// bind_cache_reset (graphics/mesh_renderer.h) whenever someone else binds on unit 0.
extern int32_t bind_cache;
// Texture slot last bound for the ground (texture_bind_current and the terrain).
extern int32_t ground_bind_cache;
extern uint8_t vertex_lighting_on;      // per-vertex grey lighting loop; only ever cleared
extern const float outline_colour[3];   // black: nothing writes it

// ---------------------------------------------------------------------------
// Frame renderer (graphics/frame_renderer.cpp)
// ---------------------------------------------------------------------------
// Compiled-in switches of the frame; nothing changes them at run time.
struct render_switch_record {
    uint8_t physics;             // physics_step every frame
    uint8_t particles;           // particles and vertex-attached emitters
    uint8_t depth_of_field;      // the blur of out-of-range depth-of-field objects
    uint8_t shadow_pass;         // shadow map (only with post effects on)
    uint8_t terrain_in_walk;     // terrain passes 5 and 0 inside the object walk
    uint8_t flat_shadows;        // flattened dark copies of flagged objects
    uint8_t flat_shadow_copies;  // how many copies
    float flat_shadow_range;     // eye distance below which the copies are drawn
};
extern const render_switch_record render_switches;

// The frame clock: frame_rate is measured once every window + 1 frames.
struct frame_clock_record {
    int32_t window;     // N; 0 is taken as 1
    uint32_t counter;   // frames since the last measurement
    double previous;    // wall time of the last measurement, seconds
    double current;
    float lower;        // step_rate clamp
    float upper;
};
extern frame_clock_record frame_clock;

extern double frame_rate;  // measured frames per second
extern double step_rate;   // frame_rate clamped to 25..2000: animation steps divide by it
extern int32_t cel_refresh_interval;  // frames between two cel-intensity refreshes
extern uint32_t cel_refresh_counter;  // the mesh renderer refreshes while it is >= the interval
extern uint8_t frame_byte;            // cycles 0..254, one step per frame

// Objects at this eye distance or farther are not drawn (slots 0..199 always are).
extern float draw_distance;
extern const uint8_t truform_without_buffers;  // a tessellated mesh draws without buffers

// The frame's draw list: every visible object once, sorted by key, then the shadow
// casters (and flat-shadow objects) once more. Twice the object table, so every object
// and its copy always fit.
constexpr int draw_list_capacity = 2 * object_slot_count;
struct draw_list_record {
    int64_t keys[draw_list_capacity];
    int32_t slots[draw_list_capacity];
    int32_t count;
    int32_t sorted_count;  // entries before the appended copies
};
extern draw_list_record draw_list;
// Per object, rewritten every frame: 1 = takes part in depth of field and lies inside
// its sharp range.
extern uint8_t dof_result[object_slot_count];

// ---------------------------------------------------------------------------
// Show (show/scene_setup.cpp, show/show_timeline.cpp, show/banners.cpp)
// ---------------------------------------------------------------------------
// Overlay layers that the show owns: the two noise panels, the loading screen and the
// title card (background multiplied into the scene, text added over it).
constexpr int noise_layer_fine = 23;     // "zaj1.tga", 2 x 2 screen units
constexpr int noise_layer_coarse = 24;   // "zaj3.tga", 3 x 3 screen units
constexpr int loading_layer_out = 33;    // loading picture that fades out
constexpr int loading_layer_in = 34;     // loading picture that fades in
constexpr int loading_bar_layer = 35;    // white progress bar
constexpr int card_background_layer = 50;
constexpr int card_text_layer = 51;

// Object slots the set-up loads and the phases reveal.
constexpr int show_figure_slot = 201;        // "muzs_1.glm", animated
constexpr int show_meteor_slot = 291;        // source of the meteor clones
constexpr int show_planet_slot = 292;
constexpr int show_palace_slot = 293;
constexpr int show_grass_source_slot = 1207; // source of the 49 grass clones 1211..1259
constexpr int meteor_clone_first = 311;      // 311..334
constexpr int meteor_count = 24;
constexpr int forest_slot_first = 1000;      // every slot of the forest stretch
constexpr int forest_slot_last = 1999;
constexpr int show_emitter_last = 127;       // emitters the show may set: 1..127

// ---------------------------------------------------------------------------
// Particles and lights (graphics/particles.cpp, graphics/lights.cpp)
// ---------------------------------------------------------------------------
// Change both tables through the setters of graphics/particles.h and graphics/lights.h.
constexpr int emitter_count = 128;  // emitters 0..127

enum emitter_kind : uint8_t { emitter_free = 0, emitter_streaks = 1, emitter_billboards = 2 };

// On 1: the emitter follows the first vertex of triangle `offset` of the object's mesh.
struct emitter_attachment_record {
    int16_t on;
    int16_t object;
    int16_t mesh;
    int16_t offset;
};

// Ten floats: position in the stored frame (z negated), the bounds of the random
// initial speeds, the type given to emitter_set, the lifetime in age units (age grows
// by 2 per second), half the side of a billboard and the number of particles used.
struct emitter_values_record {
    float x, y, z;
    float spread[3];
    float type;
    float lifetime;
    float half_size;
    float count;
};
static_assert(sizeof(emitter_values_record) == 40, "ten floats");

struct particle_emitter_record {
    uint8_t kind;     // emitter_kind: the type given to emitter_set plus 1
    int32_t texture;  // texture slot of the billboard image
    uint8_t blend;    // 0 additive (one, one); 1 alpha (source alpha, one minus it)
    emitter_attachment_record attachment;
    emitter_values_record values;
};
extern particle_emitter_record particle_emitters[emitter_count];

constexpr int light_count = 128;  // records 0..127

// A point light in world coordinates. Only on == 1.0 lights; while record 0 is on, its
// colour is also the scene's ambient light.
struct light_record {
    float on;
    float x, y, z;
    float r, g, b;
    float radius;  // reach in world units
};
static_assert(sizeof(light_record) == 32, "eight floats");
extern light_record light_table[light_count];

// ---------------------------------------------------------------------------
// Shadow stage and screen effects (graphics/shadow_stage.cpp)
// ---------------------------------------------------------------------------
// Colour of the final picture: the composite is multiplied by the current colour, which
// the frame steps toward the target by 0.2 / step_rate x speed; a negative speed given
// to post_effect_set means "at once".
struct colour_fade_record {
    float current[3];
    float target[3];
    float speed;
};
extern colour_fade_record colour_fade;

// Tint of the motion-trail layers and, times the current fade, of the glow capture.
extern float post_tint[3];

// Shadow-light viewpoints. Both points are stored as (-x, y, -z) of a world point (the
// eye as shadow_light_place stores it); record 1 serves only the second light.
struct shadow_light_record {
    float eye[3];
    float target[3];
};
extern shadow_light_record shadow_lights[2];

// Projection and modelview of the last shadow-light view (column-major), from which
// the shadow texture matrix is built.
struct shadow_light_matrix_record {
    float projection[16];
    float modelview[16];
};
extern shadow_light_matrix_record shadow_light_matrices;

// The motion trail: how strongly the earlier frames show and how far they drift. The
// strength stays within minimum .. 1.3 x minimum while the camera-motion switch is on.
struct motion_trail_record {
    float minimum;
    float strength;
    float offset;           // 0 .. 1.5
    uint8_t camera_motion;  // 1: a moving camera strengthens the trail
    float previous_pose[6]; // camera position (as floats) and angles of the last frame
    int32_t ring_index;     // trail ring texture the next glow capture writes, 0..4
    uint8_t frame_toggle;   // 0 until the first frame with effects has passed
};
extern motion_trail_record motion_trail;

// ---------------------------------------------------------------------------
// Physics, follow and probe (core/collision.cpp, core/physics.cpp, core/follow.cpp,
// core/probe.cpp)
// ---------------------------------------------------------------------------
constexpr int pushout_slab = 6;           // reserved slot: the push-out's face slabs
constexpr int probe_object = 7;           // reserved slot: the probe cube, never loaded
constexpr int collision_mesh_last = 254;  // meshes 1..254 take part in collisions
constexpr int pick_candidate_count = 256;

// Mesh of the second object that the last collision test met (or its last mesh when
// nothing was met); tests against the slab slot leave it alone.
extern uint16_t last_hit_mesh;

extern float impact_threshold;  // landing speed above which a landing is hard; <= 0: off
extern float gravity[3];        // y is the pull; the particles fall by it too

// Per object: climb with collision_step_up while walking or turning (nothing sets it).
extern uint8_t step_up_flag[object_slot_count];

// Picking: while the player touches a candidate, the pick object is shown in its place.
struct pick_state_record {
    uint8_t enabled;
    uint8_t hit;           // the player touches a candidate
    uint8_t previous_hit;  // result of the player's raised re-test
    int32_t object;        // shown in the player's place; 0 = none
};
extern pick_state_record pick_state;
extern int32_t pick_candidates[pick_candidate_count];  // the first 0 ends the list

// F1 shows object A in place of the player (mode 1), F2 brings the player back (mode 0).
struct view_switch_record {
    uint8_t armed;
    uint16_t object;  // object A
    uint8_t mode;
};
extern view_switch_record view_switch;

// ---------------------------------------------------------------------------
// Map and terrain (core/map_loader.cpp, core/terrain_queries.cpp, graphics/terrain.cpp)
// ---------------------------------------------------------------------------
// Cell (i, j) of the ground covers world x 4i..4i + 4 and world z -4j..-4j - 4 (drawn at
// GL (4i, y, 4j)); its ground height is 0.5 x height - 64, so height byte 128 is the
// water line. A map of W x H fills cells (0..W-1, 1..H); row 0 is never loaded.
constexpr int map_grid_side = 1024;
constexpr int map_width_max = 1024;  // run r fills column r
constexpr int map_height_max = 1023; // run r reaches cell (r, H), inside the column
constexpr int map_object_first = 1001;  // map objects take slots from here upward
constexpr int map_object_last = 7998;   // the last slot below the animation scratch slot

struct map_cell {
    uint8_t height;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
static_assert(sizeof(map_cell) == 4, "four bytes a cell");

struct map_size_record {
    uint16_t width;   // W: the i cells
    uint16_t height;  // H: the j cells
    int32_t width_read;   // the loader's copies
    int32_t height_read;
};

// Cell (i, j) at index 1024 i + j. Loading a map writes only its own cells: a smaller map
// leaves the cells of an earlier, larger one in place.
extern map_cell map_grid[map_grid_side * map_grid_side];
extern map_size_record map_size;
// 0: no terrain. 1 while map_grid holds a terrain that is drawn; the queries answer for
// any value but 0 (command KC may store others).
extern uint8_t map_loaded;
// Object slot of the map object standing on a cell, at 1024 c + r for the object from
// column c - 1 and row r - 1 of the object grid (cells counted from 1); 0 = none.
extern uint16_t cell_object_grid[map_grid_side * map_grid_side];
extern int32_t map_object_count;  // last slot a map object took; 1000 = none
extern int32_t map_id;            // id of the last map_switch
extern int32_t water_frame_slots[8];  // texture slots of "viz_fr1.tga" .. "viz_fr8.tga"

// The ground texture repeats once every this many cells (int for the cell index, float
// for the texture coordinate). Changed through terrain_tiling_set.
extern int32_t terrain_tiling;
extern float terrain_tiling_float;

// Switches of the terrain renderer (graphics/terrain.h has their setters).
extern float terrain_range;              // half-width in cells of the ground drawn; 64
extern uint8_t ground_transparency_on;   // low ground (height 120 or less) drawn see-through
extern uint8_t terrain_reflection_on;    // the mirrored ground below the water line
extern const uint8_t water_skip;         // compiled in 1: no water surface is drawn

// ---------------------------------------------------------------------------
// Text lines (graphics/text_lines.cpp)
// ---------------------------------------------------------------------------
// Screen texts placed by the command file; change them through the setters of
// graphics/text_lines.h.
constexpr int text_line_count = 128;       // lines 0..127
constexpr int text_line_size = 256;        // text buffer of a line
constexpr int text_line_text_limit = 254;  // characters a line keeps

struct text_line_record {
    uint8_t shown;   // non-zero: drawn
    uint8_t shadow;  // non-zero: drawn first in black, 0.0005 down and right
    char text[text_line_size];
    float x, y;      // raster position, 0..1 across and 0..1 down
    float r, g, b, a;
    int8_t font;     // 0..5, see draw_text; any other writes nothing
};
extern text_line_record text_lines[text_line_count];

// ---------------------------------------------------------------------------
// Player (core/player.cpp)
// ---------------------------------------------------------------------------
// Settings of the interactive controllers; change them through the setters of
// core/player.h.
extern int32_t player_object;         // moved by player_move and mouse_look; 200 at start
extern uint8_t movement_model;        // mouse steers the player; player_move runs
extern uint8_t mouse_look_mode;       // 1 ease the camera, 2 camera rig, else untouched
extern uint8_t mouse_look_view;       // rig placement 0..9
extern float walk_speed_factor;
extern float walk_anim_factor;
extern float turn_speed_factor;
extern uint8_t player_move_switch;    // the c key crouches
extern uint8_t jump_enabled;          // jumping and crouching allowed
extern float jump_strength;
extern const uint8_t strafe_on;       // compiled-in: strafe outside the first-person view
extern const uint8_t walk_back_on;    // compiled-in: walk backward outside it
extern const uint8_t look_height_on;  // compiled-in: mouse y moves the rig's look point
extern const uint8_t mouse_turn_on;   // compiled-in: mouse x turns the player
extern const uint8_t player_ground_follow_on;  // compiled-in: the player stands on the ground

// State of the controllers, kept for the whole run.
extern double player_walk_phase;   // walk-cycle keyframe position, 1.001 .. 4.999
extern float jump_timer;           // 100 after a jump, down by 75 per second
extern float eye_height;           // first-person eye height while crouching
extern float standing_eye_height;
extern uint8_t crouching;
extern float look_height_offset;   // -3..3
extern uint8_t mouse_turning;      // the last mouse turn was a real one
extern float camera_fixed_eye[3];  // eye of rig placements 5 to 7 (world)

// ---------------------------------------------------------------------------
// Voxel shadow grid (graphics/voxel_grid.cpp)
// ---------------------------------------------------------------------------
// A coarse volume of bytes around the eye: casters mark the cells behind their vertices
// as seen from shadow light 0, receivers darken vertices in marked cells. Cell (i, j, k)
// is at i x 4608 + j x 96 + k; index 0 of each axis is never used. 0 = clear, 255 marked.
constexpr int voxel_grid_side_x = 96;
constexpr int voxel_grid_side_y = 48;
constexpr int voxel_grid_side_z = 96;
constexpr int voxel_grid_cells = voxel_grid_side_x * voxel_grid_side_y * voxel_grid_side_z;

extern uint8_t voxel_shadow_grid[voxel_grid_cells];
extern float voxel_grid_origin[3];      // stored-frame point of the centre cell (48, 24, 48)
extern const uint8_t voxel_shadows_on;  // compiled-in 0: origin, decay, receivers, self-lit
extern const uint8_t voxel_marking_on;  // compiled-in 0: casters mark, and the decay runs
extern float voxel_last_point[3];       // last point given to voxel_grid_mark_ray
extern int8_t voxel_mark_phase;         // only every second new point marks
extern uint16_t voxel_decay_phase;      // the marks fade on every second frame
