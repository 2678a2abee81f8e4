// Object, model, animation and physics commands. Every number that indexes a table is
// checked against it first and every real that lands in a table must be finite: a
// request that fails a check changes nothing. The scratch slots (6 and 7 of the
// collision and probe tests, 7999 of the animation frames) cannot be loaded, cloned
// into or moved from outside.
#include "show/command_file/object_commands.h"

#include "core/engine_state.h"
#include "core/geometry.h"
#include "core/model_loader.h"
#include "core/object_table.h"
#include "core/physics.h"
#include "core/texture_registry.h"

namespace {

// Each handler reads its parameter lines, checks every table index and every real before anything
// is written, and then either calls a setter or writes the engine's per-object tables directly.
// The helpers build on one another: object_of bounds a number by the object table,
// movable_object_of also turns away the scratch slots, and result_of turns a setter's object_ok
// into command_done. No handler fills the answer.
bool scratch_slot(int32_t object) { return object == 6 || object == 7 || object == 7999; }

// An object number of the table, parameter line `line`.
bool object_of(const command_request* request, int line, int32_t* object) {
    // Accepts 0..object_slot_count-1. On failure the index is left as the caller set it, and the
    // caller refuses.
    return parameter_index(request->lines[line], 0, object_slot_count - 1, object) == 0;
}

// An object the outside program may load, clone into or move.
bool movable_object_of(const command_request* request, int line, int32_t* object) {
    // The range check runs first, so scratch_slot only ever sees a number that is inside the
    // table.
    return object_of(request, line, object) && !scratch_slot(*object);
}

// Any setter result other than object_ok becomes command_refused.
int result_of(int setter_result) { return setter_result == object_ok ? command_done : command_refused; }

}  // namespace

int command_object_load(const command_request* request, command_answer*) {
    int32_t object = 0;
    // L2 holds the object and L1 the model name. glm_load's outcome is not looked at, so the
    // command reports done once the slot passes.
    if (!movable_object_of(request, 1, &object)) return command_refused;
    glm_load(request->lines[0], object);
    return command_done;
}

int command_object_remove(const command_request* request, command_answer*) {
    int32_t object = 0;
    // Plain object_of, so a scratch slot may be removed.
    if (!object_of(request, 0, &object)) return command_refused;
    remove_object(object);
    return command_done;
}

int command_object_clone(const command_request* request, command_answer*) {
    int32_t source = 0, target = 0;
    // The source may be a scratch slot, but the target may not. Both are checked before the clone
    // runs.
    if (!object_of(request, 0, &source) || !movable_object_of(request, 1, &target)) return command_refused;
    return result_of(object_clone(source, target));
}

int command_object_position(const command_request* request, command_answer*) {
    int32_t object = 0;
    float p[3];
    // The object and all three reals must pass before the setter is called.
    if (!movable_object_of(request, 0, &object) || parameter_reals(request, 1, 3, p) != 0) return command_refused;
    return result_of(object_set_position(object, p[0], p[1], p[2]));
}

int command_object_rotation(const command_request* request, command_answer*) {
    int32_t object = 0;
    float a[3];
    if (!movable_object_of(request, 0, &object) || parameter_reals(request, 1, 3, a) != 0) return command_refused;
    return result_of(object_set_rotation(object, a[0], a[1], a[2]));
}

int command_object_forward(const command_request* request, command_answer*) {
    int32_t object = 0;
    float d = 0;
    if (!movable_object_of(request, 0, &object) || parameter_reals(request, 1, 1, &d) != 0) return command_refused;
    mesh_transform_entry& placement = mesh_transform[object][0];
    // The user's pitch and heading, whole degrees.
    const int p = static_cast<int>(360.0f - placement.rotation[0]);
    const int q = static_cast<int>(360.0f - placement.rotation[1]);
    // The cast truncates toward zero: rotation 0.5 gives 359.5, so p is 359.
    const float cos_p = cosine_of_degrees(static_cast<float>(p));
    // Example: rotation (0, 90) gives p 360 and q 270. With d 2, dx is 2·1·sin 270 = -2 and dz is
    // 2·1·cos 270 = 0, so x drops by 2. Only x and z move.
    const float dx = static_cast<float>(static_cast<double>(d) * cos_p * sine_of_degrees(static_cast<float>(q)));
    const float dz = static_cast<float>(static_cast<double>(d) * cos_p * cosine_of_degrees(static_cast<float>(q)));
    placement.position[0] += dx;
    // Subtracting means a positive dz moves the object toward negative z.
    placement.position[2] -= dz;
    return command_done;
}

