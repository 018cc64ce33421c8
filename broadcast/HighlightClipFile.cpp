#include "broadcast/HighlightClipFile.h"

#include "broadcast/HighlightFormulas.h"
#include "broadcast/RecordingHealth.h"
#include "platform/DebugOutput.h"
#include "platform/RecordingProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>

namespace {

std::mutex writingMutex;
std::set<std::string> writingNow;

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

HighlightWriting::HighlightWriting(std::string writingPath) : path(std::move(writingPath))
{
    std::lock_guard lock(writingMutex);
    writingNow.insert(path);
}

HighlightWriting::~HighlightWriting()
{
    std::lock_guard lock(writingMutex);
    writingNow.erase(path);
}

int RemoveHighlightLeftovers(const std::string &folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    int removed = 0;
    std::error_code ignored;
    // Stepped with an error code: a folder removed meanwhile ends the walk instead of throwing.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry &entry = *entries;
        if (!IsHighlightWritingName(entry.path().filename().string()) || !entry.is_regular_file(ignored)) {
            continue;
        }
        {
            std::lock_guard lock(writingMutex);
            if (writingNow.count(entry.path().string()) != 0) {
                continue;
            }
        }
        if (fs::remove(entry.path(), ignored)) {
            platform::WriteDebugLine("removed a highlight clip cut off while it was written: " + entry.path().string());
            ++removed;
        }
    }
    return removed;
}
