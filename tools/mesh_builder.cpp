// Geometry primitives of the procedural models and the turn into the stored frame.
#include "tools/mesh_builder.h"

#include <algorithm>
#include <utility>

namespace {

glm_vertex vertex_at(vec3 p, vec3 n, float u, float v) {
    glm_vertex vertex;
    vertex.position = p;
    vertex.normal = n;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// Each triangle holds its own copies of its three corners; no vertex is shared by index.
void triangle_push(triangle_list& out, const glm_vertex& a, const glm_vertex& b, const glm_vertex& c) {
    glm_triangle triangle;
    triangle.corner[0] = a;
    triangle.corner[1] = b;
    triangle.corner[2] = c;
    out.push_back(triangle);
}

// Computes the normal as the cross product of the s difference and the t difference, so its sign
// follows the parameter direction; callers orient it through normal_side. Parameters are clamped
// to 0..1, so differences become one-sided at the edges.
vec3 surface_normal(const surface_point& at, float s, float t) {
    const float e = 1e-3f;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const float s0 = std::max(0.0f, s - e), s1 = std::min(1.0f, s + e);
        const float t0 = std::max(0.0f, t - e), t1 = std::min(1.0f, t + e);
        const vec3 n = cross(at(s1, t) - at(s0, t), at(s, t1) - at(s, t0));
        // A near-zero length means the two differences vanish or are parallel, as at a sphere
        // pole, where every s gives the same point.
        if (length(n) > 1e-10f) return normalize(n);
        // A pole or a seam folds the grid: look a little way inside the surface.
        t = t < 0.5f ? t + 0.01f : t - 0.01f;
        // Both parameters move 0.01 toward the middle on each attempt, up to four attempts, before
        // falling back to straight up.
        s = s < 0.5f ? s + 0.01f : s - 0.01f;
    }
    return v3(0, 1, 0);
}

// The stored-frame transform of a placement: p_stored = T + Rx Ry Rz p_local, with the
// stored angles 360 minus the setter's angles (a turn by minus each angle).
affine placement_transform(const placement& place) {
    const affine rx = affine_rotation_x(-place.angles.x);
    const affine ry = affine_rotation_y(-place.angles.y);
    const affine rz = affine_rotation_z(-place.angles.z);
    affine m = affine_then(affine_then(rz, ry), rx);
    // The position's z is negated, as world_to_stored does, so the translation is expressed in the
    // stored frame.
    m.t = v3(place.position.x, place.position.y, -place.position.z);
    return m;
}

// Negating z mirrors the geometry, which reverses triangle winding; mesh_from_world rechecks the
// winding afterwards.
vec3 world_to_stored(vec3 p) { return v3(p.x, p.y, -p.z); }

}  // namespace

void shape_add_surface(triangle_list& out, const surface_point& at, const surface_options& o) {
    // Each direction gets at least one step. Vertices are laid out row by row in t, with ns + 1
    // per row; for example, ns 2 and nt 1 give 6 vertices and 4 triangles.
    const int ns = std::max(1, o.steps_s), nt = std::max(1, o.steps_t);
    std::vector<glm_vertex> grid(static_cast<size_t>((ns + 1) * (nt + 1)));
    for (int j = 0; j <= nt; ++j) {
        for (int i = 0; i <= ns; ++i) {
            const float s = static_cast<float>(i) / ns, t = static_cast<float>(j) / nt;
            const vec3 p = at(s, t);
            vec3 n = surface_normal(at, s, t);
            switch (o.side) {
                case normal_side::away_from_point:
                    // Flips the normal by the sign of its dot product with the offset from
                    // o.reference, so a sphere's normals point out from its centre.
                    if (dot(n, p - o.reference) < 0) n = -n;
                    break;
                case normal_side::toward_point:
                    if (dot(n, p - o.reference) > 0) n = -n;
                    break;
                case normal_side::up:
                    // Flips any downward-facing normal, for ground surfaces seen from above.
                    if (n.y < 0) n = -n;
                    break;
                case normal_side::as_built:
                    break;
            }
            // Texture coordinates run from (u0, v0) at s = t = 0 to (u1, v1) at s = t = 1.
            grid[static_cast<size_t>(j * (ns + 1) + i)] =
                vertex_at(p, n, lerp_f(o.u0, o.u1, s), lerp_f(o.v0, o.v1, t));
        }
    }
    for (int j = 0; j < nt; ++j) {
        for (int i = 0; i < ns; ++i) {
            const glm_vertex& a = grid[static_cast<size_t>(j * (ns + 1) + i)];
            const glm_vertex& b = grid[static_cast<size_t>(j * (ns + 1) + i + 1)];
            const glm_vertex& c = grid[static_cast<size_t>((j + 1) * (ns + 1) + i + 1)];
            const glm_vertex& d = grid[static_cast<size_t>((j + 1) * (ns + 1) + i)];
            // Each grid cell, with corners a, b, c, d taken in order around it, splits along the
            // diagonal a–c into two triangles.
            triangle_push(out, a, b, c);
            triangle_push(out, a, c, d);
        }
    }
}

