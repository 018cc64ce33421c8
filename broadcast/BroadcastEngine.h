#pragma once

#include "broadcast/BroadcastOutputs.h"
#include "broadcast/EncoderSet.h"
#include "broadcast/GuiRelay.h"
#include "broadcast/HighlightBuffer.h"
#include "broadcast/OutputRetirement.h"
#include "broadcast/RecordingHealth.h"
#include "broadcast/StreamConnection.h"
#include "media/ObsHandles.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QThreadPool;

// The encoders, the RTMP service, the two outputs and the clip buffer (HighlightBuffer.h). The x264 and AAC encoders
// are made once and shared by the broadcast and the recording. The GUI thread never waits on an output: a started
// output connects or spawns its muxer in libobs's threads, and a stopped one is handed to a
// background thread that stops it (waiting for a connection in progress; letting a recording write
// everything that was encoded, however long that takes while it makes progress), releases it and,
// for a recording, rewrites the file as an ordinary MP4. What the outputs report arrives as
// BroadcastOutputs' signals, on the GUI thread. A broadcast whose connection is lost or carries
// nothing is connected again by the engine itself, with the short delays of ConnectionHealth.h.
class BroadcastEngine : public BroadcastOutputs {
    Q_OBJECT

public:
    // With what this machine offers for hardware encoding (ProbeHardwareEncoding).
    explicit BroadcastEngine(QObject *parent = nullptr);
    // With given hardware facts: a test stands in a hardware encoder of its own.
    explicit BroadcastEngine(HardwareEncoding hardware, QObject *parent = nullptr);
    // Whether this machine has a render node and libobs a VAAPI encoder.
    static HardwareEncoding ProbeHardwareEncoding();
    // Stops what still runs and waits a few seconds for it; what has not ended by then is left to
    // the end of the process (see WaitUntilRetired).
    ~BroadcastEngine() override;

    void ApplyEncoderSettings(uint32_t videoBitrateKbps) override;
    void SetDynamicBitrate(bool enabled) override { dynamicBitrate = enabled; }
    void SetVideoEncoderChoice(VideoEncoderChoice choice) override { encoders->SetChoice(choice); }
    // The id of the video encoder in use ("obs_x264", "ffmpeg_vaapi").
    const std::string &VideoEncoderId() const { return encoders->VideoId(); }
    bool ApplyPushAddress(const std::string &pushUrl) override;

    bool StartStreaming(QString *error) override;
    void StopStreaming() override;
    bool Streaming() const { return static_cast<bool>(streamOutput); }
    std::optional<StreamFigures> StreamingFigures() const override;

    void SetSecondShape(const SecondShape &shape) override;
    bool RecordingSecondShape() const override { return static_cast<bool>(second.output); }

    bool StartRecording(const std::string &path, QString *error) override;
    void StopRecording() override;
    bool Recording() const override { return static_cast<bool>(main.output); }
    bool SavingRecording() const override { return recordingsSaving > 0; }

    void SetHighlightSeconds(int seconds) override;
    bool HighlightBufferRunning() const override { return highlights->Running(); }
    HighlightSave SaveHighlight(const std::string &path) override { return highlights->Save(path); }

    // Waits until every stopped output has been released and its recording rewritten; false when
    // the time ran out (a connection attempt can hold an output for half a minute).
    bool WaitUntilRetired(int timeoutMs);
    bool WaitUntilStreamsRetired(int timeoutMs) override;
    bool WaitUntilRecordingsRetired(int timeoutMs) override;
    void AbandonRecordings() override { retirement->Cancel(); }
    // 5 s unless set.
    void SetDestructionWait(int timeoutMs) override { destructionWaitMs = timeoutMs; }

private:
    struct WatchedOutput;
    // A recording and its watch: its muxer helper and its file count as gone only once seen.
    struct RecordingSlot {
        std::shared_ptr<WatchedOutput> output;
        bool checkRunning = false;
        bool muxerSeen = false;
        pid_t muxer = 0;
        bool fileSeen = false;
    };
    obs_output_t *StreamOutput() const;

    static void OnStart(void *data, calldata_t *call);
    static void OnStop(void *data, calldata_t *call);
    static void OnReconnect(void *data, calldata_t *call);
    static void OnReconnectSuccess(void *data, calldata_t *call);

