// Keyframe animation: capture of a model's triangles into per-frame streams, the blend
// of two keyframes back into the pool, the per-frame advance and the release. Each
// capture remembers its triangle count so that no blend reads past a stream.
#include "core/keyframes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/platform_form.h"
#include "graphics/frame_renderer.h"

namespace {

// Triangles of each captured (model, frame, mesh) stream triple.
int32_t stream_lengths[model_slot_count][keyframe_frame_count][keyframe_mesh_count];

bool model_valid(int model) { return model >= 0 && model < model_slot_count; }

// A capture must succeed, so a failed allocation is tried again after a pause (a second
// on Linux, 100 ms on Windows); after ten tries the capture is given up rather than
// hanging the program.
float* stream_alloc(size_t floats) {
    // Ten tries in all; the pause comes after each failure, the last one included.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (void* p = malloc(floats * sizeof(float))) return static_cast<float*>(p);
        allocation_retry_pause();
    }
    return nullptr;
}

void entry_free(keyframe_entry& entry) {
    free(entry.texcoords);
    free(entry.normals);
    free(entry.positions);
    // Zeroing the entry makes a later entry_free of it free only null pointers.
    entry = keyframe_entry{};
}

// The keyframe number that a position truncates to; -1 for a position that names none
// (a value past 16 bits does not wrap back into the table).
int keyframe_of(double position) {
    // NaN and infinities name no keyframe; -0.5 truncates to -0.0, which passes the test as 0, and
    // 3.7 gives 3.
    if (!std::isfinite(position)) return -1;
    const double whole = std::trunc(position);
    return whole >= 0 && whole <= 65535 ? static_cast<int>(whole) : -1;
}

}  // namespace

int keyframe_capture(int model, int mesh, int64_t first, int64_t last, int frame) {
    // Mesh and frame 0 are never captured: meshes run 1..keyframe_mesh_last and frames
    // 1..keyframe_last.
    if (!model_valid(model) || mesh < 1 || mesh > keyframe_mesh_last || frame < 1 ||
        frame > keyframe_last)
        return 0;
    if (!triangle_pool || first < 0 || last < first || last >= pool_capacity) return 0;
    // first = 10 and last = 13 give n = 4: 24 texcoord floats, 36 normal floats and 36 position
    // floats.
    const size_t n = static_cast<size_t>(last - first + 1);
    float* texcoords = stream_alloc(n * 6);
    float* normals = texcoords ? stream_alloc(n * 9) : nullptr;
    float* positions = normals ? stream_alloc(n * 9) : nullptr;
    // On a failure the streams already allocated are freed, and the old entry is kept.
    if (!positions) {
        free(texcoords);
        free(normals);
        return 0;
    }
    for (size_t k = 0; k < n; ++k) {
        const float* r = triangle_pool[first + static_cast<int64_t>(k)]->f;
        for (int v = 0; v < 3; ++v) {
            // Each pool vertex is 8 floats: two texcoords, three normal components, then three
            // position components.
            const float* vertex = r + 8 * v;
            texcoords[6 * k + 2 * v] = vertex[0];
            texcoords[6 * k + 2 * v + 1] = vertex[1];
            for (int j = 0; j < 3; ++j) {
                normals[9 * k + 3 * v + j] = vertex[2 + j];
                positions[9 * k + 3 * v + j] = vertex[5 + j];
            }
        }
    }
    keyframe_entry& entry = keyframe_table[model][frame][mesh];
    // The old streams are released only now that all three new ones exist.
    entry_free(entry);
    entry.texcoords = texcoords;
    entry.normals = normals;
    entry.positions = positions;
    stream_lengths[model][frame][mesh] = static_cast<int32_t>(n);
    return 1;
}

int keyframe_capture_object(int model, int source, int frame) {
    if (source < 0 || source >= object_slot_count) return 0;
    int meshes = object_header[source].mesh_count;
    // Meshes beyond the width of the mesh table are not captured.
    if (meshes > mesh_table_width - 1) meshes = mesh_table_width - 1;
    int ok = 1;
    for (int i = 1; i <= meshes; ++i) {
        const mesh_record_entry& r = mesh_record[source][i];
        // A failing mesh does not stop the others; the result is 0 if any of them failed.
        if (!keyframe_capture(model, i, r.first_triangle, r.last_triangle, frame)) ok = 0;
    }
    return ok;
}

int32_t keyframe_length(int model, int frame, int mesh) {
    if (!model_valid(model) || frame < 0 || frame > keyframe_last || mesh < 0 ||
        mesh > keyframe_mesh_last)
        return 0;
    return stream_lengths[model][frame][mesh];
}

