// Setters of the object table: placement, options, TruForm, wobble, keyframe state and
// the clone. Every setter checks its slot, mesh and model numbers against the tables and
// refuses (object_refused, nothing changed) what lies outside them.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

constexpr int object_ok = 0;
constexpr int object_refused = -1;

bool object_slot_valid(int object);

int object_set_position(int object, float x, float y, float z);
// Stores (-c, y, -b): the same point with its x and z exchanged.
int object_set_position_swapped(int object, float b, float y, float c);
// Each angle wrapped into 0..360 (non-finite becomes 0), stored as 360 - angle.
int object_set_rotation(int object, float a, float b, float c);
int object_set_visible(int object, int value);
int object_set_dof(int object, uint8_t on, uint8_t near_value, uint8_t far_value);
// The parent must be a slot of the table (0 = none).
int object_set_parent(int object, uint16_t parent, uint8_t take_position, uint8_t take_yaw,
                      uint8_t take_pitch_roll);
int object_set_shader(int object, int32_t shader_slot);
int object_set_solid(int object);
int object_clear_solid(int object);
int object_set_colour_override(int object, float r, float g, float b);
int object_clear_colour_override(int object);
int flat_shadow_flag_set(int object, uint8_t value);
int object_set_flags(int object, uint8_t flat, uint8_t caster, uint8_t voxel_caster,
                     uint8_t voxel_receiver, uint8_t voxel_self_lit, uint8_t cel_refresh);
// Entry k (0..15) of the occluder list; the occluder is a slot of the table or 0.
int occluder_list_set(int object, uint8_t flag, int32_t occluder, int8_t k, float tolerance_x,
                      float tolerance_y, float tolerance_z, int32_t extra);

void truform_set_enabled(uint8_t value);
int truform_set_object_mode(int object, uint8_t mode);
int truform_set_mesh_mode(int object, int mesh, uint8_t mode);
void truform_set_distance(float distance);

// Whole-object wobble; the per-mesh form marks one mesh and shares the object's single
// parameter record, so the last call's values win.
int wobble_set(int object, float ax, float az, float px, float pz, double frequency,
               double speed);
int wobble_set_mesh(int object, int mesh, float ax, float az, float px, float pz,
                    double frequency, double speed);

// Models are 0..599; a non-finite value is refused as well.
int keyframe_set_speed(int model, float speed);
int keyframe_set_position(int model, float position);
int keyframe_count(int model);  // 0 outside 0..599

int impact_event_take();  // 1 and cleared when set, else 0
void counters_bump();
// Zeroes map counters 0..N (N inclusive, at most 63), then N = 0 and its companion = 0.
void counters_clear();
double gl_entry_stub();

// Copies the source slot's header, meshes, buffer names and options into the target
// (see object_table.cpp). A loaded target is emptied first; a self-clone does nothing.
int object_clone(int source, int target);

// Empties a slot and gives its triangles back (core/object_removal.cpp).
void remove_object(int slot);
