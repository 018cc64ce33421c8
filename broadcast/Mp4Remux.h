#pragma once

#include <atomic>
#include <string>

// A recording is written as fragmented MP4, so that whatever ends the program (a power loss
// included) leaves a file that plays up to its last fragment. After a normal stop it is copied,
// packet for packet, into an ordinary MP4 (one index, duration in its header) under the same name.
// False leaves the fragmented file as it was: it plays all the same.
// The copy is written beside the recording as "<name>.remuxing" and renamed over it when complete.
bool RemuxToPlainMp4(const std::string &path, const std::atomic_bool &cancel);

// Removes what rewrites cut off by the end of the process left in the folder: "*.remuxing" files
// that no rewrite of this process is writing now. The recordings themselves are never touched.
// Returns how many were removed.
int RemoveRewriteLeftovers(const std::string &folder);

// The muxer settings that make libobs's muxer helper write fragments of at most about a second.
inline constexpr const char *FragmentedMp4MuxerSettings =
    "movflags=frag_keyframe+empty_moov+default_base_moof frag_duration=1000000";
