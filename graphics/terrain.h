// The terrain renderer: ground, grass with its sway, and the reflection.
#pragma once

// Saves the vertex positions of the two grass objects so the sway can restore them.
void grass_sway_save();
