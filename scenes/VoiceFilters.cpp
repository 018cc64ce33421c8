#include "scenes/VoiceFilters.h"

#include "media/MediaPipeline.h"
#include "media/ObsHandles.h"

#include <obs.h>

#include <array>
#include <functional>

namespace {

struct FilterKind {
    const char *name; // the filter's name on the source
    const char *id;   // libobs's kind
    std::function<void(obs_data_t *)> settings;
    bool VoiceFilterChoice::*switchedBy;
};

// Speech levels: a voice at a normal distance peaks around −20 to −10 dBFS.
const std::array<FilterKind, 5> Chain = {{
    // Speex's suppression, 30 dB: on steady noise (a fan, hum, hiss) it takes out about 25 dB and
    // leaves the voice's level as it was. RNNoise as libobs 29 brings it took out 1.5 dB of white
    // noise at −35 dBFS and 7.5 dB at −26 dBFS.
    {"VeskLive.NoiseSuppression", "noise_suppress_filter_v2",
     [](obs_data_t *settings) {
         obs_data_set_string(settings, "method", "speex");
         obs_data_set_int(settings, "suppress_level", -30);
     },
     &VoiceFilterChoice::noiseSuppression},
    {"VeskLive.NoiseGate", "noise_gate_filter",
     [](obs_data_t *settings) {
         obs_data_set_double(settings, "open_threshold", -32.0);
         obs_data_set_double(settings, "close_threshold", -40.0);
         obs_data_set_int(settings, "attack_time", 25);
         obs_data_set_int(settings, "hold_time", 200);
         obs_data_set_int(settings, "release_time", 150);
     },
     &VoiceFilterChoice::voiceChain},
    {"VeskLive.Gain", "gain_filter", [](obs_data_t *settings) { obs_data_set_double(settings, "db", 3.0); },
     &VoiceFilterChoice::voiceChain},
    {"VeskLive.Compressor", "compressor_filter",
     [](obs_data_t *settings) {
         obs_data_set_double(settings, "ratio", 4.0);
         obs_data_set_double(settings, "threshold", -18.0);
         obs_data_set_int(settings, "attack_time", 6);
         obs_data_set_int(settings, "release_time", 60);
         obs_data_set_double(settings, "output_gain", 0.0);
     },
     &VoiceFilterChoice::voiceChain},
    {"VeskLive.Limiter", "limiter_filter",
     [](obs_data_t *settings) {
         obs_data_set_double(settings, "threshold", -1.0);
         obs_data_set_int(settings, "release_time", 60);
     },
     &VoiceFilterChoice::voiceChain},
}};

} // namespace

void ApplyVoiceFilters(obs_source_t *microphone, VoiceFilterChoice choice)
{
    if (microphone == nullptr) {
        return;
    }
    // Taken off and put on again in the chain's order, after any filter of the streamer's own.
    for (const FilterKind &kind : Chain) {
        const ObsSource present = ObsSource::Adopt(obs_source_get_filter_by_name(microphone, kind.name));
        if (present) {
            obs_source_filter_remove(microphone, present.Get());
        }
    }
    for (const FilterKind &kind : Chain) {
        if (!(choice.*kind.switchedBy)) {
            continue;
        }
        const ObsData settings(obs_data_create());
        kind.settings(settings.Get());
        const ObsSource filter = ObsSource::Adopt(obs_source_create_private(kind.id, kind.name, settings.Get()));
        if (filter) {
            obs_source_filter_add(microphone, filter.Get());
        } else {
            blog(LOG_WARNING, "voice filter %s (%s) is not available", kind.name, kind.id);
        }
    }
}

void ApplyMicrophoneFilters(VoiceFilterChoice choice)
{
    const ObsSource microphone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
    ApplyVoiceFilters(microphone.Get(), choice);
}
