#include "broadcast/BroadcastEngine.h"

#include "broadcast/BroadcastFormulas.h"

#include <obs.h>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t AudioBitrateKbps = 192;

obs_output_t *OutputOf(calldata_t *call)
{
    return static_cast<obs_output_t *>(calldata_ptr(call, "output"));
}

} // namespace

QString OutputStopText(int code, const QString &lastError)
{
    QString text;
    switch (code) {
    case OBS_OUTPUT_BAD_PATH: text = QStringLiteral("地址无效"); break;
    case OBS_OUTPUT_CONNECT_FAILED: text = QStringLiteral("无法连接到推流服务器"); break;
    case OBS_OUTPUT_INVALID_STREAM: text = QStringLiteral("推流服务器拒绝了推流密钥"); break;
    case OBS_OUTPUT_DISCONNECTED: text = QStringLiteral("与推流服务器的连接已断开"); break;
    case OBS_OUTPUT_NO_SPACE: text = QStringLiteral("磁盘空间不足"); break;
    case OBS_OUTPUT_ENCODE_ERROR: text = QStringLiteral("编码出错"); break;
    default: text = QStringLiteral("输出出错"); break;
    }
    return lastError.isEmpty() ? text : text + QStringLiteral("：") + lastError;
}

BroadcastEngine::BroadcastEngine(QObject *parent) : QObject(parent)
{
    videoEncoder = ObsEncoder::Adopt(obs_video_encoder_create("obs_x264", "VeskLive.VideoEncoder", nullptr, nullptr));
    audioEncoder = ObsEncoder::Adopt(obs_audio_encoder_create("ffmpeg_aac", "VeskLive.AudioEncoder", nullptr, 0, nullptr));
    BindEncoders();
    rtmpService = ObsService::Adopt(obs_service_create("rtmp_custom", "VeskLive.RtmpService", nullptr, nullptr));
}

BroadcastEngine::~BroadcastEngine()
{
    // Let a recording write its end before libobs goes away; a broadcast simply ends.
    if (recordOutput) {
        Unwatch(recordOutput.Get());
        obs_output_stop(recordOutput.Get());
        stopping.push_back(std::move(recordOutput));
    }
    if (streamOutput) {
        Unwatch(streamOutput.Get());
        obs_output_stop(streamOutput.Get());
        stopping.push_back(std::move(streamOutput));
    }
    QElapsedTimer waited;
    waited.start();
    for (ObsOutput &output : stopping) {
        Unwatch(output.Get());
        while (obs_output_active(output.Get()) && waited.elapsed() < 5000) {
            QThread::msleep(20);
        }
    }
    stopping.clear();
}

void BroadcastEngine::ApplyEncoderSettings(uint32_t videoBitrateKbps)
{
    if (const ObsData settings(obs_data_create()); settings && videoEncoder) {
        obs_data_set_int(settings.Get(), "bitrate", videoBitrateKbps);
        obs_encoder_update(videoEncoder.Get(), settings.Get());
    }
    if (const ObsData settings(obs_data_create()); settings && audioEncoder) {
        obs_data_set_int(settings.Get(), "bitrate", AudioBitrateKbps);
        obs_encoder_update(audioEncoder.Get(), settings.Get());
    }
    if (rtmpService && videoEncoder && audioEncoder) {
        const ObsData videoSettings(obs_encoder_get_settings(videoEncoder.Get()));
        const ObsData audioSettings(obs_encoder_get_settings(audioEncoder.Get()));
        obs_service_apply_encoder_settings(rtmpService.Get(), videoSettings.Get(), audioSettings.Get());
    }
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
    return true;
}

void BroadcastEngine::BindEncoders()
{
    // A video reset (a new preset) replaces libobs's video; idle encoders follow it.
    if (videoEncoder && !obs_encoder_active(videoEncoder.Get())) {
        obs_encoder_set_video(videoEncoder.Get(), obs_get_video());
    }
    if (audioEncoder && !obs_encoder_active(audioEncoder.Get())) {
        obs_encoder_set_audio(audioEncoder.Get(), obs_get_audio());
    }
}

bool BroadcastEngine::StartStreaming(QString *error)
{
    if (streamOutput) {
        return true;
    }
    BindEncoders();
    ObsOutput output = ObsOutput::Adopt(obs_output_create("rtmp_output", "VeskLive.Stream", nullptr, nullptr));
    if (!output) {
        *error = QStringLiteral("无法创建推流输出");
        return false;
    }
    obs_output_set_service(output.Get(), rtmpService.Get());
    reconnectAttempt = 0;
    return StartOutput(std::move(output), streamOutput, error);
}

bool BroadcastEngine::StartOutput(ObsOutput output, ObsOutput &slot, QString *error)
{
    obs_output_set_video_encoder(output.Get(), videoEncoder.Get());
    obs_output_set_audio_encoder(output.Get(), audioEncoder.Get(), 0);
    Watch(output.Get());
    if (!obs_output_start(output.Get())) {
        *error = OutputStopText(OBS_OUTPUT_ERROR, QString::fromUtf8(obs_output_get_last_error(output.Get())));
        Unwatch(output.Get());
        return false;
    }
    slot = std::move(output);
    return true;
}

