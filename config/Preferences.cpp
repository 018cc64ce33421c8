#include "config/Preferences.h"

#include "config/ConfigurationStore.h"

namespace {

// Each value and its field in the store, once for reading and writing alike.
template <typename Values, typename Store> void Pair(Values &values, Store &store, bool toStore)
{
    const auto pair = [toStore](auto &value, auto &stored) {
        if (toStore) {
            stored = value;
        } else {
            value = stored;
        }
    };
    pair(values.StreamingConfigurationIndex, store.StreamingConfigurationIndex);
    pair(values.ShowMouseCursor, store.ShowMouseCursor);
    pair(values.EnableWatermark, store.EnableWatermark);
    pair(values.WatermarkPosition, store.WatermarkPosition);
    pair(values.AudioInputDevice, store.AudioInputDevice);
    pair(values.AudioOutputDevice, store.AudioOutputDevice);
    pair(values.EnableNoiseSuppression, store.EnableNoiseSuppression);
    pair(values.EnableVoiceChain, store.EnableVoiceChain);
    pair(values.MicrophoneHotkey, store.MicrophoneHotkey);
    pair(values.StreamingHotkey, store.StreamingHotkey);
    pair(values.DanmukuAssistantHotkey, store.DanmukuAssistantHotkey);
    pair(values.EnableHotkeys, store.EnableHotkeys);
    pair(values.EnableAutomaticRecording, store.EnableAutomaticRecording);
    pair(values.RecordingPath, store.RecordingPath);
    pair(values.EnableDynamicBitrate, store.EnableDynamicBitrate);
    pair(values.VideoEncoder, store.VideoEncoder);
    pair(values.EnableHardwareVideoDecoding, store.EnableHardwareVideoDecoding);
    pair(values.EnableVideoInformation, store.EnableVideoInformation);
    pair(values.VideoInformationFontSize, store.VideoInformationFontSize);
    pair(values.VideoInformationColor, store.VideoInformationColor);
    pair(values.EnableStopStreamingNotice, store.EnableStopStreamingNotice);
    pair(values.EnableExitNotice, store.EnableExitNotice);
}

} // namespace

Preferences &Preferences::Instance()
{
    static Preferences preferences;
    return preferences;
}

PreferenceValues Preferences::Values() const
{
    PreferenceValues values;
    Pair(values, ConfigurationStore::Instance(), false);
    return values;
}

bool Preferences::Change(const PreferenceValues &values)
{
    const PreferenceValues old = Values();
    PreferenceValues stored = values;
    Pair(stored, ConfigurationStore::Instance(), true);
    const bool saved = ConfigurationStore::Save();
    if (!(old == values)) {
        emit Changed(old, values);
    }
    return saved;
}

bool Preferences::PutBackPreset(int32_t index)
{
    ConfigurationStore::Instance().StreamingConfigurationIndex = index;
    return ConfigurationStore::Save();
}
