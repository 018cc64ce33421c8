/*
 * Runs the outputs of a show on libobs: the RTMP stream with its own reconnection, the main
 * recording with an optional second picture beside it, and the highlight buffer that follows them.
 * Signals from libobs's threads are posted through a relay to the GUI thread, where an id matches
 * them to the output that is still in use. An output that ends leaves its slot at once and goes to
 * the retirement, which runs EndOutput on it. Two timers look for dead connections and broken
 * recordings that no signal reports.
 */
#include "broadcast/BroadcastEngine.h"

#include "broadcast/BroadcastFormulas.h"
#include "broadcast/ConnectionHealth.h"
#include "broadcast/HighlightFormulas.h"
#include "broadcast/Mp4Remux.h"
#include "broadcast/OutputRetirement.h"
#include "broadcast/RecordingHealth.h"
#include "media/OutputSignal.h"
#include "platform/DebugOutput.h"
#include "platform/Guarded.h"
#include "platform/MonotonicClock.h"
#include "platform/RecordingFolderLink.h"
#include "platform/RecordingProbe.h"
#include "platform/RenderNode.h"
#include "platform/RunInBackground.h"
#include "platform/TcpConnection.h"

#include <QThreadPool>

#include <obs.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

constexpr int RecordingCheckIntervalMs = 1000;
constexpr int StreamWatchIntervalMs = 500;

} // namespace

// A code without a case of its own, such as the OBS_OUTPUT_ERROR that StartOutput passes, gets the
// general text; libobs's own words follow it when there are some.
QString OutputStopText(int code, const QString &lastError)
{
    QString text;
    switch (code) {
    case OBS_OUTPUT_BAD_PATH:
        text = QStringLiteral("地址无效");
        break;
    case OBS_OUTPUT_CONNECT_FAILED:
        text = QStringLiteral("无法连接到推流服务器");
        break;
    case OBS_OUTPUT_INVALID_STREAM:
        text = QStringLiteral("推流服务器拒绝了推流密钥");
        break;
    case OBS_OUTPUT_DISCONNECTED:
        text = QStringLiteral("与推流服务器的连接已断开");
        break;
    case OBS_OUTPUT_NO_SPACE:
        text = QStringLiteral("磁盘空间不足");
        break;
    case OBS_OUTPUT_ENCODE_ERROR:
        text = QStringLiteral("编码出错");
        break;
    default:
        text = QStringLiteral("输出出错");
        break;
    }
    return lastError.isEmpty() ? text : text + QStringLiteral("：") + lastError;
}

// An output with its signal connections, which go first when it is released.
struct BroadcastEngine::WatchedOutput {
    ObsOutput output;
    Role role;
    // Posted signals carry this number and not a pointer, so a late one matches nothing once its
    // output has left its slot.
    uint64_t id;
    std::string path;
    // The same file as libobs and its muxer helper name it (through a link for some folders).
    std::string muxerPath;
    // Kept with the output because muxerPath leads through this link while the muxer writes.
    std::unique_ptr<platform::RecordingFolderLink> folderLink;
    std::shared_ptr<GuiRelay<BroadcastEngine>> relay;
    // Set by OnStart and read by OnStop, so that the report of a stop tells whether this output
    // ever got through.
    std::atomic_bool connected{false};
    // Set by OnStop; EndOutput passes it on, so that the ending knows whether the stop signal has
    // already come.
    std::atomic_bool stopped{false};
    // Declared last because members are destroyed in reverse order: the signals are disconnected
    // while the output and the relay their handlers use still exist.
    std::vector<OutputSignal> connections;
};

// Only encoder types registered by now are found, so the plugin modules must be loaded before the
// engine is made.
HardwareEncoding BroadcastEngine::ProbeHardwareEncoding()
{
    HardwareEncoding found;
    found.renderNode = !platform::RenderNode().empty();
    const char *id = nullptr;
    for (size_t index = 0; obs_enum_encoder_types(index, &id); ++index) {
        found.encoderRegistered = found.encoderRegistered || std::string(id) == VaapiEncoderId;
    }
    return found;
}

BroadcastEngine::BroadcastEngine(QObject *parent) : BroadcastEngine(ProbeHardwareEncoding(), parent) {}

