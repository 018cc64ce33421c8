#pragma once

#include "broadcast/ObsHandles.h"

#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QSpinBox;

// Edits a text source on the source's own settings: the pickers write into them as soon as a
// choice is confirmed, and OK writes the rest and applies them.
class VeskLiveTextAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveTextAssetSelectWindow(obs_source_t *source);

private:
    void PickFont();
    void PickColor(const char *colorKey, const char *opacityKey);
    void Apply();

    obs_source_t *source;
    ObsData settings;
    ObsData font;
    QPlainTextEdit *text = nullptr;
    QSpinBox *outline = nullptr;
    QCheckBox *vertical = nullptr;
};
