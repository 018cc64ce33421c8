#include "media/ObsRuntime.h"

#include "media/ObsNixPlatform.h"

#include <obs.h>

#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace {

// Debian's obs-studio package also ships frontend plugins built against Qt 5 and the OBS
// frontend API; loading them aborts the process or pulls Qt 5 into it. rtmp-services asks a
// remote host for its service list at every start: the program talks to its platform and its
// RTMP server only, and brings its own "rtmp_custom" kind instead (RtmpCustomService).
constexpr std::array<const char *, 5> DeniedModules = {"frontend-tools", "obs-websocket", "decklink-output-ui",
                                                       "decklink-captions", "rtmp-services"};

// Screen and window captures through the desktop portal: a Wayland session's only way to see the
// screen. An X11 session captures through X11 and does not load it.
constexpr const char *PortalCaptureModule = "linux-pipewire";

void LoadModule(void *, const obs_module_info2 *info)
{
    if (info == nullptr || info->name == nullptr || IsDeniedModule(info->name)) {
        return;
    }
    if (obs_get_nix_platform() != OBS_NIX_PLATFORM_WAYLAND && std::string(info->name) == PortalCaptureModule) {
        return;
    }
    obs_module_t *module = nullptr;
    if (obs_open_module(&module, info->bin_path, info->data_path) != MODULE_SUCCESS || module == nullptr) {
        blog(LOG_WARNING, "module %s could not be opened", info->name);
        return;
    }
    if (!obs_init_module(module)) {
        blog(LOG_WARNING, "module %s could not be initialised", info->name);
    }
}

} // namespace

bool StartObs(bool wayland, void *display, const std::string &moduleConfigFolder)
{
    obs_set_nix_platform(wayland ? OBS_NIX_PLATFORM_WAYLAND : OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(display);
    mkdir(moduleConfigFolder.c_str(), 0755);
    // The modules ship their Chinese texts as zh-CN.
    return obs_startup("zh-CN", moduleConfigFolder.c_str(), nullptr);
}

bool IsDeniedModule(const std::string &name)
{
    return std::find(DeniedModules.begin(), DeniedModules.end(), name) != DeniedModules.end();
}

void LoadPluginModules()
{
    obs_find_modules2(LoadModule, nullptr);
    obs_log_loaded_modules();
    obs_post_load_modules();
}

std::vector<std::string> LoadedModuleNames()
{
    std::vector<std::string> names;
    obs_enum_modules(
        [](void *param, obs_module_t *module) {
            const char *file = obs_get_module_file_name(module);
            if (file != nullptr) {
                std::string name(file);
                const auto dot = name.rfind('.');
                static_cast<std::vector<std::string> *>(param)->push_back(name.substr(0, dot));
            }
        },
        &names);
    return names;
}

void ShutdownObs()
{
    for (uint32_t channel = 0; channel < MAX_CHANNELS; ++channel) {
        obs_set_output_source(channel, nullptr);
    }
    obs_shutdown();
}
