// Music through MCI command strings: the device type from the file ending, the file
// found as named or in the audio folder, one alias per music slot. No result of MCI
// is read back; a missing file or an unknown ending leaves the slot silent.
#include "platform/win32/music_mci.h"

#include <cstdio>
#include <cstring>

#include "core/engine_state.h"
#include "platform/win32/win32_api.h"

namespace win32 {

namespace {

constexpr const char* audio_folder = "..\\DATA\\aud\\";

uint32_t command_send(const char* command) { return mciSendStringA(command, nullptr, 0, nullptr); }

// A device name is one word of printable characters without quotes.
bool device_name_acceptable(const char* device) {
    if (!device || !*device) return false;
    size_t length = 0;
    for (const char* c = device; *c; ++c, ++length) {
        const unsigned char code = static_cast<unsigned char>(*c);
        if (code <= ' ' || code == 0x7f || code == '"') return false;
    }
    return length <= mci_device_name_limit;
}

// Sends "<verb> <device><tail>". 1 when sent, 0 for a device name that is not one
// plain word; the MCI result goes to `result` when asked for.
uint8_t device_command(const char* verb, const char* device, const char* tail,
                       uint32_t* result = nullptr) {
    if (!device_name_acceptable(device)) return 0;
    char command[mci_command_size];
    snprintf(command, sizeof command, "%s %s%s", verb, device, tail);
    const uint32_t answer = command_send(command);
    if (result) *result = answer;
    return 1;
}

}  // namespace

const char* mci_device_type(const char* path) {
    if (!path) return nullptr;
    if (strstr(path, ".mp3") || strstr(path, ".MP3") || strstr(path, ".ogg") ||
        strstr(path, ".OGG")) {
        return "MPEGVideo";
    }
    if (strstr(path, ".wav") || strstr(path, ".WAV")) return "waveaudio";
    if (strstr(path, ".mid") || strstr(path, ".MID")) return "sequencer";
    return nullptr;
}

bool mci_path_acceptable(const char* path) {
    if (!path || !*path) return false;
    size_t length = 0;
    for (const char* c = path; *c; ++c, ++length) {
        const unsigned char code = static_cast<unsigned char>(*c);
        if (code < ' ' || code == 0x7f || code == '"') return false;
    }
    return length <= mci_path_limit;
}

int mci_open_command(const char* path, const char* alias, char* command,
                     size_t command_size) {
    if (!command || command_size == 0) return 1;
    command[0] = 0;
    const char* type = mci_device_type(path);
    if (!type || !mci_path_acceptable(path) || !device_name_acceptable(alias)) return 1;
    // A blank would end the name for MCI: such a name goes in quotes, which it cannot
    // hold itself, so words like " alias " inside it stay part of the name.
    const char* quote = strchr(path, ' ') ? "\"" : "";
    const int written = snprintf(command, command_size, "open %s%s%s type %s alias %s", quote,
                                 path, quote, type, alias);
    if (written < 0 || static_cast<size_t>(written) >= command_size) {
        command[0] = 0;
        return 1;
    }
    return 0;
}

uint8_t music_mci_open(const char* path, const char* alias) {
    if (!mci_path_acceptable(path)) return 0;
    char full[mci_path_limit + 16];
    if (file_readable(path)) {
        snprintf(full, sizeof full, "%s", path);
    } else {
        snprintf(full, sizeof full, "%s%s", audio_folder, path);
        if (!file_readable(full)) return 0;
    }
    char command[mci_command_size];
    if (mci_open_command(full, alias, command, sizeof command) != 0) return 0;
    command_send(command);
    return 1;
}

uint8_t music_mci_play(const char* device) { return device_command("play", device, ""); }
uint8_t music_mci_play_loop(const char* device) {
    return device_command("play", device, " repeat");
}
uint8_t music_mci_close(const char* device) { return device_command("close", device, ""); }
uint8_t music_mci_pause(const char* device) { return device_command("pause", device, ""); }
uint8_t music_mci_resume(const char* device) { return device_command("resume", device, ""); }

uint8_t music_mci_play_file(const char* path) {
    if (sound_on != 1) return 0;
    if (!music_mci_open(path, "aaa")) return 0;
    return music_mci_play("aaa");
}

int music_play(const char* name, int slot, uint8_t mode) {
    if (sound_on != 1) return 1;
    // The slot is a byte in the callers' tables: a wider number is refused, not wrapped.
    if (slot < 0 || slot > 255 || !name) return 1;
    char alias[8];
    snprintf(alias, sizeof alias, "%d", slot);
    music_mci_close(alias);
    if (!music_mci_open(name, alias)) return 1;
    if (mode == 0) music_mci_play(alias);
    if (mode == 1) {
        // Only the MPEGVideo driver knows "repeat"; a wave or MIDI piece asked to loop
        // would otherwise stay silent, so it is played once instead.
        uint32_t result = 0;
        device_command("play", alias, " repeat", &result);
        if (result != 0) music_mci_play(alias);
    }
    return 0;
}

}  // namespace win32

#ifdef _WIN32
// The Windows program's music_play of core/music.h is this one.
#include "core/music.h"

int music_play(const char* name, int slot, uint8_t loop) {
    return win32::music_play(name, slot, loop);
}

void music_close() { win32::mciSendStringA("close all", nullptr, 0, nullptr); }
#endif  // _WIN32
