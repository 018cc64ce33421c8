#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

// What the program can see of a running recording from outside libobs, which does not report a
// muxer that died on a full disk.
struct RecordingCheck {
    std::optional<uint64_t> freeBytes; // of the recording folder's file system; none: folder gone
    bool fileExists = true;
    bool muxerRunning = true;
    pid_t muxer = 0; // the muxer helper's process, when it was found
};

// Below this a recording cannot go on (a full tmpfs shows a few pages at most).
constexpr uint64_t LowDiskSpaceBytes = uint64_t{1024} * 1024;

// Why recordings cannot go into the folder, for the streamer; nothing when they can. A missing
// folder is made.
std::optional<std::string> RecordingFolderProblem(const std::string &folder);

// Why the recording cannot go on, for the status line; nothing while it can.
std::optional<std::string> RecordingFailureReason(const RecordingCheck &check);

// Looks at the recording folder and the file only (for a recording whose muxer has ended).
RecordingCheck ProbeRecordingFile(const std::string &path);

// Looks at the recording folder, the file and libobs's muxer helper, started for the file as
// muxerPath names it (the process found by the last look first).
RecordingCheck ProbeRecording(const std::string &path, const std::string &muxerPath, pid_t knownMuxer = 0);