BroadcastEngine::BroadcastEngine(HardwareEncoding hardware, QObject *parent)
    : BroadcastOutputs(parent),
      rtmpService(ObsService::Adopt(obs_service_create("rtmp_custom", "VeskLive.RtmpService", nullptr, nullptr))),
      encoders(std::make_unique<EncoderSet>(hardware, rtmpService.Get())),
      relay(std::make_shared<GuiRelay<BroadcastEngine>>(this)), retirement(std::make_unique<OutputRetirement>()),
      highlights(new HighlightBuffer(retirement.get(), this)), watchPool(new QThreadPool),
      link([] { return static_cast<int64_t>(platform::MonotonicMilliseconds()); })
{
    // One thread keeps the probes of both recordings one after the other. The pool has no parent,
    // so the destructor can leave it behind when a probe hangs on a file system.
    watchPool->setMaxThreadCount(1);
    watchPool->setObjectName(QStringLiteral("RecordingWatch"));
    recordingCheck.setInterval(RecordingCheckIntervalMs);
    connect(&recordingCheck, &QTimer::timeout, this, &BroadcastEngine::CheckRecordings);
    streamWatch.setInterval(StreamWatchIntervalMs);
    connect(&streamWatch, &QTimer::timeout, this, &BroadcastEngine::WatchStream);
    // Fires once for each loss; ConnectionLost sets the delay anew every time.
    reconnectTimer.setSingleShot(true);
    connect(&reconnectTimer, &QTimer::timeout, this, &BroadcastEngine::Reconnect);
    connect(highlights, &HighlightBuffer::Saved, this, &BroadcastOutputs::HighlightSaved);
    connect(highlights, &HighlightBuffer::SaveFailed, this, &BroadcastOutputs::HighlightFailed);
    connect(highlights, &HighlightBuffer::Ended, this,
            [this](const QString &why) { emit HighlightFailed(QString(), QStringLiteral("高光回放已停止：") + why); });
}

BroadcastEngine::~BroadcastEngine()
{
    // Comes first: the outputs retired below still post their ends, and those must not reach an
    // engine that is being destroyed.
    relay->Detach();
    recordingCheck.stop();
    highlights->Stop();
    for (RecordingSlot *slot : {&second, &main}) {
        if (slot->output) {
            Retire(std::move(slot->output), true);
        }
    }
    if (streamOutput) {
        Retire(std::move(streamOutput), false);
    }
    // The two waits follow each other, so destruction can take up to twice destructionWaitMs.
    // WaitUntilRetired stands first in the condition below so that it runs even when a probe has
    // not ended.
    const bool watchEnded = watchPool->waitForDone(destructionWaitMs);
    if (WaitUntilRetired(destructionWaitMs) && watchEnded) {
        delete watchPool;
        return;
    }
    // An output still connecting holds its thread; it and what it uses stay until the process ends.
    retirement->LeaveToProcessEnd();
    platform::WriteDebugLine("an output is still ending; it is left to the end of the process");
    encoders->LeaveToProcessEnd();
    // This handle is never deleted: the service keeps its reference, and destroying the emptied
    // member releases nothing.
    new ObsService(std::move(rtmpService));
}

obs_output_t *BroadcastEngine::StreamOutput() const
{
    return streamOutput ? streamOutput->output.Get() : nullptr;
}

// Gives nothing when no broadcast runs. Between two attempts there is no output, and the carried
// sums alone are shown. With 500 frames carried and 200 sent by the present output the total is
// 700, so the counters do not fall back to zero after a reconnection. Congestion is a momentary
// value and is not summed.
std::optional<BroadcastOutputs::StreamFigures> BroadcastEngine::StreamingFigures() const
{
    obs_output_t *output = StreamOutput();
    if (output == nullptr && !link.Reconnecting()) {
        return std::nullopt;
    }
    StreamFigures figures = carried;
    if (output != nullptr) {
        figures.totalBytes += obs_output_get_total_bytes(output);
        figures.droppedFrames += obs_output_get_frames_dropped(output);
        figures.totalFrames += obs_output_get_total_frames(output);
        figures.congestion = obs_output_get_congestion(output);
    }
    figures.reconnectAttempt = link.Attempt();
    figures.bitrateLowered = !link.Reconnecting() && encoders->BitrateLowered();
    return figures;
}

// Call this while the output is still held, before it is retired. It adds instead of assigning,
// because one broadcast can lose several connections.
void BroadcastEngine::CarryFigures(obs_output_t *output)
{
    carried.totalBytes += obs_output_get_total_bytes(output);
    carried.droppedFrames += obs_output_get_frames_dropped(output);
    carried.totalFrames += obs_output_get_total_frames(output);
}

