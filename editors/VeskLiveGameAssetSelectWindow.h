#pragma once

#include "media/VideoCaptureModes.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class VeskLiveGameAssetSelectWindow;
}
using obs_source_t = struct obs_source;

// Chooses the game a game capture shows: the game's window, from the window list of the kind.
class VeskLiveGameAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveGameAssetSelectWindow(obs_source_t *source);
    ~VeskLiveGameAssetSelectWindow() override;

private:
    std::unique_ptr<Ui::VeskLiveGameAssetSelectWindow> ui;
    obs_source_t *source;
    std::vector<DeviceEntry> windows; // what the combo box offers, in its order
};
