// The OpenGL capability report, the capability flags and the swap interval.
#pragma once

// Sets the swap interval when the context offers GLX_SGI_swap_control; initialises the
// extension loader for the current context first. Returns 1 when the interval was set.
int swap_interval_set(int interval);
