// The show's scene set-up: loads its models and textures behind a loading screen.
#pragma once

void setup_scene();