void BroadcastEngine::StopStreaming()
{
    reconnectAttempt = 0;
    if (streamOutput) {
        Retire(std::move(streamOutput));
    }
}

bool BroadcastEngine::StartRecording(const std::string &path, QString *error)
{
    if (recordOutput) {
        return true;
    }
    BindEncoders();
    ObsOutput output = ObsOutput::Adopt(obs_output_create("ffmpeg_muxer", "VeskLive.Record", nullptr, nullptr));
    if (!output) {
        *error = QStringLiteral("无法创建录制输出");
        return false;
    }
    if (const ObsData settings(obs_data_create()); settings) {
        obs_data_set_string(settings.Get(), "path", path.c_str());
        obs_output_update(output.Get(), settings.Get());
    }
    return StartOutput(std::move(output), recordOutput, error);
}

void BroadcastEngine::StopRecording()
{
    if (recordOutput) {
        Retire(std::move(recordOutput));
    }
}

void BroadcastEngine::Retire(ObsOutput output)
{
    obs_output_t *raw = output.Get();
    if (!obs_output_active(raw)) {
        Unwatch(raw);
        return; // never started or already ended: release at once
    }
    stopping.push_back(std::move(output));
    obs_output_stop(raw);
}

const std::array<std::pair<const char *, signal_callback_t>, 3> &BroadcastEngine::OutputSignals()
{
    static const std::array<std::pair<const char *, signal_callback_t>, 3> table{{
        {"stop", &BroadcastEngine::OnStop},
        {"reconnect", &BroadcastEngine::OnReconnect},
        {"reconnect_success", &BroadcastEngine::OnReconnectSuccess},
    }};
    return table;
}

void BroadcastEngine::Watch(obs_output_t *output)
{
    for (const auto &[name, callback] : OutputSignals()) {
        signal_handler_connect(obs_output_get_signal_handler(output), name, callback, this);
    }
}

void BroadcastEngine::Unwatch(obs_output_t *output)
{
    for (const auto &[name, callback] : OutputSignals()) {
        signal_handler_disconnect(obs_output_get_signal_handler(output), name, callback, this);
    }
}

// libobs threads: only post to the GUI thread. The output pointer serves as a key; the engine
// keeps the output alive until it has handled its stop.
void BroadcastEngine::OnStop(void *data, calldata_t *call)
{
    auto *engine = static_cast<BroadcastEngine *>(data);
    obs_output_t *output = OutputOf(call);
    const int code = static_cast<int>(calldata_int(call, "code"));
    const char *lastError = output != nullptr ? obs_output_get_last_error(output) : nullptr;
    const QString error = QString::fromUtf8(lastError != nullptr ? lastError : "");
    QMetaObject::invokeMethod(engine, [engine, output, code, error] { engine->Stopped(output, code, error); },
                              Qt::QueuedConnection);
}

void BroadcastEngine::OnStreamSignal(void *data, calldata_t *call, void (BroadcastEngine::*handle)())
{
    auto *engine = static_cast<BroadcastEngine *>(data);
    obs_output_t *output = OutputOf(call);
    QMetaObject::invokeMethod(
        engine,
        [engine, output, handle] {
            if (output == engine->streamOutput.Get()) {
                (engine->*handle)();
            }
        },
        Qt::QueuedConnection);
}

void BroadcastEngine::OnReconnect(void *data, calldata_t *call)
{
    OnStreamSignal(data, call, &BroadcastEngine::Reconnecting);
}

void BroadcastEngine::OnReconnectSuccess(void *data, calldata_t *call)
{
    OnStreamSignal(data, call, &BroadcastEngine::Reconnected);
}

void BroadcastEngine::Reconnecting()
{
    emit StreamingReconnecting(++reconnectAttempt);
}

void BroadcastEngine::Reconnected()
{
    reconnectAttempt = 0;
    emit StreamingReconnected();
}

void BroadcastEngine::Stopped(obs_output_t *output, int code, const QString &lastError)
{
    // "stop" can come twice for one output: whatever is no longer held has been handled.
    const auto retired = std::find_if(stopping.begin(), stopping.end(),
                                      [output](const ObsOutput &held) { return held.Get() == output; });
    if (retired != stopping.end()) {
        Unwatch(output);
        stopping.erase(retired);
        return;
    }
    if (output == streamOutput.Get() && output != nullptr) {
        Unwatch(output);
        streamOutput.Reset();
        reconnectAttempt = 0;
        emit StreamingFailed(OutputStopText(code, lastError));
    } else if (output == recordOutput.Get() && output != nullptr) {
        Unwatch(output);
        recordOutput.Reset();
        emit RecordingFailed(OutputStopText(code, lastError));
    }
}
