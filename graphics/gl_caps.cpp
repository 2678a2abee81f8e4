// The OpenGL capability report, the capability flags and the swap interval.
// gl_caps_decide holds every decision; gl_caps_report only reads the driver, prints and
// stores.
#include "graphics/gl_caps.h"

#include <GL/glew.h>
#ifdef _WIN32
#include "platform/win32/display_services.h"
#include "platform/win32/gl_entry.h"
#else
#include <GL/glxew.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/engine_state.h"

// Defaults that hold until gl_caps_report runs; caps_flags_store then overwrites all seven from
// the report, so the frame code sees these values only before the first report.
int has_multitexture = 1;
uint8_t VP = 1;
uint8_t HW_SH = 1;
uint8_t SH_A = 0;
uint8_t has_pn_triangles = 0;
uint8_t shadows_enabled = 0;
int texture_units = 2;

namespace {

// Feature labels shorter than this are padded with spaces so the result markers line up in one
// column; longer labels are printed whole.
constexpr size_t label_width = 66;

// Once caps_line_capacity lines are stored, further lines are dropped silently; snprintf truncates
// text that does not fit the line buffer.
void line_add(capability_report_record& r, caps_line_kind kind, caps_result result, const char* text) {
    if (r.line_count >= caps_line_capacity) return;
    caps_line& line = r.lines[r.line_count++];
    line.kind = kind;
    line.result = result;
    snprintf(line.text, sizeof line.text, "%s", text);
}

// Gives only ok or error; a not_available result is written through line_add directly.
void feature(capability_report_record& r, const char* label, bool present) {
    line_add(r, caps_line_kind::feature, present ? caps_result::ok : caps_result::error, label);
}

void advice(capability_report_record& r, const char* text) {
    line_add(r, caps_line_kind::advice, caps_result::none, text);
}

void continuation(capability_report_record& r, const char* text) {
    line_add(r, caps_line_kind::continuation, caps_result::none, text);
}

void engine_note(capability_report_record& r, const char* text) {
    line_add(r, caps_line_kind::engine, caps_result::none, text);
}

// Step 13 and 14 of the report: the texture-unit count with its advice, the shadow
// advice, and SH_A without GLSL. Both programs end the same way.
void units_and_shadows(capability_report_record& r, int max_texture_units) {
    // The shadow checks below read texture_units after it is set here, so the order matters.
    // Examples: 4 units prints the count and keeps shadows; 3 keeps shadows with the one-light
    // advice; 2 turns shadows off; a reported 0 or 1 with multitexturing prints the unknown
    // advice, forces 2 units and so turns shadows off; without multitexturing the unit count is 1,
    // which also turns shadows off.
    capability_flags& f = r.flags;
    // Without multitexturing there is one unit: no count to report, and no shadows.
    if (f.has_multitexture) {
        f.texture_units = max_texture_units;
        if (f.texture_units <= 1) {
            advice(r, " Egy menetben felfesziheto texturak szama: ISMERETLEN.");
            advice(r, " Az OpenGL implementacio jelentette ugyan, hogy tamogatja a\n"
                      "       multitexturazast, de nem tudta meghatarozni");
            continuation(r, "       az egysegek szamat a GL_MAX_TEXTURE_UNITS_ARB-al.");
            continuation(r, "       Ez a hiba akkor fordulhat elo, ha a rendszerben regi vagy felkesz");
            continuation(r, "       OpenGL illesztoprogram van telepitve.");
            continuation(r, "       Ajalnlott a videokartya meghajtoinak frissitese.");
            f.texture_units = 2;
        } else {
            char text[80];
            snprintf(text, sizeof text, " Egy menetben felfesziheto texturak szama: %d", f.texture_units);
            advice(r, text);
        }
    }
    if (!f.shadows_enabled) {
        advice(r, " A hardveres arnyeklekepzes nincs tamogatva.");
    } else if (f.texture_units <= 2) {
        advice(r, " Nincs eleg texturazofutoszalag az arnyekok megjelenitesehez.");
        f.shadows_enabled = 0;
    } else if (f.texture_units == 3) {
        advice(r, " Csak egy fenyforrashoz lehet arnyekot megjeleniteni, mert\n"
                  "       nincs eleg texturazo futoszalag.");
    }

    // Clears SH_A when there are no hardware shaders; on the path through gl_caps_decide, this is
    // where the SH_A passed in by the caller can be dropped.
    if (f.HW_SH == 0 && f.SH_A == 1) f.SH_A = 0;
}

// Makes gl_caps_report run once per process; later calls return without reading the driver or
// printing.
bool report_done = false;

}  // namespace

