#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

// Pure computations of the broadcast: the push address and the recording's name.

struct PushTarget {
    std::string server;
    std::string key;
};

// The push address split at its last "/"; nothing when it has none (it cannot be used then).
std::optional<PushTarget> SplitPushAddress(const std::string &pushUrl);

// The TCP port of an RTMP server address ("rtmp://host:port/app"): the one written, else 1935 for
// rtmp and 443 for rtmps; 0 for an address that is neither.
uint16_t PushServerPort(const std::string &server);

// "<folder>/维斯克视频_<year>_<mm>_<dd>_<hh>_<mi>.mp4" from the UTC time, the four fields after the
// year padded with blanks to two characters.
std::string RecordingFileName(const std::string &folder, const std::tm &utc);

// The recording's path; when the minute's name is taken, " (2)", " (3)" … go before ".mp4" so an
// earlier recording is never overwritten.
std::string UniqueRecordingPath(const std::string &folder, const std::tm &utc,
                                const std::function<bool(const std::string &)> &exists);

// 横竖同播's second picture's file beside a recording: its name with "_<mark>" before the " (n)"
// and ".mp4", as the clips are marked ("…_23_59_竖屏 (2).mp4"); unique as its recording is.
std::string SecondShapeRecordingPath(const std::string &recordingPath, const std::string &mark);
