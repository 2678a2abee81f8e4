// The texture registry: names and GL texture ids by slot, texture loading from the data
// tree (the name itself, ../DATA/tex, ../DATA/engine, each after pak_expand) and the
// small setters that register a name where the ground needs it.
#pragma once

#include <cstddef>

#include "core/engine_state.h"
#include "core/image_readers.h"
#include "core/platform_form.h"

// Slot of the name, registering it and loading its file on first use; a later request
// for the same name returns the same slot without loading again, also when the file
// did not load. 0 for a name of 2 characters or fewer, and 0 when the name table is
// full (2047 slots registered).
texture_slot texture_register(const char* name);
// Finds, decodes and uploads the image into texture_ids[slot] (slot 1..65535). A file
// found nowhere or that does not decode leaves the slot as it was; nothing is printed.
void texture_load_file(const char* name, texture_slot slot);

// current_texture = texture_register(name) (command OC).
void texture_set_current(const char* name);
// cell_texture_grid[row x 1024 + column] = texture_register(name) (command QC); 1, or 0
// with nothing changed when the row or column lies outside 0..1023.
int texture_set_cell(const char* name, int row, int column);

// The sky texture: registered, then the primary texture of mesh 1 of the sky objects
// 3, 4 and 5.
void texture_set_sky(const char* name);
// primary_texture / second_texture of a mesh (commands HB and IB); 1, or 0 with nothing
// changed for an object outside 0..7999 or a mesh outside 0..255.
int texture_set_mesh_primary(int object, int mesh, const char* name);
int texture_set_mesh_second(int object, int mesh, const char* name);

// Setters of the engine's own slots (graphics initialisation and the render targets).
// 1 on success; 0 with nothing changed for a slot outside the table or a null name.
int texture_name_set(texture_slot slot, const char* name);
int texture_id_set(texture_slot slot, int32_t id);
// Writes the reserved names of slots 0..5.
void texture_reserved_names_write();

// Deletes every GL texture the registry holds (engine_shutdown, with a context).
void texture_delete_all();
// Forgets every name and id without GL calls and sets texture_count back to 6, as at
// program start (for a run that starts over without a context).
void texture_registry_clear();

// The pure steps of a load, apart from GL.
enum texture_kind { texture_kind_tga = 0, texture_kind_bmp = 1, texture_kind_rgba_bmp = 2 };
// BMP when the path holds ".BMP", ".bmp" or ".Bmp"; "RGBA_" BMP when it also holds
// "RGBA_", "Rgba_" or "rgba_"; TGA otherwise.
texture_kind texture_kind_of(const char* path);
// The paths the loader tries, in order: the name (at most 255 characters, cut at a LF;
// Linux turns '\' into '/'), then the name behind the tex and the engine folder in the
// form's separators. Returns 3, or 0 for an empty name.
constexpr int texture_search_count = 3;
constexpr size_t texture_search_path_size = texture_name_size + 32;
int texture_search_paths(platform_form form, const char* name,
                         char paths[texture_search_count][texture_search_path_size]);
// The loader's search through those paths in this program's form, each after
// pak_expand. 1 with the path in `found`, else 0.
int texture_path_find(const char* name, char* found, size_t size);
// Decodes the file and prepares it for upload: brightening when texture_brighten is
// set (Windows: while the 3dfx gamma switch is 1), the shrink to 32 x 32 under
// software_renderer (not for "RGBA_" BMP) and the row flip of TGA images. Square images
// only. 1 on success, the pixels then the caller's.
int texture_image_prepare(const char* path, texture_kind kind, image_data* image);
// The same preparation of an image already decoded, in place. A non-square or
// oversized image is freed and gives 0.
int texture_image_prepare_decoded(texture_kind kind, image_data* image);
// Uploads a prepared image as a new GL texture bound to GL_TEXTURE_2D; its GL name.
uint32_t texture_upload(const image_data* image, texture_kind kind);
