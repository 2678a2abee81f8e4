// The outside operations the show's scripts run through: clock, frame, camera easing,
// music and the final shutdown.
#include "show/show_hooks.h"

#include "core/camera.h"
#include "core/console.h"
#include "core/music.h"
#include "graphics/frame_renderer.h"

namespace {

// The engine's own operations: where the program starts and where a test puts them back.
constexpr show_hook_table engine_hooks = {clock_seconds, render_frame, camera_follow, music_play,
                                          engine_shutdown};

}  // namespace

show_hook_table show_hooks = engine_hooks;

void show_hooks_reset() { show_hooks = engine_hooks; }
