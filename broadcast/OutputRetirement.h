#pragma once

#include "broadcast/BroadcastOutputs.h"

#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using obs_output_t = struct obs_output;

// Where stopped outputs end: each on a thread of a pool of its own kind (the program waits for a
// recording to be written, never for a connection attempt), so the GUI thread never waits for
// libobs to let an output go. The steps are plain functions, the pools a small class.
class OutputRetirement {
public:
    OutputRetirement();
    ~OutputRetirement();
    OutputRetirement(const OutputRetirement &) = delete;
    OutputRetirement &operator=(const OutputRetirement &) = delete;

    // Runs the job on the pool of the role (exceptions are stopped and logged).
    void Retire(BroadcastOutputs::Role role, std::function<void(const std::atomic_bool &cancel)> job);
    bool WaitForStreams(int timeoutMs);
    bool WaitForRecordings(int timeoutMs);
    // The program ends: recordings still writing are stopped at once and rewrites cancelled.
    void Cancel() { cancel->store(true); }
    // Both pools are done, or were given up on (they are then left to the end of the process).
    bool Done(int timeoutMs);
    void LeaveToProcessEnd();

private:
    QThreadPool *streams;
    QThreadPool *recordings;
    std::shared_ptr<std::atomic_bool> cancel;
    bool leftToProcessEnd = false;
};

// How a stopped recording's output ended its drain.
struct RecordingDrain {
    bool ended = false;       // libobs let the output go
    bool cutShort = false;    // it made no progress, or the program ended: stopped at once
    bool helperEnded = false; // its muxer helper had everything but hung at its end and was ended
};

// A stopped recording writes everything that was encoded before the stop, however long that takes
// on a loaded machine, for as long as it makes progress; then it is stopped at once, and released
// as it is if its muxer still does not end. path: the file; muxerPath: the same as the muxer
// helper names it.
RecordingDrain DrainRecording(obs_output_t *output, bool alreadyStopped, const std::string &path,
                              const std::string &muxerPath, const std::atomic_bool &cancel);
// A broadcast ends at once instead of draining to a server it is leaving; one stopped while
// connecting waits for the attempt, 15 s at most. Whether libobs let it go.
bool EndBroadcastOutput(obs_output_t *output, bool alreadyStopped);

// What became of a drained recording's file once its output was released: a muxer that failed
// while writing its end (a full disk, a folder removed) with its reason, one cut short as it is, and
// the others rewritten as ordinary MP4s.
struct RecordingOutcome {
    BroadcastOutputs::RecordingEnd end = BroadcastOutputs::RecordingEnd::Plain;
    std::optional<std::string> failure;
};
RecordingOutcome SettleRecording(const std::string &path, const RecordingDrain &drain, const std::atomic_bool &cancel);
