// The OpenGL capability report, the capability flags and the swap interval.
#include "graphics/gl_caps.h"

#include <GL/glew.h>
#include <GL/glxew.h>

int swap_interval_set(int interval) {
    if (glewInit() != GLEW_OK) return 0;
    if (!GLXEW_SGI_swap_control || !glXSwapIntervalSGI) return 0;
    return glXSwapIntervalSGI(interval) == 0;
}
