// Program entry of the engine.
#include "core/startup.h"

int main(int argc, char** argv) { return engine_main(argc, argv); }
