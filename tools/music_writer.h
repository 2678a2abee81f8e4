// The show's three music files: synthesized here from fixed seeds and encoded as Ogg
// Vorbis (the Linux engine plays the .ogg of each .mp3 name from DATA/aud).
#pragma once

#include <string>
#include <vector>

struct pcm_stereo {
    int rate = 22050;
    std::vector<float> left, right;  // -1..1
};

// Encodes the samples as one Ogg Vorbis stream (fixed serial number, so the bytes are
// the same on every run); 0 on success, -1 on failure.
int music_ogg_write(const std::string& path, const pcm_stereo& pcm, float quality);

// The loading tune: a bright arpeggio in A minor, 16 seconds that loop without a seam.
pcm_stereo music_loading_tune();
// The show music, played once from the end of the loading: three minutes whose sections
// follow the show (dark opening, rising glides, the meteor shower, the burning forest,
// the fade to black).
pcm_stereo music_show_piece();
// The closing music of the last four phases: a minute of music box over a soft pad.
pcm_stereo music_closing_piece();

// Writes tamaruske_time_trial.ogg, zolk_zorezuda.ogg and zolk_zorezuda_a.ogg into the
// folder, each synthesized and encoded on a thread of its own; 0 on success.
int music_tracks_write(const std::string& folder);
