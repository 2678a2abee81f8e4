// The .glm model loader: triangles straight into the pool, options into the object
// table, textures through the registry, and animation frame files captured as keyframes
// through the scratch slot 7999. Every index it writes is checked against the pool.
#include "core/model_loader.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/deformation.h"
#include "core/files.h"
#include "core/glm_format.h"
#include "core/keyframes.h"
#include "core/object_table.h"
#include "core/texture_registry.h"
#include "core/triangle_pool.h"
#include "graphics/hud.h"
#include "graphics/vertex_buffers.h"

int32_t previous_mesh_last = 0;
int32_t pool_used_end = 0;

namespace {

// A packed data file is expanded before each open.
void data_file_expand(const char* name) { pak_expand(name); }
// A texture line's name becomes a registry slot, loading the file on first use.
int64_t texture_slot_of(const char* name) { return texture_register(name); }

constexpr size_t name_limit = 255;

// Makes the pool hold `index`. The growth rule reads triangle_count, which stays at the
// mesh's first triangle while its block is read, so it is shown the index instead.
void pool_room(int64_t index) {
    const int32_t kept = triangle_count;
    while (2 * index > pool_capacity) {
        const int32_t before = pool_capacity;
        triangle_count = index > INT32_MAX ? INT32_MAX : static_cast<int32_t>(index);
        pool_grow();
        triangle_count = kept;
        if (pool_capacity == before) break;
    }
    chunk_bounds_fit();
}

// The line as the keyword and opener tests see it: up to its first NUL, terminated.
void line_text(const char* line, size_t length, char* text) {
    size_t n = 0;
    while (n < length && line[n] != '\0') {
        text[n] = line[n];
        ++n;
    }
    text[n] = '\0';
}

// A '}' before any NUL of the line ends its block.
bool closes_block(const char* line, size_t length) {
    const void* close = std::memchr(line, '}', length);
    return close && !std::memchr(line, '\0', static_cast<const char*>(close) - line);
}

struct file_state {
    int slot;
    int mesh;       // meshes read so far; the current mesh
    int64_t first;  // first triangle of the current mesh
    glm_transform transform;
    glm_reader reader;
    char text[glm_line_limit + 2];  // the current line, terminated
};

enum block_line_kind { block_line_values, block_line_closed, block_line_end };

// The next line of a block as `count` numbers in `in`: plain lines the quick way, the rest
// through the line reader and the field parser. A '}' line is left in s.text; at the end
// of the file s.text is emptied.
inline block_line_kind block_line_read(file_state& s, double* in, int count) {
    if (glm_reader_next_plain(&s.reader, in, count)) return block_line_values;
    const char* line;
    size_t length;
    if (!glm_reader_next(&s.reader, &line, &length)) {
        s.text[0] = '\0';
        return block_line_end;
    }
    if (closes_block(line, length)) {
        line_text(line, length, s.text);
        return block_line_closed;
    }
    glm_fields(line, line + length, in, count);
    return block_line_values;
}

void keywords_apply(file_state& s, const glm_keywords& k) {
    const int slot = s.slot;
    const int next = s.mesh + 1;  // at most 254: reading stops after mesh 254
    if (k.cull_mode) cull_mode[slot] = k.cull_mode;
    if (k.dof) {
        dof_flag[slot] = 1;
        dof_range[slot][0] = k.dof_range[0];
        dof_range[slot][1] = k.dof_range[1];
    }
    glm_transform_apply(&s.transform, &k);
    if (k.truform_mode) truform_mode[slot] = k.truform_mode;
    if (k.cel_mode) object_header[slot].cel_mode = k.cel_mode;
    if (k.has_alpha) mesh_transform[slot][next].alpha = k.alpha;
    if (k.texture_line != glm_texture_none) {
        const int64_t texture = texture_slot_of(k.texture_name);
        if (k.texture_line == glm_texture_bump)
            bump_texture[slot] = bump_texture_entry{1, static_cast<int32_t>(texture)};
        else if (k.texture_line == glm_texture_second)
            mesh_record[slot][next].second_texture = texture;
        else
            mesh_record[slot][next].primary_texture = texture;
    }
    if (k.screen_copy_primary) mesh_record[slot][next].primary_texture = 1;
    if (k.screen_copy_second) mesh_record[slot][next].second_texture = 1;
    // Before the first block there is no current mesh: the name is not even registered.
    if (k.has_diffuse && s.mesh >= 1)
        mesh_record[slot][s.mesh].primary_texture = texture_slot_of(k.diffuse_name);
}

// Reads a coordinate block into a new mesh. False when the file ended inside it.
bool coords_read(file_state& s) {
    pool_grow();
    const int slot = s.slot;
    const int m = ++s.mesh;
    triangle_count = triangle_count + previous_mesh_last + 1;
    previous_mesh_last = 0;
    const int64_t first = triangle_count;
    s.first = first;
    pool_room(first);
    int64_t grow_above = pool_capacity / 2;

    // The box is kept here while the block is read: the pool writes could otherwise
    // alias it and make every vertex load and store it again.
    float box_min[3] = {0, 0, 0}, box_max[3] = {0, 0, 0};
    int64_t t = 0;
    int v = 0;
    bool any = false;
    bool closed = false;
    for (;;) {
        double in[3];
        const block_line_kind got = block_line_read(s, in, 3);
        if (got != block_line_values) {
            closed = got == block_line_closed;
            break;
        }
        if (v == 3) {
            v = 0;
            ++t;
            if (first + t > grow_above) {
                pool_room(first + t);
                grow_above = pool_capacity / 2;
            }
        }
        float p[3];
        glm_coords_transform(&s.transform, in, p);
        float* out = triangle_pool[first + t]->f + 8 * v + 5;
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        if (!any) {
            for (int i = 0; i < 3; ++i) box_max[i] = box_min[i] = p[i];
            any = true;
        } else {
            for (int i = 0; i < 3; ++i) {
                if (p[i] > box_max[i]) box_max[i] = p[i];
                if (p[i] < box_min[i]) box_min[i] = p[i];
            }
        }
        ++v;
    }
    if (any) {
        mesh_bounds_entry& bounds = mesh_bounds[slot][m];
        for (int i = 0; i < 3; ++i) {
            bounds.min[i] = box_min[i];
            bounds.max[i] = box_max[i];
        }
    }

    previous_mesh_last = static_cast<int32_t>(t);
    if (first + t + 1 > pool_used_end) pool_used_end = static_cast<int32_t>(first + t + 1);
    object_header_entry& header = object_header[slot];
    header.loaded = 1;
    header.mesh_count = m;
    header.visible = 1;
    mesh_record_entry& record = mesh_record[slot][m];
    record.reserved0 = 0;
    record.reserved1 = 1;
    record.reserved2 = 0;
    record.first_triangle = first;
    record.last_triangle = first + t;
    record.reserved8 = 0;
    mesh_transform_entry& transform = mesh_transform[slot][m];
    for (int i = 0; i < 3; ++i) transform.position[i] = transform.rotation[i] = 0.0f;
    return closed;
}

// Reads a normal or texture-coordinate block into the current mesh; lines beyond its
// triangles, and every line when there is no mesh yet, are read and dropped.
bool attributes_read(file_state& s, glm_block_kind kind) {
    const int slot = s.slot;
    const bool has_mesh = s.mesh >= 1;
    const int64_t first = s.first;
    const int64_t last = previous_mesh_last;
    if (kind == glm_block_texcoords && has_mesh && mesh_record[slot][s.mesh].primary_texture == 0)
        mesh_record[slot][s.mesh].primary_texture = mesh_record[slot][1].primary_texture;

    const int count = kind == glm_block_normals ? 3 : 2;
    int64_t t = 0;
    int v = 0;
    for (;;) {
        double in[3];
        const block_line_kind got = block_line_read(s, in, count);
        if (got != block_line_values) return got == block_line_closed;
        if (v == 3) {
            v = 0;
            ++t;
        }
        if (has_mesh && t <= last) {
            float* out = triangle_pool[first + t]->f + 8 * v;
            if (kind == glm_block_normals) {
                float n[3];
                glm_normals_transform(&s.transform, in, n);
                out[2] = n[0];
                out[3] = n[1];
                out[4] = n[2];
            } else {
                out[0] = static_cast<float>(in[0]);
                out[1] = static_cast<float>(in[1]);
            }
        }
        ++v;
    }
}

void file_read(file_state& s) {
    const char* line;
    size_t length;
    while (glm_reader_next(&s.reader, &line, &length)) {
        line_text(line, length, s.text);
        glm_keywords keywords;
        glm_keywords_scan(s.text, &keywords);
        keywords_apply(s, keywords);
        // A block leaves its '}' line in s.text, where the next opener is looked for.
        if (glm_block_opens(s.text, glm_block_coords)) {
            if (!coords_read(s) || s.mesh >= glm_mesh_limit) return;
        }
        if (glm_block_opens(s.text, glm_block_normals) && !attributes_read(s, glm_block_normals))
            return;
        if (glm_block_opens(s.text, glm_block_texcoords) &&
            !attributes_read(s, glm_block_texcoords))
            return;
    }
}

// Opens the model under its own name, else in the model folder into `file` (1 when it
// opened); `name` is left holding the name it opened under, which its frame files extend.
int model_open(const char* path, std::string& name, data_file* file) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        char candidate[name_limit + 1];
        glm_model_path(path, attempt, candidate, sizeof candidate);
        name = candidate;
        data_file_expand(name.c_str());
        if (data_file_open(file, name.c_str(), "rb")) return 1;
    }
    return 0;
}

