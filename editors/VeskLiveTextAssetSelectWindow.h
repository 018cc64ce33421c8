#pragma once

#include "media/ObsHandles.h"

#include <QWidget>

#include <memory>

namespace Ui {
class VeskLiveTextAssetSelectWindow;
}

// Edits a text source on the source's own settings: the pickers write into them as soon as a
// choice is confirmed, and OK writes the rest and applies them.
class VeskLiveTextAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveTextAssetSelectWindow(obs_source_t *source);
    ~VeskLiveTextAssetSelectWindow() override;

private:
    void PickFont();
    void PickColor(const char *colorKey, const char *opacityKey);
    void Apply();

    std::unique_ptr<Ui::VeskLiveTextAssetSelectWindow> ui;
    obs_source_t *source;
    ObsData settings; // the source's own, referenced while the window lives
    ObsData font;     // its "font" object
};
