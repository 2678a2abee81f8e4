// The texture registry: names, GL texture ids and loading.
#include "core/texture_registry.h"

void texture_delete_all() {}
