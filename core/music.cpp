// Background music: opens the audio device on first use, loads the file into its slot
// and plays it. No message is printed; a failed audio start keeps music off for the run.
// The Windows program plays through MCI instead (platform/win32/music_mci.cpp); only the
// tables and the path rule are built there.
#include "core/music.h"

#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <SDL.h>
#include <SDL_mixer.h>
#endif

#include "core/files.h"

_Mix_Music* music_slots[music_slot_count] = {};
uint8_t music_audio_state = 0;
const uint8_t music_files = 1;

int music_path_make(const char* name, bool found_here, char* path, size_t path_size) {
    if (path_size == 0) return 1;
    path[0] = 0;
    const int written = found_here ? snprintf(path, path_size, "%s", name)
                                   : snprintf(path, path_size, "%s%s", data_folder_prefix(platform_linux, data_folder_aud), name);
    if (written < 0 || static_cast<size_t>(written) >= path_size) {
        path[0] = 0;
        return 1;
    }
    const size_t length = static_cast<size_t>(written);
    if (length > 5 && music_files == 1 && strcmp(path + length - 3, "mp3") == 0) {
        memcpy(path + length - 3, "ogg", 3);
    }
    return 0;
}

#ifndef _WIN32

namespace {

// State 0 opens the device; 255 stays off. Returns true when the device is open.
bool audio_ready() {
    if (music_audio_state == 255) return false;
    if (music_audio_state == 1) return true;
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        music_audio_state = 255;
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096) != 0) {
        music_audio_state = 255;
        return false;
    }
    music_audio_state = 1;
    return true;
}

}  // namespace

int music_play(const char* name, int slot, uint8_t loop) {
    if (sound_on != 1) return 1;
    if (slot < 0 || slot >= music_slot_count || name == nullptr) return 1;
    if (!audio_ready()) return 1;

    char path[music_path_size];
    if (music_path_make(name, file_exists(name) == 1, path, sizeof path) != 0) return 1;

    // The path the mixer opens is a data file like any other: a device or a pipe there
    // fails as a missing file does, before the mixer could wait on it or read it forever.
    Mix_Music* music = data_file_is_regular(path) ? Mix_LoadMUS(path) : nullptr;
    // The replaced handle is freed only when its successor loaded: freeing stops it,
    // and a failed load must leave the playing music as it is.
    if (music && music_slots[slot]) Mix_FreeMusic(music_slots[slot]);
    music_slots[slot] = music;
    if (!music) return 1;
    return Mix_PlayMusic(music, loop ? -1 : 1) == 0 ? 0 : 1;
}

void music_close() {
    if (music_audio_state == 1) {
        Mix_HaltMusic();
        for (auto& slot : music_slots) {
            if (slot) Mix_FreeMusic(slot);
            slot = nullptr;
        }
        Mix_CloseAudio();
    }
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    music_audio_state = 0;
}

#endif  // _WIN32
