/*
 * Gives libobs a service kind whose instances are each one ServiceData, filled from the settings
 * on creation and again on every update. The getters hand out pointers into its strings rather
 * than copies, so a pointer holds only until the next update or the instance's destruction. The
 * libobs major version compiled against decides which callbacks are filled in.
 */
#include "broadcast/RtmpCustomService.h"

#include "platform/Guarded.h"

#include <obs.h>

#include <cstdint>
#include <string>

namespace {

struct ServiceData {
    std::string server;
    std::string key;
    std::string username;
    std::string password;
};

// Guarded because libobs calls this from C, which no exception may cross. The fields are assigned
// in order, so a throw part way leaves the later ones at their old values.
void Update(void *data, obs_data_t *settings)
{
    platform::Guarded("the RTMP service's settings", [data, settings] {
        auto *service = static_cast<ServiceData *>(data);
        service->server = obs_data_get_string(settings, "server");
        service->key = obs_data_get_string(settings, "key");
        // Without use_auth, a name and password still in the settings are ignored.
        const bool authenticated = obs_data_get_bool(settings, "use_auth");
        service->username = authenticated ? obs_data_get_string(settings, "username") : "";
        service->password = authenticated ? obs_data_get_string(settings, "password") : "";
    });
}

// Turns an empty string into null. The pointer is borrowed from value, so pass a string that
// outlives the call, never a temporary.
const char *NonEmpty(const std::string &value)
{
    return value.empty() ? nullptr : value.c_str();
}

#if LIBOBS_API_MAJOR_VER >= 30
// libobs 30 asks a service what it connects with through one call and refuses a kind without a
// protocol; libobs 29 has neither and asks the four getters below.
const char *ConnectInfo(void *data, uint32_t type)
{
    const auto *service = static_cast<ServiceData *>(data);
    switch (type) {
    case OBS_SERVICE_CONNECT_INFO_SERVER_URL:
        return service->server.c_str();
    case OBS_SERVICE_CONNECT_INFO_STREAM_KEY:
        return service->key.c_str();
    case OBS_SERVICE_CONNECT_INFO_USERNAME:
        return NonEmpty(service->username);
    case OBS_SERVICE_CONNECT_INFO_PASSWORD:
        return NonEmpty(service->password);
    default:
        return nullptr;
    }
}

const char *Protocol(void *data)
{
    const auto *service = static_cast<ServiceData *>(data);
    return service->server.rfind("rtmps://", 0) == 0 ? "RTMPS" : "RTMP";
}
#endif

} // namespace

void RegisterRtmpCustomService()
{
    if (obs_service_get_display_name(RtmpCustomServiceId) != nullptr) {
        return;
    }
    obs_service_info info{};
    info.id = RtmpCustomServiceId;
    info.get_name = [](void *) { return "Custom"; };
    info.create = [](obs_data_t *settings, obs_service_t *) -> void * {
        auto *service = platform::Guarded("the RTMP service", [] { return new ServiceData; });
        // Update writes through the pointer, so a null one skips it and goes back to libobs as a
        // failed creation.
        if (service != nullptr) {
            Update(service, settings);
        }
        return service;
    };
    info.destroy = [](void *data) { delete static_cast<ServiceData *>(data); };
    info.update = Update;
    info.get_url = [](void *data) { return static_cast<ServiceData *>(data)->server.c_str(); };
    info.get_key = [](void *data) { return static_cast<ServiceData *>(data)->key.c_str(); };
    info.get_username = [](void *data) { return NonEmpty(static_cast<ServiceData *>(data)->username); };
    info.get_password = [](void *data) { return NonEmpty(static_cast<ServiceData *>(data)->password); };
    info.get_output_type = [](void *) { return "rtmp_output"; };
#if LIBOBS_API_MAJOR_VER >= 30
    info.get_connect_info = ConnectInfo;
    info.get_protocol = Protocol;
    info.can_try_to_connect = [](void *data) { return !static_cast<ServiceData *>(data)->server.empty(); };
#endif
    obs_register_service(&info);
}
