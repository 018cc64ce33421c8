#include "scenes/VoiceFilters.h"

#include "media/MediaPipeline.h"
#include "media/ObsHandles.h"
#include "sources/ReverbFilter.h"

#include <obs.h>

#include <algorithm>
#include <array>
#include <functional>

namespace {

struct FilterKind {
    const char *name; // the filter's name on the source
    const char *id;   // libobs's kind
    std::function<void(obs_data_t *)> settings;
};

// libobs's compressor: above the threshold (dBFS) the level grows by 1/ratio; times in ms.
std::function<void(obs_data_t *)> Compressing(double ratio, double threshold, int attack, int release)
{
    return [=](obs_data_t *settings) {
        obs_data_set_double(settings, "ratio", ratio);
        obs_data_set_double(settings, "threshold", threshold);
        obs_data_set_int(settings, "attack_time", attack);
        obs_data_set_int(settings, "release_time", release);
        obs_data_set_double(settings, "output_gain", 0.0);
    };
}

// libobs's limiter: peaks held under −1 dBFS, let go over the release (ms).
std::function<void(obs_data_t *)> Limiting(int release)
{
    return [=](obs_data_t *settings) {
        obs_data_set_double(settings, "threshold", -1.0);
        obs_data_set_int(settings, "release_time", release);
    };
}

// Speech levels: a voice at a normal distance peaks around −20 to −10 dBFS.
FilterKind KindOf(const std::string &name, const SoundChoice &choice)
{
    using namespace MicrophoneFilterNames;
    static const std::array<FilterKind, 7> kinds = {{
        // Speex's suppression, 30 dB: on steady noise (a fan, hum, hiss) it takes out about 25 dB
        // and leaves the voice's level as it was; a held note is steady too, so it takes that out
        // after a second or two. RNNoise as libobs 29 brings it took out 1.5 dB of white noise at
        // −35 dBFS and 7.5 dB at −26 dBFS.
        {NoiseSuppression, "noise_suppress_filter_v2",
         [](obs_data_t *settings) {
             obs_data_set_string(settings, "method", "speex");
             obs_data_set_int(settings, "suppress_level", -30);
         }},
        {NoiseGate, "noise_gate_filter",
         [](obs_data_t *settings) {
             obs_data_set_double(settings, "open_threshold", -32.0);
             obs_data_set_double(settings, "close_threshold", -40.0);
             obs_data_set_int(settings, "attack_time", 25);
             obs_data_set_int(settings, "hold_time", 200);
             obs_data_set_int(settings, "release_time", 150);
         }},
        {Gain, "gain_filter", [](obs_data_t *settings) { obs_data_set_double(settings, "db", 3.0); }},
        {Compressor, "compressor_filter", Compressing(4.0, -18.0, 6, 60)},
        {Limiter, "limiter_filter", Limiting(60)},
        // A song's loud and soft phrases move closer without pumping: 2:1 above −20 dBFS, slow.
        {SingingCompressor, "compressor_filter", Compressing(2.0, -20.0, 20, 250)},
        {SingingLimiter, "limiter_filter", Limiting(200)},
    }};
    if (name == Reverb) {
        const int amount = choice.reverbAmount;
        return {Reverb, ReverbFilterId,
                [amount](obs_data_t *settings) { obs_data_set_int(settings, ReverbAmountKey, amount); }};
    }
    for (const FilterKind &kind : kinds) {
        if (name == kind.name) {
            return kind;
        }
    }
    return {};
}

// The names of this program's filters on the source, in their order.
std::vector<std::string> OursOn(obs_source_t *microphone)
{
    const std::vector<std::string> all = AllMicrophoneFilters();
    std::vector<std::string> ours;
    for (const std::string &name : FilterNames(microphone)) {
        if (std::find(all.begin(), all.end(), name) != all.end()) {
            ours.push_back(name);
        }
    }
    return ours;
}

} // namespace

std::vector<std::string> FilterNames(obs_source_t *source)
{
    std::vector<std::string> names;
    obs_source_enum_filters(
        source,
        [](obs_source_t *, obs_source_t *filter, void *data) {
            const char *name = obs_source_get_name(filter);
            static_cast<std::vector<std::string> *>(data)->emplace_back(name != nullptr ? name : "");
        },
        &names);
    return names;
}

void ApplyVoiceFilters(obs_source_t *microphone, const SoundChoice &choice)
{
    if (microphone == nullptr) {
        return;
    }
    const std::vector<std::string> wanted = MicrophoneFilters(choice);
    // The same filters in the same order take their settings where they are, so that a change of
    // the reverb's amount or of 耳返 does not break the sound.
    if (OursOn(microphone) == wanted) {
        for (const std::string &name : wanted) {
            const FilterKind kind = KindOf(name, choice);
            const ObsSource present = ObsSource::Adopt(obs_source_get_filter_by_name(microphone, name.c_str()));
            if (kind.id != nullptr && present) {
                const ObsData settings(obs_data_create());
                kind.settings(settings.Get());
                obs_source_update(present.Get(), settings.Get());
            }
        }
        return;
    }
    // Otherwise taken off and put on again in the chain's order, after any filter of the
    // streamer's own.
    for (const std::string &name : AllMicrophoneFilters()) {
        const ObsSource present = ObsSource::Adopt(obs_source_get_filter_by_name(microphone, name.c_str()));
        if (present) {
            obs_source_filter_remove(microphone, present.Get());
        }
    }
    for (const std::string &name : wanted) {
        const FilterKind kind = KindOf(name, choice);
        if (kind.id == nullptr) {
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

void ApplyMicrophoneFilters(const SoundChoice &choice)
{
    const ObsSource microphone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
    ApplyVoiceFilters(microphone.Get(), choice);
}
