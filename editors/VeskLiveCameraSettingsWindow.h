#pragma once

#include "broadcast/VideoCaptureModes.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
typedef struct obs_source obs_source_t;

// Edits a camera source: the device, one of its capture modes and the two flips.
class VeskLiveCameraSettingsWindow : public QWidget {
public:
    explicit VeskLiveCameraSettingsWindow(obs_source_t *source);

private:
    void ChooseDevice(int index);
    void Apply();

    obs_source_t *source;
    std::vector<DeviceEntry> devices;
    std::vector<VideoCaptureMode> modes;
    QComboBox *deviceBox = nullptr;
    QComboBox *modeBox = nullptr;
    QCheckBox *horizontal = nullptr;
    QCheckBox *vertical = nullptr;
};
