/*
 * Turns a sound mode into its stored name and back, and a sound choice into the ordered names of
 * the filters the microphone gets; the mode decides which ticks count, so reverb ticked in speech
 * mode adds nothing.
 */
#include "scenes/SoundModes.h"

std::string SoundModeName(SoundMode mode)
{
    switch (mode) {
    case SoundMode::Speech:
        return "speech";
    case SoundMode::Singing:
        return "singing";
    // Leaves the switch for the shared return, so a value outside the enum is also stored as
    // "natural".
    case SoundMode::Natural:
        break;
    }
    return "natural";
}

SoundMode SoundModeFromName(const std::string &name)
{
    if (name == "speech") {
        return SoundMode::Speech;
    }
    if (name == "singing") {
        return SoundMode::Singing;
    }
    return SoundMode::Natural;
}

std::vector<std::string> MicrophoneFilters(const SoundChoice &choice)
{
    using namespace MicrophoneFilterNames;
    std::vector<std::string> names;
    switch (choice.mode) {
    case SoundMode::Speech:
        if (choice.noiseSuppression) {
            names.emplace_back(NoiseSuppression);
        }
        if (choice.voiceChain) {
            names.insert(names.end(), {NoiseGate, Gain, Compressor, Limiter});
        }
        break;
    case SoundMode::Singing:
        names.emplace_back(SingingCompressor);
        if (choice.reverb) {
            names.emplace_back(Reverb);
        }
        names.emplace_back(SingingLimiter);
        break;
    case SoundMode::Natural:
        break;
    }
    return names;
}

// Has to hold each name added above: ApplyVoiceFilters finds and removes the program's filters by
// this list, so one missing here would stay on the source after a change of mode.
std::vector<std::string> AllMicrophoneFilters()
{
    using namespace MicrophoneFilterNames;
    return {NoiseSuppression, NoiseGate, Gain, Compressor, Limiter, SingingCompressor, Reverb, SingingLimiter};
}