// Position 2.25 gives from 2, to 3 and weight 0.25; both keyframes must lie in 1..keyframe_last.
int keyframe_weights_of(double position, keyframe_weights* out) {
    const int f = keyframe_of(position);
    const int g = keyframe_of(position + 1.0);
    if (f < 1 || f > keyframe_last || g < 1 || g > keyframe_last) return 0;
    out->from = f;
    out->to = g;
    out->weight = static_cast<float>(position - f);
    return 1;
}

void keyframe_blend(int model, double position, uint8_t all) {
    if (!model_valid(model)) return;
    keyframe_weights weights;
    if (triangle_pool && keyframe_weights_of(position, &weights)) {
        const float w = weights.weight;
        const float u = 1.0f - w;
        int meshes = object_header[model].mesh_count;
        if (meshes > keyframe_mesh_last) meshes = keyframe_mesh_last;
        for (int i = 1; i <= meshes; ++i) {
            const keyframe_entry& a = keyframe_table[model][weights.from][i];
            const keyframe_entry& b = keyframe_table[model][weights.to][i];
            // A mesh with no positions captured in either keyframe keeps its pool triangles.
            if (!a.positions || !b.positions) continue;
            const int64_t first = mesh_record[model][i].first_triangle;
            int64_t n = mesh_record[model][i].last_triangle - first + 1;
            const int32_t la = stream_lengths[model][weights.from][i];
            const int32_t lb = stream_lengths[model][weights.to][i];
            if (n > la) n = la;
            if (n > lb) n = lb;
            if (first < 0 || n <= 0) continue;
            // The count is held to the shorter stream and to the pool's end, so no read or write
            // passes either.
            if (first + n > pool_capacity) n = pool_capacity - first;
            // Positions are always blended; texcoords and normals only when `all` is set and both
            // keyframes hold them.
            const bool both = all && a.texcoords && b.texcoords && a.normals && b.normals;
            for (int64_t k = 0; k < n; ++k) {
                float* r = triangle_pool[first + k]->f;
                const float* pa = a.positions + 9 * k;
                const float* pb = b.positions + 9 * k;
                for (int v = 0; v < 3; ++v)
                    for (int j = 0; j < 3; ++j)
                        r[8 * v + 5 + j] = u * pa[3 * v + j] + w * pb[3 * v + j];
                if (!both) continue;
                const float* ta = a.texcoords + 6 * k;
                const float* tb = b.texcoords + 6 * k;
                const float* na = a.normals + 9 * k;
                const float* nb = b.normals + 9 * k;
                for (int v = 0; v < 3; ++v) {
                    r[8 * v] = u * ta[2 * v] + w * tb[2 * v];
                    r[8 * v + 1] = u * ta[2 * v + 1] + w * tb[2 * v + 1];
                    for (int j = 0; j < 3; ++j)
                        r[8 * v + 2 + j] = u * na[3 * v + j] + w * nb[3 * v + j];
                }
            }
        }
    }
    // Set even when nothing was blended, so the object's buffers are rebuilt either way.
    object_header[model].buffers_valid = 0;
}

double keyframe_position_next(double position, double speed, int count, uint8_t clamp,
                              double step_rate) {
    // At a step_rate of 60 and speed 0.5 the position moves by 0.5 a step.
    position += 60.0 / step_rate * speed;
    const double top = count - 1;
    if (clamp == 0) {
        // With count 5 the top is 4: 4.2 wraps to 1.01 and 0.9 wraps to 3.99, so
        // keyframe_weights_of always finds a pair within 1..count-1.
        if (position > top)
            position = 1.01;
        else if (position < 1)
            position = count - 1.01;
    } else {
        // Clamping holds the position between 1.01 and count - 1.01.
        if (position > top) position = count - 1.01;
        if (position < 1) position = 1.01;
    }
    return position;
}

void keyframe_advance_all() {
    // A step_rate that is zero, negative, NaN or infinite stops every advance.
    if (!(step_rate > 0) || !std::isfinite(step_rate)) return;
    for (int model = 1; model < model_slot_count; ++model) {
        anim_state_entry& state = anim_state[model];
        // Only visible models with more than two keyframes and a speed above 0.00001 move; slot 0
        // is never advanced.
        if (keyframe_counts[model] <= 2 || object_header[model].visible != 1 ||
            !(state.speed > 0.00001))
            continue;
        state.position = keyframe_position_next(state.position, state.speed,
                                                keyframe_counts[model], keyframe_clamp[model],
                                                step_rate);
        // Positions only; texcoords and normals stay as they are.
        keyframe_blend(model, state.position, 0);
    }
}

void keyframe_free(int model) {
    if (!model_valid(model)) return;
    // Every frame and mesh is cleared, index 0 included, and its length is set back to 0.
    for (int f = 0; f < keyframe_frame_count; ++f)
        for (int m = 0; m < keyframe_mesh_count; ++m) {
            entry_free(keyframe_table[model][f][m]);
            stream_lengths[model][f][m] = 0;
        }
}
