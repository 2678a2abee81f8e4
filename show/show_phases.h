// The script of the built-in show: 25 timed phases in order, each with what it does
// every frame and the one-shot set-up that rearranges the scene when it ends.
#pragma once

// Plays phases 1 to 25 and their set-ups through show_hooks; returns after phase 25.
void show_phases_play();
