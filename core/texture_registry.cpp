// The texture registry: one slot per file name, loaded on first use, plus the setters
// of the ground textures and of the engine's own slots. Decoding stays in the image
// readers; this file finds the file, prepares the pixels and hands them to GL.
#include "core/texture_registry.h"

#include "core/object_table.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/files.h"
#include "graphics/hud.h"

#ifdef _WIN32
#include "platform/win32/display_services.h"
#endif

// Names by slot. Slots 0..5 hold the reserved names that texture_reserved_names_write puts there.
// texture_register searches from slot 1 up to texture_count, so a name equal to a reserved name in
// slots 1..5 returns that slot without a load.
char texture_names[texture_name_capacity][texture_name_size];
int32_t texture_ids[texture_id_capacity];
// Highest slot handed out so far. The first name registered takes slot texture_reserved_count + 1,
// and texture_registry_clear sets it back.
int32_t texture_count = texture_reserved_count;
texture_slot current_texture = 0;
texture_slot black_texture_slot = 0;
// Registry slot of each ground cell, at row x cell_grid_side + column, stored in 16 bits and
// written by texture_set_cell.
uint16_t cell_texture_grid[cell_grid_side * cell_grid_side];
uint8_t texture_brighten = 0;

namespace {

// One byte of a name buffer stays free for the terminator.
constexpr int name_length_max = texture_name_size - 1;
// Side in texels that every wider image is shrunk to under software_renderer.
constexpr int software_texture_side = 32;

const char* const reserved_names[texture_reserved_count] = {
    "TEX_EMM_ZOLK_nu", "TEX_EMM_ZOLK_eg", "TEX_EMM_ZOLK_T", "TEX_EMM_ZOLK_V", "TEX_EMM_ZOLK_SCRN0", "TEX_EMM_ZOLK_SCRN1",
};

bool contains_any(const char* text, const char* a, const char* b, const char* c) {
    return strstr(text, a) || strstr(text, b) || strstr(text, c);
}

// Tries one candidate path after unpacking it if needed.
int path_try(const char* path, char* found, size_t size) {
    pak_expand(path);
    if (!file_exists(path)) return 0;
    const int n = snprintf(found, size, "%s", path);
    return n >= 0 && static_cast<size_t>(n) < size;
}

// Only the width is tested, because images reach here square (texture_image_prepare_decoded
// rejects the rest). Example: a 256 x 256 RGB image under software_renderer becomes 32 x 32; a 16
// x 16 image stays as it is.
void image_shrink_to_software(image_data* image) {
    if (!software_renderer || image->width <= software_texture_side) return;
    if (image->bytes_per_pixel == 3) {
        image_shrink(image->pixels, image->width, image->height, software_texture_side, software_texture_side);
    } else {
        console_printf("%d\n", image->width);
        image_shrink_pixels(image->pixels, image->width, image->height, software_texture_side, image->bytes_per_pixel);
        console_write("ok");
    }
    image->width = software_texture_side;
    image->height = software_texture_side;
}

// The Windows program brightens while its capability report drives the 3dfx gamma
// ramp; the Linux program has only its own switch, which nothing sets.
bool brighten_on() {
#ifdef _WIN32
    return win32::gamma_ramp_active.gamma_switch == 1;
#else
    return texture_brighten != 0;
#endif
}

}  // namespace

// A null path counts as TGA. Example: "grass.BMP" gives texture_kind_bmp and "RGBA_leaf.bmp" gives
// texture_kind_rgba_bmp. "sky.tga" and "sky.bMp" both give texture_kind_tga, since only the three
// listed spellings match.
texture_kind texture_kind_of(const char* path) {
    if (!path || !contains_any(path, ".BMP", ".bmp", ".Bmp")) return texture_kind_tga;
    return contains_any(path, "RGBA_", "Rgba_", "rgba_") ? texture_kind_rgba_bmp : texture_kind_bmp;
}

