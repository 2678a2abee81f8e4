// libFuzzer target of the model reader: the bytes before the first NUL are a model
// file, the bytes after it (when there is a NUL) its first animation frame file. The
// model loads into a slot that animates, so the frame goes through keyframe capture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/engine_state.h"
#include "core/model_loader.h"
#include "core/object_table.h"
#include "core/texture_registry.h"
#include "fuzz_support.h"
#include "model_fixtures.h"

namespace {

constexpr int model_slot = 300;  // below the 600 models that keep keyframes

bool ready() {
    fuzz_tree_enter({"glm", "tex", "engine"});
    pool_ready();
    VP = 0;  // no GL context: meshes stay on the immediate path
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = ready();
    (void)once;
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(data, 0, size));
    const size_t model_size = nul ? size_t(nul - data) : size;
    fuzz_file_write("m.glm", data, model_size);
    if (nul)
        fuzz_file_write("m.glm.0", nul + 1, size - model_size - 1);
    else
        remove("m.glm.0");

    models_reset(model_slot, model_slot + 1);  // only this model can hold keyframes
    texture_registry_clear();
    glm_load("m.glm", model_slot);

    // What the loader leaves must stay inside its tables.
    const int meshes = object_header[model_slot].mesh_count;
    if (meshes < 0 || meshes > mesh_slot_count - 2) __builtin_trap();
    for (int m = 1; m <= meshes; ++m) {
        const mesh_record_entry& mesh = mesh_record[model_slot][m];
        if (mesh.last_triangle >= mesh.first_triangle &&
            (mesh.first_triangle < 0 || mesh.last_triangle >= pool_used_end))
            __builtin_trap();
    }
    return 0;
}
