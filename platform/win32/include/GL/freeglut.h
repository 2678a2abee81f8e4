// The engine includes GLUT under its freeglut name; see GL/glut.h.
#pragma once
#include <GL/glut.h>
