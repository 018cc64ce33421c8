#include "scenes/Monitoring.h"

#include "media/ObsHandles.h"

#include <obs.h>

namespace {

// libobs makes every monitor anew when the device changes, so it is set only when it does.
void UseMonitoringDevice(const std::string &deviceId)
{
    const char *currentName = nullptr;
    const char *currentId = nullptr;
    obs_get_audio_monitoring_device(&currentName, &currentId);
    const std::string wanted = deviceId.empty() ? "default" : deviceId;
    if (currentId != nullptr && wanted == currentId) {
        return;
    }
    // The name is only shown by libobs; listing the devices to find it would ask the sound server.
    obs_set_audio_monitoring_device(wanted.c_str(), wanted.c_str());
}

} // namespace

void ApplyMicrophoneMonitoring(bool on, const std::string &deviceId)
{
    if (on) {
        UseMonitoringDevice(deviceId);
    }
    const ObsSource microphone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
    if (!microphone) {
        return;
    }
    const obs_monitoring_type wanted = on ? OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT : OBS_MONITORING_TYPE_NONE;
    if (obs_source_get_monitoring_type(microphone.Get()) != wanted) {
        obs_source_set_monitoring_type(microphone.Get(), wanted);
    }
}

std::vector<DeviceEntry> ListMonitoringDevices()
{
    std::vector<DeviceEntry> devices{{"默认", "default"}};
    obs_enum_audio_monitoring_devices(
        [](void *data, const char *name, const char *id) {
            auto *list = static_cast<std::vector<DeviceEntry> *>(data);
            if (id != nullptr && name != nullptr && std::string(id) != "default") {
                // libobs 29 lists an output by its monitor source ("Monitor of …"): the output's name.
                std::string shown = name;
                const std::string prefix = "Monitor of ";
                if (shown.rfind(prefix, 0) == 0) {
                    shown.erase(0, prefix.size());
                }
                list->push_back({shown, id});
            }
            return true;
        },
        &devices);
    return devices;
}