void BroadcastEngine::ApplyEncoderSettings(uint32_t videoBitrateKbps)
{
    // Kept here as well because the sizes of the send buffer and of the highlight buffer are
    // worked out from it.
    presetBitrateKbps = videoBitrateKbps;
    encoders->ApplySettings(videoBitrateKbps);
}

// An address that cannot be split returns false before the service is touched, so the earlier
// address stays in force.
bool BroadcastEngine::ApplyPushAddress(const std::string &pushUrl)
{
    const std::optional<PushTarget> target = SplitPushAddress(pushUrl);
    const ObsData settings(obs_data_create());
    if (!target || !settings || !rtmpService) {
        return false;
    }
    obs_data_set_string(settings.Get(), "service", "VeskLive");
    obs_data_set_string(settings.Get(), "server", target->server.c_str());
    obs_data_set_string(settings.Get(), "key", target->key.c_str());
    obs_service_update(rtmpService.Get(), settings.Get());
    // WatchStream finds the broadcast's TCP connection by this port; with 0 it falls back to
    // libobs's own byte count.
    serverPort = PushServerPort(target->server);
    return true;
}

void BroadcastEngine::ChooseEncoders()
{
    if (const std::optional<QString> line = encoders->Choose()) {
        emit VideoEncoderFellBack(*line);
    }
}

// True tells the caller to try its start once more. StartStreamOutput and StartRecording then call
// themselves again, so this must return false once there is no hardware encoder left to give up,
// or they would never end. The line for the user can be missing even when the result is true.
bool BroadcastEngine::GiveUpHardwareEncoder(const QString &why)
{
    std::optional<QString> line;
    if (!encoders->GiveUpHardware(why, &line)) {
        return false;
    }
    if (line) {
        emit VideoEncoderFellBack(*line);
    }
    return true;
}

std::shared_ptr<BroadcastEngine::WatchedOutput> BroadcastEngine::Watch(ObsOutput output, Role role, std::string path)
{
    auto watched = std::make_shared<WatchedOutput>();
    watched->output = std::move(output);
    watched->role = role;
    watched->id = nextOutputId++;
    watched->path = std::move(path);
    watched->relay = relay;
    // The handlers get the address of the object that also owns their connections, so it stays
    // valid for as long as they are connected.
    obs_output_t *raw = watched->output.Get();
    watched->connections.emplace_back(raw, "start", &BroadcastEngine::OnStart, watched.get());
    watched->connections.emplace_back(raw, "stop", &BroadcastEngine::OnStop, watched.get());
    if (role == Role::Streaming) {
        watched->connections.emplace_back(raw, "reconnect", &BroadcastEngine::OnReconnect, watched.get());
        watched->connections.emplace_back(raw, "reconnect_success", &BroadcastEngine::OnReconnectSuccess,
                                          watched.get());
    }
    return watched;
}

// A null video means the encoder shared by the stream and the main recording; the second recording
// brings its own. On failure the output has already been retired here and error is filled in, so
// the caller only drops its pointer.
bool BroadcastEngine::StartOutput(const std::shared_ptr<WatchedOutput> &watched, QString *error, obs_encoder_t *video)
{
    obs_output_t *output = watched->output.Get();
    obs_output_set_video_encoder(output, video != nullptr ? video : encoders->Video());
    obs_output_set_audio_encoder(output, encoders->Audio(), 0);
    if (!obs_output_start(output)) {
        const char *lastError = obs_output_get_last_error(output);
        *error = OutputStopText(OBS_OUTPUT_ERROR, QString::fromUtf8(lastError != nullptr ? lastError : ""));
        Retire(watched, false);
        return false;
    }
    return true;
}

