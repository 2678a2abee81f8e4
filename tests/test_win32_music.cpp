// Music of the Windows program: the MCI command strings sent for a music request, the
// device types, the slot aliases, the refused file names, and the command interpreter
// of our stand-in layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "platform/win32/music_mci.h"
#include "platform/win32/win32_api.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> mci_sent() {
    std::vector<std::string> sent;
    for (int i = 0; i < win32::call_log_count(); ++i) {
        const win32::call_record* record = win32::call_log_entry(i);
        if (std::string(record->function) == "mciSendStringA") sent.push_back(record->text);
    }
    return sent;
}

// A data tree with music files in the audio folder and one beside the program.
class win32_music : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"x.mp3", "x.ogg", "x.wav", "x.mid", "X.MP3", "x.flac",
                                 "two words.ogg", "x.wav.mp3"}) {
            tree.write(std::string("DATA/aud/") + name, "music");
        }
        tree.write("bin/here.wav", "music");
        tree.write("bin/x.mp3 alias 2 type waveaudio", "music");
        win32::mci_audio_set(0);
        win32::mci_devices_reset();
        win32::call_log_clear();
        sound_on = 1;
    }
    void TearDown() override {
        win32::mci_devices_reset();
        sound_on = 1;
    }

    temp_tree tree;
    working_directory in_bin{tree.bin()};
};

