// The object table: 8000 slots as parallel arrays, their per-mesh and per-model tables,
// the small setters that the scripts and the command file use, and object_clone.
#include "core/object_table.h"

#include <cmath>
#include <cstring>

#include "core/camera.h"
#include "core/deformation.h"
#include "core/geometry.h"

// loaded >= 1 marks a slot that holds a model; removal and cloning skip slots below that, and
// mesh_count says how many mesh rows from 1 up are in use.
object_header_entry object_header[object_slot_count];
// Row 0 of each slot holds the whole object's position and rotation, which the setters below
// write.
mesh_transform_entry mesh_transform[object_slot_count][mesh_slot_count];
// Meshes 1..mesh_count each name an inclusive run first_triangle..last_triangle of the triangle
// pool; removing an object moves later runs down and renumbers them here, and a clone holds a copy
// of its source's runs.
mesh_record_entry mesh_record[object_slot_count][mesh_slot_count];
mesh_bounds_entry mesh_bounds[object_slot_count][mesh_slot_count];
// A clone copies its source's buffer names, so emptying a clone zeroes its row instead of deleting
// the buffers.
mesh_buffer_entry mesh_buffers[object_slot_count][mesh_slot_count];

uint8_t cull_mode[object_slot_count];
uint8_t solid_flag[object_slot_count];
uint8_t physics_flag[object_slot_count];
uint8_t ground_follow_flag[object_slot_count];
uint8_t gravity_flag[object_slot_count];
uint8_t keyframe_clamp[object_slot_count];
colour_override_entry colour_override[object_slot_count];
bump_texture_entry bump_texture[object_slot_count];
int32_t object_shader[object_slot_count];
uint8_t flat_shadow_flag[object_slot_count];
uint8_t shadow_caster_flag[object_slot_count];
uint8_t shadow_receiver_flag[object_slot_count];
uint8_t voxel_shadow_flags[3][object_slot_count];
uint8_t truform_mode[object_slot_count];
// One flat row per object, indexed object * mesh_table_width + mesh; wobble_mesh_flag uses the
// same layout.
uint8_t truform_mesh_mode[object_slot_count * mesh_table_width];
uint8_t dof_flag[object_slot_count];
uint8_t dof_range[object_slot_count][2];
uint16_t parent_slot[object_slot_count];
uint8_t link_flags[object_slot_count][3];
uint8_t cel_refresh_flag[object_slot_count];
uint8_t cel_refresh_parity[object_slot_count];
uint8_t cel_upload_stamp[object_slot_count];
// Non-zero marks the slot as a clone that draws the triangles of the slot named here, which may
// itself be a clone.
int32_t clone_source[object_slot_count];
uint8_t contact_side[object_slot_count][mesh_slot_count];
float object_velocity[object_slot_count][3];
uint8_t follow_flag[object_slot_count];
float follow_params[object_slot_count][6];
float wobble_flag[object_slot_count];
float wobble_mesh_flag[object_slot_count * mesh_table_width];
// One record per object, shared by the whole-object and the per-mesh wobble; entry 4 holds the
// frequency times 360.
long double wobble_params[object_slot_count][6];
uint8_t occlusion_flag[object_slot_count];
uint8_t occlusion_skip[object_slot_count];
int32_t occluder_list[object_slot_count][occluder_list_length];
occlusion_params_entry occlusion_params[object_slot_count];

// Indexed by model slot, frame and mesh; keyframe_counts gives each model's used frames, and cel
// refresh needs more than one.
keyframe_entry keyframe_table[model_slot_count][keyframe_frame_count][keyframe_mesh_count];
uint8_t keyframe_counts[model_slot_count];
anim_state_entry anim_state[model_slot_count];
float walk_phase[model_slot_count];

uint8_t truform_enabled = 1;
float truform_distance = 15.0f;
uint8_t impact_event = 0;
map_counter_block map_counters;

