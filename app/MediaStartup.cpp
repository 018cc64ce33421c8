#include "app/MediaStartup.h"

#include "app/LibobsLogHandler.h"
#include "broadcast/MediaPipeline.h"
#include "broadcast/ObsRuntime.h"
#include "broadcast/RtmpCustomService.h"
#include "broadcast/SourceKinds.h"
#include "broadcast/StreamingConfiguration.h"
#include "broadcast/TextSource.h"
#include "broadcast/WindowCaptureSource.h"
#include "platform/DisplaySession.h"

#include <obs.h>

bool StartMediaPipeline(const std::string &pluginConfigFolder, int presetIndex, const std::string &desktopAudioDevice,
                        const std::string &microphoneDevice)
{
    base_set_log_handler(LibobsLogHandler, nullptr);
    const bool wayland = platform::CurrentDisplayServer() == platform::DisplayServer::Wayland;
    UsePortalCaptures(wayland);
    const bool started = StartObs(wayland, platform::QtDisplayConnection(), pluginConfigFolder);
    const StreamingConfiguration &preset = StreamingConfigurationAt(presetIndex);
    const bool videoReset =
        ResetVideo(preset.width, preset.height, preset.fpsNumerator, preset.fpsDenominator) == OBS_VIDEO_SUCCESS;
    const bool audioReset = ResetAudio();
    LoadPluginModules();
    RegisterRtmpCustomService();
    RegisterTextSource();
    RegisterWindowCaptureSource();
    SetDesktopAudioDevice(desktopAudioDevice);
    SetMicrophoneDevice(microphoneDevice);
    return started && videoReset && audioReset;
}