std::string frame_name(const std::string& base, int number) {
    return base + "." + std::to_string(number);
}

// Frame names must survive the loader's 255-character cut unchanged.
bool frame_exists(const std::string& path) {
    if (path.size() > name_limit) return false;
    data_file_expand(path.c_str());
    return file_exists(path.c_str()) == 1;
}

// Loads one frame file through the scratch slot and captures it as keyframe k of the
// model. False, with nothing captured, when its meshes or triangle counts differ.
bool frame_capture(const std::string& path, int model, int k) {
    const int scratch = animation_scratch_slot;
    bool ok = glm_load(path.c_str(), scratch) == 1 && object_header[scratch].loaded == 1 &&
              object_header[scratch].mesh_count == object_header[model].mesh_count;
    const int meshes = object_header[model].mesh_count;
    for (int i = 1; ok && i <= meshes; ++i)
        ok = mesh_record[scratch][i].last_triangle - mesh_record[scratch][i].first_triangle ==
             mesh_record[model][i].last_triangle - mesh_record[model][i].first_triangle;
    for (int i = 1; ok && i <= meshes && i <= keyframe_mesh_last; ++i)
        ok = keyframe_capture(model, i, mesh_record[scratch][i].first_triangle,
                              mesh_record[scratch][i].last_triangle, k) == 1;
    remove_object(scratch);
    return ok;
}

