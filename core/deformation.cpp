// Mesh deformation, chunk bounds and the shared scratch buffer.
#include "core/deformation.h"

void scratch_buffer_free() {}
