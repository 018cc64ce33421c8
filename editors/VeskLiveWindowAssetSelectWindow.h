#pragma once

#include "media/VideoCaptureModes.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class VeskLiveWindowAssetSelectWindow;
}
using obs_source_t = struct obs_source;

// Chooses the window a window capture shows, from the capture's own window list.
class VeskLiveWindowAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveWindowAssetSelectWindow(obs_source_t *source);
    ~VeskLiveWindowAssetSelectWindow() override;

private:
    std::unique_ptr<Ui::VeskLiveWindowAssetSelectWindow> ui;
    obs_source_t *source;
    std::vector<DeviceEntry> windows; // what the combo box offers, in its order
};
