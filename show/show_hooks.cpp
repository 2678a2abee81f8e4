// The outside operations the show's scripts run through: clock, frame, camera easing,
// music and the final shutdown.
#include "show/show_hooks.h"

#include "core/camera.h"
#include "core/console.h"
#include "core/music.h"
#include "graphics/frame_renderer.h"

namespace {

void shutdown_engine() { engine_shutdown(); }

}  // namespace

show_hook_table show_hooks = {clock_seconds, render_frame, camera_follow, music_play,
                              shutdown_engine};

void show_hooks_reset() {
    show_hooks = {clock_seconds, render_frame, camera_follow, music_play, shutdown_engine};
}
