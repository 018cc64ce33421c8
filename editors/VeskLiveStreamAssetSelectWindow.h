#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class VeskLiveStreamAssetSelectWindow;
}
using obs_source_t = struct obs_source;

// Edits a media source that plays a network stream.
class VeskLiveStreamAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveStreamAssetSelectWindow(obs_source_t *source);
    ~VeskLiveStreamAssetSelectWindow() override;

private:
    std::unique_ptr<Ui::VeskLiveStreamAssetSelectWindow> ui;
    obs_source_t *source;
};