capability_report_record gl_caps_decide(const gl_extension_flags& extensions, uint8_t api,
                                        uint8_t sh_a_before) {
    // A gamma_switch of -1 leaves the gamma ramp untouched; only the Windows variant changes it.
    // SH_A starts as the caller's value, and the later steps override the other flags.
    capability_report_record r{};
    r.gamma_switch = -1;
    capability_flags& f = r.flags;
    f = capability_flags{1, 1, 1, sh_a_before, 0, 0, 2};

    // Without a started loader no flag and no entry point can be trusted.
    gl_extension_flags e = extensions;
    // When the loader did not start, every flag is cleared, including max_texture_units, so each
    // feature is reported as an error, multitexturing is off and the unit count becomes 1.
    if (!e.loader_ok) {
        e = gl_extension_flags{};
        advice(r, " Az OpenGL kiterjeszteskezelo (GLEW) nem indult el, nincs kiterjesztes.");
    }

    if (e.multitexture) {
        feature(r, " GL_ARB_MULTITEXTURE", true);
    } else {
        feature(r, " NINCS GL_ARB_MULTITEXTURE! Sulyos hiba! Kiserlet a folytatasra", false);
        f.has_multitexture = 0;
        f.texture_units = 1;
    }
    feature(r, " GL_ARB_VERTEX_BUFFER_OBJECT", e.vertex_buffer_object);
    f.VP = e.vertex_buffer_object;
    feature(r, " GL_ARB_FRAGMENT_SHADER", e.fragment_shader);
    f.HW_SH = e.fragment_shader;
    feature(r, " GL_ARB_VERTEX_SHADER", e.vertex_shader);
    // HW_SH survives only when the fragment shader, the vertex shader and the shader-object
    // extensions are all present.
    if (!e.vertex_shader) f.HW_SH = 0;
    // The programs are built through the shader-object entry points.
    if (!e.shader_objects) f.HW_SH = 0;
    feature(r, " GL_ATI_PN_TRIANGLES", e.pn_triangles);
    f.has_pn_triangles = e.pn_triangles;
    // Shadows start enabled; a missing depth texture or shadow extension turns them off, and
    // units_and_shadows may turn them off later.
    f.shadows_enabled = 1;
    // An api of 0 prints the GL extension names; any other value prints the OPT_ labels.
    feature(r, api == 0 ? " GL_ARB_DEPTH_TEXTURE" : " OPT_RTDPTH", e.depth_texture);
    if (!e.depth_texture) f.shadows_enabled = 0;
    feature(r, api == 0 ? " GL_ARB_SHADOW" : " OPT_SHDW", e.shadow);
    if (!e.shadow) f.shadows_enabled = 0;
    // These two WGL lines are always listed as not available on this path.
    line_add(r, caps_line_kind::feature, caps_result::not_available, " WGL_3DFX_GAMMA_CONTROL");
    feature(r, " GLX_SGI_SWAP_CONTROL", e.swap_control);
    line_add(r, caps_line_kind::feature, caps_result::not_available, " WGL_EXT_SWAP_CONTROL");

    units_and_shadows(r, e.max_texture_units);
    return r;
}