namespace {

// Model slots are the lowest object slots, so an object number can be checked here before it
// indexes the per-model tables.
bool model_valid(int model) { return model >= 0 && model < model_slot_count; }
bool mesh_valid(int mesh) { return mesh >= 0 && mesh < mesh_table_width; }

// The wrapped angle is stored as its complement to 360: 30 is kept as 330.
float stored_angle(float angle) {
    wrap_angle(&angle);
    return 360.0f - angle;
}

// The frequency is scaled by 360 before it is stored: 0.5 is kept as 180.
void wobble_params_store(int object, float ax, float az, float px, float pz, double frequency,
                         double speed) {
    long double* p = wobble_params[object];
    p[0] = ax;
    p[1] = az;
    p[2] = px;
    p[3] = pz;
    p[4] = frequency * 360;
    p[5] = speed;
}

// The source is a clone (direct or through another clone) drawing the target's own
// triangles: its first mesh starts where the target's does.
bool shares_triangles(int source, int target) {
    // A target that is itself a clone gives the test false: emptying it only clears that clone and
    // leaves the pool's triangles in place.
    const object_header_entry& s = object_header[source];
    const object_header_entry& t = object_header[target];
    if (clone_source[target] != 0 || s.loaded < 1 || s.mesh_count < 1 || t.mesh_count < 1)
        return false;
    // A clone copies its source's mesh records, so a clone of the target starts at the same
    // triangle: a target on triangles 100..199 cloned into the source gives 100 on both sides.
    return mesh_record[source][1].first_triangle == mesh_record[target][1].first_triangle;
}

}  // namespace

bool object_slot_valid(int object) { return object >= 0 && object < object_slot_count; }

// z is stored negated: (1, 2, 3) is kept as (1, 2, -3).
int object_set_position(int object, float x, float y, float z) {
    if (!object_slot_valid(object)) return object_refused;
    float* p = mesh_transform[object][0].position;
    p[0] = x;
    p[1] = y;
    p[2] = -z;
    return object_ok;
}

// With b = 4 and c = 5 the stored position is (-5, y, -4).
int object_set_position_swapped(int object, float b, float y, float c) {
    if (!object_slot_valid(object)) return object_refused;
    float* p = mesh_transform[object][0].position;
    p[0] = -c;
    p[1] = y;
    p[2] = -b;
    return object_ok;
}

int object_set_rotation(int object, float a, float b, float c) {
    if (!object_slot_valid(object)) return object_refused;
    float* r = mesh_transform[object][0].rotation;
    r[0] = stored_angle(a);
    r[1] = stored_angle(b);
    r[2] = stored_angle(c);
    return object_ok;
}

int object_set_visible(int object, int value) {
    if (!object_slot_valid(object)) return object_refused;
    // Only the low byte is kept: 257 is stored as 1.
    object_header[object].visible = value & 0xff;
    return object_ok;
}

int object_set_dof(int object, uint8_t on, uint8_t near_value, uint8_t far_value) {
    if (!object_slot_valid(object)) return object_refused;
    dof_flag[object] = on;
    dof_range[object][0] = near_value;
    dof_range[object][1] = far_value;
    return object_ok;
}

int object_set_parent(int object, uint16_t parent, uint8_t take_position, uint8_t take_yaw,
                      uint8_t take_pitch_roll) {
    // The parent field could hold up to 65535, but only slots of the table are accepted.
    if (!object_slot_valid(object) || !object_slot_valid(parent)) return object_refused;
    parent_slot[object] = parent;
    link_flags[object][link_position] = take_position;
    link_flags[object][link_yaw] = take_yaw;
    link_flags[object][link_pitch_roll] = take_pitch_roll;
    return object_ok;
}

int object_set_shader(int object, int32_t shader_slot) {
    if (!object_slot_valid(object) || shader_slot < 0 || shader_slot >= shader_slot_count)
        return object_refused;
    object_shader[object] = shader_slot;
    return object_ok;
}

int object_set_solid(int object) {
    if (!object_slot_valid(object)) return object_refused;
    solid_flag[object] = 1;
    return object_ok;
}

int object_clear_solid(int object) {
    if (!object_slot_valid(object)) return object_refused;
    solid_flag[object] = 0;
    return object_ok;
}

int object_set_colour_override(int object, float r, float g, float b) {
    if (!object_slot_valid(object)) return object_refused;
    colour_override_entry& c = colour_override[object];
    c.on = 1;
    c.colour[0] = r;
    c.colour[1] = g;
    c.colour[2] = b;
    return object_ok;
}