// Serves the first start and every reconnection. It does not touch streamOutput: the caller stores
// the result, and null means that error holds the reason.
std::shared_ptr<BroadcastEngine::WatchedOutput> BroadcastEngine::StartStreamOutput(QString *error)
{
    ChooseEncoders();
    // The last connection may have left the encoder at a lowered bitrate; a new one begins at the
    // preset's.
    encoders->RestoreBitrate();
    const ObsData settings(obs_data_create());
    obs_data_set_bool(settings.Get(), "dyn_bitrate", dynamicBitrate);
    ObsOutput output = ObsOutput::Adopt(obs_output_create("rtmp_output", "VeskLive.Stream", settings.Get(), nullptr));
    if (!output) {
        *error = QStringLiteral("无法创建推流输出");
        return nullptr;
    }
    obs_output_set_service(output.Get(), rtmpService.Get());
    // libobs's own reconnection waits longer after each failure; the engine connects again itself.
    obs_output_set_reconnect_settings(output.Get(), 0, 0);
    std::shared_ptr<WatchedOutput> watched = Watch(std::move(output), Role::Streaming, {});
    if (!StartOutput(watched, error)) {
        // A hardware encoder that does not open gives way to x264 at once.
        return GiveUpHardwareEncoder(*error) ? StartStreamOutput(error) : nullptr;
    }
    // A successful obs_output_start only means that connecting has begun. The start signal tells
    // that it worked, and until then WatchStream asks whether the attempt is overdue.
    link.AttemptStarted();
    return watched;
}

bool BroadcastEngine::StartStreaming(QString *error)
{
    // A broadcast waiting for its next attempt has no output but still counts as running, so a
    // second call must not start another one.
    if (streamOutput || link.Reconnecting()) {
        return true;
    }
    std::shared_ptr<WatchedOutput> watched = StartStreamOutput(error);
    if (!watched) {
        return false;
    }
    // Cleared for a new broadcast only; Reconnect leaves the sums alone so that they run on.
    carried = {};
    streamOutput = std::move(watched);
    streamWatch.start();
    FollowHighlightBuffer();
    return true;
}

void BroadcastEngine::StopStreaming()
{
    // The link ends before FollowHighlightBuffer is called, which would otherwise still see a
    // reconnection and keep the buffer running.
    link.End();
    reconnectTimer.stop();
    streamWatch.stop();
    if (streamOutput) {
        Retire(std::move(streamOutput), false);
    }
    FollowHighlightBuffer();
}

void BroadcastEngine::WatchStream()
{
    // The timer goes on through the pause between two attempts, when there is nothing to look at.
    if (!streamOutput) {
        return;
    }
    if (link.IsConnected()) {
        if (!sendBufferHeld && serverPort != 0) {
            // Tried again at every tick until it succeeds once for this connection. Started clears
            // the flag, because a new connection has a new socket.
            sendBufferHeld = platform::LimitSendBufferToPort(
                serverPort, connection::SendBufferBytes(presetBitrateKbps, EncoderSet::AudioBitrateKbps));
        }
        // What the server has acknowledged: what libobs has handed the socket keeps growing into
        // its send buffer for many seconds after the path went dead.
        const std::optional<uint64_t> acknowledged =
            serverPort != 0 ? platform::AcknowledgedBytesToPort(serverPort) : std::nullopt;
        // Without a known port, or without an answer for it, the bytes libobs has sent stand in,
        // which show a dead path later.
        const uint64_t bytes = acknowledged.value_or(obs_output_get_total_bytes(streamOutput->output.Get()));
        if (const std::optional<QString> lost = link.SawBytes(bytes)) {
            ConnectionLost(*lost);
        }
    } else if (const std::optional<QString> overdue = link.AttemptOverdue()) {
        ConnectionLost(*overdue);
    }
}

// The common way for a stop signal, a connection without progress, an overdue attempt and a failed
// start in Reconnect. In the last case there is no output to retire, and only the link counts the
// loss.
void BroadcastEngine::ConnectionLost(const QString &reason)
{
    if (streamOutput) {
        // Given up: how its end is reported later is no news.
        reportedStops.insert(streamOutput->id);
        // The id and the figures are read before the move below empties streamOutput.
        CarryFigures(streamOutput->output.Get());
        Retire(std::move(streamOutput), false);
    }
    platform::WriteDebugLine("broadcast connection lost: " + reason.toStdString());
    const StreamConnection::Loss loss = link.Lost(reason);
    // No further attempt follows, so the watch stops and the highlight buffer stays only if a
    // recording still needs it.
    if (loss.givenUp) {
        streamWatch.stop();
        FollowHighlightBuffer();
        emit StreamingFailed(loss.reason);
        return;
    }
    reconnectTimer.start(loss.delayMs);
    emit StreamingReconnecting(loss.attempt);
}

