/*
 * Turns raw counters into the figures and texts of the statistics line. Each sampler keeps earlier
 * readings and reports the change since then, so readings must arrive in time order and one
 * sampler must follow one series.
 */
#include "broadcast/UsageStatistics.h"

#include <cstdio>

double BitrateSampler::Sample(uint64_t totalBytes, uint64_t nowMs)
{
    uint64_t previous = previousTotalBytes;
    // This sample then gives 0 instead of the huge number an unsigned subtraction below zero would
    // produce.
    if (totalBytes < previous || totalBytes == 0) {
        // A new output counts from zero again.
        totalBytes = 0;
        previous = 0;
    }
    // Also keeps the division below from dividing by zero.
    if (nowMs == previousSampleTime) {
        return lastKbps; // no time has passed: keep showing the last rate
    }
    // Bits per millisecond equal kilobits per second: 750000 bytes in 1000 ms give 6000.
    lastKbps = static_cast<double>(totalBytes - previous) * 8.0 / static_cast<double>(nowMs - previousSampleTime);
    previousTotalBytes = totalBytes;
    previousSampleTime = nowMs;
    return lastKbps;
}

double CpuLoadSampler::Sample(const std::optional<platform::CpuTimes> &times)
{
    // previous is left alone, so the next reading covers the longer span.
    if (!times) {
        return 0;
    }
    const uint64_t total = times->total - previous.total;
    const uint64_t busy = times->busy - previous.busy;
    previous = *times;
    return total == 0 ? 0 : static_cast<double>(busy) / static_cast<double>(total) * 100.0;
}

double RecentDropSampler::Sample(int droppedFrames, int totalFrames)
{
    // Counters that went back belong to a new broadcast: its window starts afresh.
    if (!samples.empty() && (droppedFrames < samples.back().dropped || totalFrames < samples.back().total)) {
        samples.clear();
    }
    samples.push_back({droppedFrames, totalFrames});
    // Five one-second intervals lie between six samples, hence the extra one.
    while (samples.size() > WindowSeconds + 1) {
        samples.pop_front();
    }
    // If dropped went from 10 to 13 and total from 1000 to 1300 within the window, the result is 1
    // percent. A single sample is compared with itself and gives 0.
    return DroppedPercent(droppedFrames - samples.front().dropped, totalFrames - samples.front().total);
}

double DroppedPercent(int droppedFrames, int totalFrames)
{
    return totalFrames > 0 ? static_cast<double>(droppedFrames) / totalFrames * 100.0 : 0.0;
}

std::string FormatStatisticsLine(const UsageFigures &figures)
{
    char line[256];
    std::snprintf(line, sizeof line, "码率:%.0fkb/s    FPS:%.0f    丢帧:%.0f(%.2f%%)    CPU:%.0f%%    内存:%.0f%%",
                  figures.bitrateKbps, figures.framesPerSecond, figures.droppedFrames, figures.droppedPercent,
                  figures.cpuPercent, figures.memoryPercent);
    return line;
}

std::string FormatReconnectingLine(int attempt)
{
    return "重新连接中…（第 " + std::to_string(attempt) + " 次）";
}
