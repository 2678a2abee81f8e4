// Writes models as .glm text. Numbers carry three decimals, each followed by a comma, one
// vertex per line, so the loader's field split reads them back exactly as written here.
#include "tools/glm_writer.h"

#include <cstdio>

namespace {

// Every substring the loader reacts to on a line outside the blocks, and the block
// markers themselves.
const char* const loader_markers[] = {"cullface",
                                      "CULLFACE",
                                      "cullback",
                                      "CULLBACK",
                                      "dof_",
                                      "DOF_",
                                      "RESCALE_",
                                      "TRUEFORM",
                                      "Trueform",
                                      "trueform",
                                      "nincscellshading",
                                      "Nincscellshading",
                                      "NINCSCELLSHADING",
                                      "nincskorvonal",
                                      "Nincskorvonal",
                                      "NINCSKORVONAL",
                                      "alphablending",
                                      "Alphablending",
                                      "ALPHABLENDING",
                                      "mirrornormals",
                                      "Mirrornormals",
                                      "MIRRORNORMALS",
                                      "zflip",
                                      "Zflip",
                                      "ZFLIP",
                                      ".BMP",
                                      ".bmp",
                                      ".tga",
                                      ".TGA",
                                      "TUKORTEXTUR",
                                      "tukortextur",
                                      "// diffuse texture",
                                      "_coords[] = {",
                                      "_normals[] = {",
                                      "_texcoords[] = {",
                                      "}"};

// The loader reads at most 254 characters per line; ours stay well below.
constexpr size_t line_limit = 200;

// Appends `count` values to `text` as one line, each printed with three decimals and a trailing
// comma, the values after the first preceded by a space; {1.5, 0, -2} becomes "1.500, 0.000,
// -2.000,".
void number_line(std::string& text, const float* values, int count) {
    char buffer[96];
    int used = 0;
    for (int i = 0; i < count; ++i) {
        // -0.0000 and 0.0000 read the same; keep the text tidy anyway.
        float value = values[i];
        // Anything that rounds to zero at three decimals is forced to exactly 0, so -0.0004 prints
        // as "0.000" rather than "-0.000".
        if (value > -0.0005f && value < 0.0005f) value = 0.0f;
        // `used` advances by the characters each value added, so the next value is printed right
        // after the last.
        used += std::snprintf(buffer + used, sizeof buffer - static_cast<size_t>(used),
                              i ? " %.3f," : "%.3f,", static_cast<double>(value));
    }
    text.append(buffer, static_cast<size_t>(used));
    text.push_back('\n');
}

}  // namespace

// Any marker found anywhere in the line makes it active; the match is case-sensitive, which is why
// the marker list spells out each case variant.
bool glm_line_is_inert(const std::string& line) {
    for (const char* marker : loader_markers)
        if (line.find(marker) != std::string::npos) return false;
    return line.size() < line_limit;
}

std::string glm_model_text(const glm_model& model) {
    std::string text;
    // Reserves about 260 bytes per triangle (nine number lines over the three blocks) plus room
    // for the header lines.
    text.reserve(glm_model_triangle_count(model) * 260 + 1024);
    for (const auto& comment : model.comment_lines) {
        const std::string line = "// " + comment;
        // A comment the loader would react to fails the whole model; an empty string is the
        // failure signal that glm_model_write turns into -1.
        if (!glm_line_is_inert(line)) return std::string();
        text += line + "\n";
    }
    // Object keywords are written as given, with no inertness or length check.
    for (const auto& keyword : model.keyword_lines) text += keyword + "\n";
    int number = 0;
    for (const auto& mesh : model.meshes) {
        // One mesh without triangles also fails the whole model.
        if (mesh.triangles.empty()) return std::string();
        // Meshes are numbered from 1, giving block names such as mesh1_coords and mesh2_normals.
        ++number;
        for (const auto& keyword : mesh.keyword_lines) text += keyword + "\n";
        if (!mesh.texture.empty()) {
            // The texture line alone is held to the line limit, since it is written as given.
            if (mesh.texture.size() >= line_limit) return std::string();
            text += mesh.texture + "\n";
        }
        const std::string name = "float mesh" + std::to_string(number);
        text += name + "_coords[] = {\n";
        // Each block walks the triangles and corners in the same order, so line i of the coords,
        // normals and texcoords blocks describes the same vertex.
        for (const auto& triangle : mesh.triangles)
            for (const auto& corner : triangle.corner) {
                const float values[3] = {corner.position.x, corner.position.y, corner.position.z};
                number_line(text, values, 3);
            }
        text += "};\n";
        text += name + "_normals[] = {\n";
        for (const auto& triangle : mesh.triangles)
            for (const auto& corner : triangle.corner) {
                const float values[3] = {corner.normal.x, corner.normal.y, corner.normal.z};
                number_line(text, values, 3);
            }
        text += "};\n";
        text += name + "_texcoords[] = {\n";
        for (const auto& triangle : mesh.triangles)
            for (const auto& corner : triangle.corner) {
                const float values[2] = {corner.u, corner.v};
                number_line(text, values, 2);
            }
        text += "};\n";
    }
    return text;
}

// Builds the whole text before opening the file, so a model that fails to render leaves any
// existing file at `path` untouched.
int glm_model_write(const std::string& path, const glm_model& model) {
    const std::string text = glm_model_text(model);
    if (text.empty()) return -1;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return -1;
    const size_t written = std::fwrite(text.data(), 1, text.size(), file);
    // The close is checked too, since buffered bytes reach the file only there; the result is 0
    // only when every byte was taken and the close succeeded.
    const int closed = std::fclose(file);
    return (written == text.size() && closed == 0) ? 0 : -1;
}

size_t glm_model_triangle_count(const glm_model& model) {
    size_t count = 0;
    for (const auto& mesh : model.meshes) count += mesh.triangles.size();
    return count;
}
