/*
 * Describes the application sound source to libobs. create makes an ApplicationAudioCapture from
 * the name in the settings, libobs hands that pointer back to update and destroy, and the capture
 * pushes its sound to the source from its own thread.
 */
#include "sources/ApplicationAudioSource.h"

#include "platform/Guarded.h"
#include "sources/ApplicationAudioCapture.h"

#include <obs.h>

void RegisterApplicationAudioSource()
{
    obs_source_info info{};
    info.id = ApplicationAudioSourceId;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_AUDIO;
    info.icon_type = OBS_ICON_TYPE_AUDIO_OUTPUT;
    info.get_name = [](void *) { return "VeskLive Application Audio"; };
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * {
        return platform::Guarded("an application sound's start", [settings, source]() -> void * {
            return new ApplicationAudioCapture(source, obs_data_get_string(settings, ApplicationKey));
        });
    };
    info.destroy = [](void *data) {
        platform::Guarded("an application sound's end",
                          [data] { delete static_cast<ApplicationAudioCapture *>(data); });
    };
    // May come with the name unchanged, which Choose ignores.
    info.update = [](void *data, obs_data_t *settings) {
        platform::Guarded("an application sound's settings", [data, settings] {
            static_cast<ApplicationAudioCapture *>(data)->Choose(obs_data_get_string(settings, ApplicationKey));
        });
    };
    // libobs copies info, so the local may go out of scope.
    obs_register_source(&info);
}
