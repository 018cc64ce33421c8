#include "broadcast/BroadcastFormulas.h"

#include <cstdio>

std::optional<PushTarget> SplitPushAddress(const std::string &pushUrl)
{
    const auto slash = pushUrl.rfind('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    return PushTarget{pushUrl.substr(0, slash), pushUrl.substr(slash + 1)};
}

std::string RecordingFileName(const std::string &folder, const std::tm &utc)
{
    char name[96];
    std::snprintf(name, sizeof name, "维斯克视频_%d_%2d_%2d_%2d_%2d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min);
    return folder + "/" + name + ".mp4";
}

std::string UniqueRecordingPath(const std::string &folder, const std::tm &utc,
                                const std::function<bool(const std::string &)> &exists)
{
    std::string path = RecordingFileName(folder, utc);
    if (!exists(path)) {
        return path;
    }
    const std::string stem = path.substr(0, path.size() - 4);
    for (int number = 2;; ++number) {
        std::string candidate = stem + " (" + std::to_string(number) + ").mp4";
        if (!exists(candidate)) {
            return candidate;
        }
    }
}
