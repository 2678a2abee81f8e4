// Geometry primitives of the procedural models: parametric surfaces, tubes along paths,
// flat pieces, and the turn from world space into an object's stored frame.
// World space is the space of the show's setters: x right, y up, z into the picture.
#pragma once

#include <functional>
#include <vector>

#include "tools/glm_writer.h"
#include "tools/tree_math.h"

using triangle_list = std::vector<glm_triangle>;
using surface_point = std::function<vec3(float s, float t)>;

// Which way the normals of a surface face: as the parameters turn, away from (or toward)
// a reference point, or upward.
enum class normal_side { as_built, away_from_point, toward_point, up };

struct surface_options {
    int steps_s = 8, steps_t = 8;
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;  // texture coordinates across s and t
    normal_side side = normal_side::as_built;
    vec3 reference;
};

// A grid of (steps_s + 1) x (steps_t + 1) points of `at`, two triangles per cell, smooth
// normals from the surface's own derivatives.
void shape_add_surface(triangle_list& out, const surface_point& at, const surface_options& options);

// Ground over the rectangle x0..x1, z0..z1 at height(x, z): a steps_x x steps_z grid with
// upward normals and the texture repeating every 4 units.
void shape_add_height_field(triangle_list& out, float x0, float x1, float z0, float z1, int steps_x, int steps_z,
                            const std::function<float(float x, float z)>& height);

// A tube through the path points with a radius per point; the texture wraps u once
// around and runs v along the path `v_repeat` times.
void shape_add_tube(triangle_list& out, const std::vector<vec3>& path, const std::vector<float>& radii,
                    int segments, float v_repeat);

// A surface of revolution about the vertical line through `base`: the profile gives
// (height, radius) pairs from bottom to top; u wraps `u_repeat` times around, v runs
// from the first ring (0) to the last (1). `depth` squeezes the rings along z into
// ellipses; normals face away from `inside`, a point within the shape.
struct lathe_ring {
    float height, radius;
};
void shape_add_lathe(triangle_list& out, vec3 base, const std::vector<lathe_ring>& profile, int segments,
                     float u_repeat, float depth, vec3 inside);

// A sphere of radius r around the centre, its surface pushed out by `bump` (a radius
// factor from the unit direction; null for a plain sphere).
void shape_add_sphere(triangle_list& out, vec3 centre, vec3 radii, int segments, int rings,
                      const std::function<float(vec3 direction)>& bump);

// A flat triangle or quad (corners in order), one normal for all corners.
void shape_add_triangle(triangle_list& out, vec3 a, vec3 b, vec3 c, vec3 normal, float ua, float va, float ub,
                        float vb, float uc, float vc);
void shape_add_quad(triangle_list& out, vec3 a, vec3 b, vec3 c, vec3 d, vec3 normal);

// Appends a copy of triangles [first, end) facing the other way (reversed order and
// negated normals), so that with back faces culled a thin sheet is lit from both sides.
void shape_add_back_faces(triangle_list& out, size_t first);

// Moves triangles [first, end) by the transform (normals turned by its linear part).
void shape_transform(triangle_list& out, size_t first, const affine& transform);

// An object's place as the show's setters give it: position with world z, and the three
// angles before the table stores 360 minus each of them.
struct placement {
    vec3 position;
    vec3 angles;
};

// The mesh as the object at `place` must hold it so that it is drawn at the world-space
// triangles given: z turned into the stored frame, the object's placement undone, and
// every triangle wound so that its front face is the side its normals face.
glm_mesh mesh_from_world(const triangle_list& world, const placement& place, const std::string& texture);

// The inverse: where a vertex of an object at `place` lands in world space.
vec3 placement_world_point(const placement& place, vec3 local);
