// Mesh deformation, chunk bounds and the shared scratch buffer.
#pragma once

// Frees the shared scratch buffer if it was allocated (engine_shutdown).
void scratch_buffer_free();
