// The .glm model text the engine reads: keyword lines, a texture line per mesh and three
// parallel blocks (coordinates, normals, texture coordinates), three lines per triangle.
// Models are built here in the engine's stored frame (the frame the mesh renderer draws).
#pragma once

#include <string>
#include <vector>

#include "tools/tree_math.h"

struct glm_vertex {
    vec3 position;
    vec3 normal;
    float u = 0, v = 0;
};

struct glm_triangle {
    glm_vertex corner[3];
};

struct glm_mesh {
    std::vector<std::string> keyword_lines;  // written before the texture line (alpha ...)
    std::string texture;                     // texture file name; empty = none
    std::vector<glm_triangle> triangles;
};

struct glm_model {
    std::vector<std::string> comment_lines;  // "// " is put in front of each
    std::vector<std::string> keyword_lines;  // object keywords (no outline, culling ...)
    std::vector<glm_mesh> meshes;
};

// True when the line holds none of the loader's keywords, texture endings or block
// markers, so that the loader reads it as nothing. Comments must pass this test.
bool glm_line_is_inert(const std::string& line);

// The whole text of a model; empty when a comment line is not inert, a mesh has no
// triangles, or a line would be longer than the loader reads at once.
std::string glm_model_text(const glm_model& model);

// Writes the model text; 0 on success, -1 on failure.
int glm_model_write(const std::string& path, const glm_model& model);

// Total triangles over every mesh.
size_t glm_model_triangle_count(const glm_model& model);
