// The show timeline: the display and idle callback that runs the built-in show.
#pragma once

void frame_callback();