void BroadcastEngine::Reconnect()
{
    if (streamOutput || !link.Reconnecting()) {
        return; // stopped meanwhile
    }
    QString error;
    std::shared_ptr<WatchedOutput> watched = StartStreamOutput(&error);
    if (!watched) {
        // A start that fails outright counts as another loss, which either sets the timer again or
        // gives the broadcast up.
        ConnectionLost(error);
        return;
    }
    streamOutput = std::move(watched);
    FollowHighlightBuffer(); // started again after an encoder that failed
}

// The output gets two names for one file: libobs and its muxer write to muxerPath, while path
// stays the name for reports and the rewrite. With a link at /run/a, /videos/show.mp4 is written
// as /run/a/show.mp4.
std::shared_ptr<BroadcastEngine::WatchedOutput> BroadcastEngine::MakeRecordingOutput(const std::string &path,
                                                                                     const char *name, QString *error)
{
    const std::filesystem::path file(path);
    auto folderLink = std::make_unique<platform::RecordingFolderLink>(file.parent_path().string());
    if (folderLink->Path().empty()) {
        *error = QStringLiteral("无法使用录制文件夹");
        return nullptr;
    }
    const std::string muxerPath = folderLink->Path() + "/" + file.filename().string();
    ObsOutput output = ObsOutput::Adopt(obs_output_create("ffmpeg_muxer", name, nullptr, nullptr));
    if (!output) {
        *error = QStringLiteral("无法创建录制输出");
        return nullptr;
    }
    if (const ObsData settings(obs_data_create()); settings) {
        obs_data_set_string(settings.Get(), "path", muxerPath.c_str());
        // A fragmented MP4 stays readable up to its last whole fragment when writing breaks off.
        obs_data_set_string(settings.Get(), "muxer_settings", FragmentedMp4MuxerSettings);
        obs_output_update(output.Get(), settings.Get());
    }
    std::shared_ptr<WatchedOutput> watched = Watch(std::move(output), Role::Recording, path);
    watched->muxerPath = muxerPath;
    watched->folderLink = std::move(folderLink);
    return watched;
}

// The marks of the slot's previous recording must go: a fileSeen left true would report the new
// file as missing before the muxer has made it.
void BroadcastEngine::StartWatching(RecordingSlot &slot)
{
    slot.checkRunning = false;
    slot.muxerSeen = false;
    slot.fileSeen = false;
    slot.muxer = 0;
    recordingCheck.start();
}

bool BroadcastEngine::StartRecording(const std::string &path, QString *error)
{
    if (main.output) {
        return true;
    }
    ChooseEncoders();
    std::shared_ptr<WatchedOutput> watched = MakeRecordingOutput(path, "VeskLive.Record", error);
    if (!watched) {
        return false;
    }
    if (!StartOutput(watched, error)) {
        // The failed output is already retired; after giving up the hardware encoder the whole
        // start is repeated with a new one.
        return GiveUpHardwareEncoder(*error) && StartRecording(path, error);
    }
    main.output = std::move(watched);
    StartWatching(main);
    FollowHighlightBuffer();
    // Comes after the main recording is running. A failure here is reported by its own signal and
    // leaves the result true.
    StartSecondRecording(path);
    return true;
}

void BroadcastEngine::SetSecondShape(const SecondShape &shape)
{
    // A change of the mark alone keeps the encoder, since the mark only goes into the file name
    // and the messages.
    if (shape.mix != secondShape.mix || shape.bitrateKbps != secondShape.bitrateKbps) {
        secondVideo = ObsEncoder(); // made anew for the next recording (a running one keeps its own)
    }
    secondShape = shape;
}

void BroadcastEngine::StartSecondRecording(const std::string &mainPath)
{
    if (secondShape.mix == nullptr || second.output) {
        return;
    }
    QString error;
    // An encoder is bound to one video mix, so one made for another mix cannot be used again.
    if (!secondVideo || obs_encoder_video(secondVideo.Get()) != secondShape.mix) {
        secondVideo = EncoderSet::MakeX264For(secondShape.mix, secondShape.bitrateKbps);
    }
    std::shared_ptr<WatchedOutput> watched;
    if (!secondVideo) {
        error = QStringLiteral("无法创建编码器");
    } else {
        watched =
            MakeRecordingOutput(SecondShapeRecordingPath(mainPath, secondShape.mark), "VeskLive.SecondRecord", &error);
    }
    if (!watched || !StartOutput(watched, &error, secondVideo.Get())) {
        emit StoppedOutputFailed(
            Role::Recording,
            QStringLiteral("横竖同播的%1画面无法录制：%2").arg(QString::fromStdString(secondShape.mark), error));
        return;
    }
    second.output = std::move(watched);
    StartWatching(second);
}

