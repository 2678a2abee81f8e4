// GLSL shader programs: the 128 slots, the built-in "vcells" and "dof" texts, loading
// source files and building a vertex and fragment pair into a slot.
#include "graphics/shaders.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files.h"

shader_slot_record shader_slots[shader_slot_count];

namespace {

// A lit toon look: the texture of unit 0 under one light, a bright highlight band.
const char* const vcells_vs =
    "varying vec3 normal;\n"
    "varying vec3 lightDir;\n"
    "void main()\n"
    "{\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    lightDir = normalize(vec3(gl_LightSource[0].position));\n"
    "    normal = normalize(gl_NormalMatrix * gl_Normal);\n"
    "    gl_Position = ftransform();\n"
    "}\n";

const char* const vcells_ps =
    "uniform sampler2D colorMap;\n"
    "varying vec3 normal;\n"
    "varying vec3 lightDir;\n"
    "void main()\n"
    "{\n"
    "    float csillog = max(dot(lightDir, normalize(normal)), 0.0);\n"
    "    if (csillog > 0.93)\n"
    "        csillog = 0.93 + (csillog - 0.93) * 33.4;\n"
    "    else\n"
    "        csillog = 0.1 + csillog * 0.7;\n"
    "    gl_FragColor = csillog * texture2D(colorMap, gl_TexCoord[0].st);\n"
    "}\n";

// The blur of the depth-of-field pass: the mean of a 3 x 3 neighbourhood.
const char* const dof_vs =
    "varying vec3 normal;\n"
    "varying vec3 lightDir;\n"
    "void main()\n"
    "{\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_Position = ftransform();\n"
    "}\n";

const char* const dof_ps =
    "uniform sampler2D colorMap;\n"
    "void main()\n"
    "{\n"
    "    vec2 t = gl_TexCoord[0].st;\n"
    "    vec4 sum = vec4(0.0);\n"
    "    for (int i = -1; i <= 1; i++)\n"
    "        for (int j = -1; j <= 1; j++)\n"
    "            sum += texture2D(colorMap, t + vec2(float(i) * 0.0020, float(j) * 0.0020));\n"
    "    gl_FragColor = sum / 9.0;\n"
    "}\n";

struct builtin_source {
    const char* name;
    const char* text;
};
const builtin_source builtin_sources[4] = {
    {"vcells.vs", vcells_vs}, {"vcells.ps", vcells_ps}, {"dof.vs", dof_vs}, {"dof.ps", dof_ps}};

// The built-in texts are handed out in blocks of this size, like a loaded file.
constexpr size_t builtin_block = 4096;
// Larger files are not shader sources; refusing them keeps a stray path from
// allocating without bound.
constexpr uint64_t source_size_limit = 1 << 20;

const char* const standard_shaders[5][2] = {
    {"..\\DATA\\shd\\cell.vs", "..\\DATA\\shd\\cell.ps"},
    {"..\\DATA\\shd\\vcells.vs", "..\\DATA\\shd\\vcells.ps"},
    {"..\\DATA\\shd\\cell5.vs", "..\\DATA\\shd\\cell5.ps"},
    {"..\\DATA\\shd\\h2o.vs", "..\\DATA\\shd\\h2o.ps"},
    {"..\\DATA\\shd\\dof.vs", "..\\DATA\\shd\\dof.ps"},
};

void path_normalise(const char* path, char* out) { shader_path_form(path, out, platform_native); }

char* file_text_read(const char* path) {
    data_file file;
    if (!data_file_open(&file, path, "r")) return nullptr;
    char* text = nullptr;
    const uint64_t size = data_file_length(&file);
    if (size >= 1 && size <= source_size_limit) {
        text = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
        if (text) {
            const size_t got = data_file_read(&file, text, static_cast<size_t>(size));
            text[got] = '\0';
        }
    }
    data_file_close(&file);
    return text;
}

// Gives a slot's objects back before it takes new ones; without this every rebuild of a
// slot keeps a compiled pair alive for the life of the process. A program that is
// current stays usable: GL defers its deletion, and that of the shaders attached to it,
// until another program is made current.
void slot_objects_delete(shader_slot_record& s) {
    if (s.program != 0) glDeleteObjectARB(s.program);
    if (s.vertex_shader != 0) glDeleteObjectARB(s.vertex_shader);
    if (s.fragment_shader != 0) glDeleteObjectARB(s.fragment_shader);
    s = shader_slot_record{};
}

GLhandleARB shader_compile(GLenum kind, const char* source) {
    const GLhandleARB shader = glCreateShaderObjectARB(kind);
    glShaderSourceARB(shader, 1, &source, nullptr);
    glCompileShaderARB(shader);
    return shader;
}

}  // namespace

// The data loaders' name rule, at the loader's 255 characters.
void shader_path_form(const char* path, char* out, platform_form form) { data_name_copy(form, path, out, 255); }

const char* shader_builtin_source(const char* path) {
    if (!path) return nullptr;
    char normalised[256];
    path_normalise(path, normalised);
    for (const auto& builtin : builtin_sources)
        if (strstr(normalised, builtin.name)) return builtin.text;
    return nullptr;
}

char* shader_source_load(const char* path) {
    if (!path) return nullptr;
    char normalised[256];
    path_normalise(path, normalised);
    if (const char* builtin = shader_builtin_source(normalised)) {
        char* text = static_cast<char*>(calloc(builtin_block, 1));
        if (text) snprintf(text, builtin_block, "%s", builtin);
        return text;
    }
    return file_text_read(normalised);
}

int shader_slot_build(int slot, const char* vertex_path, const char* fragment_path) {
    if (!HW_SH) return 0;
    if (slot < 0 || slot >= shader_slot_count) return 0;
    char* vertex_source = shader_source_load(vertex_path);
    char* fragment_source = shader_source_load(fragment_path);
    if (!vertex_source || !fragment_source) {
        free(vertex_source);
        free(fragment_source);
        return 0;
    }
    shader_slot_record& s = shader_slots[slot];
    slot_objects_delete(s);
    s.vertex_shader = static_cast<uint32_t>(shader_compile(GL_VERTEX_SHADER_ARB, vertex_source));
    s.fragment_shader = static_cast<uint32_t>(shader_compile(GL_FRAGMENT_SHADER_ARB, fragment_source));
    const GLhandleARB program = glCreateProgramObjectARB();
    s.program = static_cast<uint32_t>(program);
    glAttachObjectARB(program, s.fragment_shader);
    glAttachObjectARB(program, s.vertex_shader);
    glLinkProgramARB(program);
    free(vertex_source);
    free(fragment_source);
    return 1;
}

void shaders_load_standard() {
    if (!HW_SH) return;
    for (int slot = 0; slot < 5; ++slot)
        shader_slot_build(slot, standard_shaders[slot][0], standard_shaders[slot][1]);
}

void shader_use(int slot) {
    if (!HW_SH) return;
    const bool known = slot >= 0 && slot < shader_slot_count;
    glUseProgramObjectARB(known ? shader_slots[slot].program : 0);
}

void shader_none() {
    if (HW_SH) glUseProgramObjectARB(0);
}
