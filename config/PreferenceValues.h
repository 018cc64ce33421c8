#pragma once

#include <cstdint>
#include <string>

// What 设置 edits, as one value: a change is a pair of these. The configuration store holds them
// (with the token, the window's place and the audio sliders, which the settings window does not
// edit).
struct PreferenceValues {
    int32_t StreamingConfigurationIndex = 0;
    // "竖屏": the canvas stands upright, as a phone is held (the quality's portrait twin).
    bool PortraitCanvas = false;
    // In portrait, the preview shows where a phone's player covers the picture.
    bool ShowPhoneGuides = true;
    // "横竖同播": the other orientation is mixed too and recorded beside the show.
    bool EnableDualOrientation = false;
    bool ShowMouseCursor = false;
    bool EnableWatermark = false;
    // "场景切换效果": how one scene gives way to the next ("cut", "fade", "slide", "wipe",
    // "fade_to_color") and in how many milliseconds (100 … 5000).
    std::string SceneTransition = "fade";
    int32_t TransitionDurationMs = 300;
    uint8_t WatermarkPosition = 0;
    std::string AudioInputDevice;
    std::string AudioOutputDevice;
    // The sound mode: "speech" (说话), "singing" (唱歌) or "natural" (原声).
    std::string SoundMode = "natural";
    // 说话's voice filters: "麦克风降噪" and "人声优化".
    bool EnableNoiseSuppression = true;
    bool EnableVoiceChain = false;
    // 唱歌's reverb ("混响") and how much (0 … 100).
    bool EnableReverb = true;
    int32_t ReverbAmount = 40;
    // "耳返": the microphone, through its filters, on an output device.
    bool EnableMonitoring = false;
    std::string MonitoringDevice;
    std::string MicrophoneHotkey;
    std::string StreamingHotkey;
    std::string DanmukuAssistantHotkey;
    std::string MonitoringHotkey;
    // "保存高光": saves 高光回放's clip.
    std::string HighlightHotkey;
    // "场景 1" … "场景 3": each puts its scene on air (none unless set).
    std::string Scene1Hotkey;
    std::string Scene2Hotkey;
    std::string Scene3Hotkey;
    // "切换": 导播模式's prepared scene goes on air (none unless set).
    std::string TakeHotkey;
    // "开启快捷键": unticked, no global hotkey is registered.
    bool EnableHotkeys = true;
    bool EnableAutomaticRecording = false;
    std::string RecordingPath;
    // "高光回放": while live or recording the last seconds are kept, and a press saves them as a clip.
    bool EnableHighlightReplay = true;
    int32_t HighlightReplaySeconds = 60;
    // "动态码率" (not "固定码率"): the broadcast lowers its bitrate while the network is congested.
    bool EnableDynamicBitrate = true;
    // "编码器": "auto" (自动: the hardware where it works, else x264), "x264" (软件 x264) or "vaapi"
    // (硬件 VAAPI).
    std::string VideoEncoder = "auto";
    bool EnableHardwareVideoDecoding = false;
    bool EnableVideoInformation = false;
    int32_t VideoInformationFontSize = 0;
    uint32_t VideoInformationColor = 0;
    bool EnableStopStreamingNotice = false;
    bool EnableExitNotice = false;

    bool operator==(const PreferenceValues &) const = default;
};