// Returns before the files are finished: each recording is settled in its retirement and reported
// by a RecordingFinished of its own.
void BroadcastEngine::StopRecording()
{
    recordingCheck.stop();
    bool saving = false;
    for (RecordingSlot *slot : {&second, &main}) {
        if (slot->output) {
            // Counted down again in EndOutput's report, once for each file.
            ++recordingsSaving;
            Retire(std::move(slot->output), true);
            saving = true;
        }
    }
    if (saving) {
        emit RecordingSaving();
    }
    FollowHighlightBuffer();
}

void BroadcastEngine::Retire(std::shared_ptr<WatchedOutput> watched, bool rewriteRecording)
{
    // Read beforehand because watched is moved into the task within the same call, and the order
    // in which arguments are evaluated is not fixed.
    const Role role = watched->role;
    retirement->Retire(role, [watched = std::move(watched), rewriteRecording](const std::atomic_bool &cancel) mutable {
        EndOutput(std::move(watched), rewriteRecording, cancel);
    });
}

// Uses nothing of the engine directly, because it can outlast it; the result goes back through the
// relay. What is needed after the output's release is copied first.
void BroadcastEngine::EndOutput(std::shared_ptr<WatchedOutput> watched, bool rewriteRecording,
                                const std::atomic_bool &cancel)
{
    obs_output_t *output = watched->output.Get();
    const bool recording = watched->role == Role::Recording && !watched->path.empty();
    const std::string path = watched->path;
    const std::shared_ptr<GuiRelay<BroadcastEngine>> reports = watched->relay;
    RecordingDrain drain;
    if (watched->role == Role::Recording) {
        drain = DrainRecording(output, watched->stopped.load(), path, watched->muxerPath, cancel);
    } else {
        drain.ended = EndBroadcastOutput(output, watched->stopped.load());
    }
    watched.reset(); // disconnects, then releases the output
    // Streams have no file to settle, and a failed recording was reported when it failed, so
    // neither posts a RecordingFinished.
    if (!recording || !rewriteRecording) {
        return;
    }
    const RecordingOutcome outcome = SettleRecording(path, drain, cancel);
    reports->Post([file = QString::fromStdString(path), outcome](BroadcastEngine &engine) {
        if (outcome.failure) {
            emit engine.StoppedOutputFailed(Role::Recording, QString::fromStdString(*outcome.failure));
        }
        // Runs on the GUI thread, so the count needs no lock. It falls before the signal: with two
        // files being saved, the first RecordingFinished sees 1 left and the second 0.
        --engine.recordingsSaving;
        emit engine.RecordingFinished(file, outcome.end);
    });
}

bool BroadcastEngine::WaitUntilRetired(int timeoutMs)
{
    return retirement->Done(timeoutMs);
}

bool BroadcastEngine::WaitUntilStreamsRetired(int timeoutMs)
{
    return retirement->WaitForStreams(timeoutMs);
}

bool BroadcastEngine::WaitUntilRecordingsRetired(int timeoutMs)
{
    return retirement->WaitForRecordings(timeoutMs);
}

// libobs threads: only post to the GUI thread, keyed by the output's id.
void BroadcastEngine::OnStart(void *data, calldata_t *)
{
    // libobs calls this from C code, which an exception must not pass through.
    platform::Guarded("an output's start", [data] {
        auto *watched = static_cast<WatchedOutput *>(data);
        // Set here and not in Started, so that a stop following at once sees it even while the GUI
        // thread is busy.
        watched->connected.store(true);
        watched->relay->Post([id = watched->id](BroadcastEngine &engine) { engine.Started(id); });
    });
}

void BroadcastEngine::OnStop(void *data, calldata_t *call)
{
    platform::Guarded("an output's stop", [data, call] {
        auto *watched = static_cast<WatchedOutput *>(data);
        watched->stopped.store(true);
        const int code = static_cast<int>(calldata_int(call, "code"));
        const char *lastError = obs_output_get_last_error(watched->output.Get());
        // Copied now, because the text belongs to libobs and the report is read later on another
        // thread.
        const QString error = QString::fromUtf8(lastError != nullptr ? lastError : "");
        watched->relay->Post([id = watched->id, role = watched->role, code, error,
                              connected = watched->connected.load()](BroadcastEngine &engine) {
            engine.Stopped(id, role, code, error, connected);
        });
    });
}

