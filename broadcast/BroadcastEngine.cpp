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
    uint64_t id;
    std::string path;
    // The same file as libobs and its muxer helper name it (through a link for some folders).
    std::string muxerPath;
    std::unique_ptr<platform::RecordingFolderLink> folderLink;
    std::shared_ptr<GuiRelay<BroadcastEngine>> relay;
    std::atomic_bool connected{false};
    std::atomic_bool stopped{false};
    std::vector<OutputSignal> connections;
};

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
    watchPool->setMaxThreadCount(1);
    watchPool->setObjectName(QStringLiteral("RecordingWatch"));
    recordingCheck.setInterval(RecordingCheckIntervalMs);
    connect(&recordingCheck, &QTimer::timeout, this, &BroadcastEngine::CheckRecording);
    streamWatch.setInterval(StreamWatchIntervalMs);
    connect(&streamWatch, &QTimer::timeout, this, &BroadcastEngine::WatchStream);
    reconnectTimer.setSingleShot(true);
    connect(&reconnectTimer, &QTimer::timeout, this, &BroadcastEngine::Reconnect);
    connect(highlights, &HighlightBuffer::Saved, this, &BroadcastOutputs::HighlightSaved);
    connect(highlights, &HighlightBuffer::SaveFailed, this, &BroadcastOutputs::HighlightFailed);
    connect(highlights, &HighlightBuffer::Ended, this,
            [this](const QString &why) { emit HighlightFailed(QString(), QStringLiteral("高光回放已停止：") + why); });
}

BroadcastEngine::~BroadcastEngine()
{
    relay->Detach();
    recordingCheck.stop();
    highlights->Stop();
    if (recordOutput) {
        Retire(std::move(recordOutput), true);
    }
    if (streamOutput) {
        Retire(std::move(streamOutput), false);
    }
    const bool watchEnded = watchPool->waitForDone(destructionWaitMs);
    if (WaitUntilRetired(destructionWaitMs) && watchEnded) {
        delete watchPool;
        return;
    }
    // An output still connecting holds its thread; it and what it uses stay until the process ends.
    retirement->LeaveToProcessEnd();
    platform::WriteDebugLine("an output is still ending; it is left to the end of the process");
    encoders->LeaveToProcessEnd();
    new ObsService(std::move(rtmpService));
}

obs_output_t *BroadcastEngine::StreamOutput() const
{
    return streamOutput ? streamOutput->output.Get() : nullptr;
}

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

void BroadcastEngine::CarryFigures(obs_output_t *output)
{
    carried.totalBytes += obs_output_get_total_bytes(output);
    carried.droppedFrames += obs_output_get_frames_dropped(output);
    carried.totalFrames += obs_output_get_total_frames(output);
}

void BroadcastEngine::ApplyEncoderSettings(uint32_t videoBitrateKbps)
{
    presetBitrateKbps = videoBitrateKbps;
    encoders->ApplySettings(videoBitrateKbps);
}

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
    serverPort = PushServerPort(target->server);
    return true;
}

void BroadcastEngine::ChooseEncoders()
{
    if (const std::optional<QString> line = encoders->Choose()) {
        emit VideoEncoderFellBack(*line);
    }
}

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

bool BroadcastEngine::StartOutput(const std::shared_ptr<WatchedOutput> &watched, QString *error)
{
    obs_output_t *output = watched->output.Get();
    obs_output_set_video_encoder(output, encoders->Video());
    obs_output_set_audio_encoder(output, encoders->Audio(), 0);
    if (!obs_output_start(output)) {
        const char *lastError = obs_output_get_last_error(output);
        *error = OutputStopText(OBS_OUTPUT_ERROR, QString::fromUtf8(lastError != nullptr ? lastError : ""));
        Retire(watched, false);
        return false;
    }
    return true;
}

std::shared_ptr<BroadcastEngine::WatchedOutput> BroadcastEngine::StartStreamOutput(QString *error)
{
    ChooseEncoders();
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
    link.AttemptStarted();
    return watched;
}

bool BroadcastEngine::StartStreaming(QString *error)
{
    if (streamOutput || link.Reconnecting()) {
        return true;
    }
    std::shared_ptr<WatchedOutput> watched = StartStreamOutput(error);
    if (!watched) {
        return false;
    }
    carried = {};
    streamOutput = std::move(watched);
    streamWatch.start();
    FollowHighlightBuffer();
    return true;
}

