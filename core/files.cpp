// Data files: packed (.pak) expansion and the list of unpacked files.
#include "core/files.h"

void unpacked_files_delete_all() {}
