#include "broadcast/OutputRetirement.h"

#include "broadcast/Mp4Remux.h"
#include "broadcast/RecordingHealth.h"
#include "platform/DebugOutput.h"
#include "platform/Guarded.h"
#include "platform/RecordingProbe.h"

#include <QElapsedTimer>
#include <QThread>

#include <obs.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace {

// How long a stopped broadcast may take to end: one stopped while connecting waits for the attempt.
constexpr int StreamStopWaitMs = 15000;
// A stopped recording writes everything that was encoded, however long that takes on a loaded
// machine, as long as bytes keep coming; one that writes nothing for this long is stopped at once.
constexpr int RecordingStallMs = 10000;
constexpr int RetireStepMs = 20;
// libobs's muxer helper can hang at its own end after it was handed everything (seen with libobs
// 29's): one that has written nothing this long since its input was closed is ended.
constexpr int HelperEndWaitMs = 3000;
constexpr int HelperLookIntervalMs = 500;

// What a recording has written so far: what libobs handed its muxer and what is in the file.
uint64_t RecordingProgress(obs_output_t *output, const std::string &path)
{
    return obs_output_get_total_bytes(output) + platform::FileSize(path).value_or(0);
}

} // namespace

OutputRetirement::OutputRetirement()
    : streams(new QThreadPool), recordings(new QThreadPool), cancel(std::make_shared<std::atomic_bool>(false))
{
    // A connection attempt can hold its thread for half a minute; the others must not queue behind it.
    streams->setMaxThreadCount(4);
    streams->setObjectName(QStringLiteral("StreamRetirement"));
    recordings->setMaxThreadCount(4);
    recordings->setObjectName(QStringLiteral("RecordingRetirement"));
}

OutputRetirement::~OutputRetirement()
{
    if (!leftToProcessEnd) {
        delete streams;
        delete recordings;
    }
}

void OutputRetirement::Retire(BroadcastOutputs::Role role, std::function<void(const std::atomic_bool &)> job)
{
    QThreadPool *pool = role == BroadcastOutputs::Role::Recording ? recordings : streams;
    pool->start(
        [job = std::move(job), cancel = cancel] { platform::Guarded("a stopped output", [&] { job(*cancel); }); });
}

bool OutputRetirement::WaitForStreams(int timeoutMs)
{
    return streams->waitForDone(timeoutMs);
}

bool OutputRetirement::WaitForRecordings(int timeoutMs)
{
    return recordings->waitForDone(timeoutMs);
}

bool OutputRetirement::Done(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    const bool streamsDone = WaitForStreams(timeoutMs);
    return WaitForRecordings(std::max<int>(0, timeoutMs - static_cast<int>(waited.elapsed()))) && streamsDone;
}

void OutputRetirement::LeaveToProcessEnd()
{
    // A thread still ending an output holds its pool; both stay until the process ends.
    Cancel();
    leftToProcessEnd = true;
}

RecordingDrain DrainRecording(obs_output_t *output, bool alreadyStopped, const std::string &path,
                              const std::string &muxerPath, const std::atomic_bool &cancel)
{
    RecordingDrain drain;
    // On a loaded machine the encoder can be a minute behind. It is waited for as long as it makes
    // progress.
    if (!alreadyStopped) {
        obs_output_stop(output);
    }
    uint64_t progress = RecordingProgress(output, path);
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QElapsedTimer sinceHelperLook;
    sinceHelperLook.start();
    while (obs_output_active(output)) {
        QThread::msleep(RetireStepMs);
        const uint64_t now = RecordingProgress(output, path);
        if (now != progress) {
            progress = now;
            sinceProgress.restart();
        }
        // libobs waits for a helper that has all it will get: one that hangs at its end keeps the
        // output (and the encoders it holds) for ever, so it is ended. Its last fragment may be
        // missing then.
        if (!drain.helperEnded && sinceProgress.elapsed() >= HelperEndWaitMs &&
            sinceHelperLook.elapsed() >= HelperLookIntervalMs) {
            sinceHelperLook.restart();
            const std::optional<pid_t> helper = platform::FindHelperProcess("obs-ffmpeg-mux", muxerPath);
            if (helper && platform::HelperInputClosed(*helper)) {
                platform::WriteDebugLine("the recording's muxer hangs at its end; it is ended: " + path);
                kill(*helper, SIGKILL);
                drain.helperEnded = true;
                sinceProgress.restart();
                continue;
            }
        }
        const bool stalled = sinceProgress.elapsed() >= RecordingStallMs;
        if (!drain.cutShort && (stalled || cancel.load())) {
            platform::WriteDebugLine(stalled ? "the recording made no progress while stopping; stopped at once: " + path
                                             : "the program ends; the recording is stopped at once: " + path);
            obs_output_force_stop(output);
            drain.cutShort = true;
            sinceProgress.restart();
        } else if (drain.cutShort && stalled) {
            platform::WriteDebugLine("the recording's muxer does not end; released as it is: " + path);
            break;
        }
    }
    drain.ended = !obs_output_active(output);
    return drain;
}

bool EndBroadcastOutput(obs_output_t *output, bool alreadyStopped)
{
    if (!alreadyStopped) {
        obs_output_force_stop(output);
    }
    QElapsedTimer waited;
    waited.start();
    while (obs_output_active(output) && waited.elapsed() < StreamStopWaitMs) {
        QThread::msleep(RetireStepMs);
    }
    return !obs_output_active(output);
}

RecordingOutcome SettleRecording(const std::string &path, const RecordingDrain &drain, const std::atomic_bool &cancel)
{
    using End = BroadcastOutputs::RecordingEnd;
    // libobs reports a muxer that failed while writing the end (a full disk, a folder removed
    // meanwhile) as a normal stop: the file says what happened.
    if (std::optional<std::string> reason = RecordingFailureReason(ProbeRecordingFile(path))) {
        return {End::Failed, std::move(reason)};
    }
    RemoveRewriteLeftovers(std::filesystem::path(path).parent_path().string());
    if (drain.cutShort || !drain.ended) {
        return {End::CutShort, std::nullopt};
    }
    // A helper that hung at its end was handed everything: the file is rewritten as after a normal
    // stop, and said to have perhaps lost its last writes.
    const bool rewritten = RemuxToPlainMp4(path, cancel);
    if (drain.helperEnded) {
        return {rewritten ? End::TailMissing : End::CutShort, std::nullopt};
    }
    return {rewritten ? End::Plain : End::Fragmented, std::nullopt};
}
