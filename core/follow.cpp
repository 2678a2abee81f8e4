// Follow targets: objects sent walking to a point, advanced once per frame.
#include "core/follow.h"

// No object walks yet.
void follow_targets_all() {}
