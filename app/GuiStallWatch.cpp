/*
 * A repeating timer times the gap between its own ticks; whatever exceeds the interval is time the
 * event loop was kept busy.
 */
#include "app/GuiStallWatch.h"

#include "broadcast/ClockText.h"
#include "platform/DebugOutput.h"

#include <string>

GuiStallWatch::GuiStallWatch(int thresholdMs, QObject *parent) : QObject(parent), thresholdMs(thresholdMs)
{
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &GuiStallWatch::Tick);
    timer.start(IntervalMs);
    sinceLastTick.start();
}

void GuiStallWatch::Tick()
{
    // restart() also begins the next gap: 260 ms since the last tick counts as 250 ms stalled.
    const qint64 stalledMs = sinceLastTick.restart() - IntervalMs;
    if (stalledMs > thresholdMs) {
        platform::WriteDebugLine("GUI stall: " + std::to_string(stalledMs) + " ms at " +
                                 std::to_string(MillisecondClock()));
    }
}
