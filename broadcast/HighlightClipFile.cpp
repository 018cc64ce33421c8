#include "broadcast/HighlightClipFile.h"

#include "broadcast/HighlightFormulas.h"
#include "broadcast/RecordingHealth.h"
#include "platform/LeftoverFiles.h"
#include "platform/RecordingProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>

namespace {

struct InputCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};

// Renames without ever replacing a file; false when the target exists or the rename failed.
bool RenameNew(const std::string &from, const std::string &to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // File systems without the flag: the name is checked first.
    return errno == EINVAL && !platform::PathExists(to) && std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

bool ClipPlays(const std::string &path)
{
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        return false;
    }
    const std::unique_ptr<AVFormatContext, InputCloser> input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0 || input->duration <= 0) {
        return false;
    }
    bool picture = false;
    bool sound = false;
    for (unsigned index = 0; index < input->nb_streams; ++index) {
        const AVCodecParameters *codec = input->streams[index]->codecpar;
        picture = picture || codec->codec_id == AV_CODEC_ID_H264;
        sound = sound || codec->codec_id == AV_CODEC_ID_AAC;
    }
    return picture && sound;
}

std::optional<std::string> SettleHighlight(const std::string &writingPath, const std::string &clipPath)
{
    if (ClipPlays(writingPath) && RenameNew(writingPath, clipPath)) {
        return std::nullopt;
    }
    std::error_code ignored;
    std::filesystem::remove(writingPath, ignored);
    const std::string folder = std::filesystem::path(clipPath).parent_path().string();
    const std::optional<uint64_t> free = platform::FreeBytes(folder);
    if (!free) {
        return "录制文件夹已不存在";
    }
    // The clip's size is not known here: a disk that has little room left has most likely cut it off.
    if (*free < LowDiskSpaceBytes * 8) {
        return "磁盘空间不足";
    }
    return "文件没有写完整";
}

int RemoveHighlightLeftovers(const std::string &folder)
{
    return platform::RemoveLeftoverFiles(folder, IsHighlightWritingName,
                                         "a highlight clip cut off while it was written");
}
