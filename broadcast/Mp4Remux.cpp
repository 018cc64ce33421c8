/*
 * Rewrites a finished recording as a plain MP4 by copying its packets, without decoding or
 * encoding them. The copy grows in a temporary file beside the recording and takes its place only
 * when it is complete and synced, so any failure or a cancel leaves the recording as it was. The
 * suffix ties the two entry points together: what an interrupted rewrite leaves behind is found by
 * it later.
 */
#include "broadcast/Mp4Remux.h"

#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/LeftoverFiles.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

constexpr const char *RewriteSuffix = ".remuxing";

struct InputCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct OutputCloser {
    void operator()(AVFormatContext *context) const
    {
        // avformat_free_context does not close the file, so that comes first. After a successful
        // copy pb is already null and this is skipped.
        if (context->pb != nullptr) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};
struct PacketFree {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};

bool Copy(const std::string &source, const std::string &target, const std::atomic_bool &cancel)
{
    AVFormatContext *rawInput = nullptr;
    if (avformat_open_input(&rawInput, source.c_str(), nullptr, nullptr) < 0) {
        return false;
    }
    const std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        return false;
    }
    AVFormatContext *rawOutput = nullptr;
    if (avformat_alloc_output_context2(&rawOutput, nullptr, "mp4", target.c_str()) < 0) {
        return false;
    }
    const std::unique_ptr<AVFormatContext, OutputCloser> output(rawOutput);
    for (unsigned index = 0; index < input->nb_streams; ++index) {
        AVStream *stream = avformat_new_stream(output.get(), nullptr);
        if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, input->streams[index]->codecpar) < 0) {
            return false;
        }
        // The tag belongs to the source container; 0 lets the MP4 muxer pick its own.
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[index]->time_base;
    }
    if (avio_open(&output->pb, target.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(output.get(), nullptr) < 0) {
        return false;
    }
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (cancel.load()) {
            return false;
        }
        const unsigned index = static_cast<unsigned>(packet->stream_index);
        // Writing the header may change a stream's time base, so the output's is read afterwards:
        // 90000 in 1/90000 s becomes 1000 in 1/1000 s.
        av_packet_rescale_ts(packet.get(), input->streams[index]->time_base, output->streams[index]->time_base);
        // The byte position was that of the source file; -1 means unknown.
        packet->pos = -1;
        if (av_interleaved_write_frame(output.get(), packet.get()) < 0) {
            return false;
        }
    }
    // Closing flushes what is still buffered, so a full disk may show only here.
    return av_write_trailer(output.get()) == 0 && avio_closep(&output->pb) == 0;
}

} // namespace

bool RemuxToPlainMp4(const std::string &path, const std::atomic_bool &cancel)
{
    const std::string temporary = path + RewriteSuffix;
    const platform::FileBeingWritten running(temporary);
    // The order matters: the copy is synced before it replaces the recording, and each step runs
    // only if the one before it succeeded.
    if (!Copy(path, temporary, cancel) || !platform::SyncFile(temporary) ||
        !platform::CommitTemporaryFile(temporary, path)) {
        std::remove(temporary.c_str());
        platform::WriteDebugLine("recording kept as fragmented MP4 (not rewritten): " + path);
        return false;
    }
    return true;
}

int RemoveRewriteLeftovers(const std::string &folder)
{
    const std::string suffix = RewriteSuffix;
    return platform::RemoveLeftoverFiles(
        folder,
        [&suffix](const std::string &name) {
            // The name must be longer than the suffix, so a file called just ".remuxing" is left
            // alone.
            return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        },
        "the rest of an interrupted rewrite");
}
