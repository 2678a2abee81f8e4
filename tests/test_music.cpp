// Music: the path rules, the slot and sound checks, and real playback through SDL's
// disk audio driver of an Ogg tone that the test encodes itself.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <mutex>

#include <dirent.h>
#include <unistd.h>

#include "core/engine_state.h"
#include "core/files.h"
#include "core/music.h"
#include "nonregular_file_fixtures.h"
#include "support/test_support.h"
#include "tools/music_writer.h"

namespace {

// An Ogg Vorbis file of a stereo sine tone at 44100 Hz.
std::string ogg_tone(double seconds, double frequency, float amplitude) {
    std::string out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, 44100, 0.3f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_page page;
    auto page_append = [&] {
        out.append(reinterpret_cast<char*>(page.header), page.header_len);
        out.append(reinterpret_cast<char*>(page.body), page.body_len);
    };

    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    while (ogg_stream_flush(&stream, &page)) page_append();

    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) page_append();
            }
        }
    };
    const int frames = static_cast<int>(seconds * 44100);
    for (int done = 0; done < frames;) {
        const int count = std::min(1024, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, count);
        for (int k = 0; k < count; ++k) {
            const float sample = amplitude * static_cast<float>(std::sin(2 * M_PI * frequency * (done + k) / 44100.0));
            buffer[0][k] = sample;
            buffer[1][k] = sample;
        }
        vorbis_analysis_wrote(&dsp, count);
        drain();
        done += count;
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page)) page_append();

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Bytes of sound the mixer has handed to the audio device, counted on the audio thread.
struct mix_count {
    std::mutex guard;
    std::condition_variable more;
    size_t bytes = 0;
};

void mix_counted(void* data, Uint8*, int length) {
    auto* count = static_cast<mix_count*>(data);
    {
        std::lock_guard<std::mutex> lock(count->guard);
        count->bytes += static_cast<size_t>(length);
    }
    count->more.notify_all();
}

bool slots_empty() {
    for (auto* slot : music_slots)
        if (slot) return false;
    return true;
}

class Music : public testing::Test {
protected:
    temp_tree tree;
    working_directory here{tree.bin()};

    // Peak of everything the disk driver wrote, once the mixer has made `seconds` of
    // sound after music_play returned: then music that started in that call has been
    // mixed for that long, however slowly the audio thread ran. Closes the audio, which
    // waits for the audio thread, so the file holds every buffer written.
    int output_peak(double seconds) {
        mix_count count;
        Mix_SetPostMix(mix_counted, &count);
        {
            std::unique_lock<std::mutex> lock(count.guard);
            const size_t wanted = static_cast<size_t>(seconds * 44100) * 4;
            count.more.wait(lock, [&] { return count.bytes >= wanted; });
        }
        Mix_SetPostMix(nullptr, nullptr);
        music_close();
        const std::string raw = file_read(tree.path("audio.raw"));
        EXPECT_GE(raw.size(), static_cast<size_t>(seconds * 44100) * 4);
        int peak = 0;
        for (size_t k = 0; k + 1 < raw.size(); k += 2) {
            const int16_t sample =
                static_cast<int16_t>(static_cast<uint8_t>(raw[k]) | (static_cast<uint8_t>(raw[k + 1]) << 8));
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        return peak;
    }

    void SetUp() override {
        music_close();
        sound_on = 1;
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", tree.path("audio.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);
    }
    void TearDown() override {
        music_close();
        sound_on = 1;
    }
};

}  // namespace

