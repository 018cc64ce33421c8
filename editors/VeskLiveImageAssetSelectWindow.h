#pragma once

#include <QWidget>

class QImage;
class QLineEdit;
class QLabel;
class QSlider;
typedef struct obs_source obs_source_t;

// Edits an image source: the picture and its opacity, baked into a new PNG in the asset folder.
class VeskLiveImageAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveImageAssetSelectWindow(obs_source_t *source);

private:
    void Apply();

    obs_source_t *source;
    QLineEdit *path = nullptr;
    QSlider *opacity = nullptr;
    QLabel *indicator = nullptr;
};

// Paints the image at the given opacity (0-100) into a premultiplied copy of the same size.
QImage ImageWithOpacity(const QImage &image, int opacity);
