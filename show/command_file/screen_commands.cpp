// Overlay layer, text line, particle, light and screen colour commands. Every layer,
// line and emitter number is checked against its table and every real that lands in a
// table must be finite: a request that fails a check changes nothing.
#include "show/command_file/screen_commands.h"

#include "core/engine_state.h"
#include "graphics/lights.h"
#include "graphics/overlay_layers.h"
#include "graphics/particles.h"
#include "graphics/shadow_stage.h"
#include "graphics/text_lines.h"

namespace {

// Emitters the command file starts: image billboards with these spreads, colour and
// size, using 64 of the emitter's particles.
constexpr float emitter_spread[3] = {1.0f, 10.0f, 1.0f};
constexpr float emitter_half_size = 1.0f;
constexpr float emitter_particles = 64.0f;

bool index_of(const command_request* request, int line, int32_t count, int32_t* index) {
    return parameter_index(request->lines[line], 0, count - 1, index) == 0;
}

bool layer_of(const command_request* request, int32_t* layer) {
    return index_of(request, 0, overlay_layer_count, layer);
}

int result_of(int setter_result) { return setter_result == 1 ? command_done : command_refused; }

}  // namespace

int command_layer_set(const command_request* request, command_answer*) {
    int32_t layer = 0;
    float place[4], colour[4];
    if (!layer_of(request, &layer) || parameter_reals(request, 1, 4, place) != 0 ||
        parameter_reals(request, 6, 4, colour) != 0)
        return command_refused;
    return result_of(overlay_layer_set(layer, place[0], place[1], place[2], place[3], request->lines[5], colour[0],
                                       colour[1], colour[2], colour[3], 0));
}

int command_layer_jump(const command_request* request, command_answer*) {
    int32_t layer = 0;
    float p[2];
    if (!layer_of(request, &layer) || parameter_reals(request, 1, 2, p) != 0) return command_refused;
    return result_of(overlay_layer_jump(layer, p[0], p[1]));
}

int command_layer_glide(const command_request* request, command_answer*) {
    int32_t layer = 0;
    float v[3];
    if (!layer_of(request, &layer) || parameter_reals(request, 1, 3, v) != 0) return command_refused;
    return result_of(overlay_layer_glide(layer, v[0], v[1], v[2]));
}

int command_layer_hide(const command_request* request, command_answer*) {
    int32_t layer = 0;
    if (!layer_of(request, &layer)) return command_refused;
    return result_of(overlay_layer_hide(layer));
}

int command_text_set(const command_request* request, command_answer*) {
    int32_t line = 0;
    float v[6];
    if (!index_of(request, 0, text_line_count, &line) || parameter_reals(request, 3, 6, v) != 0) return command_refused;
    return result_of(text_line_set(line, request->lines[1], parameter_flag(request->lines[2]), v[0], v[1], v[2],
                                   v[3], v[4], v[5], parameter_int(request->lines[9])));
}

int command_text_hide(const command_request* request, command_answer*) {
    int32_t line = 0;
    if (!index_of(request, 0, text_line_count, &line)) return command_refused;
    return result_of(text_line_hide(line));
}

int command_emitter_set(const command_request* request, command_answer*) {
    int32_t emitter = 0;
    float v[4];
    if (!index_of(request, 0, emitter_count, &emitter) || parameter_reals(request, 2, 4, v) != 0)
        return command_refused;
    return result_of(emitter_set_textured(emitter, v[0], v[1], v[2], emitter_spread[0], emitter_spread[1],
                                          emitter_spread[2], 1, 1.0f, 1.0f, 1.0f, v[3], request->lines[1],
                                          emitter_half_size, emitter_particles));
}

int command_emitter_remove(const command_request* request, command_answer*) {
    int32_t emitter = 0;
    if (!index_of(request, 0, emitter_count, &emitter)) return command_refused;
    return result_of(emitter_remove(emitter));
}

int command_light_set(const command_request* request, command_answer*) {
    // The light's number counts by its low 8 bits, as peers have always sent it; a
    // record beyond the table is refused by the setter.
    float v[7];
    if (parameter_reals(request, 2, 7, v) != 0) return command_refused;
    return result_of(light_set(parameter_int(request->lines[0]), parameter_flag(request->lines[1]), v[0], v[1], v[2],
                               v[3], v[4], v[5], v[6]));
}

int command_colour_fade(const command_request* request, command_answer*) {
    float v[4];
    if (parameter_reals(request, 0, 4, v) != 0) return command_refused;
    // Only the target and the speed: the frame's fade carries the current colour there.
    colour_fade.target[0] = v[0];
    colour_fade.target[1] = v[1];
    colour_fade.target[2] = v[2];
    colour_fade.speed = v[3];
    return command_done;
}

int command_post_effect(const command_request* request, command_answer*) {
    float v[8];
    if (parameter_reals(request, 0, 8, v) != 0) return command_refused;
    return post_effect_set(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], parameter_int(request->lines[8]),
                           parameter_flag(request->lines[9])) == 0
               ? command_done
               : command_refused;
}
