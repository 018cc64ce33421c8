/*
 * Works on numbers and strings alone; whether a name is taken is asked through a function the
 * caller passes in. The memory bound builds on the clamped length plus its extra second.
 * UniqueHighlightPath writes the mark that IsHighlightWritingName later looks for behind the
 * hidden dot, so the two must change together.
 */
#include "broadcast/HighlightFormulas.h"

#include "broadcast/BroadcastFormulas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *HighlightMark = "_高光";
constexpr const char *RecordingPrefix = "维斯克视频_";

bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

int HighlightSecondsWithin(int seconds)
{
    return std::clamp(seconds, HighlightMinimumSeconds, HighlightMaximumSeconds);
}

int HighlightBufferSeconds(int clipSeconds)
{
    return HighlightSecondsWithin(clipSeconds) + 1;
}

int HighlightBufferMegabytes(uint32_t videoKbps, uint32_t audioKbps, int clipSeconds)
{
    // At 6000 and 160 kbps a 60 s clip gives 770,000 bytes a second, times 61 s, times 1.25:
    // 58,712,500 bytes or 55.99 MiB, rounded up to 56.
    const double bytes =
        (static_cast<double>(videoKbps) + audioKbps) * 1000.0 / 8.0 * HighlightBufferSeconds(clipSeconds) * 1.25;
    return std::max(1, static_cast<int>(std::ceil(bytes / (1024.0 * 1024.0))));
}

std::string UniqueHighlightPath(const std::string &folder, const std::tm &utc,
                                const std::function<bool(const std::string &)> &exists)
{
    const std::string recording = RecordingFileName(folder, utc);
    // Four characters come off for ".mp4", so that the mark lands before the extension.
    const std::string stem = recording.substr(0, recording.size() - 4) + HighlightMark;
    std::string path = stem + ".mp4";
    for (int number = 2; exists(path); ++number) {
        path = stem + " (" + std::to_string(number) + ").mp4";
    }
    return path;
}

std::string HighlightWritingPath(const std::string &clipPath)
{
    const size_t slash = clipPath.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    return clipPath.substr(0, name) + "." + clipPath.substr(name);
}

bool IsHighlightWritingName(const std::string &fileName)
{
    const std::string prefix = std::string(".") + RecordingPrefix;
    if (fileName.rfind(prefix, 0) != 0 || !EndsWith(fileName, ".mp4")) {
        return false;
    }
    const std::string stem = fileName.substr(0, fileName.size() - 4);
    if (EndsWith(stem, HighlightMark)) {
        return true;
    }
    // "… (n)"
    const size_t open = stem.rfind(" (");
    // "…_高光 (2)" passes; what stands between the brackets is not looked at.
    return open != std::string::npos && EndsWith(stem.substr(0, open), HighlightMark) && stem.back() == ')';
}
