// Follow targets: objects sent walking to a point, advanced once per frame.
#pragma once

// One step of every object whose follow_flag is set, in slot order.
void follow_targets_all();
