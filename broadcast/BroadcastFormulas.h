#pragma once

#include "broadcast/StreamingConfiguration.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

// Pure computations of the broadcast engine.

struct Point2 {
    float x = 0;
    float y = 0;
    bool operator==(const Point2 &) const = default;
};

// Where the watermark goes for a corner (0 top left, 1 top right, 2 bottom right, 3 bottom
// left); any other value puts it at (0, 0).
Point2 WatermarkPosition(const StreamingConfiguration &preset, uint8_t corner);

struct PushTarget {
    std::string server;
    std::string key;
};

// The push address split at its last "/"; nothing when it has none (it cannot be used then).
std::optional<PushTarget> SplitPushAddress(const std::string &pushUrl);

// "<folder>/维斯克视频_<year>_<mm>_<dd>_<hh>_<mi>.mp4" from the UTC time, the four fields after the
// year padded with blanks to two characters.
std::string RecordingFileName(const std::string &folder, const std::tm &utc);

// The recording's path; when the minute's name is taken, " (2)", " (3)" … go before ".mp4" so an
// earlier recording is never overwritten.
std::string UniqueRecordingPath(const std::string &folder, const std::tm &utc,
                                const std::function<bool(const std::string &)> &exists);
