#pragma once

#include <QObject>

#include <cstdint>
#include <string>

// What 设置 edits, as one value: a change is a pair of these. The token, the window's place and the
// audio sliders are kept by the store too, but they are not preferences the settings window edits.
struct PreferenceValues {
    int32_t StreamingConfigurationIndex = 0;
    bool ShowMouseCursor = false;
    bool EnableWatermark = false;
    uint8_t WatermarkPosition = 0;
    std::string AudioInputDevice;
    std::string AudioOutputDevice;
    bool EnableNoiseSuppression = true;
    bool EnableVoiceChain = false;
    std::string MicrophoneHotkey;
    std::string StreamingHotkey;
    std::string DanmukuAssistantHotkey;
    bool EnableHotkeys = true;
    bool EnableAutomaticRecording = false;
    std::string RecordingPath;
    bool EnableDynamicBitrate = true;
    std::string VideoEncoder = "auto";
    bool EnableHardwareVideoDecoding = false;
    bool EnableVideoInformation = false;
    int32_t VideoInformationFontSize = 0;
    uint32_t VideoInformationColor = 0;
    bool EnableStopStreamingNotice = false;
    bool EnableExitNotice = false;

    bool operator==(const PreferenceValues &) const = default;
};

// The preferences' one way in: typed reads of the stored values and one change, saved with the
// store's documents (UserData/Preference, its keys as they are) and announced, so that one place
// applies it whoever made it.
class Preferences : public QObject {
    Q_OBJECT

public:
    static Preferences &Instance();

    PreferenceValues Values() const;
    // Stores the values, saves the documents and announces the change when there was one; false
    // when the documents could not be written (the values hold all the same until the end).
    bool Change(const PreferenceValues &values);
    // One value put back after a change could not be applied (libobs refused the preset).
    bool PutBackPreset(int32_t index);

signals:
    void Changed(const PreferenceValues &old, const PreferenceValues &now);

private:
    Preferences() = default;
};
