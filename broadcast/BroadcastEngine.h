#pragma once

#include "broadcast/ObsHandles.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

class QThreadPool;

// The encoders, the RTMP service and the two outputs. The x264 and AAC encoders are made once and
// shared by the broadcast and the recording. The GUI thread never waits on an output: a started
// output connects or spawns its muxer in libobs's threads, and a stopped one is handed to a
// background thread that stops it (waiting for a connection in progress, letting a recording
// write its last seconds), releases it and, for a recording, rewrites the file as an ordinary MP4.
// What the outputs report arrives as the signals below, on the GUI thread.
class BroadcastEngine : public QObject {
    Q_OBJECT

public:
    enum class Role { Streaming, Recording };

    explicit BroadcastEngine(QObject *parent = nullptr);
    // Stops what still runs and waits a few seconds for it; what has not ended by then is left to
    // the end of the process (see WaitUntilRetired).
    ~BroadcastEngine() override;

    void ApplyEncoderSettings(uint32_t videoBitrateKbps);
    // Sets the service's server and key from the push address; false (nothing changed) when the
    // address has no "/".
    bool ApplyPushAddress(const std::string &pushUrl);

    // Starts the streaming output; it connects in the background and reports StreamingStarted.
    bool StartStreaming(QString *error);
    void StopStreaming();
    bool Streaming() const { return static_cast<bool>(streamOutput); }
    obs_output_t *StreamOutput() const;
    int ReconnectAttempt() const { return reconnectAttempt; }

    bool StartRecording(const std::string &path, QString *error);
    void StopRecording();
    bool Recording() const { return static_cast<bool>(recordOutput); }

    // Waits until every stopped output has been released and its recording rewritten; false when
    // the time ran out (a connection attempt can hold an output for half a minute).
    bool WaitUntilRetired(int timeoutMs);
    // How long the destructor waits for stopped outputs (5 s unless set; 0 after an exit that has
    // already waited).
    void SetDestructionWait(int timeoutMs) { destructionWaitMs = timeoutMs; }

    obs_encoder_t *VideoEncoder() const { return videoEncoder.Get(); }
    obs_encoder_t *AudioEncoder() const { return audioEncoder.Get(); }
    obs_service_t *Service() const { return rtmpService.Get(); }

signals:
    void StreamingStarted();
    void StreamingReconnecting(int attempt);
    void StreamingReconnected();
    // The broadcast ended without being asked to.
    void StreamingFailed(const QString &error);
    // The recording ended without being asked to, or cannot go on (disk full, folder removed).
    void RecordingFailed(const QString &error);
    // An output that had been asked to stop ended with an error all the same.
    void StoppedOutputFailed(BroadcastEngine::Role role, const QString &error);
    // A stopped recording's file is complete; plain: rewritten as an ordinary MP4.
    void RecordingFinished(const QString &path, bool plain);

private:
    struct WatchedOutput;
    class Relay;

    static void OnStart(void *data, calldata_t *call);
    static void OnStop(void *data, calldata_t *call);
    static void OnReconnect(void *data, calldata_t *call);
    static void OnReconnectSuccess(void *data, calldata_t *call);

    void BindEncoders();
    std::shared_ptr<WatchedOutput> Watch(ObsOutput output, Role role, std::string path);
    bool StartOutput(const std::shared_ptr<WatchedOutput> &watched, QString *error);
    void Started(uint64_t id);
    void Reconnecting(uint64_t id);
    void Reconnected(uint64_t id);
    void Stopped(uint64_t id, Role role, int code, const QString &lastError, bool everConnected);
    void CheckRecording();
    void FailRecording(const QString &reason);
    // Hands the output to a background thread that stops and releases it.
    void Retire(std::shared_ptr<WatchedOutput> watched, bool rewriteRecording);

    ObsEncoder videoEncoder;
    ObsEncoder audioEncoder;
    ObsService rtmpService;
    std::shared_ptr<Relay> relay;
    QThreadPool *retirePool;
    std::shared_ptr<std::atomic_bool> cancelRewrites;
    std::shared_ptr<WatchedOutput> streamOutput;
    std::shared_ptr<WatchedOutput> recordOutput;
    std::set<uint64_t> reportedStops;
    uint64_t nextOutputId = 1;
    int reconnectAttempt = 0;
    QTimer recordingCheck;
    bool muxerSeen = false;
    bool fileSeen = false;
    int destructionWaitMs = 5000;
};

// What an output's stop code means, for the streamer.
QString OutputStopText(int code, const QString &lastError);
