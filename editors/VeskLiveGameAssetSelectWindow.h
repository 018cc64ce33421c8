#pragma once

#include "broadcast/VideoCaptureModes.h"

#include <QWidget>

#include <vector>

class QComboBox;
typedef struct obs_source obs_source_t;

// Chooses the game a game capture shows: the game's window, from the window list of the kind.
class VeskLiveGameAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveGameAssetSelectWindow(obs_source_t *source);

private:
    obs_source_t *source;
    std::vector<DeviceEntry> windows;
    QComboBox *box = nullptr;
};
