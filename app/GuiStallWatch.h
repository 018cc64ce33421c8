#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Reports on the debug output every time the GUI thread did not come back to its event loop for
// longer than the threshold: "GUI stall: <ms> ms at <monotonic ms>". A diagnostic for finding
// what freezes the window; the program turns it on when VESK_WATCH_GUI_STALLS is set.
class GuiStallWatch : public QObject {
    Q_OBJECT

public:
    explicit GuiStallWatch(int thresholdMs, QObject *parent = nullptr);

private:
    void Tick();

    static constexpr int IntervalMs = 10;
    int thresholdMs;
    QTimer timer;
    QElapsedTimer sinceLastTick;
};
