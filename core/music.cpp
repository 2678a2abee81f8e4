// Background music: opens the audio device on first use, loads the file into its slot
// and plays it. No message is printed; a failed audio start keeps music off for the run.
// The Windows program plays through MCI instead (platform/win32/music_mci.cpp); only the
// tables and the path rule are built there.
#include "core/music.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <SDL.h>
#include <SDL_mixer.h>
#include <strings.h>

#include <climits>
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

// The source each loaded slot plays from. The mixer is handed a source it must not
// close (freesrc 0): of SDL_mixer 1.2's loaders some close it on a failure and some do
// not, so this file closes each source itself, after the music that reads it is freed.
SDL_RWops* music_sources[music_slot_count] = {};

data_file* source_file(SDL_RWops* source) { return static_cast<data_file*>(source->hidden.unknown.data1); }

int SDLCALL source_seek(SDL_RWops* source, int offset, int whence) {
    data_file* file = source_file(source);
    int64_t base = -1;
    if (whence == RW_SEEK_SET) base = 0;
    if (whence == RW_SEEK_CUR) base = static_cast<int64_t>(file->position);
    if (whence == RW_SEEK_END) base = static_cast<int64_t>(file->length);
    const int64_t target = base + offset;
    if (base < 0 || target < 0 || static_cast<uint64_t>(target) > file->length || target > INT_MAX) {
        SDL_SetError("seek outside the music file");
        return -1;
    }
    const uint64_t before = file->position;
    if (data_file_seek(file, static_cast<uint64_t>(target)) != 0) {
        // A refused seek leaves the data file at its length: it is put back where it was,
        // so that the mixer reads on from there.
        data_file_seek(file, before);
        SDL_SetError("the music file refused the seek");
        return -1;
    }
    return static_cast<int>(target);
}

int SDLCALL source_read(SDL_RWops* source, void* out, int size, int count) {
    if (size <= 0 || count <= 0) return 0;
    const size_t bytes = static_cast<size_t>(size) * static_cast<size_t>(count);
    return static_cast<int>(data_file_read(source_file(source), out, bytes) / static_cast<size_t>(size));
}

int SDLCALL source_write(SDL_RWops*, const void*, int, int) {
    SDL_SetError("the music file is read only");
    return -1;
}

int SDLCALL source_close(SDL_RWops* source) {
    data_file* file = source_file(source);
    data_file_close(file);
    free(file);
    SDL_FreeRW(source);
    return 0;
}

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

void slot_free(int slot) {
    if (music_slots[slot]) Mix_FreeMusic(music_slots[slot]);
    if (music_sources[slot]) SDL_RWclose(music_sources[slot]);
    music_slots[slot] = nullptr;
    music_sources[slot] = nullptr;
}

}  // namespace

SDL_RWops* music_source_open(const char* path) {
    data_file* file = static_cast<data_file*>(calloc(1, sizeof(data_file)));
    if (!file) return nullptr;
    SDL_RWops* source = data_file_open(file, path, "rb") ? SDL_AllocRW() : nullptr;
    if (!source) {
        data_file_close(file);
        free(file);
        return nullptr;
    }
    source->seek = source_seek;
    source->read = source_read;
    source->write = source_write;
    source->close = source_close;
    source->hidden.unknown.data1 = file;
    return source;
}

int music_type_of(const char* path) {
    const char* dot = path ? strrchr(path, '.') : nullptr;
    if (!dot) return MUS_NONE;
    const char* extension = dot + 1;
    const auto is = [extension](const char* word) { return strcasecmp(extension, word) == 0; };
    if (is("WAV")) return MUS_WAV;
    if (is("MID") || is("MIDI") || is("KAR")) return MUS_MID;
    if (is("OGG")) return MUS_OGG;
    if (is("FLAC")) return MUS_FLAC;
    if (is("MPG") || is("MPEG") || is("MP3") || is("MAD")) return MUS_MP3;
    return MUS_NONE;
}

int music_play(const char* name, int slot, uint8_t loop) {
    if (sound_on != 1) return 1;
    if (slot < 0 || slot >= music_slot_count || name == nullptr) return 1;
    if (!audio_ready()) return 1;

    char path[music_path_size];
    if (music_path_make(name, file_exists(name) == 1, path, sizeof path) != 0) return 1;

    // The mixer reads the very file that was checked, through the bounded data file: a
    // device or a pipe there fails as a missing file does, and a file that grows or a
    // kernel file is read no further than its length at the open.
    SDL_RWops* source = music_source_open(path);
    if (!source) return 1;
    Mix_Music* music = Mix_LoadMUSType_RW(source, static_cast<Mix_MusicType>(music_type_of(path)), 0);
    // A failed load leaves the slot and the playing music as they are; the replaced
    // handle is freed only once its successor loaded, since freeing stops it.
    if (!music) {
        SDL_RWclose(source);
        return 1;
    }
    slot_free(slot);
    music_slots[slot] = music;
    music_sources[slot] = source;
    return Mix_PlayMusic(music, loop ? -1 : 1) == 0 ? 0 : 1;
}

void music_close() {
    if (music_audio_state == 1) {
        Mix_HaltMusic();
        for (int slot = 0; slot < music_slot_count; ++slot) slot_free(slot);
        Mix_CloseAudio();
    }
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    music_audio_state = 0;
}

#endif  // _WIN32