capability_report_record gl_caps_decide_win32(const gl_extension_flags& e, uint8_t api,
                                              uint8_t sh_a_before, int8_t post_effects) {
    capability_report_record r{};
    r.gamma_switch = -1;
    capability_flags& f = r.flags;
    f = capability_flags{1, 1, 1, sh_a_before, 0, 0, 2};
    const bool opengl = api == 0;

    // Unlike gl_caps_decide, this variant has no loader check and records multitexture_stubbed
    // when multitexturing is missing.
    if (e.multitexture) {
        feature(r, opengl ? " GL_ARB_MULTITEXTURE" : " MULTITEXTURAZAS", true);
    } else {
        feature(r, opengl ? " NINCS GL_ARB_MULTITEXTURE! Sulyos hiba! Kiserlet a folytatasra   "
                          : " NINCS MULTITEXTURAZAS! Sulyos hiba! Kiserlet a folytatasra       ",
                false);
        r.multitexture_stubbed = 1;
        f.has_multitexture = 0;
        f.texture_units = 1;
    }
    feature(r, opengl ? " GL_ARB_VERTEX_BUFFER_OBJECT" : " VERTEX_BUFFER_OBJECTEK", e.vertex_buffer_object);
    f.VP = e.vertex_buffer_object;
    feature(r, opengl ? " GL_ARB_VERTEX_SHADER" : " VERTEX_SHADER", e.vertex_shader);
    feature(r, opengl ? " GL_ARB_FRAGMENT_SHADER" : " PIXEL_SHADER", e.fragment_shader);
    // Both shader extensions are required; there is no shader-object check here. SH_A is cleared
    // at once when HW_SH is 0.
    f.HW_SH = e.vertex_shader && e.fragment_shader;
    if (f.HW_SH == 0) f.SH_A = 0;

    // A driver may offer the PN entry point without listing the extension.
    const bool pn = e.pn_entry_found;
    feature(r, " GL_ATI_PN_TRIANGLES", pn);
    f.has_pn_triangles = pn;
    if (pn && !e.pn_triangles) {
        engine_note(r, "A TRUFORM tamogatva van, de nincs jelentve. ");
        engine_note(r, "       Lehetseges, hogy a grafikus meghajtoprogram regi.");
    }
    f.shadows_enabled = 1;
    feature(r, opengl ? " GL_ARB_DEPTH_TEXTURE" : " OPT_RTDPTH", e.depth_texture);
    if (!e.depth_texture) f.shadows_enabled = 0;
    feature(r, opengl ? " GL_ARB_SHADOW" : " OPT_SHDW", e.shadow);
    if (!e.shadow) f.shadows_enabled = 0;

    // The hardware ramp carries the colour fade only while the screen effects are off.
    if (e.gamma_3dfx) {
        if (post_effects < 0) {
            r.gamma_switch = 1;
            r.gamma_ramp_load = 1;
        }
    } else {
        r.gamma_switch = 0;
    }
    feature(r, opengl ? " WGL_3DFX_GAMMA_CONTROL" : " OPT_GAMMA", e.gamma_3dfx);
    feature(r, opengl ? " GLX_SGI_SWAP_CONTROL" : " OPT_2SYNC", e.swap_control);
    feature(r, opengl ? " WGL_EXT_SWAP_CONTROL" : " OPT_VSYNC", e.wgl_swap_control);

    units_and_shadows(r, e.max_texture_units);
    return r;
}

// A plain substring search with strstr; a null string, a null name or an empty name gives false.
bool gl_extension_listed(const char* extensions, const char* name) {
    return extensions && name && *name && strstr(extensions, name) != nullptr;
}

// loader_ok only reflects whether a string was given; pn_entry_found and max_texture_units stay 0
// here for the reader to fill in.
gl_extension_flags gl_extensions_listed(const char* extensions) {
    gl_extension_flags e{};
    e.loader_ok = extensions != nullptr;
    e.multitexture = gl_extension_listed(extensions, "GL_ARB_multitexture");
    e.vertex_buffer_object = gl_extension_listed(extensions, "GL_ARB_vertex_buffer_object");
    e.fragment_shader = gl_extension_listed(extensions, "GL_ARB_fragment_shader");
    e.vertex_shader = gl_extension_listed(extensions, "GL_ARB_vertex_shader");
    e.shader_objects = gl_extension_listed(extensions, "GL_ARB_shader_objects");
    e.pn_triangles = gl_extension_listed(extensions, "GL_ATI_pn_triangles");
    e.depth_texture = gl_extension_listed(extensions, "GL_ARB_depth_texture");
    e.shadow = gl_extension_listed(extensions, "GL_ARB_shadow");
    e.swap_control = gl_extension_listed(extensions, "GLX_SGI_swap_control");
    e.gamma_3dfx = gl_extension_listed(extensions, "WGL_3DFX_gamma_control");
    e.wgl_swap_control = gl_extension_listed(extensions, "WGL_EXT_swap_control");
    return e;
}

// Continuation lines are written raw and engine lines go to engine_line; the remaining lines get
// the "g_Int:" prefix, and of these, advice is written as is while feature lines are padded before
// their result. The error and n/a branches end the line with "\n"; the ok branch only passes "  ["
// to console_result_ok.
void gl_caps_print(const capability_report_record& report) {
    for (int i = 0; i < report.line_count; ++i) {
        const caps_line& line = report.lines[i];
        if (line.kind == caps_line_kind::continuation) {
            console_write(line.text);
            console_write("\n");
            continue;
        }
        if (line.kind == caps_line_kind::engine) {
            engine_line(line.text);
            continue;
        }
        console_prefix("g_Int:");
        if (line.kind == caps_line_kind::advice) {
            console_write(line.text);
            console_write("\n");
            continue;
        }
        std::string label = line.text;
        if (label.size() < label_width) label.append(label_width - label.size(), ' ');
        console_write(label.c_str());
        switch (line.result) {
            case caps_result::ok:
                console_result_ok("  [");
                break;
            case caps_result::error:
                console_result_error();
                console_write("\n");
                break;
            default:
                console_result_na();
                console_write("\n");
                break;
        }
    }
}

