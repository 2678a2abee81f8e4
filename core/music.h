// Background music. Linux: through SDL and SDL_mixer, the audio device opened on the
// first request, files Ogg (an "mp3" name plays the Ogg file of the same name), looked
// for in the working folder first, then in ../DATA/aud. Windows: music_play is the MCI
// one of platform/win32/music_mci.h, each file played in its own format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/engine_state.h"

constexpr int music_path_size = 512;

// The path a music name plays from: the name itself when it was found in the working
// folder, else the name under ../DATA/aud; then a lower-case "mp3" ending of a path
// longer than five characters becomes "ogg". Returns 0, or 1 when the path does not
// fit (path is then empty).
int music_path_make(const char* name, bool found_here, char* path, size_t path_size);

// Plays the file once (loop 0) or endlessly into music slot 0..63, replacing whatever
// plays. Does nothing unless sound_on is exactly 1 and the slot is one of the handles.
// Returns 0 when the music started, 1 otherwise (no caller needs to look). On Windows:
// win32::music_play (slots 0..255, loop 1 repeats, other non-zero values stay silent).
int music_play(const char* name, int slot, uint8_t loop);

#ifndef _WIN32
struct SDL_RWops;
// The data file at `path` (core/files.h: only a regular file, read no further than its
// length at the open) as a read-only SDL source for the mixer: reads stop at that
// length; a seek outside [0, length], or one the file refuses, fails and leaves the
// position as it was (where the file refuses to go back there too, at the length, with
// nothing more to read); SDL_RWclose closes the file and frees the source. Null when
// the file does not open.
SDL_RWops* music_source_open(const char* path);
// The SDL_mixer music type (Mix_MusicType) Mix_LoadMUS picks from the letters after the
// last '.' of the path, in any case: WAV; MID, MIDI, KAR; OGG; FLAC; MPG, MPEG, MP3, MAD.
// MUS_NONE (the mixer then looks at the content) for any other.
int music_type_of(const char* path);
#endif

// Stops the music, frees the handles and closes the audio device; the next request
// opens it again. The program itself never needs this: the device lives until exit.
void music_close();
