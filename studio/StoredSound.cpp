/*
 * Sets the stored volumes, mutes, voice filters and monitoring on the sources. ApplyStoredSound
 * does the microphone and then calls ApplyStoredProgrammeSound, which also serves alone when scene
 * items changed. Nothing is kept here, so a call reads the settings anew and may be repeated.
 */
#include "studio/StoredSound.h"

#include "config/ConfigurationStore.h"
#include "config/Preferences.h"
#include "scenes/AudioControls.h"
#include "scenes/AudioScales.h"
#include "scenes/Monitoring.h"
#include "scenes/VoiceFilters.h"

#include <algorithm>

namespace {

float StoredMultiplier(int32_t stored)
{
    // A stored number outside the fader's range is held to its ends: -5 counts as 0, and
    // FaderSteps + 10 as FaderSteps.
    return FaderMultiplier(std::clamp<int>(stored, 0, FaderSteps));
}

} // namespace

SoundChoice SoundChoiceOf(const PreferenceValues &preferences)
{
    return {SoundModeFromName(preferences.SoundMode), preferences.EnableNoiseSuppression, preferences.EnableVoiceChain,
            preferences.EnableReverb, preferences.ReverbAmount};
}

void ApplyStoredSound(const SceneModel &scenes)
{
    const ConfigurationStore &store = ConfigurationStore::Instance();
    SetMicrophoneVolume(StoredMultiplier(store.MicrophoneVolume));
    SetMicrophoneMuted(store.MicrophoneMuted);
    const PreferenceValues preferences = Preferences::Instance().Values();
    ApplyMicrophoneFilters(SoundChoiceOf(preferences));
    ApplyMicrophoneMonitoring(preferences.EnableMonitoring, preferences.MonitoringDevice);
    ApplyStoredProgrammeSound(scenes);
}

void ApplyStoredProgrammeSound(const SceneModel &scenes)
{
    const ConfigurationStore &store = ConfigurationStore::Instance();
    SetProgrammeVolume(scenes, StoredMultiplier(store.ProgrammeVolume));
    SetProgrammeMuted(scenes, store.ProgrammeMuted);
}