int command_object_visible(const command_request* request, command_answer*) {
    int32_t object = 0;
    if (!object_of(request, 0, &object)) return command_refused;
    // Any object in the table may be shown or hidden, scratch slots included.
    return result_of(object_set_visible(object, parameter_flag(request->lines[1])));
}

int command_object_parent(const command_request* request, command_answer*) {
    int32_t object = 0;
    if (!object_of(request, 0, &object)) return command_refused;
    // Only the low 16 bits are kept, so 65537 becomes 1. Whether that parent is valid is left to
    // object_set_parent.
    const uint16_t parent = static_cast<uint16_t>(parameter_int(request->lines[1]) & 0xFFFF);
    return result_of(object_set_parent(object, parent, parameter_flag(request->lines[2]),
                                       parameter_flag(request->lines[3]), parameter_flag(request->lines[4])));
}

int command_mesh_primary(const command_request* request, command_answer*) {
    // Neither number is checked here. The command succeeds only when texture_set_mesh_primary
    // returns true.
    return texture_set_mesh_primary(parameter_int(request->lines[0]), parameter_int(request->lines[1]),
                                    request->lines[2])
               ? command_done
               : command_refused;
}

int command_mesh_second(const command_request* request, command_answer*) {
    return texture_set_mesh_second(parameter_int(request->lines[0]), parameter_int(request->lines[1]),
                                   request->lines[2])
               ? command_done
               : command_refused;
}

int command_object_shader(const command_request* request, command_answer*) {
    // The shader slot comes first, the object second.
    int32_t object = 0;
    // Only the object on L2 is checked here. The shader slot on L1 goes to object_set_shader
    // unchecked.
    if (!object_of(request, 1, &object)) return command_refused;
    return result_of(object_set_shader(object, parameter_int(request->lines[0])));
}

int command_cel_refresh(const command_request* request, command_answer*) {
    int32_t object = 0;
    if (!object_of(request, 0, &object)) return command_refused;
    // The table is written directly, with no setter.
    cel_refresh_flag[object] = parameter_flag(request->lines[1]);
    return command_done;
}

int command_keyframe_speed(const command_request* request, command_answer*) {
    int32_t model = 0;
    float speed = 0;
    // Model numbers below 100 are refused, as is any speed that is not finite.
    if (parameter_index(request->lines[0], 100, model_slot_count - 1, &model) != 0 ||
        parameter_reals(request, 1, 1, &speed) != 0)
        return command_refused;
    return result_of(keyframe_set_speed(model, speed));
}

int command_keyframe_position(const command_request* request, command_answer*) {
    int32_t model = 0;
    float position = 0;
    if (parameter_index(request->lines[0], 100, model_slot_count - 1, &model) != 0 ||
        parameter_reals(request, 1, 1, &position) != 0)
        return command_refused;
    return result_of(keyframe_set_position(model, position));
}

int command_keyframe_clamp(const command_request* request, command_answer*) {
    int32_t model = 0;
    if (!object_of(request, 0, &model)) return command_refused;
    // The value is inverted: 1 stores 0, and every other value, 0 included, stores 1.
    keyframe_clamp[model] = parameter_int(request->lines[1]) == 1 ? 0 : 1;
    return command_done;
}

int command_follow_target(const command_request* request, command_answer*) {
    int32_t object = 0;
    float v[5];
    if (!object_of(request, 0, &object) || parameter_reals(request, 1, 5, v) != 0) return command_refused;
    float* params = follow_params[object];
    params[0] = v[0];
    params[1] = v[1];
    params[2] = v[2];
    // v[3] and v[4] shift up into params[4] and params[5], so the row is written up to index 5.
    params[3] = -1.0f;  // no final heading
    params[4] = v[3];
    params[5] = v[4];
    // The flag is set only after all five parameter slots are stored.
    follow_flag[object] = 1;
    return command_done;
}

int command_physics_flags(const command_request* request, command_answer*) {
    int32_t object = 0;
    // Physics flags apply only to objects numbered 100 and above.
    if (parameter_index(request->lines[0], 100, object_slot_count - 1, &object) != 0) return command_refused;
    solid_flag[object] = parameter_flag(request->lines[1]);
    physics_flag[object] = parameter_flag(request->lines[2]);
    gravity_flag[object] = parameter_flag(request->lines[3]);
    return command_done;
}

int command_impact_threshold(const command_request* request, command_answer*) {
    float value = 0;
    if (parameter_reals(request, 0, 1, &value) != 0) return command_refused;
    // Any finite value is accepted, including zero and negatives.
    impact_threshold = value;
    return command_done;
}

int command_gravity(const command_request* request, command_answer*) {
    float value = 0;
    if (parameter_reals(request, 0, 1, &value) != 0) return command_refused;
    // Only the y component of gravity is replaced.
    gravity[1] = value;
    return command_done;
}