// data_name_copy does the cutting and separator work into a name-sized buffer. snprintf then cuts
// each path to texture_search_path_size.
int texture_search_paths(platform_form form, const char* name,
                         char paths[texture_search_count][texture_search_path_size]) {
    char copy[texture_name_size];
    if (data_name_copy(form, name, copy, name_length_max) == 0) return 0;
    snprintf(paths[0], texture_search_path_size, "%s", copy);
    snprintf(paths[1], texture_search_path_size, "%s%s", data_folder_prefix(form, data_folder_tex), copy);
    snprintf(paths[2], texture_search_path_size, "%s%s", data_folder_prefix(form, data_folder_engine), copy);
    return texture_search_count;
}

// The first candidate that exists wins, so a name found as given shadows the same name under the
// tex or engine folder.
int texture_path_find(const char* name, char* found, size_t size) {
    if (!name || !found || size == 0) return 0;
    char paths[texture_search_count][texture_search_path_size];
    const int count = texture_search_paths(platform_native, name, paths);
    for (int k = 0; k < count; ++k) {
        if (path_try(paths[k], found, size)) return 1;
    }
    return 0;
}

// Decodes into a local record and writes `*image` only after both decoding and preparation
// succeed. On any failure the caller's record stays as it was.
int texture_image_prepare(const char* path, texture_kind kind, image_data* image) {
    if (!path || !image) return 0;
    image_data decoded{};
    const int ok = kind == texture_kind_tga ? tga_read(path, &decoded) : bmp_read(path, kind == texture_kind_rgba_bmp, &decoded);
    if (!ok || !texture_image_prepare_decoded(kind, &decoded)) return 0;
    *image = decoded;
    return 1;
}

// The steps run in a fixed order. First brightening, over width x height x bytes-per-pixel bytes
// counted before the shrink. Then the shrink. Then the TGA row flip, on the possibly shrunk size.
// The flip gets only the width, which the square test makes equal to the height.
int texture_image_prepare_decoded(texture_kind kind, image_data* image) {
    if (!image || !image->pixels) return 0;
    if (image->width != image->height || image->width > image_side_max) {
        image_free(image);
        return 0;
    }
    const size_t bytes = static_cast<size_t>(image->width) * image->height * image->bytes_per_pixel;
    if (brighten_on()) bytes_scale(image->pixels, bytes, 2.0f);
    if (kind != texture_kind_rgba_bmp) image_shrink_to_software(image);
    if (kind == texture_kind_tga) image_flip_rows(image->pixels, image->width, static_cast<int8_t>(image->bytes_per_pixel));
    return 1;
}

// Plain BMP gets linear filtering without mipmaps. TGA and "RGBA_" BMP get a mipmap chain from
// gluBuild2DMipmaps, which loads level 0 again. The previous unpack alignment is put back
// afterwards, and the new texture stays bound.
uint32_t texture_upload(const image_data* image, texture_kind kind) {
    if (!image || !image->pixels) return 0;
    // A 32-bit TGA keeps its alpha: it goes up as RGBA like an "RGBA_" BMP.
    const bool rgba = image->bytes_per_pixel == 4;
    const GLint components = rgba ? 4 : 3;
    const GLenum format = rgba ? GL_RGBA : GL_RGB;
    const bool mipmaps = kind != texture_kind_bmp;

    // Rows of RGB texels are not 4-byte aligned for every width.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Alignment 1 reads each row tightly packed. Example: an RGB row of width 10 is 30 bytes,
    // which alignment 4 would read as 32.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, components, image->width, image->height, 0, format, GL_UNSIGNED_BYTE, image->pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps) gluBuild2DMipmaps(GL_TEXTURE_2D, components, image->width, image->height, format, GL_UNSIGNED_BYTE, image->pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return name;
}

// Slot 0 and slots at or above texture_id_capacity are refused. The path enters the loading log
// before decoding, so a file that then fails to decode still appears there. The pixels are freed
// right after the upload, as glTexImage2D has already copied them.
void texture_load_file(const char* name, texture_slot slot) {
    if (slot <= 0 || slot >= texture_id_capacity) return;
    char found[texture_search_path_size];
    if (!texture_path_find(name, found, sizeof found)) return;
    hud_loading_log_add(found);
    const texture_kind kind = texture_kind_of(found);
    image_data image{};
    if (!texture_image_prepare(found, kind, &image)) return;
    const uint32_t id = texture_upload(&image, kind);
    image_free(&image);
    if (id != 0) texture_ids[slot] = static_cast<int32_t>(id);
}

