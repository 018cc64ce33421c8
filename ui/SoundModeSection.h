#pragma once

#include "config/PreferenceValues.h"
#include "media/VideoCaptureModes.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

// The sound page's choice of what the microphone goes through: the mode (说话, 唱歌, 原声) with a
// line that says what it is for, 说话's two filters, 唱歌's reverb and, for every mode, 耳返 on a
// chosen output. It shows and takes preference values; the settings window stores them.
class SoundModeSection : public QWidget {
    Q_OBJECT

public:
    // Takes 说话's two check boxes into its own layout, under their mode.
    SoundModeSection(QCheckBox *noiseSuppression, QCheckBox *voiceChain, QWidget *parent);

    void Show(const PreferenceValues &values);
    void Take(PreferenceValues &values) const;

private:
    void FollowMode();
    // The outputs the sound server listed, the stored one chosen.
    void ShowMonitoringDevices(const std::vector<DeviceEntry> &devices);

    QCheckBox *noiseSuppression;
    QCheckBox *voiceChain;
    QButtonGroup *modes;
    QLabel *modeLine;
    QCheckBox *reverb;
    QSlider *reverbAmount;
    QLabel *reverbMissing;
    QCheckBox *monitoring;
    QComboBox *monitoringDevice;
    std::string monitoringDeviceId;
};