TEST_F(win32_music, requests_send_close_open_and_play) {
    struct request_case {
        const char* name;
        int slot;
        uint8_t mode;
        std::vector<std::string> sent;
    };
    const request_case cases[] = {
        {"x.mp3", 1, 0, {"close 1", "open ..\\DATA\\aud\\x.mp3 type MPEGVideo alias 1", "play 1"}},
        {"x.mp3", 1, 1,
         {"close 1", "open ..\\DATA\\aud\\x.mp3 type MPEGVideo alias 1", "play 1 repeat"}},
        {"x.ogg", 2, 0, {"close 2", "open ..\\DATA\\aud\\x.ogg type MPEGVideo alias 2", "play 2"}},
        {"X.MP3", 3, 0, {"close 3", "open ..\\DATA\\aud\\X.MP3 type MPEGVideo alias 3", "play 3"}},
        // Only MPEGVideo repeats: a wave or MIDI piece refuses "repeat" and plays once.
        {"x.wav", 255, 1,
         {"close 255", "open ..\\DATA\\aud\\x.wav type waveaudio alias 255", "play 255 repeat",
          "play 255"}},
        {"x.mid", 4, 1,
         {"close 4", "open ..\\DATA\\aud\\x.mid type sequencer alias 4", "play 4 repeat", "play 4"}},
        {"x.mid", 0, 0, {"close 0", "open ..\\DATA\\aud\\x.mid type sequencer alias 0", "play 0"}},
        // A file beside the program is opened by its own name.
        {"here.wav", 1, 0, {"close 1", "open here.wav type waveaudio alias 1", "play 1"}},
        // The first ending in the table's order wins.
        {"x.wav.mp3", 1, 0,
         {"close 1", "open ..\\DATA\\aud\\x.wav.mp3 type MPEGVideo alias 1", "play 1"}},
        // Other modes leave the device opened and silent.
        {"x.mid", 7, 2, {"close 7", "open ..\\DATA\\aud\\x.mid type sequencer alias 7"}},
        {"x.mid", 7, 255, {"close 7", "open ..\\DATA\\aud\\x.mid type sequencer alias 7"}},
        // Unknown ending or missing file: the slot is closed and nothing else is sent.
        {"x.flac", 1, 0, {"close 1"}},
        {"missing.mp3", 1, 0, {"close 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win32::mci_devices_reset();
        win32::call_log_clear();
        const bool opened = c.sent.size() > 1;
        EXPECT_EQ(win32::music_play(c.name, c.slot, c.mode), opened ? 0 : 1);
        EXPECT_EQ(mci_sent(), c.sent);
    }
}

TEST_F(win32_music, interpreter_follows_the_commands) {
    ASSERT_EQ(win32::music_play("x.mp3", 1, 1), 0);
    char type[16] = {};
    uint8_t playing = 0, looping = 0;
    ASSERT_EQ(win32::mci_device_query("1", type, sizeof type, &playing, &looping), 1);
    EXPECT_STREQ(type, "MPEGVideo");
    EXPECT_EQ(playing, 1);
    EXPECT_EQ(looping, 1);

    // A second request on the slot replaces the device; another slot is independent.
    ASSERT_EQ(win32::music_play("x.wav", 1, 2), 0);
    ASSERT_EQ(win32::mci_device_query("1", type, sizeof type, &playing, &looping), 1);
    EXPECT_STREQ(type, "waveaudio");
    EXPECT_EQ(playing, 0);
    ASSERT_EQ(win32::music_play("x.mid", 2, 0), 0);
    EXPECT_EQ(win32::mci_device_query("1", nullptr, 0, nullptr, nullptr), 1);

    // The forms the layer answers, and the errors it gives for the rest, as the real
    // drivers gave them under wine.
    EXPECT_EQ(win32::mciSendStringA("play 2 repeat", nullptr, 0, nullptr),
              win32::mci_error_unrecognized_command);
    EXPECT_EQ(win32::mci_device_query("2", nullptr, 0, &playing, &looping), 1);
    EXPECT_EQ(looping, 0);
    // A looping request for a wave piece still leaves it sounding, once.
    ASSERT_EQ(win32::music_play("x.wav", 3, 1), 0);
    ASSERT_EQ(win32::mci_device_query("3", nullptr, 0, &playing, &looping), 1);
    EXPECT_EQ(playing, 1);
    EXPECT_EQ(looping, 0);
    EXPECT_EQ(win32::mciSendStringA("close 3", nullptr, 0, nullptr), 0u);
    EXPECT_EQ(win32::mciSendStringA("pause 2", nullptr, 0, nullptr), 0u);
    EXPECT_EQ(win32::mciSendStringA("resume 2", nullptr, 0, nullptr), 0u);
    EXPECT_EQ(win32::mciSendStringA("close 9", nullptr, 0, nullptr),
              win32::mci_error_device_not_open);
    EXPECT_EQ(win32::mciSendStringA("open ..\\DATA\\aud\\x.ogg type MPEGVideo alias 2",
                                    nullptr, 0, nullptr),
              win32::mci_error_duplicate_alias);
    EXPECT_EQ(win32::mciSendStringA("open x.ogg type cdaudio alias 4", nullptr, 0, nullptr),
              win32::mci_error_cannot_load_driver);
    EXPECT_EQ(win32::mciSendStringA("play 2 sideways", nullptr, 0, nullptr),
              win32::mci_error_unrecognized_command);
    EXPECT_EQ(win32::mciSendStringA("open \"x.ogg type MPEGVideo alias 4", nullptr, 0, nullptr),
              win32::mci_error_unrecognized_command);
    EXPECT_EQ(win32::mciSendStringA("delete everything", nullptr, 0, nullptr),
              win32::mci_error_unrecognized_command);
    EXPECT_EQ(win32::mciSendStringA("open gone.wav type waveaudio alias 5", nullptr, 0, nullptr),
              win32::mci_error_file_not_found);
    EXPECT_EQ(win32::mciSendStringA("open gone.mid type sequencer alias 5", nullptr, 0, nullptr),
              win32::mci_error_file_not_found);
    EXPECT_EQ(win32::mciSendStringA("open gone.mp3 type MPEGVideo alias 5", nullptr, 0, nullptr),
              win32::mci_error_internal);
    EXPECT_EQ(win32::mci_device_query("5", nullptr, 0, nullptr, nullptr), 0);
    // An open answers with its device number.
    char answer[8] = "x";
    EXPECT_EQ(win32::mciSendStringA("open here.wav type waveaudio alias 6", answer, sizeof answer,
                                    nullptr),
              0u);
    EXPECT_STRNE(answer, "");
    EXPECT_STRNE(answer, "x");
    EXPECT_EQ(win32::mciSendStringA("close 2", nullptr, 0, nullptr), 0u);
    EXPECT_EQ(win32::mci_device_query("2", nullptr, 0, nullptr, nullptr), 0);
}

TEST_F(win32_music, nothing_is_sent_with_sound_off_or_for_a_bad_slot) {
    for (const uint8_t setting : {0, 2, 255}) {
        sound_on = setting;
        EXPECT_EQ(win32::music_play("x.mp3", 1, 0), 1);
        EXPECT_EQ(win32::music_mci_play_file("x.mp3"), 0);
    }
    sound_on = 1;
    EXPECT_EQ(win32::music_play("x.mp3", -1, 0), 1);
    EXPECT_EQ(win32::music_play("x.mp3", 256, 0), 1);
    EXPECT_EQ(win32::music_play(nullptr, 1, 0), 1);
    EXPECT_TRUE(mci_sent().empty());
}

// A file name must not end the name early and start a command of its own.
TEST_F(win32_music, names_that_could_inject_commands_are_refused_or_quoted) {
    const char* refused[] = {
        "x.mp3\" alias 2",
        "x.mp3\nclose all",
        "x.mp3\rplay 1",
        "x\t.mp3",
        "",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        win32::call_log_clear();
        EXPECT_EQ(win32::music_play(name, 1, 0), 1);
        EXPECT_EQ(mci_sent(), std::vector<std::string>{"close 1"});
        EXPECT_EQ(win32::music_mci_open(name, "1"), 0);
    }
    const std::string long_name = std::string(300, 'a') + ".mp3";
    EXPECT_EQ(win32::music_mci_open(long_name.c_str(), "1"), 0);

    // A name with blanks (here one that spells another alias) stays one quoted name.
    char command[win32::mci_command_size];
    ASSERT_EQ(win32::mci_open_command("x.mp3 alias 2 type waveaudio", "1", command,
                                      sizeof command),
              0);
    EXPECT_STREQ(command, "open \"x.mp3 alias 2 type waveaudio\" type MPEGVideo alias 1");
    ASSERT_EQ(win32::mciSendStringA(command, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(win32::mci_device_query("1", nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(win32::mci_device_query("2", nullptr, 0, nullptr, nullptr), 0);
    win32::mci_devices_reset();
    win32::call_log_clear();
    ASSERT_EQ(win32::music_play("two words.ogg", 1, 0), 0);
    EXPECT_EQ(mci_sent(), (std::vector<std::string>{
                              "close 1", "open \"..\\DATA\\aud\\two words.ogg\" type MPEGVideo alias 1",
                              "play 1"}));
    char type[16] = {};
    EXPECT_EQ(win32::mci_device_query("1", type, sizeof type, nullptr, nullptr), 1);
    EXPECT_STREQ(type, "MPEGVideo");

    // Device names are one plain word; a command too long for the buffer is not built.
    for (const char* device : {"1 repeat", "a\"b", "", "a\nb"}) {
        EXPECT_EQ(win32::music_mci_play(device), 0) << device;
    }
    EXPECT_EQ(win32::mci_open_command("x.mp3", "1", command, 20), 1);
    EXPECT_STREQ(command, "");
}

TEST_F(win32_music, device_commands_and_play_file) {
    win32::call_log_clear();
    EXPECT_EQ(win32::music_mci_play("m"), 1);
    EXPECT_EQ(win32::music_mci_play_loop("m"), 1);
    EXPECT_EQ(win32::music_mci_pause("m"), 1);
    EXPECT_EQ(win32::music_mci_resume("m"), 1);
    EXPECT_EQ(win32::music_mci_close("m"), 1);
    EXPECT_EQ(win32::music_mci_play_file("x.ogg"), 1);
    EXPECT_EQ(win32::music_mci_play_file("x.flac"), 0);
    EXPECT_EQ(mci_sent(), (std::vector<std::string>{
                              "play m", "play m repeat", "pause m", "resume m", "close m",
                              "open ..\\DATA\\aud\\x.ogg type MPEGVideo alias aaa", "play aaa"}));
}

// With playback on, a file that is no music fails to open and leaves the slot silent.
TEST_F(win32_music, undecodable_file_with_audio_on_opens_nothing) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    win32::mci_audio_set(1);
    EXPECT_EQ(win32::music_play("x.ogg", 1, 0), 0);  // the open command was sent
    EXPECT_EQ(win32::mci_device_query("1", nullptr, 0, nullptr, nullptr), 0);
    win32::mci_audio_set(0);
}

}  // namespace
