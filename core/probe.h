// Probe queries, parent links, picking and the F1/F2 view switch.
#pragma once

#include <cstdint>

// Picking: while the player touches a candidate, the pick object is shown in its place.
struct pick_state_record {
    uint8_t enabled;
    uint8_t hit;           // the player touches a candidate
    uint8_t previous_hit;
    int32_t object;        // shown in the player's place; 0 = none
};
extern pick_state_record pick_state;

// Keeps the pick object on the player while picking is on.
void follow_held_object();
// Shows the player or the second object by the view mode that F1 and F2 select.
void view_switch_apply();
// Children copy their parents' position and angles, in slot order.
void apply_object_links();
