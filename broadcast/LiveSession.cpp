/*
 * Turns button presses and the outputs' reports into one state, and tells the platform of a
 * broadcast's start and end. Platform calls go to a pool with a single thread; their answers come
 * back to GoLiveAnswered or to the end of CloseRoom. Starting, stopping and a broadcast that
 * breaks off each raise the attempt number, so that an answer to an earlier attempt changes
 * nothing. A flag remembers whether the broadcast began the recording, which decides whether
 * stopping the broadcast stops the recording too.
 */
#include "broadcast/LiveSession.h"

#include "broadcast/BroadcastFormulas.h"
#include "broadcast/HighlightClipFile.h"
#include "broadcast/HighlightFormulas.h"
#include "broadcast/Mp4Remux.h"
#include "broadcast/RecordingHealth.h"
#include "platform/DebugOutput.h"
#include "platform/RunInBackground.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThreadPool>

#include <VeskUai/VeskUai.h>
#include <algorithm>
#include <ctime>

namespace {

// How long the session's destructor waits for platform calls still running.
constexpr int DestructionWaitMs = 3000;
// How long a recording stopped at once at exit may take to close its file.
constexpr int AbandonWaitMs = 2000;

const char *StateName(LiveSession::State state)
{
    switch (state) {
    case LiveSession::State::OffAir:
        return "off air";
    case LiveSession::State::Connecting:
        return "connecting";
    case LiveSession::State::Live:
        return "live";
    case LiveSession::State::Reconnecting:
        return "reconnecting";
    case LiveSession::State::Stopping:
        return "stopping";
    }
    return "?";
}

} // namespace

// What the platform answered to the go-live calls.
struct LiveSession::GoLive {
    // NoAddress is the starting value, so the worker can return early without setting anything
    // when the platform gives no address.
    enum class Outcome { NoAddress, BadAddress, Ready };
    Outcome outcome = Outcome::NoAddress;
    std::string pushUrl;
};

LiveSession::LiveSession(IVeskUaiSession *session, BroadcastOutputs *outputs, Surroundings surroundings,
                         QObject *parent)
    : QObject(parent), session(session), outputs(outputs), surroundings(std::move(surroundings)),
      platformCalls(new QThreadPool)
{
    // As a child the outputs are deleted by QObject's destructor, after the body of the session's
    // own destructor has run.
    outputs->setParent(this);
    // One thread makes the pool a queue: a CloseLive or Logout asked for later cannot overtake a
    // StartLive still running.
    platformCalls->setMaxThreadCount(1);
    platformCalls->setObjectName(QStringLiteral("PlatformCalls"));
    connect(outputs, &BroadcastOutputs::StreamingStarted, this, [this] {
        // Only a connecting broadcast goes live here. A report that arrives after a stop finds
        // Stopping or OffAir and must not bring the broadcast back.
        if (state == State::Connecting) {
            SetState(State::Live);
        }
    });
    connect(outputs, &BroadcastOutputs::StreamingReconnecting, this, [this] {
        if (OnAir()) {
            SetState(State::Reconnecting);
        }
    });
    connect(outputs, &BroadcastOutputs::StreamingReconnected, this, [this] {
        if (OnAir()) {
            SetState(State::Live);
        }
    });
    connect(outputs, &BroadcastOutputs::StreamingFailed, this, &LiveSession::BroadcastEndedByItself);
    connect(outputs, &BroadcastOutputs::RecordingFailed, this, &LiveSession::RecordingEndedByItself);
    connect(outputs, &BroadcastOutputs::StoppedOutputFailed, this, &LiveSession::StoppedOutputFailed);
    connect(outputs, &BroadcastOutputs::VideoEncoderFellBack, this, &LiveSession::Message);
    connect(outputs, &BroadcastOutputs::RecordingSaving, this, [this] {
        emit Message(QStringLiteral("正在保存录像…"));
        emit RecordingSaving();
    });
    connect(outputs, &BroadcastOutputs::RecordingFinished, this,
            [this](const QString &path, BroadcastOutputs::RecordingEnd end) { emit RecordingFinished(path, end); });
    connect(outputs, &BroadcastOutputs::HighlightSaved, this, [this](const QString &path) {
        // From here on the file itself keeps the name taken, so the reservation can go.
        highlightsPending.erase(path.toStdString());
        emit HighlightSaved(path);
    });
    connect(outputs, &BroadcastOutputs::HighlightFailed, this, [this](const QString &path, const QString &why) {
        if (path.isEmpty()) {
            emit Message(why); // the buffer itself: it says what happened
            return;
        }
        highlightsPending.erase(path.toStdString());
        emit Message(QStringLiteral("高光保存失败：") + why);
    });
    // What rewrites and clips cut off by an earlier end of the program left beside the recordings.
    platform::RunInBackground(
        QThreadPool::globalInstance(), this,
        [folder = this->surroundings.settings().recordingFolder] {
            // The folder was copied into the capture when the session was made, so the worker does
            // not call the settings function from its own thread.
            RemoveRewriteLeftovers(folder);
            RemoveHighlightLeftovers(folder);
        },
        [] {});
}

