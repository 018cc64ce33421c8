#pragma once

#include "broadcast/BroadcastOutputs.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

class QThreadPool;
struct IVeskUaiSession;

// One broadcast and its recording, from the button press to the end: the go-live sequence with the
// platform (CloseLive, GetRtmpList, StartLive, in that order, on a thread of their own so a slow
// platform never freezes the window), the outputs, the automatic recording, and what happens when
// something fails on its own. It is the only door to the outputs: the window only calls and shows;
// everything here answers on the GUI thread.
class LiveSession : public QObject {
    Q_OBJECT

public:
    enum class State {
        OffAir,       // nothing running (CloseLive sent at the last stop or at the next start)
        Connecting,   // asking the platform, then connecting to the RTMP server
        Live,         // the server receives the programme
        Reconnecting, // the connection dropped or carried nothing; it is being made again
        Stopping,     // ended; the platform is being told (a new start may follow at once)
    };
    Q_ENUM(State)

    // What the session reads of the streamer's settings when it needs them.
    struct Settings {
        bool signedIn = false; // the platform has signed the streamer in
        bool automaticRecording = false;
        std::string recordingFolder;
        bool dynamicBitrate = true; // lower the bitrate while the network is congested
        VideoEncoderChoice videoEncoder = VideoEncoderChoice::Automatic;
    };
    // Where the session stands in the program: its settings, and a millisecond clock for the
    // running times.
    struct Surroundings {
        std::function<Settings()> settings;
        std::function<uint64_t()> clock;
    };

    // The session takes the outputs as its own.
    LiveSession(IVeskUaiSession *session, BroadcastOutputs *outputs, Surroundings surroundings,
                QObject *parent = nullptr);
    ~LiveSession() override;

    State CurrentState() const { return state; }
    // Connecting, live or reconnecting: the broadcast button ends the broadcast. Both may be asked
    // from any thread.
    bool OnAir() const;

    // Starts the go-live sequence when a token is stored; the result arrives as StateChanged.
    void StartBroadcast();
    // Ends the broadcast (or the attempt) and a recording that it started, and tells the platform.
    void StopBroadcast();
    // Stops any broadcast, then signs the session out, after every earlier platform call.
    void SignOut();

    bool StartRecording();
    // Stops the recording; it is saved in the background (RecordingSaving, then RecordingFinished).
    void StopRecording();
    bool Recording() const;
    // A stopped recording is still being written or rewritten.
    bool SavingRecording() const;
    bool RecordingStartedByBroadcast() const { return recordingStartedByBroadcast; }

    uint64_t StreamingStartTime() const { return streamingStartTime; }
    uint64_t RecordingStartTime() const { return recordingStartTime; }

    // 高光回放's clip length in seconds, 0 when it is off (applied at once, while live too).
    void SetHighlightSeconds(int seconds);
    // 横竖同播's second picture, recorded beside each recording from the next one on.
    void SetSecondShape(const BroadcastOutputs::SecondShape &shape) { outputs->SetSecondShape(shape); }
    bool RecordingSecondShape() const { return outputs->RecordingSecondShape(); }
    // Saves the last seconds as a clip in the recording folder (HighlightSaved, or a Message that
    // says why not).
    void SaveHighlight();

    // The broadcast's bitrate from the preset (applied to a running broadcast too).
    void ApplyEncoderSettings(uint32_t videoBitrateKbps) { outputs->ApplyEncoderSettings(videoBitrateKbps); }
    // The running broadcast's figures for the statistics line; none off air.
    std::optional<BroadcastOutputs::StreamFigures> StreamingFigures() const { return outputs->StreamingFigures(); }

    // The orderly end at exit: stops both outputs, tells the platform when live, and waits at most
    // timeoutMs for the platform and the broadcast; a recording is waited for while it writes its
    // end, at most recordingTimeoutMs, and then stopped at once (it stays playable, fragmented).
    // False when something still runs then.
    bool Finish(int timeoutMs, int recordingTimeoutMs);

signals:
    void StateChanged(LiveSession::State state);
    void RecordingChanged(bool recording);
    // A line for the status bar: why something did not start or ended by itself.
    void Message(const QString &text);
    // A stopped recording is being written to its end and rewritten.
    void RecordingSaving();
    void RecordingFinished(const QString &path, BroadcastOutputs::RecordingEnd end);
    void HighlightSaved(const QString &path);

private:
    struct GoLive;

    void SetState(State next);
    void GoLiveAnswered(uint64_t attempt, const GoLive &answer);
    // Tells the platform the broadcast ended; off air once it has been told.
    void CloseRoom();
    void BroadcastEndedByItself(const QString &error);
    void RecordingEndedByItself(const QString &error);
    void StoppedOutputFailed(BroadcastOutputs::Role role, const QString &error);

    IVeskUaiSession *session;
    BroadcastOutputs *outputs;
    Surroundings surroundings;
    // Platform calls run one at a time, in the order they were made.
    QThreadPool *platformCalls;
    std::atomic<State> state{State::OffAir}; // read from any thread (the end of a program whose GUI is stuck)
    uint64_t attempt = 0;
    uint64_t streamingStartTime = 0;
    uint64_t recordingStartTime = 0;
    bool recordingStartedByBroadcast = false;
    int highlightSeconds = 0;
    // Clips asked for and not yet saved: their names are taken.
    std::set<std::string> highlightsPending;
};
