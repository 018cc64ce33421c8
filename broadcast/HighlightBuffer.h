#pragma once

#include "broadcast/BroadcastOutputs.h"
#include "broadcast/GuiRelay.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class OutputRetirement;
class QThreadPool;
using obs_encoder_t = struct obs_encoder;
using calldata_t = struct calldata;

// 高光回放: libobs's clip buffer ("replay_buffer") on the broadcast's encoders, so that what it
// costs is memory, not processor. It keeps the last seconds of what the encoders make, bounded in
// seconds and in MiB; a save writes them beside the clip's name and the clip gets its name only
// once it plays (HighlightClipFile.h). One clip is written at a time: a press meanwhile waits for
// it, a third is refused. Everything here runs on the GUI thread; libobs's reports arrive as
// signals.
class HighlightBuffer : public QObject {
    Q_OBJECT

public:
    // Stopped buffers end on the retirement's recordings pool, so that the program's end waits for
    // a clip being written.
    explicit HighlightBuffer(OutputRetirement *retirement, QObject *parent = nullptr);
    ~HighlightBuffer() override;

    // Starts keeping the last clipSeconds (and one more) of what the encoders make, in at most
    // megabytes MiB; false, with the reason, when libobs could not start it.
    bool Start(obs_encoder_t *video, obs_encoder_t *audio, int clipSeconds, int megabytes, QString *error);
    // Lets the buffer go; a clip being written is finished and named first, in the background.
    void Stop();
    bool Running() const { return static_cast<bool>(running); }
    int ClipSeconds() const { return clipSeconds; }
    // A clip is being written or waits.
    bool Saving() const { return static_cast<bool>(writing) || queued.has_value(); }

    // Saves what the buffer holds now as clipPath.
    BroadcastOutputs::HighlightSave Save(const std::string &clipPath);

    // Waits for clips being checked and named; false when the time ran out.
    bool WaitUntilSettled(int timeoutMs);

signals:
    void Saved(const QString &path);
    // The clip was not saved; why, for the status line.
    void SaveFailed(const QString &path, const QString &why);
    // The buffer ended by itself (an encoder failed); why.
    void Ended(const QString &why);

private:
    struct Output;
    struct Clip;

    static void OnSaved(void *data, calldata_t *call);
    static void OnStop(void *data, calldata_t *call);

    void Begin(std::string clipPath);
    void SavedBy(uint64_t id);
    void StoppedBy(uint64_t id, int code);
    // The clip being written has taken too long: a helper that has all it will get and hangs at
    // its end is ended; one that is gone never wrote the clip.
    void LookAtWriting();
    void Settle(const std::shared_ptr<Clip> &clip);
    void Settled(const std::string &path, const std::optional<std::string> &failure);

    OutputRetirement *retirement;
    QThreadPool *settling;
    std::shared_ptr<GuiRelay<HighlightBuffer>> relay;
    std::shared_ptr<Output> running;
    std::shared_ptr<Clip> writing;
    std::optional<std::string> queued;
    QTimer writingWatch;
    uint64_t nextId = 1;
    int clipSeconds = 0;
};