int object_clear_colour_override(int object) {
    if (!object_slot_valid(object)) return object_refused;
    colour_override[object] = colour_override_entry{};
    return object_ok;
}

int flat_shadow_flag_set(int object, uint8_t value) {
    if (!object_slot_valid(object)) return object_refused;
    flat_shadow_flag[object] = value;
    return object_ok;
}

int object_set_flags(int object, uint8_t flat, uint8_t caster, uint8_t voxel_caster,
                     uint8_t voxel_receiver, uint8_t voxel_self_lit, uint8_t cel_refresh) {
    if (!object_slot_valid(object)) return object_refused;
    // flat alone sets the flat flag and leaves caster as it was; caster alone sets caster and
    // leaves flat as it was; only a call with both zero clears them, so after flat = 1, a later
    // call with flat = 0 and caster = 1 leaves both set.
    bool stretch = true;
    if (flat) {
        flat_shadow_flag[object] = 1;
        if (caster) shadow_caster_flag[object] = 1;
    } else if (caster) {
        shadow_caster_flag[object] = 1;
    } else {
        flat_shadow_flag[object] = 0;
        shadow_caster_flag[object] = 0;
        stretch = false;
    }
    // Whenever we stretch, one of the two shadow flags is set, so the ground stretch
    // of the chunk boxes applies unconditionally.
    if (stretch) chunk_bounds_ground(object);
    voxel_shadow_flags[voxel_flag_caster][object] = voxel_caster;
    voxel_shadow_flags[voxel_flag_receiver][object] = voxel_receiver;
    voxel_shadow_flags[voxel_flag_self_lit][object] = voxel_self_lit;
    // Cel refresh stays on only for a shadow caster in a model slot whose model has more than one
    // keyframe; in every other case it is stored as 0.
    cel_refresh_flag[object] =
        (cel_refresh && caster && model_valid(object) && keyframe_counts[object] > 1) ? 1 : 0;
    return object_ok;
}

int occluder_list_set(int object, uint8_t flag, int32_t occluder, int8_t k, float tolerance_x,
                      float tolerance_y, float tolerance_z, int32_t extra) {
    // The flag, tolerances and extra value are per object, not per entry, so each call overwrites
    // what an earlier entry set.
    if (!object_slot_valid(object) || !object_slot_valid(occluder) || k < 0 ||
        k >= occluder_list_length)
        return object_refused;
    occlusion_flag[object] = flag;
    occluder_list[object][k] = occluder;
    occlusion_params_entry& p = occlusion_params[object];
    p.tolerance[0] = tolerance_x;
    p.tolerance[1] = tolerance_y;
    p.tolerance[2] = tolerance_z;
    p.extra = extra;
    return object_ok;
}

void truform_set_enabled(uint8_t value) { truform_enabled = value; }

int truform_set_object_mode(int object, uint8_t mode) {
    if (!object_slot_valid(object)) return object_refused;
    truform_mode[object] = mode;
    return object_ok;
}

int truform_set_mesh_mode(int object, int mesh, uint8_t mode) {
    if (!object_slot_valid(object) || !mesh_valid(mesh)) return object_refused;
    // mesh is 0..mesh_table_width - 1, so each object's row never runs into the next one.
    truform_mesh_mode[object * mesh_table_width + mesh] = mode;
    return object_ok;
}

void truform_set_distance(float distance) { truform_distance = distance; }

int wobble_set(int object, float ax, float az, float px, float pz, double frequency,
               double speed) {
    if (!object_slot_valid(object)) return object_refused;
    wobble_flag[object] = 1.0f;
    wobble_params_store(object, ax, az, px, pz, frequency, speed);
    return object_ok;
}

int wobble_set_mesh(int object, int mesh, float ax, float az, float px, float pz,
                    double frequency, double speed) {
    if (!object_slot_valid(object) || !mesh_valid(mesh)) return object_refused;
    // Only this mesh is marked, but the parameters go to the object's single record and replace
    // those of any earlier wobble call.
    wobble_mesh_flag[object * mesh_table_width + mesh] = 1.0f;
    wobble_params_store(object, ax, az, px, pz, frequency, speed);
    return object_ok;
}

