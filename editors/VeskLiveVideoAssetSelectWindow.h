#pragma once

#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class VeskLiveVideoAssetSelectWindow;
}
using obs_source_t = struct obs_source;

// Edits a media source that plays a local video file in a loop.
class VeskLiveVideoAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveVideoAssetSelectWindow(obs_source_t *source);
    ~VeskLiveVideoAssetSelectWindow() override;

private:
    std::unique_ptr<Ui::VeskLiveVideoAssetSelectWindow> ui;
    obs_source_t *source;
    QLabel *hint = nullptr; // why a chosen file is not taken
};