void BroadcastEngine::OnReconnect(void *data, calldata_t *)
{
    platform::Guarded("an output's reconnection", [data] {
        auto *watched = static_cast<WatchedOutput *>(data);
        watched->relay->Post([id = watched->id](BroadcastEngine &engine) { engine.Reconnecting(id); });
    });
}

void BroadcastEngine::OnReconnectSuccess(void *data, calldata_t *)
{
    platform::Guarded("an output's reconnection", [data] {
        auto *watched = static_cast<WatchedOutput *>(data);
        watched->relay->Post([id = watched->id](BroadcastEngine &engine) { engine.Reconnected(id); });
    });
}

// Recordings post their start too; only the current stream's id passes.
void BroadcastEngine::Started(uint64_t id)
{
    if (!streamOutput || streamOutput->id != id) {
        return;
    }
    sendBufferHeld = false;
    if (link.Connected()) {
        platform::WriteDebugLine("broadcast connection made again");
        emit StreamingReconnected();
    } else {
        emit StreamingStarted();
    }
}

// libobs's own reconnection is off (see StartStreamOutput): these come only from an output that
// reconnects by itself all the same.
void BroadcastEngine::Reconnecting(uint64_t id)
{
    if (streamOutput && streamOutput->id == id) {
        emit StreamingReconnecting(link.ReconnectingByItself());
    }
}

void BroadcastEngine::Reconnected(uint64_t id)
{
    if (streamOutput && streamOutput->id == id) {
        link.Connected();
        emit StreamingReconnected();
    }
}

void BroadcastEngine::Stopped(uint64_t id, Role role, int code, const QString &lastError, bool everConnected)
{
    // "stop" can come twice for one output: each output's end is reported once.
    if (!reportedStops.insert(id).second) {
        return;
    }
    // Done before the loss is handled below, so that the next attempt already starts with x264.
    if (code == OBS_OUTPUT_ENCODE_ERROR && (streamOutput || main.output)) {
        (void)GiveUpHardwareEncoder(OutputStopText(code, lastError));
    }
    if (streamOutput && streamOutput->id == id) {
        // A broadcast that was on air connects again; one that never connected has failed.
        if (code != OBS_OUTPUT_SUCCESS && (everConnected || link.Reconnecting())) {
            ConnectionLost(OutputStopText(code, lastError));
            return;
        }
        // A first attempt that ends with OBS_OUTPUT_CONNECT_FAILED comes here and the broadcast is
        // over. The same code during a reconnection went to ConnectionLost above and counts as one
        // more loss, as does OBS_OUTPUT_DISCONNECTED after being on air.
        link.End();
        streamWatch.stop();
        Retire(std::move(streamOutput), false);
        FollowHighlightBuffer();
        emit StreamingFailed(OutputStopText(code, lastError));
        return;
    }
    // StopRecording empties the slot before the output stops, so a recording still found here
    // ended by itself, whatever its code says. A cause found by the probe is preferred to libobs's
    // general one.
    if (RecordingSlot *slot = SlotOf(id)) {
        const RecordingCheck check = ProbeRecording(slot->output->path, slot->output->muxerPath);
        const std::optional<std::string> reason = RecordingFailureReason(check);
        FailRecording(*slot, reason ? QString::fromStdString(*reason) : OutputStopText(code, lastError));
        return;
    }
    // An output that was asked to stop. One stopped while still connecting failing to connect is
    // what the streamer asked for.
    const bool expected = code == OBS_OUTPUT_SUCCESS || (role == Role::Streaming && !everConnected);
    if (!expected) {
        emit StoppedOutputFailed(role, OutputStopText(code, lastError));
    }
}

// Null once the output has left its slot. Late results must look their slot up by id, because it
// may hold a newer recording by then.
BroadcastEngine::RecordingSlot *BroadcastEngine::SlotOf(uint64_t id)
{
    for (RecordingSlot *slot : {&main, &second}) {
        if (slot->output && slot->output->id == id) {
            return slot;
        }
    }
    return nullptr;
}

