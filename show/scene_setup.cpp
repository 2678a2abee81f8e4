// The show's scene set-up: loads its models and textures behind a loading screen.
#include "show/scene_setup.h"

void setup_scene() {}
