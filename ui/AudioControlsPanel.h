#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

class AudioLevelMeter;
class AudioLevelWatch;
class QPushButton;
class QSlider;
class SceneModel;

// The main window's two audio controls, the microphone's and the programme's: a mute button, a
// slider that is a fader in dB (its tooltip says the volume in dB) and a level meter under the
// slider. What the slider shows is the volume in effect: the stored position sets the sources'
// volume at start, on sources added later and on a newly chosen device. Volume and mute are kept
// in the preferences.
class AudioControlsPanel : public QObject {
    Q_OBJECT

public:
    AudioControlsPanel(QPushButton *microphoneButton, QSlider *microphoneSlider, QPushButton *programmeButton,
                       QSlider *programmeSlider, const SceneModel &scenes, QObject *parent = nullptr);
    ~AudioControlsPanel() override;

    // Puts the stored volumes, mutes and voice filters on the sources as they are now (at start
    // and after the settings changed a device or a filter).
    void ApplyPreferences();
    // The programme's volume and mute on every audio source of the scenes (after items came).
    void ApplyProgramme();
    // Lets go of the desktop-sound and microphone captures (the channels and the meters), so that
    // libobs can drop its connection to a sound server that went away.
    void ReleaseCaptures();
    // Captures the chosen devices again, with the stored volumes, mutes and voice filters.
    void RestoreCaptures();

    AudioLevelMeter *MicrophoneMeter() const { return microphoneMeter; }
    AudioLevelMeter *ProgrammeMeter() const { return programmeMeter; }

private:
    void ShowLevels();
    void ShowVolumeTips();

    QPushButton *microphoneButton;
    QSlider *microphoneSlider;
    QPushButton *programmeButton;
    QSlider *programmeSlider;
    const SceneModel &scenes;
    AudioLevelMeter *microphoneMeter;
    AudioLevelMeter *programmeMeter;
    std::unique_ptr<AudioLevelWatch> microphoneLevels;
    std::unique_ptr<AudioLevelWatch> desktopLevels;
    QTimer meterTimer;
};
