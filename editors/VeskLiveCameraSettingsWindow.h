#pragma once

#include "media/VideoCaptureModes.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class VeskLiveCameraSettingsWindow;
}
class QLabel;
using obs_source_t = struct obs_source;

// Edits a camera source: the device, one of its capture modes and the two flips.
class VeskLiveCameraSettingsWindow : public QWidget {
public:
    explicit VeskLiveCameraSettingsWindow(obs_source_t *source);
    ~VeskLiveCameraSettingsWindow() override;

private:
    void ChooseDevice(int index);
    void Apply();

    std::unique_ptr<Ui::VeskLiveCameraSettingsWindow> ui;
    QLabel *hint = nullptr; // no camera found
    obs_source_t *source;
    std::vector<DeviceEntry> devices;
    std::vector<VideoCaptureMode> modes; // of the chosen device, in the mode box's order
};
