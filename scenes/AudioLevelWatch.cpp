/*
 * Keeps the loudest peak since the last Read: libobs's volume meter calls Received, which raises
 * highestPeak, and Read takes the value and puts SilenceDb back. Attach moves the meter to another
 * source and forgets the old one's peak. Given a channel, Read first follows whatever source is on
 * it now.
 */
#include "scenes/AudioLevelWatch.h"

#include "scenes/AudioScales.h"

#include <obs.h>

#include <algorithm>

AudioLevelWatch::AudioLevelWatch(uint32_t channel)
    : channel(channel), meter(obs_volmeter_create(OBS_FADER_LOG)), highestPeak(SilenceDb)
{
    if (meter) {
        obs_volmeter_add_callback(meter.Get(), &AudioLevelWatch::Received, this);
    }
}

AudioLevelWatch::AudioLevelWatch(ObsSource source) : AudioLevelWatch(NoChannel)
{
    Attach(std::move(source));
}

AudioLevelWatch::~AudioLevelWatch()
{
    if (meter) {
        // The callback goes first, since it is handed this object.
        obs_volmeter_remove_callback(meter.Get(), &AudioLevelWatch::Received, this);
        obs_volmeter_detach_source(meter.Get());
    }
}

void AudioLevelWatch::Received(void *param, const float[], const float peak[], const float[])
{
    auto *watch = static_cast<AudioLevelWatch *>(param);
    // Channels the source does not have read as silence.
    float highest = SilenceDb;
    for (int index = 0; index < MAX_AUDIO_CHANNELS; ++index) {
        highest = std::max(highest, peak[index]);
    }
    float current = watch->highestPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads current, so the loop ends once the stored peak is at least this
    // one, even if Read resets it in between.
    while (highest > current && !watch->highestPeak.compare_exchange_weak(current, highest)) {
    }
}

void AudioLevelWatch::Attach(ObsSource source)
{
    if (!meter) {
        return;
    }
    obs_volmeter_detach_source(meter.Get());
    watched = std::move(source);
    if (watched) {
        obs_volmeter_attach_source(meter.Get(), watched.Get());
    }
    highestPeak.store(SilenceDb);
}

AudioLevelWatch::Reading AudioLevelWatch::Read()
{
    if (channel != NoChannel) {
        ObsSource current = ObsSource::Adopt(obs_get_output_source(channel));
        if (current.Get() != watched.Get()) {
            Attach(std::move(current));
        }
    }
    const float peak = highestPeak.exchange(SilenceDb);
    return {peak, watched && obs_source_muted(watched.Get()), static_cast<bool>(watched)};
}
