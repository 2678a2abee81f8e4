// Data files: packed (.pak) expansion and the list of unpacked files.
#pragma once

// Deletes every listed unpacked file, oldest first (engine_shutdown).
void unpacked_files_delete_all();
