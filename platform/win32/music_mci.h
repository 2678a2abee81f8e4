// Music of the Windows program: MCI command strings, one device per music slot with the
// slot number as its alias. Everything lives in namespace win32 so that win32::music_play
// stands beside the SDL_mixer music_play of the Linux program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win32 {

constexpr int mci_command_size = 600;
constexpr int mci_path_limit = 255;  // longest file name a command takes
constexpr int mci_device_name_limit = 31;

// The device type for a file name: "MPEGVideo", "waveaudio", "sequencer", or null when
// the name carries none of the known endings.
const char* mci_device_type(const char* path);

// A file name fit for an MCI command: not empty, at most 255 characters, no double
// quote and no control character (either could end the name and start another command).
bool mci_path_acceptable(const char* path);

// Builds "open <path> type <type> alias <alias>" into command; a path holding a blank is
// written in double quotes. Returns 0, or 1 when the command cannot be built.
int mci_open_command(const char* path, const char* alias, char* command, size_t command_size);

// Opens the file (as named, else under ..\DATA\aud\) as the device alias. Only a data
// file (win32::file_readable) is handed to MCI: a reserved device name, a device, pipe or
// folder is missing, and so is an empty file (MCI would wait reading a kernel file of no
// length). Returns 1 when the open command was sent, else 0 (nothing sent).
uint8_t music_mci_open(const char* path, const char* alias);

// Commands on a device name; 1 when sent, 0 for a name that is not one plain word.
uint8_t music_mci_play(const char* device);
uint8_t music_mci_play_loop(const char* device);
uint8_t music_mci_close(const char* device);
uint8_t music_mci_pause(const char* device);
uint8_t music_mci_resume(const char* device);

// Opens the file as the device "aaa" and plays it once, when sound is on.
uint8_t music_mci_play_file(const char* path);

// Plays the file in music slot 0..255: closes the slot's device, opens the file under
// the slot's alias and plays it once (mode 0) or looping (mode 1); other modes leave it
// opened and silent. Nothing happens unless sound_on is 1. Returns 0 when the file was
// opened, 1 otherwise.
int music_play(const char* name, int slot, uint8_t mode);

}  // namespace win32