LiveSession::~LiveSession()
{
    // QThreadPool's destructor waits for its threads without a limit. The pool is therefore
    // deleted only once it is idle, and otherwise left allocated, so that closing the program is
    // not held up.
    if (platformCalls->waitForDone(DestructionWaitMs)) {
        delete platformCalls;
    } else {
        // A hanging platform call keeps its thread until its timeout; it only holds values.
        platform::WriteDebugLine("a platform call is still running; it is left to the end of the process");
    }
}

bool LiveSession::OnAir() const
{
    // Stopping does not count as on air, which is what lets a new broadcast start while the
    // platform is still being told about the last one.
    return state == State::Connecting || state == State::Live || state == State::Reconnecting;
}

void LiveSession::SetState(State next)
{
    // Setting the same state again is silent, so listeners hear of changes only. The new value is
    // stored before the signal goes out, and a slot that asks CurrentState already sees it.
    if (next != state) {
        state = next;
        platform::WriteDebugLine(std::string("broadcast: ") + StateName(state));
        emit StateChanged(state);
    }
}

void LiveSession::StartBroadcast()
{
    if (OnAir() || !surroundings.settings().signedIn) {
        return;
    }
    // The answer carries this number back. Start, stop and start again number 1, 2 and 3: the
    // answer to 1 then finds the state Connecting once more, and only the number shows that it is
    // stale.
    const uint64_t thisAttempt = ++attempt;
    SetState(State::Connecting);
    // The work captures this copy of the pointer and not the session, so it reads no member while
    // the GUI thread may be changing it.
    IVeskUaiSession *platform = session;
    platform::RunInBackground(
        platformCalls, this,
        [platform] {
            GoLive answer;
            platform->CloseLive(); // every start begins from a closed room; its result does not matter
            RtmpPushInfo *push = nullptr;
            if (FAILED(platform->GetRtmpList(0, &push)) || push == nullptr) {
                return answer;
            }
            // The address is copied into a string of our own because push is given back to the
            // platform below; a null address becomes an empty one.
            answer.pushUrl = push->pushUrl != nullptr ? push->pushUrl : "";
            if (!SplitPushAddress(answer.pushUrl)) {
                // An address without "/" has no server and key to split into.
                answer.outcome = GoLive::Outcome::BadAddress;
            } else {
                platform->StartLive(push->streamId, push->cdnId, 0); // the output starts whatever it answers
                answer.outcome = GoLive::Outcome::Ready;
            }
            platform->FreeMemory(push);
            return answer;
        },
        [this, thisAttempt](const GoLive &answer) { GoLiveAnswered(thisAttempt, answer); });
}

// Second half of the start, once the platform has answered. The state stays Connecting when this
// succeeds; StreamingStarted is what makes it Live.
void LiveSession::GoLiveAnswered(uint64_t thisAttempt, const GoLive &answer)
{
    if (thisAttempt != attempt || state != State::Connecting) {
        return; // stopped meanwhile; the stop has told the platform
    }
    if (answer.outcome != GoLive::Outcome::Ready) {
        SetState(State::OffAir);
        emit Message(answer.outcome == GoLive::Outcome::NoAddress ? QStringLiteral("开播失败：无法获取推流地址")
                                                                  : QStringLiteral("开播失败：平台返回的推流地址无效"));
        return;
    }
    // The address, the bitrate rule and the encoder choice are all handed over before
    // StartStreaming, so that the broadcast begins with the current settings.
    outputs->ApplyPushAddress(answer.pushUrl);
    const Settings settings = surroundings.settings();
    outputs->SetDynamicBitrate(settings.dynamicBitrate);
    outputs->SetVideoEncoderChoice(settings.videoEncoder);
    QString error;
    // Set before the start so that the time is already there for whoever reacts to it; a failed
    // start puts it back to 0.
    streamingStartTime = surroundings.clock();
    if (!outputs->StartStreaming(&error)) {
        streamingStartTime = 0;
        SetState(State::OffAir);
        emit Message(QStringLiteral("开播失败：") + error);
        return;
    }
    // The flag is set only when this call began the recording. One that the streamer started
    // earlier stays unmarked and outlives the broadcast.
    if (surroundings.settings().automaticRecording && !Recording() && StartRecording()) {
        recordingStartedByBroadcast = true;
    }
}