TEST(MusicPath, OggForMp3AndTheAudioFolderFallback) {
    const std::string long_name = std::string(300, 'n') + ".mp3";
    const struct {
        const char* name;
        bool found_here;
        const char* path;
    } cases[] = {
        {"zolk_zorezuda.mp3", false, "../DATA/aud/zolk_zorezuda.ogg"},
        {"zolk_zorezuda.mp3", true, "zolk_zorezuda.ogg"},
        {"ZENE.MP3", false, "../DATA/aud/ZENE.MP3"},
        {"zene.Mp3", true, "zene.Mp3"},
        {"ab.mp3", true, "ab.ogg"},
        {"a.mp3", true, "a.mp3"},  // five characters are not enough
        {"a.mp3", false, "../DATA/aud/a.ogg"},
        {"mp3", false, "../DATA/aud/ogg"},
        {"song.ogg", true, "song.ogg"},
        {"song.wav", false, "../DATA/aud/song.wav"},
        {"mp3.wav", true, "mp3.wav"},
        {"sub/tune.mp3", true, "sub/tune.ogg"},
        {"", false, "../DATA/aud/"},
        {long_name.c_str(), false, nullptr},
    };
    for (const auto& c : cases) {
        char path[music_path_size];
        const std::string expected = c.path ? c.path : ("../DATA/aud/" + std::string(300, 'n') + ".ogg");
        EXPECT_EQ(music_path_make(c.name, c.found_here, path, sizeof path), 0) << c.name;
        EXPECT_EQ(std::string(path), expected) << c.name;
    }
    // A path that does not fit is refused, not cut short.
    char small[16];
    EXPECT_EQ(music_path_make("zolk_zorezuda.mp3", false, small, sizeof small), 1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(music_path_make("abcdefghijklmn.mp3", true, small, sizeof small), 1);
}

TEST_F(Music, SoundOffOrABadSlotTouchesNoAudio) {
    tree.write("DATA/aud/tone.ogg", ogg_tone(0.2, 440, 0.5f));
    for (uint8_t value : {0, 2, 255}) {
        sound_on = value;
        EXPECT_EQ(music_play("tone.mp3", 1, 1), 1) << int(value);
    }
    sound_on = 1;
    for (int slot : {64, 255, 256, -1}) EXPECT_EQ(music_play("tone.mp3", slot, 0), 1) << slot;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(music_audio_state, 0);
    EXPECT_TRUE(slots_empty());
    EXPECT_FALSE(tree.exists("audio.raw"));
}

TEST_F(Music, AFailedAudioStartKeepsMusicOffForTheRun) {
    tree.write("DATA/aud/tone.ogg", ogg_tone(0.2, 440, 0.5f));
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_EQ(music_play("tone.mp3", 1, 0), 1);
    EXPECT_EQ(music_audio_state, 255);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    EXPECT_EQ(music_play("tone.mp3", 1, 0), 1);
    EXPECT_EQ(music_audio_state, 255);
    EXPECT_TRUE(slots_empty());
    EXPECT_FALSE(tree.exists("audio.raw"));
}

TEST_F(Music, AMissingFileStoresNoHandle) {
    EXPECT_EQ(music_play("nowhere.mp3", 3, 0), 1);
    EXPECT_EQ(music_audio_state, 1);  // the device opened all the same
    EXPECT_EQ(music_slots[3], nullptr);
}

TEST_F(Music, TheToneOfTheAudioFolderIsHeard) {
    tree.write("DATA/aud/tone.ogg", ogg_tone(1.0, 440, 0.5f));
    // A second request into the same slot replaces the first at once.
    ASSERT_EQ(music_play("tone.mp3", 1, 1), 0);
    _Mix_Music* first = music_slots[1];
    ASSERT_EQ(music_play("tone.mp3", 1, 0), 0);
    EXPECT_NE(music_slots[1], nullptr);
    EXPECT_NE(music_slots[1], first);
    EXPECT_EQ(music_audio_state, 1);

    EXPECT_GT(output_peak(1.0), 8000);  // the tone's amplitude is half of full scale
}

TEST_F(Music, TheShowsLoadingTuneIsHeard) {
    // The loading tune exactly as the data generator makes it, played as the show asks.
    const pcm_stereo tune = music_loading_tune();
    std::filesystem::create_directories(tree.path("DATA/aud"));
    ASSERT_EQ(music_ogg_write(tree.path("DATA/aud/tamaruske_time_trial.ogg"), tune, 0.3f), 0);
    ASSERT_EQ(music_play("tamaruske_time_trial.mp3", 1, 1), 0);
    // One whole round of the loop, wherever it had got to.
    EXPECT_GT(output_peak(double(tune.left.size()) / tune.rate), 1000);
}

TEST(MusicPath, TheTypeComesFromTheEndingAsTheMixerPicksIt) {
    const struct {
        const char* path;
        int type;
    } cases[] = {
        {"../DATA/aud/a.ogg", MUS_OGG},  {"A.OGG", MUS_OGG},   {"x.wav", MUS_WAV},     {"x.Mid", MUS_MID},
        {"x.midi", MUS_MID},             {"x.kar", MUS_MID},   {"x.flac", MUS_FLAC},   {"x.mp3", MUS_MP3},
        {"x.mpg", MUS_MP3},              {"x.MPEG", MUS_MP3},  {"x.mad", MUS_MP3},     {"x.ogg.txt", MUS_NONE},
        {"../DATA/aud/tone", MUS_NONE},  {"x.", MUS_NONE},     {"x.oggg", MUS_NONE},   {nullptr, MUS_NONE},
    };
    for (const auto& c : cases) EXPECT_EQ(music_type_of(c.path), c.type) << (c.path ? c.path : "null");
}

namespace {

// The descriptors this process holds open on files whose path starts with `prefix`. A
// descriptor's link in /proc/self/fd holds the file's path with every link resolved
// (/proc/<pid>/pagemap for /proc/self/pagemap), so the prefix is compared in that form.
int descriptors_on(const std::string& prefix) {
    std::error_code failed;
    const std::string resolved = std::filesystem::weakly_canonical(prefix, failed).string();
    if (failed || resolved.empty()) return -1;
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return -1;
    while (const dirent* entry = readdir(folder)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0 && std::string(target, static_cast<size_t>(length)).rfind(resolved, 0) == 0) ++count;
    }
    closedir(folder);
    return count;
}

}  // namespace