void BroadcastEngine::StopStreaming()
{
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
    if (!streamOutput) {
        return;
    }
    if (link.IsConnected()) {
        if (!sendBufferHeld && serverPort != 0) {
            sendBufferHeld = platform::LimitSendBufferToPort(
                serverPort, connection::SendBufferBytes(presetBitrateKbps, EncoderSet::AudioBitrateKbps));
        }
        // What the server has acknowledged: what libobs has handed the socket keeps growing into
        // its send buffer for many seconds after the path went dead.
        const std::optional<uint64_t> acknowledged =
            serverPort != 0 ? platform::AcknowledgedBytesToPort(serverPort) : std::nullopt;
        const uint64_t bytes = acknowledged.value_or(obs_output_get_total_bytes(streamOutput->output.Get()));
        if (const std::optional<QString> lost = link.SawBytes(bytes)) {
            ConnectionLost(*lost);
        }
    } else if (const std::optional<QString> overdue = link.AttemptOverdue()) {
        ConnectionLost(*overdue);
    }
}

void BroadcastEngine::ConnectionLost(const QString &reason)
{
    if (streamOutput) {
        // Given up: how its end is reported later is no news.
        reportedStops.insert(streamOutput->id);
        CarryFigures(streamOutput->output.Get());
        Retire(std::move(streamOutput), false);
    }
    platform::WriteDebugLine("broadcast connection lost: " + reason.toStdString());
    const StreamConnection::Loss loss = link.Lost(reason);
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
        ConnectionLost(error);
        return;
    }
    streamOutput = std::move(watched);
    FollowHighlightBuffer(); // started again after an encoder that failed
}

bool BroadcastEngine::StartRecording(const std::string &path, QString *error)
{
    if (recordOutput) {
        return true;
    }
    ChooseEncoders();
    const std::filesystem::path file(path);
    auto folderLink = std::make_unique<platform::RecordingFolderLink>(file.parent_path().string());
    if (folderLink->Path().empty()) {
        *error = QStringLiteral("无法使用录制文件夹");
        return false;
    }
    const std::string muxerPath = folderLink->Path() + "/" + file.filename().string();
    ObsOutput output = ObsOutput::Adopt(obs_output_create("ffmpeg_muxer", "VeskLive.Record", nullptr, nullptr));
    if (!output) {
        *error = QStringLiteral("无法创建录制输出");
        return false;
    }
    if (const ObsData settings(obs_data_create()); settings) {
        obs_data_set_string(settings.Get(), "path", muxerPath.c_str());
        obs_data_set_string(settings.Get(), "muxer_settings", FragmentedMp4MuxerSettings);
        obs_output_update(output.Get(), settings.Get());
    }
    std::shared_ptr<WatchedOutput> watched = Watch(std::move(output), Role::Recording, path);
    watched->muxerPath = muxerPath;
    watched->folderLink = std::move(folderLink);
    if (!StartOutput(watched, error)) {
        return GiveUpHardwareEncoder(*error) && StartRecording(path, error);
    }
    recordOutput = std::move(watched);
    FollowHighlightBuffer();
    muxerSeen = false;
    fileSeen = false;
    recordingMuxer = 0;
    recordingCheck.start();
    return true;
}

void BroadcastEngine::StopRecording()
{
    recordingCheck.stop();
    if (recordOutput) {
        ++recordingsSaving;
        Retire(std::move(recordOutput), true);
        emit RecordingSaving();
    }
    FollowHighlightBuffer();
}

