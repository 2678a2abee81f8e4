// Ogg Vorbis and MP3 encoding of the synthesized music, and the files of the show.
#include "tools/music_writer.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Writes the page header and then its body, and returns true only when both are written in full,
// so a short write anywhere counts as a failure.
bool page_write(FILE* file, const ogg_page& page) {
    return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), file) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), file) ==
               static_cast<size_t>(page.body_len);
}

// Moves every finished packet into the stream and every full page into the file.
bool packets_drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, FILE* file) {
    // Each result is combined as page_write(...) && ok, so the write always runs first: after a
    // failed page the later pages are still written, and the failure is still returned at the end.
    bool ok = true;
    ogg_packet packet;
    ogg_page page;
    // blockout returns 1 while a block of buffered audio is ready. Each block goes through
    // analysis and the bitrate stage, and flushpacket can then give zero or more packets. pageout
    // hands out only full pages; the rest stays in the stream until a flush.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page)) ok = page_write(file, page) && ok;
        }
    }
    return ok;
}

}  // namespace

int music_ogg_write(const std::string& path, const pcm_stereo& pcm, float quality) {
    // Both channels must be non-empty and of equal length. Otherwise -1 comes back before the
    // encoder is set up or a file is created.
    if (pcm.left.size() != pcm.right.size() || pcm.left.empty()) return -1;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, pcm.rate, quality) != 0) {
        vorbis_info_clear(&info);
        return -1;
    }
    // The file is opened only after the encoder accepted the rate and quality, so a rejected
    // setting leaves no file behind.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        vorbis_info_clear(&info);
        return -1;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "make_data_tree");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5A6F6C6B);

    ogg_packet header, header_comment, header_code;
    // The three header packets go in first and in this order. Flushing puts them on pages of their
    // own before any audio page.
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    bool ok = true;
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) ok = page_write(file, page) && ok;

    const size_t total = pcm.left.size();
    const size_t chunk = 4096;
    // Frames are copied in chunks of up to 4096 into the encoder's per-channel buffers. For
    // example, 10000 frames give chunks of 4096, 4096 and 1808.
    for (size_t at = 0; at < total; at += chunk) {
        const size_t n = total - at < chunk ? total - at : chunk;
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i) {
            buffer[0][i] = pcm.left[at + i];
            buffer[1][i] = pcm.right[at + i];
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        ok = packets_drain(dsp, block, stream, file) && ok;
    }
    // Writing 0 frames marks the end of the input, so the last partial block is analysed. The
    // final flush writes the last, partly filled page.
    vorbis_analysis_wrote(&dsp, 0);
    ok = packets_drain(dsp, block, stream, file) && ok;
    while (ogg_stream_flush(&stream, &page)) ok = page_write(file, page) && ok;

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // The fclose result is counted because buffered bytes can still fail to reach the disk when
    // the file is closed.
    ok = std::fclose(file) == 0 && ok;
    return ok ? 0 : -1;
}

int music_mp3_write(const std::string& path, const pcm_stereo& pcm, int kilobits) {
    if (pcm.left.size() != pcm.right.size() || pcm.left.empty()) return -1;
    lame_global_flags* flags = lame_init();
    if (!flags) return -1;
    // The input and output rates are equal, so no resampling happens. The bit rate is constant at
    // the given kilobits, with joint stereo and quality level 5.
    lame_set_in_samplerate(flags, pcm.rate);
    lame_set_out_samplerate(flags, pcm.rate);
    lame_set_num_channels(flags, 2);
    lame_set_mode(flags, JOINT_STEREO);
    lame_set_VBR(flags, vbr_off);
    lame_set_brate(flags, kilobits);
    lame_set_quality(flags, 5);
    // No tags and no information frame: the first bytes are a frame of music. At a
    // constant bit rate the length follows from the file size, and GStreamer's decoder
    // (which plays the file for MCI under wine) stumbles over an information frame,
    // which decodes to no samples.
    lame_set_write_id3tag_automatic(flags, 0);
    lame_set_bWriteVbrTag(flags, 0);
    // A negative result means the settings were refused, for example an unsupported bit rate. The
    // encoder is then closed and no file is created.
    if (lame_init_params(flags) < 0) {
        lame_close(flags);
        return -1;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        lame_close(flags);
        return -1;
    }
    // With 8192 samples a call, the output buffer holds 8192 + 2048 + 7200 = 17440 bytes, and it
    // is reused for the flush.
    const size_t chunk = 8192;
    // The encoder's own bound for one call: 1.25 bytes per sample plus 7200.
    std::vector<unsigned char> out(chunk + chunk / 4 + 7200);
    bool ok = true;
    const size_t total = pcm.left.size();
    // Unlike the Ogg writer, this loop stops at the first failed chunk, and the flush below is
    // then skipped. got counts bytes, and a negative value is an encoder error.
    for (size_t at = 0; at < total && ok; at += chunk) {
        const size_t n = total - at < chunk ? total - at : chunk;
        const int got = lame_encode_buffer_ieee_float(flags, &pcm.left[at], &pcm.right[at], static_cast<int>(n),
                                                      out.data(), static_cast<int>(out.size()));
        ok = got >= 0 && std::fwrite(out.data(), 1, static_cast<size_t>(got), file) == static_cast<size_t>(got);
    }
    if (ok) {
        const int got = lame_encode_flush(flags, out.data(), static_cast<int>(out.size()));
        ok = got >= 0 && std::fwrite(out.data(), 1, static_cast<size_t>(got), file) == static_cast<size_t>(got);
    }
    lame_close(flags);
    ok = std::fclose(file) == 0 && ok;
    return ok ? 0 : -1;
}

int music_tracks_write(const std::string& folder) {
    struct track {
        const char* name;
        pcm_stereo (*make)();
        // Each result starts at -1 and is set only by that track's own thread. All threads are
        // joined before the results are read, so no lock is needed.
        int result;
    } tracks[] = {
        {"tamaruske_time_trial", music_loading_tune, -1},
        {"zolk_zorezuda", music_show_piece, -1},
        {"zolk_zorezuda_a", music_closing_piece, -1},
    };
    std::thread workers[3];
    for (int i = 0; i < 3; ++i) {
        track* t = &tracks[i];
        // The track pointer is captured by value. folder is captured by reference, which stays
        // valid because every thread is joined before the function returns.
        workers[i] = std::thread([t, &folder] {
            const pcm_stereo pcm = t->make();
            const std::string base = folder + "/" + t->name;
            const int ogg = music_ogg_write(base + ".ogg", pcm, 0.3f);
            const int mp3 = music_mp3_write(base + ".mp3", pcm, 64);
            t->result = ogg == 0 && mp3 == 0 ? 0 : -1;
        });
    }
    int failures = 0;
    for (int i = 0; i < 3; ++i) {
        workers[i].join();
        if (tracks[i].result != 0) ++failures;
    }
    // The function returns -1 if any piece failed in either format.
    return failures ? -1 : 0;
}