void shape_add_tube(triangle_list& out, const std::vector<vec3>& path, const std::vector<float>& radii,
                    int segments, float v_repeat) {
    const size_t count = path.size();
    // Adds nothing for fewer than two points, a radii count that differs from the point count, or
    // fewer than three segments.
    if (count < 2 || radii.size() != count || segments < 3) return;
    // Frames carried along the path so that the rings do not twist.
    std::vector<vec3> tangent(count), side(count), lift(count);
    for (size_t k = 0; k < count; ++k) {
        // The tangent at point k uses its neighbours k - 1 and k + 1, falling back to the point
        // itself at either end.
        const vec3 ahead = path[std::min(k + 1, count - 1)];
        const vec3 behind = path[k > 0 ? k - 1 : 0];
        tangent[k] = normalize(ahead - behind);
    }
    // The seed is chosen not to lie close to the first tangent, so their cross product has length.
    vec3 seed = std::fabs(tangent[0].y) < 0.9f ? v3(0, 1, 0) : v3(1, 0, 0);
    side[0] = normalize(cross(tangent[0], seed));
    lift[0] = cross(side[0], tangent[0]);
    for (size_t k = 1; k < count; ++k) {
        // Removes from the previous side vector its component along the new tangent, so each ring
        // turns only as the path bends and never spins about it.
        vec3 s = side[k - 1] - tangent[k] * dot(side[k - 1], tangent[k]);
        side[k] = normalize(s);
        lift[k] = cross(side[k], tangent[k]);
    }
    float travelled = 0, total = 0;
    // Total path length, so that v can follow the fraction of length travelled.
    for (size_t k = 1; k < count; ++k) total += length(path[k] - path[k - 1]);
    std::vector<glm_vertex> ring_prev, ring;
    for (size_t k = 0; k < count; ++k) {
        if (k > 0) travelled += length(path[k] - path[k - 1]);
        ring.clear();
        // Each ring has segments + 1 vertices. The first and last share a position but carry u 0
        // and u 1, so the texture wraps without stretching across the seam.
        for (int i = 0; i <= segments; ++i) {
            const float a = 2.0f * pi_f * static_cast<float>(i) / segments;
            const vec3 n = side[k] * std::cos(a) + lift[k] * std::sin(a);
            // v is v_repeat times the fraction of path length travelled; a path of zero length
            // gives v = 0.
            ring.push_back(vertex_at(path[k] + n * radii[k], n, static_cast<float>(i) / segments,
                                     total > 0 ? v_repeat * travelled / total : 0.0f));
        }
        if (k > 0) {
            // Two triangles per segment join each pair of consecutive rings, 2 x segments x (count
            // - 1) in all; for example, 3 points and 8 segments give 32 triangles.
            for (int i = 0; i < segments; ++i) {
                triangle_push(out, ring_prev[static_cast<size_t>(i)], ring_prev[static_cast<size_t>(i + 1)],
                              ring[static_cast<size_t>(i + 1)]);
                triangle_push(out, ring_prev[static_cast<size_t>(i)], ring[static_cast<size_t>(i + 1)],
                              ring[static_cast<size_t>(i)]);
            }
        }
        // After the swap, this ring becomes the previous one, and the old previous ring is cleared
        // at the next step.
        std::swap(ring_prev, ring);
    }
}

void shape_add_lathe(triangle_list& out, vec3 base, const std::vector<lathe_ring>& profile, int segments,
                     float u_repeat, float depth, vec3 inside) {
    // At least two rings are needed to form a band.
    if (profile.size() < 2) return;
    const int rings = static_cast<int>(profile.size());
    surface_options options;
    options.steps_s = segments;
    options.steps_t = rings - 1;
    options.u1 = u_repeat;
    options.side = normal_side::away_from_point;
    options.reference = inside;
    shape_add_surface(
        out,
        [&](float s, float t) {
            // t spreads over rings - 1 bands, and i is clamped so that t = 1 lands at the end of
            // the last band with w = 1. For example, 3 rings and t 0.75 give k 1.5, band 1 and w
            // 0.5, halfway between rings 1 and 2.
            const float k = t * static_cast<float>(rings - 1);
            const int i = std::min(static_cast<int>(k), rings - 2);
            const float w = k - static_cast<float>(i);
            const float y =
                lerp_f(profile[static_cast<size_t>(i)].height, profile[static_cast<size_t>(i + 1)].height, w);
            const float r =
                lerp_f(profile[static_cast<size_t>(i)].radius, profile[static_cast<size_t>(i + 1)].radius, w);
            const float a = 2.0f * pi_f * s;
            // depth scales z, so the cross-section is an ellipse: depth 1 keeps circles and
            // smaller values flatten them.
            return base + v3(r * std::cos(a), y, r * std::sin(a) * depth);
        },
        options);
}

