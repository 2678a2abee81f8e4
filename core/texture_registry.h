// The texture registry: names, GL texture ids and loading.
#pragma once

// Deletes every GL texture the registry holds (engine_shutdown, with a context).
void texture_delete_all();
