#pragma once

#include "scenes/AudioScales.h"

#include <QWidget>

// The display's pace: one reading per frame of the screen, at most 60 a second.
int MeterIntervalMs();

// A thin level meter under a volume slider: the level in green, yellow and red zones (−60 to
// 0 dBFS), the held peak as a bright tick, a red end mark while the source clipped in the last few
// seconds, and a grey track while the source is muted. The tooltip gives the figures.
class AudioLevelMeter : public QWidget {
    Q_OBJECT

public:
    explicit AudioLevelMeter(QWidget *parent = nullptr, QSize size = {84, 4});

    // The newest peak (dBFS) at a display frame, and whether the source is muted.
    void ShowLevel(float peakDb, bool muted, int64_t nowMs);

    const LevelHold &Hold() const { return hold; }
    bool Muted() const { return muted; }

    QSize sizeHint() const override { return size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LevelHold hold;
    bool muted = false;
    QSize size;
};
