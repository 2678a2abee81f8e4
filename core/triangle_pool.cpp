// The triangle pool. The table holds one pointer per record as the rest of the engine
// expects, but the records themselves come from one zero-filled slab per reservation
// and per growth: untouched records cost no memory and every record starts zeroed.
#include "core/triangle_pool.h"

#include <cstdio>
#include <cstdlib>

#include "core/console.h"

// One pointer per record, each pointing into a slab. Growing the table with realloc moves only the
// pointers, never the records, so a record's address stays fixed until pool_release.
triangle_record** triangle_pool = nullptr;
int32_t pool_capacity = pool_initial_capacity;
int32_t triangle_count = 0;

namespace {

constexpr int max_slabs = 32;  // one reservation and at most 31 doublings fit in 32 bits
triangle_record* slabs[max_slabs];
int slab_count = 0;
pool_allocator allocate = calloc;

// Refuses a count of 0 or less and a slab beyond max_slabs. A slab is recorded for release only
// when the allocator returns memory.
triangle_record* slab_new(int64_t count) {
    if (slab_count >= max_slabs || count <= 0) return nullptr;
    auto* slab = static_cast<triangle_record*>(allocate(static_cast<size_t>(count), sizeof(triangle_record)));
    if (slab) slabs[slab_count++] = slab;
    return slab;
}

}  // namespace

void pool_set_allocator(pool_allocator allocator) { allocate = allocator ? allocator : calloc; }

// Example: the initial 5600000 records give 5600000 x 96 / 1048576 = 512 (truncated), and
// pool_bracket(512) gives " [".
int pool_megabytes(int32_t capacity) {
    return static_cast<int>(static_cast<int64_t>(capacity) * 96 / 1048576);
}

const char* pool_bracket(int megabytes) {
    if (megabytes <= 9) return "   [";
    if (megabytes <= 100) return "  [";
    if (megabytes <= 1000) return " [";
    return "[";
}

void pool_reserve() {
    const int megabytes = pool_megabytes(pool_capacity);
    console_prefix("e_Int: ");
    console_printf("Memória (%d Mbájt) lefoglalása.", megabytes);

    triangle_pool = static_cast<triangle_record**>(calloc(static_cast<size_t>(pool_capacity), sizeof *triangle_pool));
    triangle_record* slab = triangle_pool ? slab_new(pool_capacity) : nullptr;
    if (!slab) {
        console_failure();
        engine_shutdown();
    }
    // Progress dots: q falls from 113 to 0 as i rises, and each change of q prints a dot. Any
    // capacity of 114 or more therefore prints 114 dots.
    int64_t previous = 0;
    for (int64_t i = 0; i < pool_capacity; ++i) {
        const int64_t q = (pool_capacity - i) * 113 / pool_capacity;
        if (q != previous) console_write(".");
        previous = q;
        triangle_pool[i] = slab + i;
    }
    console_result_ok(pool_bracket(megabytes));
}

void pool_grow() {
    // Grows only when 2 x triangle_count exceeds the capacity, and by one doubling per call.
    // Example: at capacity 5600000, a count of 2800000 changes nothing. A count of 2800001 gives
    // 11200000, with a slab of 5600000 new zeroed records.
    if (2u * static_cast<uint32_t>(triangle_count) <= static_cast<uint32_t>(pool_capacity)) return;
    const int64_t grown = 2 * static_cast<int64_t>(pool_capacity);
    triangle_record** table = nullptr;
    triangle_record* slab = nullptr;
    // A doubling past INT32_MAX gets no table and no slab and takes the failure path. So does a
    // failed realloc, which leaves the old table in place.
    if (grown <= INT32_MAX) {
        table = static_cast<triangle_record**>(realloc(triangle_pool, static_cast<size_t>(grown) * sizeof *triangle_pool));
        if (table) triangle_pool = table;
        if (table) slab = slab_new(grown - pool_capacity);
    }
    if (!slab) {
        console_memory_failure();
        char message[64];
        snprintf(message, sizeof message, "\nMEMÓRIAFOGLALÁS SIKERTELEN! %lld\n", static_cast<long long>(grown));
        error_file_write(message);
        engine_shutdown();
    }
    for (int64_t i = pool_capacity; i < grown; ++i) triangle_pool[i] = slab + (i - pool_capacity);
    pool_capacity = static_cast<int32_t>(grown);
}

void pool_release() {
    for (int k = 0; k < slab_count; ++k) free(slabs[k]);
    slab_count = 0;
    // pool_capacity is not reset, but mesh_range_valid rejects every range once triangle_pool is
    // null.
    free(triangle_pool);
    triangle_pool = nullptr;
}