// The mixer's source reads no further than the length the file had when it opened,
// seeks only within [0, length], refuses writes, and its close closes the file.
TEST(MusicSource, ReadsAndSeeksWithinTheLengthAtTheOpen) {
    temp_tree tree;
    tree.write("tune.ogg", "0123456789");
    SDL_RWops* source = music_source_open(tree.path("tune.ogg").c_str());
    ASSERT_NE(source, nullptr);
    FILE* more = fopen(tree.path("tune.ogg").c_str(), "ab");
    ASSERT_NE(more, nullptr);
    fputs("appended after the open", more);
    fclose(more);

    char bytes[64] = {};
    EXPECT_EQ(SDL_RWseek(source, 0, RW_SEEK_END), 10);
    EXPECT_EQ(SDL_RWread(source, bytes, 1, sizeof bytes), 0);
    EXPECT_EQ(SDL_RWseek(source, 0, RW_SEEK_SET), 0);
    EXPECT_EQ(SDL_RWread(source, bytes, 1, sizeof bytes), 10);
    EXPECT_EQ(std::string(bytes, 10), "0123456789");
    // Objects: only whole ones count, and a read stops at the length.
    EXPECT_EQ(SDL_RWseek(source, 4, RW_SEEK_SET), 4);
    EXPECT_EQ(SDL_RWread(source, bytes, 2, 8), 3);
    EXPECT_EQ(std::string(bytes, 6), "456789");
    EXPECT_EQ(SDL_RWseek(source, -3, RW_SEEK_END), 7);
    EXPECT_EQ(SDL_RWread(source, bytes, 2, 2), 1);
    EXPECT_EQ(SDL_RWtell(source), 10);
    EXPECT_EQ(SDL_RWread(source, bytes, 0, 4), 0);
    // A seek outside [0, length] fails and leaves the position as it was.
    EXPECT_EQ(SDL_RWseek(source, 3, RW_SEEK_SET), 3);
    for (const auto& [offset, whence] : {std::pair<int, int>{11, RW_SEEK_SET}, {-1, RW_SEEK_SET}, {1, RW_SEEK_END},
                                         {-11, RW_SEEK_END}, {8, RW_SEEK_CUR}, {-4, RW_SEEK_CUR}, {0, 7}}) {
        EXPECT_EQ(SDL_RWseek(source, offset, whence), -1) << offset << " " << whence;
        EXPECT_EQ(SDL_RWtell(source), 3);
    }
    EXPECT_EQ(SDL_RWseek(source, 7, RW_SEEK_CUR), 10);
    EXPECT_EQ(SDL_RWwrite(source, "x", 1, 1), -1);
    EXPECT_EQ(descriptors_on(tree.path("tune.ogg")), 1);
    EXPECT_EQ(SDL_RWclose(source), 0);
    EXPECT_EQ(descriptors_on(tree.path("tune.ogg")), 0);
    EXPECT_EQ(file_read(tree.path("tune.ogg")), "0123456789appended after the open");

    // Only a regular data file opens.
    nonregular_files nonregular;
    ASSERT_TRUE(nonregular_files::lone_pipe(tree.path("lone.ogg")));
    ASSERT_TRUE(nonregular.pipe(tree.path("pipe.ogg")));
    for (const std::string& path : {tree.path("lone.ogg"), tree.path("pipe.ogg"), tree.root, tree.path("none.ogg"),
                                    std::string("/dev/zero")})
        EXPECT_EQ(music_source_open(path.c_str()), nullptr) << path;
}

