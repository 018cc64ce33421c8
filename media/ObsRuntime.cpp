#include "media/ObsRuntime.h"

#include "media/ObsNixPlatform.h"

#include <obs.h>

#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace {

// The modules the program uses, and nothing else: a plugin installed for another program (a
// frontend plugin built for another Qt, say) can neither end nor change this one.
struct AllowedModule {
    const char *name;
    const char *why;
};
constexpr std::array<AllowedModule, 10> AllowedModules = {{
    {"linux-capture", "the full-screen and screen-region captures on X11 (xshm_input)"},
    {"linux-pipewire", "screen and window captures through the desktop portal on Wayland"},
    {"linux-pulseaudio", "the desktop sound and the microphone"},
    {"linux-v4l2", "cameras"},
    {"image-source", "images and the watermark"},
    {"obs-ffmpeg", "videos and network streams, the AAC encoder, the MP4 muxer, VAAPI"},
    {"obs-x264", "the x264 video encoder"},
    {"obs-outputs", "the RTMP output"},
    {"obs-filters", "the crop filter and the voice filters"},
    {"obs-transitions", "the scene transitions (fade, slide, wipe, fade to colour)"},
}};

// Screen and window captures through the desktop portal: a Wayland session's only way to see the
// screen. An X11 session captures through X11 and does not load it.
constexpr const char *PortalCaptureModule = "linux-pipewire";

void LoadModule(void *, const obs_module_info2 *info)
{
    if (info == nullptr || info->name == nullptr || info->bin_path == nullptr || !IsAllowedModule(info->name)) {
        return;
    }
    // libobs also looks in a folder relative to the working directory; only installed modules count.
    if (info->bin_path[0] != '/') {
        blog(LOG_WARNING, "module %s outside an installed folder is not loaded: %s", info->name, info->bin_path);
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

bool IsAllowedModule(const std::string &name)
{
    return std::any_of(AllowedModules.begin(), AllowedModules.end(),
                       [&](const AllowedModule &allowed) { return name == allowed.name; });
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
