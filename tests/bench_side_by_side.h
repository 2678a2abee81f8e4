// The frame-time comparison the drawing benchmarks share: the engine's way and a bare
// peer drawing the same thing, timed in turns in one run, then one picture of each
// compared so that the figures are known to be of the same work.
#pragma once

#include <benchmark/benchmark.h>
#include <GL/glew.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

// Times `engine` and `peer`, one frame each per iteration, alternating which goes first
// so that neither always follows the other. Then draws one frame of each, reads them
// back (width x height) and reports the times per frame, their ratio and the pixels
// that differ by more than 8 in some channel; skips with `off_screen` when less than a
// fifth of the engine's picture differs from the clear colour's blue.
template <typename engine_draw, typename peer_draw>
void frames_side_by_side(benchmark::State& state, engine_draw engine, peer_draw peer, const char* peer_name,
                         int width, int height, unsigned char clear_blue, const char* off_screen) {
    using clock = std::chrono::steady_clock;
    double engine_seconds = 0, peer_seconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool engine_turn = (pass == 0) == (frames % 2 == 0);
            const auto start = clock::now();
            if (engine_turn)
                engine();
            else
                peer();
            const double seconds = std::chrono::duration<double>(clock::now() - start).count();
            (engine_turn ? engine_seconds : peer_seconds) += seconds;
        }
        ++frames;
    }
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("GL error");

    engine();
    const std::vector<unsigned char> engine_picture = gl_read_pixels(0, 0, width, height);
    peer();
    const std::vector<unsigned char> peer_picture = gl_read_pixels(0, 0, width, height);
    int64_t covered = 0, differing = 0;
    for (size_t i = 0; i < engine_picture.size(); i += 4) {
        covered += engine_picture[i + 2] != clear_blue;
        int most = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(engine_picture[i + c] - peer_picture[i + c]);
            most = d > most ? d : most;
        }
        differing += most > 8;
    }
    if (covered < int64_t{width} * height / 5) state.SkipWithError(off_screen);
    state.counters["differing_pixels"] = static_cast<double>(differing);
    const double engine_ms = 1000 * engine_seconds / static_cast<double>(frames);
    const double peer_ms = 1000 * peer_seconds / static_cast<double>(frames);
    state.counters["engine_ms_per_frame"] = engine_ms;
    state.counters[std::string(peer_name) + "_ms_per_frame"] = peer_ms;
    state.counters["ratio"] = engine_ms / peer_ms;
}
