#pragma once

#include "broadcast/ObsHandles.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

// The encoders, the RTMP service and the two outputs. The x264 and AAC encoders are made once
// and shared by the broadcast and the recording. Outputs are stopped with obs_output_stop and
// released when their "stop" signal arrives, so a recording keeps its last seconds; an output
// that stops by itself (server gone, disk full) is reported through the signals below, which
// arrive on the GUI thread.
class BroadcastEngine : public QObject {
    Q_OBJECT

public:
    explicit BroadcastEngine(QObject *parent = nullptr);
    ~BroadcastEngine() override;

    void ApplyEncoderSettings(uint32_t videoBitrateKbps);
    // Sets the service's server and key from the push address; false (nothing changed) when the
    // address has no "/".
    bool ApplyPushAddress(const std::string &pushUrl);

    bool StartStreaming(QString *error);
    void StopStreaming();
    bool Streaming() const { return static_cast<bool>(streamOutput); }
    obs_output_t *StreamOutput() const { return streamOutput.Get(); }
    int ReconnectAttempt() const { return reconnectAttempt; }

    bool StartRecording(const std::string &path, QString *error);
    void StopRecording();
    bool Recording() const { return static_cast<bool>(recordOutput); }

    obs_encoder_t *VideoEncoder() const { return videoEncoder.Get(); }
    obs_encoder_t *AudioEncoder() const { return audioEncoder.Get(); }
    obs_service_t *Service() const { return rtmpService.Get(); }

signals:
    void StreamingReconnecting(int attempt);
    void StreamingReconnected();
    // The broadcast ended without being asked to.
    void StreamingFailed(const QString &error);
    // The recording ended without being asked to.
    void RecordingFailed(const QString &error);

private:
    static void OnStop(void *data, calldata_t *call);
    static void OnReconnect(void *data, calldata_t *call);
    static void OnReconnectSuccess(void *data, calldata_t *call);
    // Posts a signal of the streaming output to the GUI thread.
    static void OnStreamSignal(void *data, calldata_t *call, void (BroadcastEngine::*handle)());
    void Reconnecting();
    void Reconnected();

    static const std::array<std::pair<const char *, signal_callback_t>, 3> &OutputSignals();
    void BindEncoders();
    // Connects the shared encoders, watches and starts the output; on success it goes into slot.
    bool StartOutput(ObsOutput output, ObsOutput &slot, QString *error);
    void Watch(obs_output_t *output);
    void Unwatch(obs_output_t *output);
    void Stopped(obs_output_t *output, int code, const QString &lastError);
    // Stops an output and keeps it until its "stop" signal arrives.
    void Retire(ObsOutput output);

    ObsEncoder videoEncoder;
    ObsEncoder audioEncoder;
    ObsService rtmpService;
    ObsOutput streamOutput;
    ObsOutput recordOutput;
    std::vector<ObsOutput> stopping;
    int reconnectAttempt = 0;
};

// What an output's stop code means, for the streamer.
QString OutputStopText(int code, const QString &lastError);