// A non-finite position would reach the blend's float-to-integer truncation.
int keyframe_set_speed(int model, float speed) {
    if (!model_valid(model) || !std::isfinite(speed)) return object_refused;
    anim_state[model].speed = speed;
    return object_ok;
}

int keyframe_set_position(int model, float position) {
    if (!model_valid(model) || !std::isfinite(position)) return object_refused;
    anim_state[model].position = position;
    return object_ok;
}

// Out-of-range models read as 0 frames instead of indexing outside the table.
int keyframe_count(int model) { return model_valid(model) ? keyframe_counts[model] : 0; }

// The event is read and cleared in one call, so each impact is reported once.
int impact_event_take() {
    if (!impact_event) return 0;
    impact_event = 0;
    return 1;
}

void counters_bump() {
    // Entries 0..count are bumped inclusively, with count capped at 63: a count of 3 bumps entries
    // 0 to 3. The count and its companion then return to 0.
    const int last = map_counters.count < 64 ? map_counters.count : 63;
    for (int i = 0; i <= last; ++i) map_counters.value[i] += 1;
    map_counters.count = 0;
    map_counters.companion = 0;
}

void counters_clear() {
    // Same inclusive range as counters_bump: with count 0, entry 0 is still zeroed.
    const int last = map_counters.count < 64 ? map_counters.count : 63;
    for (int i = 0; i <= last; ++i) map_counters.value[i] = 0;
    map_counters.count = 0;
    map_counters.companion = 0;
}

// Always returns 0.0 and touches no state.
double gl_entry_stub() { return 0.0; }

int object_clone(int source, int target) {
    if (!object_slot_valid(source) || !object_slot_valid(target)) return object_refused;
    // Returning early keeps a slot from being recorded as its own clone source.
    if (source == target) return object_ok;
    if (object_header[target].loaded >= 1) {
        // Emptying the target would take away the triangles the source draws.
        if (shares_triangles(source, target)) return object_refused;
        // Otherwise the target's own model would stay in the pool with nothing naming it.
        remove_object(target);
    }

    // The header is copied whole, so the target counts as loaded exactly when the source does.
    object_header[target] = object_header[source];
    std::memcpy(mesh_transform[target], mesh_transform[source],
                sizeof(mesh_transform_entry) * mesh_table_width);
    std::memcpy(mesh_record[target], mesh_record[source],
                sizeof(mesh_record_entry) * mesh_table_width);
    // Buffer names are shared, not duplicated; the target draws from the source's buffers until
    // one of them is emptied.
    std::memcpy(mesh_buffers[target], mesh_buffers[source], sizeof(mesh_buffers[0]));
    std::memcpy(mesh_bounds[target], mesh_bounds[source], sizeof(mesh_bounds[0]));
    // When the source is itself a clone, the target names that clone, not the slot that owns the
    // triangles.
    clone_source[target] = source;

    // Parent links, wobble, voxel shadow flags, velocity and keyframe state are not copied and
    // keep whatever the target held.
    solid_flag[target] = solid_flag[source];
    physics_flag[target] = physics_flag[source];
    colour_override[target] = colour_override[source];
    bump_texture[target] = bump_texture[source];
    object_shader[target] = object_shader[source];
    truform_mode[target] = truform_mode[source];
    dof_flag[target] = dof_flag[source];
    dof_range[target][0] = dof_range[source][0];
    dof_range[target][1] = dof_range[source][1];
    flat_shadow_flag[target] = flat_shadow_flag[source];
    shadow_caster_flag[target] = shadow_caster_flag[source];
    cel_refresh_flag[target] = cel_refresh_flag[source];
    cull_mode[target] = cull_mode[source];
    shadow_receiver_flag[target] = shadow_receiver_flag[source];
    occlusion_flag[target] = occlusion_flag[source];
    // Eight entries of the occluder list are copied, the same count that removal clears.
    std::memcpy(occluder_list[target], occluder_list[source], sizeof(int32_t) * 8);
    occlusion_params[target] = occlusion_params[source];
    occlusion_skip[target] = occlusion_skip[source];
    return object_ok;
}