void LiveSession::StopBroadcast()
{
    ++attempt; // an answer of the platform still on its way starts nothing
    // Must come before the flag is cleared below, since the flag alone tells the broadcast's
    // recording from the streamer's own.
    if (recordingStartedByBroadcast && Recording()) {
        StopRecording();
    }
    recordingStartedByBroadcast = false;
    outputs->StopStreaming();
    streamingStartTime = 0;
    CloseRoom();
}

void LiveSession::CloseRoom()
{
    // Signed out there is no room to close, so the state skips Stopping.
    if (!surroundings.settings().signedIn) {
        SetState(State::OffAir);
        return;
    }
    SetState(State::Stopping);
    // Remembers the number without raising it; the callers have done that. If a new start follows
    // while CloseLive runs, the number differs by the time it returns, and the new broadcast is
    // not set to off air.
    const uint64_t thisAttempt = attempt;
    IVeskUaiSession *platform = session;
    platform::RunInBackground(
        platformCalls, this, [platform] { platform->CloseLive(); },
        [this, thisAttempt] {
            if (state == State::Stopping && attempt == thisAttempt) {
                SetState(State::OffAir);
            }
        });
}

// StopBroadcast queues CloseLive first and Logout lines up behind it on the same thread, so the
// room is closed while the session is still signed in.
void LiveSession::SignOut()
{
    StopBroadcast();
    IVeskUaiSession *platform = session;
    platform::RunInBackground(
        platformCalls, this, [platform] { platform->Logout(); }, [] {});
}

void LiveSession::BroadcastEndedByItself(const QString &error)
{
    if (!OnAir()) {
        return; // a report of a broadcast that was stopped: the stop has told the platform
    }
    // A recording that the broadcast started goes on as one of its own: it is the streamer's copy
    // of the show exactly when the upload failed.
    recordingStartedByBroadcast = false;
    streamingStartTime = 0;
    ++attempt;
    // Leaves the on-air states, so a second failure report for the same broadcast ends at the
    // check above and the streamer reads one message.
    CloseRoom();
    emit Message(QStringLiteral("直播已中断：") + error);
}

bool LiveSession::Recording() const
{
    return outputs->Recording();
}

bool LiveSession::SavingRecording() const
{
    return outputs->SavingRecording();
}

