#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

// Pure computations of the highlight clips (高光回放): the buffer's length and bound, and the clips'
// names.

inline constexpr int HighlightMinimumSeconds = 15;
inline constexpr int HighlightMaximumSeconds = 120;
inline constexpr int HighlightDefaultSeconds = 60;

// The length the streamer chose, within 15 … 120 s.
int HighlightSecondsWithin(int seconds);

// What the buffer keeps: one second more than the clip's length. It drops whole groups of pictures
// (a keyframe every two seconds), so a clip starts within a second of its length.
int HighlightBufferSeconds(int clipSeconds);

// The bound of the buffer's memory in MiB: the buffer's seconds at the preset's video and the
// audio's bitrate, a quarter more for the encoder's peaks. The buffer drops its oldest pictures
// beyond it, so a lowered bitrate (the network congested) never makes it larger.
int HighlightBufferMegabytes(uint32_t videoKbps, uint32_t audioKbps, int clipSeconds);

// "<folder>/维斯克视频_<year>_<mm>_<dd>_<hh>_<mi>_高光.mp4", named like the recordings with a mark;
// " (2)", " (3)" … go before ".mp4" while the name is taken.
std::string UniqueHighlightPath(const std::string &folder, const std::tm &utc,
                                const std::function<bool(const std::string &)> &exists);

// Where a clip is written before it has been checked: a hidden file beside it, ".<name>". A clip's
// own name only ever holds a whole clip.
std::string HighlightWritingPath(const std::string &clipPath);

// Whether a file name is such a copy left by an earlier end of the program.
bool IsHighlightWritingName(const std::string &fileName);
