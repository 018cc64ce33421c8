#pragma once

#include "platform/SystemLoad.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// Kilobits per second from an output's byte counter, sampled once a second. The state lives as
// long as the window and is shared by all broadcasts.
class BitrateSampler {
public:
    double Sample(uint64_t totalBytes, uint64_t nowMs);

private:
    uint64_t previousTotalBytes = 0;
    uint64_t previousSampleTime = 0;
    double lastKbps = 0;
};

// The share of frames dropped among those sent over the last few seconds, in percent, from an
// output's counters sampled once a second.
class RecentDropSampler {
public:
    double Sample(int droppedFrames, int totalFrames);

private:
    static constexpr size_t WindowSeconds = 5;
    struct Counters {
        int dropped = 0;
        int total = 0;
    };
    std::deque<Counters> samples;
};

// The share of processor time spent busy since the previous sample, in percent.
class CpuLoadSampler {
public:
    double Sample(const std::optional<platform::CpuTimes> &times);

private:
    platform::CpuTimes previous;
};

struct UsageFigures {
    double bitrateKbps = 0;
    double framesPerSecond = 0;
    double droppedFrames = 0;
    double droppedPercent = 0;
    double cpuPercent = 0;
    double memoryPercent = 0;
};

double DroppedPercent(int droppedFrames, int totalFrames);

// "码率:%.0fkb/s    FPS:%.0f    丢帧:%.0f(%.2f%%)    CPU:%.0f%%    内存:%.0f%%"
std::string FormatStatisticsLine(const UsageFigures &figures);

// While the broadcast's connection is being made again.
std::string FormatReconnectingLine(int attempt);

// Added to the statistics line while dynamic bitrate has lowered the bitrate.
constexpr const char *CongestedNotice = "网络拥堵，已降低码率";