// True means that a recording is running afterwards, also when one was running before; the path
// and start time of that one are left alone.
bool LiveSession::StartRecording()
{
    if (Recording()) {
        return true;
    }
    const Settings settings = surroundings.settings();
    const std::string &folder = settings.recordingFolder;
    // Checked before any output is touched, so that a folder that cannot be used gives its own
    // reason instead of an output's error.
    if (const std::optional<std::string> problem = RecordingFolderProblem(folder)) {
        emit Message(QStringLiteral("录制失败：") + QString::fromStdString(*problem));
        return false;
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const std::string path = UniqueRecordingPath(
        folder, utc, [](const std::string &candidate) { return QFileInfo::exists(QString::fromStdString(candidate)); });
    QString error;
    recordingStartTime = surroundings.clock();
    outputs->SetVideoEncoderChoice(settings.videoEncoder);
    if (!outputs->StartRecording(path, &error)) {
        recordingStartTime = 0;
        emit Message(QStringLiteral("录制失败：") + error);
        return false;
    }
    emit RecordingChanged(true);
    return true;
}

void LiveSession::StopRecording()
{
    outputs->StopRecording();
    recordingStartTime = 0;
    // Cleared here too: if the streamer stops the automatic recording and starts another during
    // the broadcast, the new one is not stopped with it.
    recordingStartedByBroadcast = false;
    emit RecordingChanged(false);
}

void LiveSession::RecordingEndedByItself(const QString &error)
{
    recordingStartTime = 0;
    recordingStartedByBroadcast = false;
    emit RecordingChanged(false);
    emit Message(QStringLiteral("录制已中断：") + error);
}

// Reports only. The output had already been stopped, and another may be running by now, so neither
// the state nor the start times are touched.
void LiveSession::StoppedOutputFailed(BroadcastOutputs::Role role, const QString &error)
{
    emit Message(
        (role == BroadcastOutputs::Role::Recording ? QStringLiteral("录制已中断：") : QStringLiteral("直播已中断：")) +
        error);
}

void LiveSession::SetHighlightSeconds(int seconds)
{
    // Kept here as well so that SaveHighlight can tell a feature that is switched off from a
    // buffer that has not started.
    highlightSeconds = seconds;
    outputs->SetHighlightSeconds(seconds);
}

// The checks go from the setting, to something being on air or recorded, to the buffer, to the
// folder, so the message names the first thing the streamer has to change.
void LiveSession::SaveHighlight()
{
    if (highlightSeconds <= 0) {
        emit Message(QStringLiteral("高光回放未开启：可在 设置 → 录制设置 中开启"));
        return;
    }
    if (!OnAir() && !Recording()) {
        emit Message(QStringLiteral("无法保存高光：只有直播或录制时才会保留最近的画面"));
        return;
    }
    if (!outputs->HighlightBufferRunning()) {
        emit Message(QStringLiteral("无法保存高光：高光回放还没有开始"));
        return;
    }
    const std::string folder = surroundings.settings().recordingFolder;
    if (const std::optional<std::string> problem = RecordingFolderProblem(folder)) {
        emit Message(QStringLiteral("高光保存失败：") + QString::fromStdString(*problem));
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const std::string path = UniqueHighlightPath(folder, utc, [this](const std::string &candidate) {
        // A clip lies under a hidden name until it has been checked, so the disk alone would call
        // its name free. With "…_高光.mp4" still pending, a second press in the same minute gets
        // "…_高光 (2).mp4".
        return highlightsPending.count(candidate) != 0 || QFileInfo::exists(QString::fromStdString(candidate));
    });
    switch (outputs->SaveHighlight(path)) {
    case BroadcastOutputs::HighlightSave::Started:
        // A name is reserved only when the clip was started or queued. After Busy or NotRunning no
        // report would come to release it.
        highlightsPending.insert(path);
        emit Message(QStringLiteral("正在保存高光…"));
        break;
    case BroadcastOutputs::HighlightSave::Queued:
        highlightsPending.insert(path);
        emit Message(QStringLiteral("上一段高光还在保存，这一段随后保存"));
        break;
    case BroadcastOutputs::HighlightSave::Busy:
        emit Message(QStringLiteral("高光正在保存，请稍后再按"));
        break;
    case BroadcastOutputs::HighlightSave::NotRunning:
        emit Message(QStringLiteral("无法保存高光：高光回放还没有开始"));
        break;
    }
}

// Stops first and waits afterwards, so that the platform, the upload and the recording finish side
// by side.
bool LiveSession::Finish(int timeoutMs, int recordingTimeoutMs)
{
    if (OnAir()) {
        StopBroadcast();
    }
    if (Recording()) {
        StopRecording();
    }
    QElapsedTimer waited;
    waited.start();
    // Both bounds count from the same moment. With 5000 ms allowed and 3000 spent on the platform,
    // the streams get the remaining 2000; a bound already used up gives 0, not a negative wait.
    const auto left = [&waited](int bound) { return std::max<int>(0, bound - static_cast<int>(waited.elapsed())); };
    const bool told = platformCalls->waitForDone(timeoutMs);
    const bool streamsEnded = outputs->WaitUntilStreamsRetired(left(timeoutMs));
    bool recordingsEnded = outputs->WaitUntilRecordingsRetired(left(recordingTimeoutMs));
    if (!recordingsEnded) {
        // Out of time: what is written stays, fragmented and playable.
        platform::WriteDebugLine("a recording is still being saved; it is stopped at once");
        outputs->AbandonRecordings();
        recordingsEnded = outputs->WaitUntilRecordingsRetired(AbandonWaitMs);
    }
    outputs->SetDestructionWait(0);
    return told && streamsEnded && recordingsEnded;
}