// A seek within the length that the file itself refuses fails as well, and the source
// stays where it was: the mixer's next read gives the bytes from there. The refusal comes
// from a pipe put under the open file's descriptor for the seek. Going back is a seek as
// well, which the stream can make without the descriptor only to a place among the bytes
// it holds: a source that has read nothing yet is left at its length, with nothing more
// to read.
TEST(MusicSource, ASeekTheFileRefusesLeavesThePositionAsItWas) {
    const struct {
        const char* name;
        int read_before;  // bytes read before the seek
        int position;     // where the source is after it
    } cases[] = {
        {"after a read", 100, 100},
        {"before any read", 0, 3 * 65536},
    };
    temp_tree tree;
    std::string bytes(3 * 65536, '\0');
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7 + k / 256);
    tree.write("tune.ogg", bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_RWops* source = music_source_open(tree.path("tune.ogg").c_str());
        ASSERT_NE(source, nullptr);
        std::string got(128, '\0');
        ASSERT_EQ(SDL_RWseek(source, 0, RW_SEEK_SET), 0);
        ASSERT_EQ(SDL_RWread(source, &got[0], 1, c.read_before), c.read_before);
        got.resize(64);
        const int fd = fileno(static_cast<data_file*>(source->hidden.unknown.data1)->file);
        const int held = dup(fd);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(dup2(ends[0], fd), fd);
        EXPECT_EQ(SDL_RWseek(source, 2 * 65536, RW_SEEK_SET), -1);
        ASSERT_EQ(dup2(held, fd), fd);
        for (int end : {held, ends[0], ends[1]}) close(end);
        EXPECT_EQ(SDL_RWtell(source), c.position);

        const size_t left = bytes.size() - static_cast<size_t>(c.position);
        const size_t wanted = std::min(got.size(), left);
        EXPECT_EQ(SDL_RWread(source, &got[0], 1, static_cast<int>(got.size())), static_cast<int>(wanted));
        EXPECT_TRUE(got.compare(0, wanted, bytes, static_cast<size_t>(c.position), wanted) == 0);
        EXPECT_EQ(SDL_RWclose(source), 0);
    }
}

// Music is read from the very file that was checked, no further than its length then:
// an Ogg file's bytes play from a regular file, and read as nothing from a kernel file
// that holds the same bytes but reports no length; a pipe without a writer, the page
// map and the kernel log are refused at once. Every load, failed or replaced, gives its
// file back.
TEST_F(Music, KernelFilesAndPipesAreRefusedWithoutWaiting) {
    const std::string tone = ogg_tone(0.2, 440, 0.5f);
    tree.write("DATA/aud/tone.ogg", tone);
    kernel_file held_tone(tone);
    ASSERT_FALSE(held_tone.path.empty());
    ASSERT_TRUE(nonregular_files::link(tree.path("DATA/aud/kernel.ogg"), held_tone.path));
    ASSERT_TRUE(nonregular_files::lone_pipe(tree.path("DATA/aud/lone.ogg")));
    tree.write("DATA/aud/junk.ogg", "not music at all");
    tree.write("DATA/aud/junk.wav", "not music at all");
    std::vector<std::string> refused = {"kernel.ogg", "lone.ogg", "junk.ogg", "junk.wav", "/proc/self/pagemap"};
    if (kernel_log_openable())
        refused.push_back("/proc/kmsg");
    else
        std::printf("/proc/kmsg is not asked for: this test may not open it\n");

    ASSERT_EQ(music_play("tone.ogg", 2, 1), 0);
    _Mix_Music* playing = music_slots[2];
    const auto files_held = [&] {
        return descriptors_on(tree.path("DATA")) + descriptors_on("/proc/kmsg") + descriptors_on("/proc/self/pagemap") +
               descriptors_on(held_tone.path);
    };
    EXPECT_EQ(files_held(), 1);
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        {
            // Without the bound of the length, a load of one of these kernel files may
            // never end.
            const step_deadline deadline("the request for " + name);
            EXPECT_EQ(music_play(name.c_str(), 2, 0), 1);
        }
        // The slot keeps the music that plays.
        EXPECT_EQ(music_slots[2], playing);
        EXPECT_EQ(Mix_PlayingMusic(), 1);
        EXPECT_EQ(files_held(), 1);
    }
    // A replaced load gives its file back, and so does the end of the music.
    ASSERT_EQ(music_play("tone.ogg", 2, 1), 0);
    EXPECT_NE(music_slots[2], playing);
    EXPECT_EQ(files_held(), 1);
    music_close();
    EXPECT_EQ(files_held(), 0);
}
