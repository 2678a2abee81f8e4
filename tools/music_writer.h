// The show's three music pieces: synthesized here from fixed seeds and encoded twice, as
// Ogg Vorbis and as MP3. The show asks for .mp3 names: the Windows program plays those
// files through MCI, the Linux program plays the .ogg of the same name from DATA/aud.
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

// Encodes the samples as one MPEG audio layer III stream at a constant bit rate, frames
// of music only: no information frame and no ID3 tags; the same bytes on every run. 0 on
// success, -1 on failure.
int music_mp3_write(const std::string& path, const pcm_stereo& pcm, int kilobits);

// The loading tune: a bright arpeggio in A minor, 16 seconds that loop without a seam.
pcm_stereo music_loading_tune();
// The show music, played once from the end of the loading: three minutes whose sections
// follow the show (dark opening, rising glides, the meteor shower, the burning forest,
// the fade to black).
pcm_stereo music_show_piece();
// The closing music of the last four phases: a minute of music box over a soft pad.
pcm_stereo music_closing_piece();

// Writes tamaruske_time_trial, zolk_zorezuda and zolk_zorezuda_a into the folder, each
// as .ogg and .mp3, each piece synthesized and encoded on a thread of its own; 0 on
// success.
int music_tracks_write(const std::string& folder);