void animation_read(const std::string& base, int model) {
    int k = keyframe_counts[model];
    if (!frame_exists(frame_name(base, k))) return;
    k = k + 1;
    bool ok = frame_capture(base, model, k);
    anim_state[model].position = 1.0;
    anim_state[model].speed = 0.01;
    // Frame files while the table has room for them and the closing base keyframe.
    while (ok && k + 1 < keyframe_last && frame_exists(frame_name(base, k - 1))) {
        k = k + 1;
        ok = frame_capture(frame_name(base, k - 2), model, k);
    }
    if (ok) {
        k = k + 1;
        ok = frame_capture(base, model, k);
    }
    if (!ok) {
        // A frame that does not match the model cannot be blended: no animation.
        keyframe_free(model);
        keyframe_counts[model] = 0;
        return;
    }
    keyframe_counts[model] = static_cast<uint8_t>(k);
}

}  // namespace

void glm_model_path(const char* path, int attempt, char* out, int size, platform_form form) {
    if (size <= 0) return;
    const int limit = size - 1 < static_cast<int>(name_limit) ? size - 1 : static_cast<int>(name_limit);
    int n = 0;
    for (const char* f = attempt == 1 ? data_folder_prefix(form, data_folder_glm) : ""; *f != '\0' && n < limit; ++f)
        out[n++] = *f;
    n += static_cast<int>(data_name_copy(form, path, out + n, static_cast<size_t>(limit - n)));
    out[n] = '\0';
}

int glm_load(const char* path, int slot) {
    if (!path || slot < 0 || slot >= object_slot_count || !triangle_pool) return 0;
    hud_loading_log_add(path);
    pool_grow();
    chunk_bounds_fit();

    std::string name;
    data_file file;
    if (!model_open(path, name, &file)) return 0;

    if (object_header[slot].loaded >= 1) remove_object(slot);
    // The slot holds a model of its own now, also where it was a clone of an empty slot.
    clone_source[slot] = 0;
    // A reused slot keeps nothing of the previous model's materials.
    object_header_entry& header = object_header[slot];
    header.buffers_valid = 0;
    header.cel_mode = 0;
    header.mesh_count = 0;
    for (int m = 0; m < mesh_slot_count; ++m) {
        mesh_transform[slot][m].alpha = 0.0f;
        mesh_record[slot][m].primary_texture = 0;
        mesh_record[slot][m].second_texture = 0;
    }

    file_state state;
    state.slot = slot;
    state.mesh = 0;
    state.first = 0;
    state.text[0] = '\0';
    glm_transform_reset(&state.transform);
    glm_reader_open(&state.reader, &file);
    file_read(state);
    glm_reader_close(&state.reader);

    triangle_count = triangle_count + 1;
    if (VP && header.loaded == 1) {
        header.buffers_valid = 1;
        for (int i = 1; i <= header.mesh_count; ++i) mesh_buffers_build(slot, i);
    }
    data_file_close(&file);
    if (slot == animation_scratch_slot) return 1;

    // Only the models of the keyframe tables can animate.
    if (slot >= animated_model_first && slot <= animated_model_last && header.loaded == 1) {
        animation_read(name, slot);
        chunk_bounds_update_object(slot);
        if (keyframe_counts[slot] > 0) keyframe_blend(slot, anim_state[slot].position, 1);
        return 1;
    }
    chunk_bounds_update_object(slot);
    return 1;
}
