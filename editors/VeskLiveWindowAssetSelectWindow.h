#pragma once

#include "broadcast/VideoCaptureModes.h"

#include <QWidget>

#include <vector>

class QComboBox;
typedef struct obs_source obs_source_t;

// Chooses the window a window capture shows, from the capture's own window list.
class VeskLiveWindowAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveWindowAssetSelectWindow(obs_source_t *source);

private:
    obs_source_t *source;
    std::vector<DeviceEntry> windows;
    QComboBox *box = nullptr;
};
