#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class VeskLiveVideoAssetSelectWindow;
}
typedef struct obs_source obs_source_t;

// Edits a media source that plays a local video file in a loop.
class VeskLiveVideoAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveVideoAssetSelectWindow(obs_source_t *source);
    ~VeskLiveVideoAssetSelectWindow() override;

private:
    std::unique_ptr<Ui::VeskLiveVideoAssetSelectWindow> ui;
    obs_source_t *source;
};
