// The triangle pool: every triangle of every loaded model, addressed by a global index.
// Reserved at start, doubled when more than half full, freed only at exit.
#pragma once

#include <cstddef>

#include "core/engine_state.h"

constexpr int32_t pool_initial_capacity = 5600000;

// Reserves the table and all records with the console memory line; ends the program
// through engine_shutdown when the records cannot be had.
void pool_reserve();
// Doubles the pool once when 2 x triangle_count exceeds the capacity; ends the program
// (error file line and engine_shutdown) when the new records cannot be had.
void pool_grow();
// Frees every record and the table (engine_shutdown).
void pool_release();

// Size of the megabyte figure and the padded bracket of the memory line.
int pool_megabytes(int32_t capacity);
const char* pool_bracket(int megabytes);

// The zero-filled allocator of record slabs; tests replace it to make a reservation
// or a growth fail. Passing null restores calloc.
using pool_allocator = void* (*)(size_t count, size_t size);
void pool_set_allocator(pool_allocator allocator);
