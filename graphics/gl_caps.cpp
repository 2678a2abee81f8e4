// The OpenGL capability report, the capability flags and the swap interval.
// gl_caps_decide holds every decision; gl_caps_report only reads the driver, prints and
// stores.
#include "graphics/gl_caps.h"

#include <GL/glew.h>
#include <GL/glxew.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/engine_state.h"

int has_multitexture = 1;
uint8_t VP = 1;
uint8_t HW_SH = 1;
uint8_t SH_A = 0;
uint8_t has_pn_triangles = 0;
uint8_t shadows_enabled = 0;
int texture_units = 2;

namespace {

constexpr size_t label_width = 66;

void line_add(capability_report_record& r, caps_line_kind kind, caps_result result, const char* text) {
    if (r.line_count >= caps_line_capacity) return;
    caps_line& line = r.lines[r.line_count++];
    line.kind = kind;
    line.result = result;
    snprintf(line.text, sizeof line.text, "%s", text);
}

void feature(capability_report_record& r, const char* label, bool present) {
    line_add(r, caps_line_kind::feature, present ? caps_result::ok : caps_result::error, label);
}

void advice(capability_report_record& r, const char* text) {
    line_add(r, caps_line_kind::advice, caps_result::none, text);
}

void continuation(capability_report_record& r, const char* text) {
    line_add(r, caps_line_kind::continuation, caps_result::none, text);
}

bool report_done = false;

}  // namespace

capability_report_record gl_caps_decide(const gl_extension_flags& extensions, uint8_t api,
                                        uint8_t sh_a_before) {
    capability_report_record r{};
    capability_flags& f = r.flags;
    f = capability_flags{1, 1, 1, sh_a_before, 0, 0, 2};

    // Without a started loader no flag and no entry point can be trusted.
    gl_extension_flags e = extensions;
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
    if (!e.vertex_shader) f.HW_SH = 0;
    // The programs are built through the shader-object entry points.
    if (!e.shader_objects) f.HW_SH = 0;
    feature(r, " GL_ATI_PN_TRIANGLES", e.pn_triangles);
    f.has_pn_triangles = e.pn_triangles;
    f.shadows_enabled = 1;
    feature(r, api == 0 ? " GL_ARB_DEPTH_TEXTURE" : " OPT_RTDPTH", e.depth_texture);
    if (!e.depth_texture) f.shadows_enabled = 0;
    feature(r, api == 0 ? " GL_ARB_SHADOW" : " OPT_SHDW", e.shadow);
    if (!e.shadow) f.shadows_enabled = 0;
    line_add(r, caps_line_kind::feature, caps_result::not_available, " WGL_3DFX_GAMMA_CONTROL");
    feature(r, " GLX_SGI_SWAP_CONTROL", e.swap_control);
    line_add(r, caps_line_kind::feature, caps_result::not_available, " WGL_EXT_SWAP_CONTROL");

    // Without multitexturing there is one unit: no count to report, and no shadows.
    if (f.has_multitexture) {
        f.texture_units = e.max_texture_units;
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

    if (f.HW_SH == 0 && f.SH_A == 1) f.SH_A = 0;
    return r;
}

void gl_caps_print(const capability_report_record& report) {
    for (int i = 0; i < report.line_count; ++i) {
        const caps_line& line = report.lines[i];
        if (line.kind == caps_line_kind::continuation) {
            console_write(line.text);
            console_write("\n");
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

gl_extension_flags gl_extensions_read(bool loader_ok) {
    gl_extension_flags e{};
    e.loader_ok = loader_ok;
    if (!loader_ok) return e;
    e.multitexture = GLEW_ARB_multitexture && glActiveTextureARB && glClientActiveTextureARB &&
                     glMultiTexCoord2fARB;
    e.vertex_buffer_object = GLEW_ARB_vertex_buffer_object;
    e.fragment_shader = GLEW_ARB_fragment_shader;
    e.vertex_shader = GLEW_ARB_vertex_shader;
    e.shader_objects = GLEW_ARB_shader_objects && glCreateShaderObjectARB && glUseProgramObjectARB;
    e.pn_triangles = GLEW_ATI_pn_triangles;
    e.depth_texture = GLEW_ARB_depth_texture;
    e.shadow = GLEW_ARB_shadow;
    e.swap_control = GLXEW_SGI_swap_control;
    if (e.multitexture) {
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        e.max_texture_units = units;
    }
    return e;
}

void gl_caps_report() {
    if (report_done) return;
    report_done = true;
    const bool loader_ok = glewInit() == GLEW_OK;
    const capability_report_record report =
        gl_caps_decide(gl_extensions_read(loader_ok), graphics_api, SH_A);
    gl_caps_print(report);
    has_multitexture = report.flags.has_multitexture;
    VP = report.flags.VP;
    HW_SH = report.flags.HW_SH;
    SH_A = report.flags.SH_A;
    has_pn_triangles = report.flags.has_pn_triangles;
    shadows_enabled = report.flags.shadows_enabled;
    texture_units = report.flags.texture_units;
}

int swap_interval_set(int interval) {
    if (glewInit() != GLEW_OK) return 0;
    if (!GLXEW_SGI_swap_control || !glXSwapIntervalSGI) return 0;
    return glXSwapIntervalSGI(interval) == 0;
}
