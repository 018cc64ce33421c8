#pragma once

#include <optional>
#include <string>

// A highlight clip on disk. libobs's clip muxer reports a clip as saved even when its helper could
// not write it (a full disk): each clip is written under a hidden name beside its own, opened as a
// player opens it, and given its name only when it plays.

// Whether the file plays: an H.264 picture, AAC sound and a duration.
bool ClipPlays(const std::string &path);

// The clip written at writingPath becomes clipPath when it plays (never over another file);
// otherwise the copy is removed. The reason for the streamer when it failed.
std::optional<std::string> SettleHighlight(const std::string &writingPath, const std::string &clipPath);

// Removes the hidden copies an earlier end of the program left in the folder (killed while a clip
// was written); clips and recordings are never touched. How many were removed.
int RemoveHighlightLeftovers(const std::string &folder);