void shape_add_sphere(triangle_list& out, vec3 centre, vec3 radii, int segments, int rings,
                      const std::function<float(vec3 direction)>& bump) {
    surface_options options;
    options.steps_s = segments;
    options.steps_t = rings;
    options.side = normal_side::away_from_point;
    options.reference = centre;
    shape_add_surface(
        out,
        [&](float s, float t) {
            // a is longitude over 0..2π. b is latitude, from -π/2 at t 0 (bottom) to π/2 at t 1
            // (top), so those two rows collapse to poles, where surface_normal has to look inward.
            const float a = 2.0f * pi_f * s, b = pi_f * (t - 0.5f);
            const vec3 d = v3(std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a));
            // bump scales the radius along direction d; without it the shape is a plain ellipsoid
            // with semi-axes radii.
            const float f = bump ? bump(d) : 1.0f;
            return centre + v3(d.x * radii.x, d.y * radii.y, d.z * radii.z) * f;
        },
        options);
}

void shape_add_triangle(triangle_list& out, vec3 a, vec3 b, vec3 c, vec3 normal, float ua, float va, float ub,
                        float vb, float uc, float vc) {
    // All three corners share one normal, which gives the triangle flat shading.
    triangle_push(out, vertex_at(a, normal, ua, va), vertex_at(b, normal, ub, vb),
                  vertex_at(c, normal, uc, vc));
}

void shape_add_quad(triangle_list& out, vec3 a, vec3 b, vec3 c, vec3 d, vec3 normal) {
    // Texture coordinates (0,0), (1,0), (1,1) and (0,1) go to a, b, c and d, and the quad splits
    // along a–c.
    shape_add_triangle(out, a, b, c, normal, 0, 0, 1, 0, 1, 1);
    shape_add_triangle(out, a, c, d, normal, 0, 0, 1, 1, 0, 1);
}

void shape_add_back_faces(triangle_list& out, size_t first) {
    // end is captured before the loop, so the copies appended here are not copied again. back is a
    // copy, so growing the vector does not disturb it.
    const size_t end = out.size();
    for (size_t k = first; k < end; ++k) {
        glm_triangle back = out[k];
        // Swapping two corners reverses the winding, and the normals are negated to face the other
        // side.
        std::swap(back.corner[1], back.corner[2]);
        for (auto& corner : back.corner) corner.normal = -corner.normal;
        out.push_back(back);
    }
}

void shape_transform(triangle_list& out, size_t first, const affine& transform) {
    for (size_t k = first; k < out.size(); ++k)
        for (auto& corner : out[k].corner) {
            corner.position = affine_point(transform, corner.position);
            // Positions take the full transform; normals take only its direction part and are
            // renormalized.
            corner.normal = normalize(affine_direction(transform, corner.normal));
        }
}

glm_mesh mesh_from_world(const triangle_list& world, const placement& place, const std::string& texture) {
    const affine to_stored = placement_transform(place);
    // The transpose of a rotation is its inverse. So when the linear part holds only the three
    // turns, back undoes them: p_local = R^T (p_stored - T).
    const affine back = affine_transpose_linear(to_stored);
    glm_mesh mesh;
    mesh.texture = texture;
    mesh.triangles.reserve(world.size());
    for (const auto& source : world) {
        glm_triangle triangle = source;
        vec3 mean_normal;
        for (auto& corner : triangle.corner) {
            // Each world point is z-flipped into the stored frame, has the translation removed,
            // and is then turned back into the local frame.
            corner.position = affine_direction(back, world_to_stored(corner.position) - to_stored.t);
            corner.normal = normalize(affine_direction(back, world_to_stored(corner.normal)));
            mean_normal = mean_normal + corner.normal;
        }
        // The front face of a triangle is the one its corners run anticlockwise around;
        // the culled pass of the shadow map keeps only front faces, so they must be the
        // faces the normals show.
        const vec3 face = cross(triangle.corner[1].position - triangle.corner[0].position,
                                triangle.corner[2].position - triangle.corner[0].position);
        // If the winding's face normal points against the summed corner normals, two corners are
        // swapped so the front face matches the normals.
        if (dot(face, mean_normal) < 0) std::swap(triangle.corner[1], triangle.corner[2]);
        mesh.triangles.push_back(triangle);
    }
    return mesh;
}

vec3 placement_world_point(const placement& place, vec3 local) {
    // Reverses mesh_from_world's mapping: local to stored by the placement, then a z flip back to
    // the world frame.
    const vec3 stored = affine_point(placement_transform(place), local);
    return v3(stored.x, stored.y, -stored.z);
}

void shape_add_height_field(triangle_list& out, float x0, float x1, float z0, float z1, int steps_x, int steps_z,
                            const std::function<float(float x, float z)>& height) {
    surface_options o;
    o.steps_s = steps_x;
    o.steps_t = steps_z;
    // The texture repeats once per 4 world units in x and z; for example, x from 0 to 40 gives u
    // up to 10.
    o.u1 = (x1 - x0) / 4.0f;
    o.v1 = (z1 - z0) / 4.0f;
    o.side = normal_side::up;
    shape_add_surface(
        out,
        [&](float s, float t) {
            const float x = lerp_f(x0, x1, s), z = lerp_f(z0, z1, t);
            return v3(x, height(x, z), z);
        },
        o);
}
