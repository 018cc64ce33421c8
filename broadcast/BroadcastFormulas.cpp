/*
 * Pure string helpers for a broadcast: they split a push address, find the server's port, and
 * build the paths of recordings. They keep no state and touch no files themselves; whether a path
 * is taken is asked through the caller's predicate. The second picture's path is derived from the
 * finished path of the first, so that one has to be settled beforehand.
 */
#include "broadcast/BroadcastFormulas.h"

#include <algorithm>
#include <cstdio>
#include <utility>

std::optional<PushTarget> SplitPushAddress(const std::string &pushUrl)
{
    const auto slash = pushUrl.rfind('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    return PushTarget{pushUrl.substr(0, slash), pushUrl.substr(slash + 1)};
}

uint16_t PushServerPort(const std::string &server)
{
    uint16_t fallback = 0;
    std::string rest;
    for (const auto &[scheme, port] : {std::pair<const char *, uint16_t>{"rtmp://", 1935}, {"rtmps://", 443}}) {
        if (server.rfind(scheme, 0) == 0) {
            fallback = port;
            rest = server.substr(std::string(scheme).size());
        }
    }
    // Zero means neither scheme matched; the comparison is case-sensitive.
    if (fallback == 0) {
        return 0;
    }
    const std::string authority = rest.substr(0, rest.find('/'));
    // After a bracketed IPv6 host, or the one colon of a name or IPv4 address.
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    // In "[::1]" the last colon lies inside the brackets, and a bare "::1" has several, so neither
    // names a port; "[::1]:1936" does.
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket) ||
        (bracket == std::string::npos && authority.find(':') != colon)) {
        return fallback;
    }
    const std::string digits = authority.substr(colon + 1);
    // At most five digits reach std::stoul, so it can neither throw nor overflow; 70000 still
    // passes here and falls back below.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return fallback;
    }
    const unsigned long port = std::stoul(digits);
    return port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : fallback;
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
    // Ends only once exists returns false; nothing is created, so the name is not reserved.
    for (int number = 2;; ++number) {
        std::string candidate = stem + " (" + std::to_string(number) + ").mp4";
        if (!exists(candidate)) {
            return candidate;
        }
    }
}

std::string SecondShapeRecordingPath(const std::string &recordingPath, const std::string &mark)
{
    const std::string extension = ".mp4";
    std::string stem = recordingPath;
    if (stem.size() >= extension.size() &&
        stem.compare(stem.size() - extension.size(), extension.size(), extension) == 0) {
        stem.resize(stem.size() - extension.size());
    }
    // A " (n)" that keeps the recording unique stays last.
    std::string count;
    // More than three characters means at least one digit between the parentheses: "x (2).mp4"
    // with mark "v" becomes "x_v (2).mp4", while "x ().mp4" becomes "x ()_v.mp4".
    if (const size_t open = stem.rfind(" ("); open != std::string::npos && stem.back() == ')' &&
                                              stem.size() - open > 3 &&
                                              std::all_of(stem.begin() + static_cast<long>(open) + 2, stem.end() - 1,
                                                          [](char c) { return c >= '0' && c <= '9'; })) {
        count = stem.substr(open);
        stem.resize(open);
    }
    return stem + "_" + mark + count + extension;
}
