// The OpenGL capability report, the capability flags and the swap interval. The
// decisions are a pure function of the extension flags, apart from the GL reads.
#pragma once

#include <cstdint>

// What the driver offers, as read through the extension loader.
struct gl_extension_flags {
    bool loader_ok;             // the extension loader started for this context
    bool multitexture;          // GL_ARB_multitexture with its entry points
    bool vertex_buffer_object;  // GL_ARB_vertex_buffer_object
    bool fragment_shader;       // GL_ARB_fragment_shader
    bool vertex_shader;         // GL_ARB_vertex_shader
    bool shader_objects;        // GL_ARB_shader_objects: the entry points both need
    bool pn_triangles;          // GL_ATI_pn_triangles
    bool depth_texture;         // GL_ARB_depth_texture
    bool shadow;                // GL_ARB_shadow
    bool swap_control;          // GLX_SGI_swap_control
    int max_texture_units;      // GL_MAX_TEXTURE_UNITS_ARB as the driver answered
    // Read only by the Windows form of the report:
    bool pn_entry_found;        // wglGetProcAddress gave glPNTrianglesiATI
    bool gamma_3dfx;            // WGL_3DFX_gamma_control listed
    bool wgl_swap_control;      // WGL_EXT_swap_control listed
};

struct capability_flags {
    int has_multitexture;
    uint8_t VP;
    uint8_t HW_SH;
    uint8_t SH_A;
    uint8_t has_pn_triangles;
    uint8_t shadows_enabled;
    int texture_units;
};

enum class caps_line_kind : uint8_t {
    feature,       // bold "g_Int:", the label padded to 66 columns, the result field
    advice,        // bold "g_Int:", the text
    continuation,  // the text alone (it starts with seven blanks)
    engine,        // bold "e_Int: ", the text (the Windows program's TruForm note)
};
enum class caps_result : uint8_t { none, ok, error, not_available };

struct caps_line {
    caps_line_kind kind;
    caps_result result;
    char text[160];  // ASCII; may hold a line break followed by a continuation
};

constexpr int caps_line_capacity = 24;
struct capability_report_record {
    capability_flags flags;
    // Windows form only: the gamma switch to store (-1: leave it), whether the identity
    // ramp of gamma 1.0 is loaded before the gamma line, and whether the multitexture
    // entry points are to be stubbed.
    int8_t gamma_switch;
    uint8_t gamma_ramp_load;
    uint8_t multitexture_stubbed;
    int line_count;
    caps_line lines[caps_line_capacity];
};

// The report's lines and the flags it leaves, from the extension flags, the graphics
// API setting (which names two labels) and the SH_A value before the report.
capability_report_record gl_caps_decide(const gl_extension_flags& extensions, uint8_t api,
                                        uint8_t sh_a_before);
// The Windows program's form of the same decisions: its own order of the feature lines,
// second labels for every API other than OpenGL, the tested multitexture, the PN entry
// point, the 3dfx gamma switch (from `post_effects`) and the two swap-control lines.
capability_report_record gl_caps_decide_win32(const gl_extension_flags& extensions, uint8_t api,
                                              uint8_t sh_a_before, int8_t post_effects);
// Whether the extension string lists the name, by substring search as the Windows
// program tests it (a null string lists nothing).
bool gl_extension_listed(const char* extensions, const char* name);
// The flags that a (Windows) extension string lists; entry points and the unit count
// are left for the caller to read.
gl_extension_flags gl_extensions_listed(const char* extensions);
// Writes the lines to the console.
void gl_caps_print(const capability_report_record& report);
// Reads the flags of the current context; `loader_ok` is the caller's glewInit result.
gl_extension_flags gl_extensions_read(bool loader_ok);
// Once per process with a current context: starts the loader, prints the report and
// sets the capability flags. A second call does nothing.
void gl_caps_report();

// Sets the swap interval when the context offers GLX_SGI_swap_control; initialises the
// extension loader for the current context first. Returns 1 when the interval was set.
// The Windows program does it through WGL_EXT_swap_control and wglSwapIntervalEXT.
int swap_interval_set(int interval);
