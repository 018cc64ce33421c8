/*
 * Brings libobs up in one fixed order: logging, the choices that depend on the canvas and the
 * display, the core, video and audio, the plugin modules, the program's own kinds, and last the
 * two audio captures.
 */
#include "app/MediaStartup.h"

#include "app/LibobsLogHandler.h"
#include "broadcast/RtmpCustomService.h"
#include "media/MediaPipeline.h"
#include "media/ObsRuntime.h"
#include "media/StreamingConfiguration.h"
#include "media/ThreadChoice.h"
#include "platform/DisplaySession.h"
#include "scenes/SourceKinds.h"
#include "sources/ApplicationAudioSource.h"
#include "sources/ReverbFilter.h"
#include "sources/TextSource.h"
#include "sources/WindowCaptureSource.h"

#include <obs.h>

bool StartMediaPipeline(const std::string &pluginConfigFolder, int presetIndex, const std::string &desktopAudioDevice,
                        const std::string &microphoneDevice, CanvasOrientation orientation)
{
    // Set before anything else touches libobs, so that the messages of the start itself already go
    // through it.
    base_set_log_handler(LibobsLogHandler, nullptr);
    const StreamingConfiguration &preset = StreamingConfigurationAt(presetIndex, orientation);
    ChooseRasterizerThreads(preset.width, preset.height);
    const bool wayland = platform::CurrentDisplayServer() == platform::DisplayServer::Wayland;
    UsePortalCaptures(wayland);
    const bool started = StartObs(wayland, platform::QtDisplayConnection(), pluginConfigFolder);
    const bool videoReset =
        ResetVideo(preset.width, preset.height, preset.fpsNumerator, preset.fpsDenominator) == OBS_VIDEO_SUCCESS;
    const bool audioReset = ResetAudio();
    LoadPluginModules();
    RegisterRtmpCustomService();
    RegisterTextSource();
    RegisterWindowCaptureSource();
    RegisterReverbFilter();
    RegisterApplicationAudioSource();
    SetDesktopAudioDevice(desktopAudioDevice);
    SetMicrophoneDevice(microphoneDevice);
    // A failure cuts nothing short: each step above has run by now. main ignores this result and
    // asks VideoRunning() instead.
    return started && videoReset && audioReset;
}
