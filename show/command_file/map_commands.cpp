// Map, ground texture, shader and music commands. Every number that indexes a table is
// checked against it and every real that lands in a table must be finite: a request
// that fails a check changes nothing. Names go to the loaders as data, never to a shell.
#include "show/command_file/map_commands.h"

#include <cstring>

#include "core/engine_state.h"
#include "core/map_loader.h"
#include "core/music.h"
#include "core/player.h"
#include "core/terrain_queries.h"
#include "core/texture_registry.h"
#include "graphics/frame_renderer.h"
#include "graphics/shaders.h"
#include "graphics/terrain.h"

int command_map_switch(const command_request* request, command_answer*) {
    float cell[2];
    if (parameter_reals(request, 1, 2, cell) != 0) return command_refused;
    return map_switch(0, request->lines[0], cell[0], cell[1]) ? command_done : command_refused;
}

int command_terrain_switches(const command_request* request, command_answer*) {
    // The range is also the draw distance over 4; a negative one would hide everything
    // and is refused by both setters, so it is refused here before anything changes.
    const int32_t range = parameter_int(request->lines[1]);
    if (range < 0) return command_refused;
    const float cells = static_cast<float>(range);
    if (terrain_range_set(cells) != 1) return command_refused;
    draw_distance_set(4.0f * cells);
    map_loaded_set(static_cast<uint8_t>(parameter_int(request->lines[0]) & 0xFF));
    ground_transparency_set(parameter_flag(request->lines[2]));
    terrain_reflection_set(parameter_flag(request->lines[3]));
    return command_done;
}

int command_terrain_tiling(const command_request* request, command_answer*) {
    // The renderer divides the cell index by the tiling: below 1 is refused.
    return terrain_tiling_set(parameter_int(request->lines[0])) == 1 ? command_done : command_refused;
}

int command_ground_texture(const command_request* request, command_answer*) {
    texture_set_current(request->lines[0]);
    return command_done;
}

int command_cell_texture(const command_request* request, command_answer*) {
    int32_t row = 0, column = 0;
    if (parameter_index(request->lines[1], 0, cell_grid_side - 1, &row) != 0 ||
        parameter_index(request->lines[2], 0, cell_grid_side - 1, &column) != 0)
        return command_refused;
    return texture_set_cell(request->lines[0], row, column) == 1 ? command_done : command_refused;
}

int command_shader_build(const command_request* request, command_answer*) {
    int32_t slot = 0;
    if (parameter_index(request->lines[2], 0, shader_slot_count - 1, &slot) != 0) return command_refused;
    // Without shaders in the GL, or with a source missing, the slot keeps what it had.
    return shader_slot_build(slot, request->lines[0], request->lines[1]) == 1 ? command_done : command_refused;
}

int music_command_prepare(const command_request* request, platform_form form, char name[command_line_size],
                          int32_t* slot) {
    // Only the low 8 bits of the slot count; what remains must name a music handle (an
    // MCI alias is any slot byte).
    const int32_t low = parameter_int(request->lines[1]) & 0xFF;
    if (form != platform_windows && low >= music_slot_count) return 1;
    memcpy(name, request->lines[0], command_line_size);
    name[command_line_size - 1] = 0;
    if (form != platform_windows) {
        for (char* c = name; *c; ++c)
            if (*c == '\\') *c = '/';
    }
    *slot = low;
    return 0;
}

int command_music_play(const command_request* request, command_answer*) {
    char name[command_line_size];
    int32_t slot = 0;
    if (music_command_prepare(request, platform_native, name, &slot) != 0) return command_refused;
    // Whether the piece plays (sound on, the file there) is the player's business.
    music_play(name, slot, 0);
    return command_done;
}