void BroadcastEngine::CheckRecordings()
{
    if (!main.output && !second.output) {
        recordingCheck.stop();
        return;
    }
    for (RecordingSlot *slot : {&main, &second}) {
        if (slot->output) {
            CheckRecording(*slot);
        }
    }
}

void BroadcastEngine::CheckRecording(RecordingSlot &slot)
{
    if (slot.checkRunning) {
        return; // a slow file system: the next look waits for this one
    }
    slot.checkRunning = true;
    platform::RunInBackground(
        watchPool, this,
        [path = slot.output->path, muxerPath = slot.output->muxerPath,
         muxer = slot.muxer]() -> std::optional<RecordingCheck> { return ProbeRecording(path, muxerPath, muxer); },
        [this, id = slot.output->id](const std::optional<RecordingCheck> &check) {
            // Looked up again because the recording may have been stopped during the probe; a
            // newer one in the same slot keeps its own checkRunning.
            RecordingSlot *checked = SlotOf(id);
            if (checked == nullptr) {
                return; // stopped meanwhile
            }
            checked->checkRunning = false;
            // An empty result says nothing about the recording; the next tick looks again.
            if (check) {
                RecordingChecked(id, *check);
            }
        });
}

void BroadcastEngine::RecordingChecked(uint64_t id, RecordingCheck check)
{
    RecordingSlot *slot = SlotOf(id);
    if (slot == nullptr) {
        return; // stopped meanwhile
    }
    // Handed to the next probe, which then starts from the muxer found by this one.
    slot->muxer = check.muxer;
    // The muxer and the file count as gone only once they have been seen: the muxer makes the file
    // when the first packets reach it.
    slot->muxerSeen = slot->muxerSeen || check.muxerRunning;
    slot->fileSeen = slot->fileSeen || check.fileExists;
    // Before the first packets muxerRunning and muxerSeen are both false, so this turns true and
    // no failure is found. Once the muxer has been seen, a later false stays false and counts. The
    // file is treated the same way.
    check.muxerRunning = check.muxerRunning || !slot->muxerSeen;
    check.fileExists = check.fileExists || !slot->fileSeen;
    if (const std::optional<std::string> reason = RecordingFailureReason(check)) {
        FailRecording(*slot, QString::fromStdString(*reason));
    }
}

void BroadcastEngine::FailRecording(RecordingSlot &slot, const QString &reason)
{
    // Marked as reported, so that the stop signal of the retiring output does not bring a second
    // message.
    reportedStops.insert(slot.output->id);
    platform::WriteDebugLine("recording interrupted: " + reason.toStdString());
    Retire(std::move(slot.output), false);
    // The second picture failing leaves the main recording running.
    if (&slot == &second) {
        emit StoppedOutputFailed(
            Role::Recording,
            QStringLiteral("横竖同播的%1画面：%2").arg(QString::fromStdString(secondShape.mark), reason));
        return;
    }
    if (second.output) {
        // The second picture ends with the recording it stood beside.
        ++recordingsSaving;
        // Ended as in StopRecording, with its rewrite, because this file is whole up to here.
        Retire(std::move(second.output), true);
    }
    recordingCheck.stop();
    FollowHighlightBuffer();
    emit RecordingFailed(reason);
}

void BroadcastEngine::SetHighlightSeconds(int seconds)
{
    // While a highlight is being saved the buffer keeps its old length, and the new one holds from
    // the next start.
    if (seconds != highlightSeconds && highlights->Running() && !highlights->Saving()) {
        highlights->Stop(); // started again with the new length
    }
    highlightSeconds = seconds;
    FollowHighlightBuffer();
}

// Brings the buffer in line with the present state and can be called after any change, so callers
// must update streamOutput, link and main first. The second picture alone does not keep it
// running.
void BroadcastEngine::FollowHighlightBuffer()
{
    const bool wanted = highlightSeconds > 0 && (streamOutput || link.Reconnecting() || main.output);
    if (!wanted) {
        highlights->Stop();
        return;
    }
    if (highlights->Running()) {
        return;
    }
    QString error;
    // Takes the encoders the stream and the main recording use, so the picture is not encoded once
    // more for the buffer.
    if (!highlights->Start(encoders->Video(), encoders->Audio(), highlightSeconds,
                           HighlightBufferMegabytes(presetBitrateKbps, EncoderSet::AudioBitrateKbps, highlightSeconds),
                           &error)) {
        emit HighlightFailed(QString(), QStringLiteral("高光回放无法开启：") + error);
    }
}
