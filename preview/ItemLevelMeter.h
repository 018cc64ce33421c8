#pragma once

#include "preview/AudioLevelMeter.h"
#include "scenes/AudioLevelWatch.h"

#include <QTimer>

// The level of one source's sound in its item row, read at the display's pace while the row
// lives.
class ItemLevelMeter : public AudioLevelMeter {
    Q_OBJECT

public:
    ItemLevelMeter(ObsSource source, QWidget *parent);

    // Whether the source makes sound that a meter can show.
    static bool HasSound(obs_source_t *source);

private:
    AudioLevelWatch levels;
    QTimer timer;
};
