// Probe queries, parent links, picking and the F1/F2 view switch: the small mechanisms
// that relate objects to each other.
#pragma once

#include <cstdint>

#include "core/engine_state.h"

// Marches the probe cube (half side half_size) from world (x, y, z) along pitch and yaw
// (degrees; roll is not used): first by offset, then steps times by half_size, testing
// after each move. 1 at the first contact with the object (probe_hits_object) or with
// any solid, loaded object (probe_hits_any). The probe is parked again afterwards.
//
// The march is a straight line, so only the steps whose cube can reach the box around
// the targets are tested; the others are passed over without changing any answer, and
// a march that has left that box for good ends. The work depends on how far the
// targets reach, not on the step count.
uint8_t probe_hits_object(int object, float x, float y, float z, float pitch, float yaw,
                          float roll, float offset, int steps, float half_size);
int probe_hits_any(float x, float y, float z, float pitch, float yaw, float roll, float offset,
                   int steps, float half_size);

// One coordinate of the march after n steps: x with step added n times in float, exactly
// as n single additions leave it, at a cost that grows with the binary exponents
// crossed rather than with n.
float probe_axis_after(float x, float step, int64_t n);
// Steps the last probe query tested (for the tests: the work of a march).
extern int64_t probe_steps_tested;

// Children take their parent's position, yaw and pitch-roll by their link flags, in slot
// order.
void apply_object_links();

// The pick test: for each candidate up to the first 0, the player is shown and the pick
// object hidden; at the first candidate the player touches, the pick object is shown in
// its place and the hit byte set. Returns the hit byte. Does not clear it first.
uint8_t pick_test();
// While picking is on: the pick test afresh, then the pick object onto the player.
void follow_held_object();
// Picking on or off with the candidate list (null clears it; kept when switching off)
// and the pick object. Refused (object_refused, nothing changed) when the pick object or
// a candidate before the list's first 0 lies outside the object table.
int picking_set(uint8_t on, const int32_t* candidates, uint16_t pick_object);

// Arms F1/F2; object A is taken only when arming. Refused for a slot outside the table.
int view_switch_arm(uint8_t armed, int object);
// F1 (mode 1) shows object A in place of the player, F2 (mode 0) brings the player back.
void view_switch_apply();
