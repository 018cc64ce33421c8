/*
 * Adds room reverb to a libobs source by running its sound through an LV2 plugin in place. The
 * settings hold one amount, which ReverbRoomFor turns into levels, size and decay for Update to
 * set on the plugin. When the plugin cannot be made, the filter still exists and passes the sound
 * on unchanged.
 */
#include "sources/ReverbFilter.h"

#include "platform/Guarded.h"
#include "sources/Lv2Plugin.h"
#include "sources/ReverbRoom.h"

#include <QThreadPool>

#include <obs.h>

#include <memory>
#include <vector>

namespace {

// plugin is null when Lv2Plugin::Create gave nothing; Update and Filter both check for that.
struct ReverbData {
    std::unique_ptr<Lv2Plugin> plugin;
    std::vector<float> right; // the second channel for a mono mix
};

// May run while Filter does: SetControl only stores the values, and the next Run picks them up.
void Update(ReverbData &data, obs_data_t *settings)
{
    if (!data.plugin) {
        return;
    }
    const ReverbRoom room = ReverbRoomFor(static_cast<int>(obs_data_get_int(settings, ReverbAmountKey)));
    Lv2Plugin &plugin = *data.plugin;
    plugin.SetControl("dry_level", 100.0F);
    plugin.SetControl("early_level", room.earlyLevel);
    plugin.SetControl("late_level", room.lateLevel);
    plugin.SetControl("size", room.sizeMetres);
    plugin.SetControl("decay", room.decaySeconds);
    plugin.SetControl("predelay", 12.0F);
    // A voice's room: no rumble in the tail and a soft top.
    plugin.SetControl("in_low_cut", 80.0F);
    plugin.SetControl("in_high_cut", 9000.0F);
}

obs_audio_data *Filter(ReverbData &data, obs_audio_data *audio)
{
    if (!data.plugin || audio == nullptr || audio->frames == 0) {
        return audio;
    }
    auto *left = reinterpret_cast<float *>(audio->data[0]);
    auto *right = reinterpret_cast<float *>(audio->data[1]);
    if (left == nullptr) {
        return audio;
    }
    // The plugin needs two channels, so a mono mix is doubled into data.right. Only the left
    // result goes back to libobs; the right one stays in this scratch buffer.
    if (right == nullptr) {
        data.right.assign(left, left + audio->frames);
        right = data.right.data();
    }
    data.plugin->Run(left, right, audio->frames);
    return audio;
}

} // namespace

bool ReverbPluginInstalled()
{
    // Asked once: a second caller waits while the first is still loading the plugins, and the
    // answer holds until the process ends.
    static const bool installed = Lv2Plugin::IsInstalled(ReverbPluginUri);
    return installed;
}

void RegisterReverbFilter()
{
    obs_source_info info{};
    info.id = ReverbFilterId;
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = OBS_SOURCE_AUDIO;
    info.get_name = [](void *) { return "VeskLive Reverb"; };
    info.create = [](obs_data_t *settings, obs_source_t *) -> void * {
        return platform::Guarded("a reverb's start", [settings]() -> void * {
            auto *data = new ReverbData;
            const audio_output_info *audio = audio_output_get_info(obs_get_audio());
            // The plugin is made for the rate of libobs's mix, with 48000 used when there is no
            // audio output to ask.
            const double rate = audio != nullptr ? audio->samples_per_sec : 48000.0;
            data->plugin = Lv2Plugin::Create(ReverbPluginUri, rate);
            Update(*data, settings);
            return data;
        });
    };
    info.destroy = [](void *data) {
        platform::Guarded("a reverb's end", [data] { delete static_cast<ReverbData *>(data); });
    };
    info.get_defaults = [](obs_data_t *settings) { obs_data_set_default_int(settings, ReverbAmountKey, 40); };
    info.update = [](void *data, obs_data_t *settings) {
        platform::Guarded("a reverb's settings",
                          [data, settings] { Update(*static_cast<ReverbData *>(data), settings); });
    };
    info.filter_audio = [](void *data, obs_audio_data *audio) {
        return platform::Guarded("a reverb's sound",
                                 [data, audio] { return Filter(*static_cast<ReverbData *>(data), audio); });
    };
    obs_register_source(&info);
    // Finding the installed plugins reads their files: done at once, off the GUI thread, so that a
    // reverb made later finds them read.
    QThreadPool::globalInstance()->start(
        [] { platform::Guarded("finding the LV2 plugins", [] { static_cast<void>(ReverbPluginInstalled()); }); });
}
