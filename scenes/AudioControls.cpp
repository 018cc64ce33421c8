/*
 * Applies a volume or mute setting directly to live libobs sources. Each setter wraps its value in
 * a lambda, which goes either to the source on one output channel or to the scenes' audio sources
 * and then the desktop channel. No value is kept here, so a source added later is untouched until
 * a setter runs again.
 */
#include "scenes/AudioControls.h"

#include "media/MediaPipeline.h"
#include "media/ObsHandles.h"
#include "scenes/SceneModel.h"

#include <obs.h>

#include <functional>

namespace {

void ForChannel(uint32_t channel, const std::function<void(obs_source_t *)> &apply)
{
    // The call returns a new reference, or null for an empty channel, so the handle adopts it
    // instead of adding another.
    const ObsSource source = ObsSource::Adopt(obs_get_output_source(channel));
    if (source) {
        apply(source.Get());
    }
}

void ForProgrammeAudio(const SceneModel &scenes, const std::function<void(obs_source_t *)> &apply)
{
    for (int index = 0; index < SceneModel::SceneCount; ++index) {
        obs_scene_t *scene = scenes.Scene(index);
        if (scene == nullptr) {
            continue;
        }
        // Enumeration ends before this call returns, so apply outlives the pointer to it. A source
        // shown by two items is set twice to the same value.
        obs_scene_enum_items(
            scene,
            [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
                // Borrowed from the item, so it is not released here.
                obs_source_t *source = obs_sceneitem_get_source(item);
                if (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) {
                    (*static_cast<const std::function<void(obs_source_t *)> *>(param))(source);
                }
                return true;
            },
            const_cast<std::function<void(obs_source_t *)> *>(&apply));
    }
    ForChannel(DesktopAudioChannel, apply);
}

} // namespace

void SetMicrophoneVolume(float volume)
{
    ForChannel(MicrophoneChannel, [volume](obs_source_t *source) { obs_source_set_volume(source, volume); });
}

void SetMicrophoneMuted(bool muted)
{
    ForChannel(MicrophoneChannel, [muted](obs_source_t *source) { obs_source_set_muted(source, muted); });
}

void SetProgrammeVolume(const SceneModel &scenes, float volume)
{
    ForProgrammeAudio(scenes, [volume](obs_source_t *source) { obs_source_set_volume(source, volume); });
}

void SetProgrammeMuted(const SceneModel &scenes, bool muted)
{
    ForProgrammeAudio(scenes, [muted](obs_source_t *source) { obs_source_set_muted(source, muted); });
}