namespace {

// Publishes the decided flags to the globals; gl_caps_report calls it last, after printing.
void caps_flags_store(const capability_flags& f) {
    has_multitexture = f.has_multitexture;
    VP = f.VP;
    HW_SH = f.HW_SH;
    SH_A = f.SH_A;
    has_pn_triangles = f.has_pn_triangles;
    shadows_enabled = f.shadows_enabled;
    texture_units = f.texture_units;
}

// Needs a current GL context; if the query writes nothing, the result is 0, which
// units_and_shadows treats as an unknown count.
int max_texture_units_read() {
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    return units;
}

}  // namespace

#ifdef _WIN32

// The Windows program has no GLEW: the extension string is read once and searched, and
// the entry points come from wglGetProcAddress, group by group as their extension is
// found listed. Whatever is still missing afterwards points at gl_entry_stub.
gl_extension_flags gl_extensions_read(bool loader_ok) {
    // Each entry-point group is fetched only when its extension is listed, before
    // gl_entry_stub_missing points the remaining gaps at the stub.
    gl_extension_flags e = gl_extensions_listed(gl_extension_string());
    e.loader_ok = loader_ok;
    if (e.multitexture) gl_entry_fetch(gl_entry_multitexture);
    if (e.vertex_buffer_object) gl_entry_fetch(gl_entry_buffers);
    if (e.fragment_shader) gl_entry_fetch(gl_entry_shaders);
    // The PN entry point is fetched whether or not the extension is listed, so pn_entry_found can
    // be 1 for an unlisted extension.
    gl_entry_fetch(gl_entry_pn_triangles);
    e.pn_entry_found = glPNTrianglesiATI != nullptr;
    gl_entry_stub_missing();
    // The unit count is read only after the entry points are settled, and only with
    // multitexturing.
    if (e.multitexture) e.max_texture_units = max_texture_units_read();
    return e;
}

void gl_caps_report() {
    if (report_done) return;
    report_done = true;
    const capability_report_record report =
        gl_caps_decide_win32(gl_extensions_read(true), graphics_api, SH_A, post_effects);
    // The gamma ramp is started from the report before printing; the flags are stored last.
    win32::gamma_ramp_start(report.gamma_switch, report.gamma_ramp_load);
    gl_caps_print(report);
    caps_flags_store(report.flags);
}

int swap_interval_set(int interval) { return win32::swap_interval_set(interval); }

#else

gl_extension_flags gl_extensions_read(bool loader_ok) {
    gl_extension_flags e{};
    e.loader_ok = loader_ok;
    if (!loader_ok) return e;
    // Multitexturing counts only when GLEW reports it and all three entry points are non-null.
    e.multitexture = GLEW_ARB_multitexture && glActiveTextureARB && glClientActiveTextureARB &&
                     glMultiTexCoord2fARB;
    e.vertex_buffer_object = GLEW_ARB_vertex_buffer_object;
    e.fragment_shader = GLEW_ARB_fragment_shader;
    e.vertex_shader = GLEW_ARB_vertex_shader;
    // Shader objects need both the extension and the two entry points that build and use the
    // programs.
    e.shader_objects = GLEW_ARB_shader_objects && glCreateShaderObjectARB && glUseProgramObjectARB;
    e.pn_triangles = GLEW_ATI_pn_triangles;
    e.depth_texture = GLEW_ARB_depth_texture;
    e.shadow = GLEW_ARB_shadow;
    e.swap_control = GLXEW_SGI_swap_control;
    if (e.multitexture) e.max_texture_units = max_texture_units_read();
    return e;
}

void gl_caps_report() {
    if (report_done) return;
    report_done = true;
    // The result of glewInit is handed on as loader_ok, so a failed loader clears every flag in
    // gl_caps_decide.
    const bool loader_ok = glewInit() == GLEW_OK;
    const capability_report_record report =
        gl_caps_decide(gl_extensions_read(loader_ok), graphics_api, SH_A);
    gl_caps_print(report);
    caps_flags_store(report.flags);
}

// Returns 1 only when glXSwapIntervalSGI returns 0; a failed glewInit, a missing extension or a
// missing entry point gives 0. glewInit runs on every call.
int swap_interval_set(int interval) {
    if (glewInit() != GLEW_OK) return 0;
    if (!GLXEW_SGI_swap_control || !glXSwapIntervalSGI) return 0;
    return glXSwapIntervalSGI(interval) == 0;
}

#endif
