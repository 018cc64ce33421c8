/*
 * A repeating timer writes libobs's running totals beside the caller's preview count, so the
 * difference between two lines shows what happened in that interval.
 */
#include "app/RenderingReport.h"

#include "broadcast/ClockText.h"
#include "platform/DebugOutput.h"

#include <obs.h>

#include <string>
#include <utility>

RenderingReport::RenderingReport(int intervalMs, std::function<uint64_t()> previewFrames, QObject *parent)
    : QObject(parent), previewFrames(std::move(previewFrames))
{
    connect(&timer, &QTimer::timeout, this, &RenderingReport::Report);
    // Zero or less, which a setting that is no number also gives, becomes one second; a 0 ms timer
    // would fire on every pass of the event loop.
    timer.start(intervalMs > 0 ? intervalMs : 1000);
}

void RenderingReport::Report() const
{
    platform::WriteDebugLine("rendering: at " + std::to_string(MillisecondClock()) + " frames " +
                             std::to_string(obs_get_total_frames()) + " lagged " +
                             std::to_string(obs_get_lagged_frames()) + " preview " + std::to_string(previewFrames()));
}