    // Before an output starts: the encoders as chosen, with the fallback's line when there is one.
    void ChooseEncoders();
    // An output failed to start or stopped with an encoder error: true when the hardware encoder
    // was in use (it is given up for the session and x264 is made).
    bool GiveUpHardwareEncoder(const QString &text);
    std::shared_ptr<WatchedOutput> Watch(ObsOutput output, Role role, std::string path);
    // Starts the output with the shared encoders, or with a video encoder of its own.
    bool StartOutput(const std::shared_ptr<WatchedOutput> &watched, QString *error, obs_encoder_t *video = nullptr);
    // A muxer output for a recording's file (through a link for some folders), watched; empty
    // (error set) when it could not be made.
    std::shared_ptr<WatchedOutput> MakeRecordingOutput(const std::string &path, const char *name, QString *error);
    // 横竖同播's second picture beside the recording of that path; a failure is said, and the
    // recording goes on.
    void StartSecondRecording(const std::string &mainPath);
    void StartWatching(RecordingSlot &slot);
    // A new connection of the broadcast; empty (error set) when it could not start.
    std::shared_ptr<WatchedOutput> StartStreamOutput(QString *error);
    // Every half second while on air: a connection that carries nothing, or an attempt that does
    // not connect, counts as lost.
    void WatchStream();
    // The connection is gone: the next attempt follows after a short delay, unless the broadcast
    // has been away too long (then it fails with the first loss's reason).
    void ConnectionLost(const QString &reason);
    void Reconnect();
    // Adds the output's counters to those of the broadcast's earlier connections.
    void CarryFigures(obs_output_t *output);
    void Started(uint64_t id);
    void Reconnecting(uint64_t id);
    void Reconnected(uint64_t id);
    void Stopped(uint64_t id, Role role, int code, const QString &lastError, bool everConnected);
    // The recording slot of an output; nullptr when it is not a running recording.
    RecordingSlot *SlotOf(uint64_t id);
    void CheckRecordings();
    void CheckRecording(RecordingSlot &slot);
    void RecordingChecked(uint64_t id, RecordingCheck check);
    // A recording cannot go on: the programme's ends the second picture's too; the second
    // picture's alone is said, and the programme's goes on.
    void FailRecording(RecordingSlot &slot, const QString &reason);
    // The clip buffer runs while the broadcast (reconnecting included) or the recording does, with
    // the length the streamer chose.
    void FollowHighlightBuffer();
    // Hands the output to a background thread that stops and releases it.
    void Retire(std::shared_ptr<WatchedOutput> watched, bool rewriteRecording);
    // On that thread: ends the output (OutputRetirement's steps), releases it and reports what became
    // of a recording.
    static void EndOutput(std::shared_ptr<WatchedOutput> watched, bool rewriteRecording,
                          const std::atomic_bool &cancel);

    ObsService rtmpService;
    std::unique_ptr<EncoderSet> encoders;
    std::shared_ptr<GuiRelay<BroadcastEngine>> relay;
    std::unique_ptr<OutputRetirement> retirement;
    HighlightBuffer *highlights; // owned as a child; ends before the retirement
    int highlightSeconds = 0;
    // The recording watch reads the file system off the GUI thread.
    QThreadPool *watchPool;
    std::shared_ptr<WatchedOutput> streamOutput;
    RecordingSlot main;   // the programme's recording
    RecordingSlot second; // 横竖同播's second picture
    SecondShape secondShape;
    ObsEncoder secondVideo; // for secondShape's mix
    std::set<uint64_t> reportedStops;
    uint64_t nextOutputId = 1;
    uint32_t presetBitrateKbps = 0;
    uint16_t serverPort = 0; // of the push address, to find the connection's acknowledgements
    bool dynamicBitrate = true;
    QTimer streamWatch;
    QTimer reconnectTimer;
    StreamConnection link;
    bool sendBufferHeld = false; // the connection's send buffer is held to SendBufferBytes
    StreamFigures carried;       // the broadcast's earlier connections
    QTimer recordingCheck;
    int recordingsSaving = 0;
    int destructionWaitMs = 5000;
};

// What an output's stop code means, for the streamer.
QString OutputStopText(int code, const QString &lastError);
