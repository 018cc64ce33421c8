#include "media/MediaPipeline.h"

#include "media/DeviceChoice.h"
#include "media/ObsHandles.h"
#include "media/ProgrammeFrameTap.h"
#include "media/SourceKindIds.h"

#include <obs.h>

#include <filesystem>

namespace {

// Replaces the capture on a channel. A capture that replaces another keeps its volume and mute
// state, so a muted microphone stays muted when the streamer picks another device.
void SetChannelCapture(uint32_t channel, const char *kind, const char *name, const std::string &deviceId)
{
    const ObsSource previous = ObsSource::Adopt(obs_get_output_source(channel));
    const float volume = previous ? obs_source_get_volume(previous.Get()) : 1.0f;
    const bool muted = previous && obs_source_muted(previous.Get());
    obs_set_output_source(channel, nullptr);
    if (deviceId.empty()) {
        return;
    }
    const ObsData settings(obs_data_create());
    if (!settings) {
        return;
    }
    obs_data_set_string(settings.Get(), "device_id", deviceId.c_str());
    const ObsSource source = ObsSource::Adopt(obs_source_create_private(kind, name, settings.Get()));
    if (source) {
        obs_source_set_volume(source.Get(), volume);
        obs_source_set_muted(source.Get(), muted);
        obs_set_output_source(channel, source.Get()); // the channel keeps its own reference
    }
}

std::vector<DeviceEntry> ListKindStrings(const char *kind, const char *property)
{
    const ObsProperties properties(obs_get_source_properties(kind));
    return ListPropertyStrings(properties.Get(), property);
}

} // namespace

int ResetVideo(uint32_t width, uint32_t height, uint32_t fpsNumerator, uint32_t fpsDenominator)
{
    obs_video_info info{};
    // By its run-time name: the unversioned one comes only with libobs's development package.
    info.graphics_module = "libobs-opengl.so.1";
    info.fps_num = fpsNumerator;
    info.fps_den = fpsDenominator;
    info.base_width = width;
    info.base_height = height;
    info.output_width = width;
    info.output_height = height;
    info.output_format = VIDEO_FORMAT_NV12;
    info.adapter = 0;
    info.gpu_conversion = true;
    info.colorspace = VIDEO_CS_709;
    info.range = VIDEO_RANGE_PARTIAL;
    info.scale_type = OBS_SCALE_BICUBIC;
    const PausedFrameTaps paused; // libobs keeps its format while frames are tapped
    return obs_reset_video(&info);
}

bool VideoRunning()
{
    obs_video_info info{};
    return obs_get_video_info(&info);
}

bool AnyOutputActive()
{
    bool active = false;
    obs_enum_outputs(
        [](void *data, obs_output_t *output) {
            if (obs_output_active(output)) {
                *static_cast<bool *>(data) = true;
                return false;
            }
            return true;
        },
        &active);
    return active;
}

bool ResetAudio()
{
    obs_audio_info info{};
    info.samples_per_sec = 48000;
    info.speakers = SPEAKERS_STEREO;
    return obs_reset_audio(&info);
}

void SetDesktopAudioDevice(const std::string &deviceId)
{
    SetChannelCapture(DesktopAudioChannel, SourceKindIds::DesktopAudio, "VeskLive.DesktopAudio", deviceId);
}

void SetMicrophoneDevice(const std::string &deviceId)
{
    SetChannelCapture(MicrophoneChannel, SourceKindIds::Microphone, "VeskLive.AuxDevice", deviceId);
}

namespace {

// Every item of a list property, read by the given item reader.
template <typename Entry, typename ReadItem>
std::vector<Entry> ListProperty(obs_properties_t *properties, const char *name, ReadItem readItem)
{
    std::vector<Entry> entries;
    obs_property_t *property = properties != nullptr ? obs_properties_get(properties, name) : nullptr;
    if (property == nullptr) {
        return entries;
    }
    const size_t count = obs_property_list_item_count(property);
    for (size_t i = 0; i < count; ++i) {
        const char *itemName = obs_property_list_item_name(property, i);
        entries.push_back({itemName ? itemName : "", readItem(property, i)});
    }
    return entries;
}

} // namespace

std::vector<DeviceEntry> ListPropertyStrings(obs_properties_t *properties, const char *name)
{
    return ListProperty<DeviceEntry>(properties, name, [](obs_property_t *property, size_t i) {
        const char *text = obs_property_list_item_string(property, i);
        return std::string(text ? text : "");
    });
}

std::vector<IntegerEntry> ListPropertyIntegers(obs_properties_t *properties, const char *name)
{
    return ListProperty<IntegerEntry>(properties, name, &obs_property_list_item_int);
}

std::vector<DeviceEntry> ListAudioOutputDevices()
{
    return ReadableDeviceNames(ListKindStrings(SourceKindIds::DesktopAudio, "device_id"));
}

std::vector<DeviceEntry> ListAudioInputDevices()
{
    return ReadableDeviceNames(ListKindStrings(SourceKindIds::Microphone, "device_id"));
}

namespace {

// libobs 30's v4l2 source frees twice when its properties are asked for on a machine without a
// video device, so it is asked only where the kernel lists one (in the folder the source reads).
bool AnyVideoDevice()
{
    std::error_code error;
    return std::filesystem::directory_iterator("/sys/class/video4linux", error) !=
           std::filesystem::directory_iterator();
}

bool IsVideoDevice(const std::string &deviceId)
{
    std::error_code error;
    return !deviceId.empty() && std::filesystem::is_character_file(deviceId, error);
}

} // namespace

std::vector<DeviceEntry> ListVideoCaptureDevices()
{
    if (!AnyVideoDevice()) {
        return {};
    }
    // The v4l2 kind lists its devices only for a source of its own (its properties read the
    // source's data), so a private probe source asks.
    const ObsSource source = ObsSource::Adopt(
        obs_source_create_private(SourceKindIds::Camera, "VeskBroadcast.GetVideoCaptureDevices", nullptr));
    if (!source) {
        return {};
    }
    const ObsProperties properties(obs_source_properties(source.Get()));
    return ListPropertyStrings(properties.Get(), "device_id");
}

std::vector<VideoCaptureMode> ListVideoCaptureModes(const std::string &deviceId)
{
    if (!AnyVideoDevice() || !IsVideoDevice(deviceId)) {
        return {};
    }
    // A private probe source: it joins no list of named sources and lives only for this call.
    const ObsSource source = ObsSource::Adopt(
        obs_source_create_private(SourceKindIds::Camera, "VeskBroadcast.GetVideoCaptureDevices", nullptr));
    const ObsData settings(obs_data_create());
    if (!source || !settings) {
        return {};
    }
    obs_data_set_string(settings.Get(), "device_id", deviceId.c_str());
    obs_source_update(source.Get(), settings.Get());

    auto current = [&](const char *name) {
        const ObsProperties properties(obs_source_properties(source.Get()));
        return ListPropertyIntegers(properties.Get(), name);
    };
    VideoCaptureModeProbe probe;
    probe.formats = [&] { return current("pixelformat"); };
    probe.resolutions = [&](int64_t format) {
        obs_data_set_int(settings.Get(), "pixelformat", format);
        obs_source_update(source.Get(), settings.Get());
        return current("resolution");
    };
    probe.frameRates = [&](int64_t format, int64_t resolution) {
        obs_data_set_int(settings.Get(), "pixelformat", format);
        obs_data_set_int(settings.Get(), "resolution", resolution);
        obs_source_update(source.Get(), settings.Get());
        return current("framerate");
    };
    return BuildVideoCaptureModes(probe);
}
