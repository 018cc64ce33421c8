#pragma once

#include "broadcast/VideoEncoderChoice.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

struct video_output;
using video_t = struct video_output; // libobs's

// What the live session asks of the outputs (the broadcast and the recording) and what they report,
// on the GUI thread. BroadcastEngine is the one that drives libobs; the session's tests put a fake
// in its place.
class BroadcastOutputs : public QObject {
    Q_OBJECT

public:
    enum class Role { Streaming, Recording };
    // How a stopped recording ended up on disk.
    enum class RecordingEnd {
        Plain,       // complete, rewritten as an ordinary MP4
        Fragmented,  // complete, kept as fragmented MP4 (the rewrite failed or was cancelled)
        CutShort,    // its muxer stopped making progress and was stopped: the last part may be missing
        TailMissing, // rewritten as an ordinary MP4, but its muxer hung at its own end and was ended:
                     // its last writes (at most 64 KiB) may be missing
        Failed,      // it failed while writing its end (StoppedOutputFailed said why)
    };
    Q_ENUM(RecordingEnd)
    // What became of a press of 高光回放.
    enum class HighlightSave {
        Started,    // the clip is being written
        Queued,     // another clip is being written: this one follows it
        Busy,       // one is being written and one waits already
        NotRunning, // there is no buffer to save from
    };

    // The running broadcast's figures for the statistics line.
    // The running broadcast's figures for the statistics line, over all its connections.
    struct StreamFigures {
        uint64_t totalBytes = 0;
        int droppedFrames = 0;
        int totalFrames = 0;
        int reconnectAttempt = 0;    // above 0 while the connection is being made again
        bool bitrateLowered = false; // the network is congested: dynamic bitrate lowered the video's
        double congestion = 0;       // libobs's congestion of the connection, 0 to 1
    };

    using QObject::QObject;

    virtual void ApplyEncoderSettings(uint32_t videoBitrateKbps) = 0;
    // Whether the next connection lowers the video's bitrate while the network is congested (and
    // raises it again after).
    virtual void SetDynamicBitrate(bool enabled) = 0;
    // Which video encoder the next output that starts the encoders uses.
    virtual void SetVideoEncoderChoice(VideoEncoderChoice choice) = 0;
    // Sets the server and key from the push address; false (nothing changed) when the address has
    // no "/".
    virtual bool ApplyPushAddress(const std::string &pushUrl) = 0;

    // Starts the broadcast; it connects in the background and reports StreamingStarted.
    virtual bool StartStreaming(QString *error) = 0;
    virtual void StopStreaming() = 0;
    // The running broadcast's figures; none when there is no broadcast.
    virtual std::optional<StreamFigures> StreamingFigures() const = 0;

    // 横竖同播's second picture, recorded beside each recording that starts from now on into a file
    // of its own: the recording's name with the mark. A mix of nullptr: none.
    struct SecondShape {
        video_t *mix = nullptr;
        uint32_t bitrateKbps = 0;
        std::string mark; // "竖屏" or "横屏"
    };
    virtual void SetSecondShape(const SecondShape &shape) = 0;
    // The second picture's recording runs.
    virtual bool RecordingSecondShape() const = 0;

    virtual bool StartRecording(const std::string &path, QString *error) = 0;
    // Stops the recording; it is saved in the background and RecordingFinished says when.
    virtual void StopRecording() = 0;
    virtual bool Recording() const = 0;
    // Stopped recordings still being written or rewritten.
    virtual bool SavingRecording() const = 0;

    // 高光回放's clip length (0: off): while the broadcast or the recording runs, a buffer keeps that
    // many seconds of what the encoders make.
    virtual void SetHighlightSeconds(int seconds) = 0;
    virtual bool HighlightBufferRunning() const = 0;
    // Saves the buffer's seconds as the clip; HighlightSaved or HighlightFailed says how it went.
    virtual HighlightSave SaveHighlight(const std::string &path) = 0;

    // Wait until every stopped broadcast, and every stopped recording (written and rewritten), has
    // been released; false when the time ran out.
    virtual bool WaitUntilStreamsRetired(int timeoutMs) = 0;
    virtual bool WaitUntilRecordingsRetired(int timeoutMs) = 0;
    // The process is about to end: stopped recordings still writing are stopped at once and
    // rewrites are cancelled (the files stay playable, fragmented).
    virtual void AbandonRecordings() = 0;
    // How long the destructor waits for stopped outputs (0 after an exit that has already waited).
    virtual void SetDestructionWait(int timeoutMs) = 0;

signals:
    void StreamingStarted();
    // The connection was lost (or carried nothing for a while); it is being made again.
    void StreamingReconnecting(int attempt);
    void StreamingReconnected();
    // The broadcast ended without being asked to.
    void StreamingFailed(const QString &error);
    // The recording ended without being asked to, or cannot go on (disk full, folder removed).
    void RecordingFailed(const QString &error);
    // An output that had been asked to stop ended with an error all the same.
    void StoppedOutputFailed(BroadcastOutputs::Role role, const QString &error);
    // A stopped recording is saving: written to its end and rewritten in the background.
    void RecordingSaving();
    // A stopped recording has been saved (or failed while saving); how is in end.
    void RecordingFinished(const QString &path, BroadcastOutputs::RecordingEnd end);
    void HighlightSaved(const QString &path);
    // A clip was not saved (path empty: the buffer could not start or ended by itself); why.
    void HighlightFailed(const QString &path, const QString &why);
    // The hardware encoder that was asked for could not be used or failed: x264 took its place.
    void VideoEncoderFellBack(const QString &text);
};
