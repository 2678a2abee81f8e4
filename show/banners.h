// Text-art banners of the forest scene: pictures of '1' cells on four rows, each cell
// raised as a small flame emitter.
#pragma once

constexpr int banner_row_count = 4;

// The picture of banner 1..3 (null outside) and the x of its column 0.
const char* const* banner_rows(int banner);
float banner_left_x(int banner);

// One flame of a picture: its emitter number and where it stands.
struct banner_flame {
    int emitter;
    float x, y, z;
};
// The flames of a picture, in the order its cells are met (row by row, left to right),
// numbered from 1; cells past emitter 127 stay dark. Returns how many were written
// (at most `capacity`).
int banner_flames_of(const char* const* rows, float left_x, banner_flame* out, int capacity);

// Sets one emitter of flame smoke on every flame of banner 1..3.
void banner_raise(int banner);
