#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class VeskLiveImageAssetSelectWindow;
}
class QImage;
class QLabel;
using obs_source_t = struct obs_source;

// Edits an image source: the picture and its opacity, baked into a new PNG in the asset folder.
class VeskLiveImageAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveImageAssetSelectWindow(obs_source_t *source);
    ~VeskLiveImageAssetSelectWindow() override;

private:
    void Apply();

    std::unique_ptr<Ui::VeskLiveImageAssetSelectWindow> ui;
    QLabel *hint = nullptr; // why "确定" did not go through
    obs_source_t *source;
};

// Paints the image at the given opacity (0-100) into a premultiplied copy of the same size.
QImage ImageWithOpacity(const QImage &image, int opacity);
