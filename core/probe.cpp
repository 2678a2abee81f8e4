// Probe queries, parent links, picking and the F1/F2 view switch.
#include "core/probe.h"

pick_state_record pick_state;

// Picking is never switched on yet.
void follow_held_object() {}
// The view switch is never armed yet.
void view_switch_apply() {}
// Links are not followed yet.
void apply_object_links() {}