// The name is cut to texture_name_size - 1 characters before the length test and the search, so
// two longer names with the same beginning share a slot. Example: "ab" gives 0, while "abc" is
// registered. The file loads before the name is stored. A failed load still keeps the name, so the
// slot's id stays 0 and later calls do not retry.
texture_slot texture_register(const char* name) {
    if (!name) return 0;
    char copy[texture_name_size];
    snprintf(copy, sizeof copy, "%s", name);
    if (strlen(copy) <= 2) return 0;
    // The search never reads past the last row of the name table.
    const int last = texture_count < texture_name_capacity ? texture_count : texture_name_capacity - 1;
    for (int slot = 1; slot <= last; ++slot) {
        if (strcmp(texture_names[slot], copy) == 0) return slot;
    }
    if (texture_count >= texture_name_capacity - 1) return 0;
    ++texture_count;
    texture_load_file(copy, texture_count);
    memcpy(texture_names[texture_count], copy, sizeof copy);
    return texture_count;
}

void texture_set_current(const char* name) { current_texture = texture_register(name); }

// Only mesh 1 of each sky object changes. A name that cannot be registered puts slot 0 there.
void texture_set_sky(const char* name) {
    const texture_slot slot = texture_register(name);
    for (int object = 3; object <= 5; ++object) mesh_record[object][1].primary_texture = slot;
}

namespace {

// The mesh record of a request, or null when the object or mesh lies outside the tables.
mesh_record_entry* mesh_record_checked(int object, int mesh) {
    if (!object_slot_valid(object) || mesh < 0 || mesh >= mesh_slot_count) return nullptr;
    return &mesh_record[object][mesh];
}

}  // namespace

// Returns 1 even when texture_register gives 0; the mesh then holds slot 0.
int texture_set_mesh_primary(int object, int mesh, const char* name) {
    mesh_record_entry* record = mesh_record_checked(object, mesh);
    if (!record) return 0;
    record->primary_texture = texture_register(name);
    return 1;
}

int texture_set_mesh_second(int object, int mesh, const char* name) {
    mesh_record_entry* record = mesh_record_checked(object, mesh);
    if (!record) return 0;
    record->second_texture = texture_register(name);
    return 1;
}

// The range test comes first, so a bad row or column registers and loads nothing.
int texture_set_cell(const char* name, int row, int column) {
    if (row < 0 || row >= cell_grid_side || column < 0 || column >= cell_grid_side) return 0;
    cell_texture_grid[row * cell_grid_side + column] = static_cast<uint16_t>(texture_register(name));
    return 1;
}

// Unlike texture_id_set, this accepts slot 0, which takes reserved_names[0]. Names are cut to
// texture_name_size - 1 characters.
int texture_name_set(texture_slot slot, const char* name) {
    if (!name || slot < 0 || slot >= texture_name_capacity) return 0;
    snprintf(texture_names[slot], texture_name_size, "%s", name);
    return 1;
}

// Slot 0 never holds an id, matching texture_delete_all, which starts at slot 1.
int texture_id_set(texture_slot slot, int32_t id) {
    if (slot <= 0 || slot >= texture_id_capacity) return 0;
    texture_ids[slot] = id;
    return 1;
}

void texture_reserved_names_write() {
    for (int slot = 0; slot < texture_reserved_count; ++slot) texture_name_set(slot, reserved_names[slot]);
}

// Needs a current GL context. Each id is zeroed after deletion, so a second call does nothing.
// Names and texture_count stay, so a name registered earlier returns its old slot with id 0 and is
// not loaded again.
void texture_delete_all() {
    for (int slot = 1; slot < texture_id_capacity; ++slot) {
        if (texture_ids[slot] == 0) continue;
        const GLuint name = static_cast<GLuint>(texture_ids[slot]);
        glDeleteTextures(1, &name);
        texture_ids[slot] = 0;
    }
}

// This wipes the reserved names too; texture_reserved_names_write puts them back.
void texture_registry_clear() {
    memset(texture_names, 0, sizeof texture_names);
    memset(texture_ids, 0, sizeof texture_ids);
    texture_count = texture_reserved_count;
}