void BroadcastEngine::Retire(std::shared_ptr<WatchedOutput> watched, bool rewriteRecording)
{
    const Role role = watched->role;
    retirement->Retire(role, [watched = std::move(watched), rewriteRecording](const std::atomic_bool &cancel) mutable {
        EndOutput(std::move(watched), rewriteRecording, cancel);
    });
}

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
    if (!recording || !rewriteRecording) {
        return;
    }
    const RecordingOutcome outcome = SettleRecording(path, drain, cancel);
    reports->Post([file = QString::fromStdString(path), outcome](BroadcastEngine &engine) {
        if (outcome.failure) {
            emit engine.StoppedOutputFailed(Role::Recording, QString::fromStdString(*outcome.failure));
        }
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
    platform::Guarded("an output's start", [data] {
        auto *watched = static_cast<WatchedOutput *>(data);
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
    if (code == OBS_OUTPUT_ENCODE_ERROR && (streamOutput || recordOutput)) {
        (void)GiveUpHardwareEncoder(OutputStopText(code, lastError));
    }
    if (streamOutput && streamOutput->id == id) {
        // A broadcast that was on air connects again; one that never connected has failed.
        if (code != OBS_OUTPUT_SUCCESS && (everConnected || link.Reconnecting())) {
            ConnectionLost(OutputStopText(code, lastError));
            return;
        }
        link.End();
        streamWatch.stop();
        Retire(std::move(streamOutput), false);
        FollowHighlightBuffer();
        emit StreamingFailed(OutputStopText(code, lastError));
        return;
    }
    if (recordOutput && recordOutput->id == id) {
        const RecordingCheck check = ProbeRecording(recordOutput->path, recordOutput->muxerPath);
        const std::optional<std::string> reason = RecordingFailureReason(check);
        FailRecording(reason ? QString::fromStdString(*reason) : OutputStopText(code, lastError));
        return;
    }
    // An output that was asked to stop. One stopped while still connecting failing to connect is
    // what the streamer asked for.
    const bool expected = code == OBS_OUTPUT_SUCCESS || (role == Role::Streaming && !everConnected);
    if (!expected) {
        emit StoppedOutputFailed(role, OutputStopText(code, lastError));
    }
}

void BroadcastEngine::CheckRecording()
{
    if (!recordOutput) {
        recordingCheck.stop();
        return;
    }
    if (checkRunning) {
        return; // a slow file system: the next look waits for this one
    }
    checkRunning = true;
    platform::RunInBackground(
        watchPool, this,
        [path = recordOutput->path, muxerPath = recordOutput->muxerPath,
         muxer = recordingMuxer]() -> std::optional<RecordingCheck> { return ProbeRecording(path, muxerPath, muxer); },
        [this, id = recordOutput->id](const std::optional<RecordingCheck> &check) {
            checkRunning = false;
            if (check) {
                RecordingChecked(id, *check);
            }
        });
}

void BroadcastEngine::RecordingChecked(uint64_t id, RecordingCheck check)
{
    if (!recordOutput || recordOutput->id != id) {
        return; // stopped meanwhile
    }
    recordingMuxer = check.muxer;
    // The muxer and the file count as gone only once they have been seen: the muxer makes the file
    // when the first packets reach it.
    muxerSeen = muxerSeen || check.muxerRunning;
    fileSeen = fileSeen || check.fileExists;
    check.muxerRunning = check.muxerRunning || !muxerSeen;
    check.fileExists = check.fileExists || !fileSeen;
    if (const std::optional<std::string> reason = RecordingFailureReason(check)) {
        FailRecording(QString::fromStdString(*reason));
    }
}

void BroadcastEngine::FailRecording(const QString &reason)
{
    recordingCheck.stop();
    reportedStops.insert(recordOutput->id);
    platform::WriteDebugLine("recording interrupted: " + reason.toStdString());
    Retire(std::move(recordOutput), false);
    FollowHighlightBuffer();
    emit RecordingFailed(reason);
}

void BroadcastEngine::SetHighlightSeconds(int seconds)
{
    if (seconds != highlightSeconds && highlights->Running() && !highlights->Saving()) {
        highlights->Stop(); // started again with the new length
    }
    highlightSeconds = seconds;
    FollowHighlightBuffer();
}

void BroadcastEngine::FollowHighlightBuffer()
{
    const bool wanted = highlightSeconds > 0 && (streamOutput || link.Reconnecting() || recordOutput);
    if (!wanted) {
        highlights->Stop();
        return;
    }
    if (highlights->Running()) {
        return;
    }
    QString error;
    if (!highlights->Start(encoders->Video(), encoders->Audio(), highlightSeconds,
                           HighlightBufferMegabytes(presetBitrateKbps, EncoderSet::AudioBitrateKbps, highlightSeconds),
                           &error)) {
        emit HighlightFailed(QString(), QStringLiteral("高光回放无法开启：") + error);
    }
}
