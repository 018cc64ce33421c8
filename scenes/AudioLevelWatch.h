#pragma once

#include "media/ObsHandles.h"

#include <atomic>
#include <cstdint>

// Watches the level of an audio source through a libobs volume meter: the one on an output channel
// (the desktop sound or the microphone), or one source of the scenes. The meter's callback runs on the audio thread and
// only keeps the highest peak in an atomic; the window reads it at the display's pace. A new source on the channel
// (another device chosen) is followed at the next read.
class AudioLevelWatch {
public:
    explicit AudioLevelWatch(uint32_t channel);
    explicit AudioLevelWatch(ObsSource source);
    ~AudioLevelWatch();
    AudioLevelWatch(const AudioLevelWatch &) = delete;
    AudioLevelWatch &operator=(const AudioLevelWatch &) = delete;

    struct Reading {
        float peakDb;  // the highest sample peak since the last read, in dBFS (−∞: silence)
        bool muted;    // the source is muted
        bool attached; // a source is on the channel
    };
    Reading Read();

private:
    static void Received(void *param, const float magnitude[], const float peak[], const float inputPeak[]);
    void Attach(ObsSource source);

    static constexpr uint32_t NoChannel = UINT32_MAX;
    uint32_t channel;
    ObsVolmeter meter;
    ObsSource watched;
    std::atomic<float> highestPeak;
};
