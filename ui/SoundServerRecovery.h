#pragma once

#include <QObject>
#include <QThreadPool>

class AudioControlsPanel;
namespace platform {
class SoundServerWatch;
}

// Brings the desktop sound and the microphone back when the sound server returns (restarted,
// crashed, or started after the program): the captures are let go, libobs drops its connection
// to the old server once nothing of it holds on, and the chosen devices are captured anew with
// their volumes, mutes and voice filters. Says so once in the status line each way.
class SoundServerRecovery : public QObject {
    Q_OBJECT

public:
    SoundServerRecovery(AudioControlsPanel &controls, QObject *parent = nullptr);
    // Waits for libobs's release of the old captures, if it is still being waited for.
    ~SoundServerRecovery() override;

signals:
    void Message(const QString &line);

private:
    void Rebuild();

    AudioControlsPanel &controls;
    platform::SoundServerWatch *watch;
    QThreadPool pool;
    bool rebuilding = false;
    bool rebuildAgain = false;
};
