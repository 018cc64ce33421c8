#include "broadcast/WindowCaptureSource.h"

#include "broadcast/SourceKinds.h"
#include "platform/X11Windows.h"

#include <obs-module.h>
#include <obs.h>

#include <atomic>
#include <charconv>
#include <mutex>

namespace {

// The window a stored value names: its id while that window exists, otherwise the first window
// with the same title and class (ids change when a program restarts).
uint32_t FindWindow(const CaptureWindowValue &wanted)
{
    if (wanted.id == 0 && wanted.title.empty()) {
        return 0;
    }
    const std::vector<platform::X11Window> windows = platform::ListTopLevelWindows();
    for (const platform::X11Window &window : windows) {
        if (window.id == wanted.id) {
            return window.id;
        }
    }
    for (const platform::X11Window &window : windows) {
        if (window.title == wanted.title && window.windowClass == wanted.windowClass) {
            return window.id;
        }
    }
    return wanted.id;
}

// One window capture. The chosen window is read on libobs's video thread each frame while the
// source is shown; the graphics thread uploads the newest frame when it draws.
struct WindowCaptureData {
    explicit WindowCaptureData(obs_source_t *source) : source(source) {}

    obs_source_t *source;
    std::atomic<uint32_t> window{0};
    std::atomic<bool> showCursor{true};
    platform::X11WindowReader reader; // video thread only
    platform::WindowFrame reading;    // video thread only
    std::mutex mutex;
    platform::WindowFrame pending;
    bool changed = false;
    gs_texture_t *texture = nullptr; // graphics thread only
    std::atomic<uint32_t> width{0};
    std::atomic<uint32_t> height{0};

    void Update(obs_data_t *settings)
    {
        window = FindWindow(ParseCaptureWindow(obs_data_get_string(settings, SourceKeys::CaptureWindow)));
        showCursor = obs_data_get_bool(settings, SourceKeys::CaptureCursor);
    }

    void Tick()
    {
        if (!obs_source_showing(source) || !reader.Read(window, reading, showCursor)) {
            return; // a minimised or closed window keeps its last picture
        }
        const std::lock_guard lock(mutex);
        width = reading.width;
        height = reading.height;
        std::swap(pending, reading);
        changed = true;
    }

    void Render(gs_effect_t *effect)
    {
        {
            const std::lock_guard lock(mutex);
            if (changed && !pending.pixels.empty()) {
                const gs_color_format format = pending.hasAlpha ? GS_BGRA : GS_BGRX;
                if (texture == nullptr || gs_texture_get_width(texture) != pending.width ||
                    gs_texture_get_height(texture) != pending.height || gs_texture_get_color_format(texture) != format) {
                    if (texture != nullptr) {
                        gs_texture_destroy(texture);
                    }
                    texture = gs_texture_create(pending.width, pending.height, format, 1, nullptr, GS_DYNAMIC);
                }
                if (texture != nullptr) {
                    gs_texture_set_image(texture, pending.pixels.data(), pending.width * 4, false);
                }
            }
            changed = false;
        }
        if (texture == nullptr) {
            return;
        }
        gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), texture);
        gs_draw_sprite(texture, 0, gs_texture_get_width(texture), gs_texture_get_height(texture));
    }

    ~WindowCaptureData()
    {
        if (texture != nullptr) {
            obs_enter_graphics();
            gs_texture_destroy(texture);
            obs_leave_graphics();
        }
    }
};

WindowCaptureData *Data(void *data) { return static_cast<WindowCaptureData *>(data); }

obs_properties_t *Properties(void *)
{
    obs_properties_t *properties = obs_properties_create();
    obs_property_t *list = obs_properties_add_list(properties, SourceKeys::CaptureWindow, "Window",
                                                   OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    for (const platform::X11Window &window : platform::ListTopLevelWindows()) {
        const std::string value = FormatCaptureWindow({window.id, window.title, window.windowClass});
        obs_property_list_add_string(list, window.title.c_str(), value.c_str());
    }
    obs_properties_add_bool(properties, SourceKeys::CaptureCursor, "Capture cursor");
    return properties;
}

} // namespace

CaptureWindowValue ParseCaptureWindow(const std::string &value)
{
    CaptureWindowValue parsed;
    const size_t first = value.find("\r\n");
    const std::string id = value.substr(0, first);
    std::from_chars(id.data(), id.data() + id.size(), parsed.id);
    if (first != std::string::npos) {
        const size_t second = value.find("\r\n", first + 2);
        parsed.title = value.substr(first + 2, second == std::string::npos ? std::string::npos : second - first - 2);
        if (second != std::string::npos) {
            parsed.windowClass = value.substr(second + 2);
        }
    }
    return parsed;
}

std::string FormatCaptureWindow(const CaptureWindowValue &value)
{
    return std::to_string(value.id) + "\r\n" + value.title + "\r\n" + value.windowClass;
}

void RegisterWindowCaptureSource()
{
    obs_source_info info{};
    info.id = WindowCaptureSourceId;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.get_name = [](void *) { return "VeskLive Window Capture"; };
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * {
        auto *data = new WindowCaptureData(source);
        data->Update(settings);
        return data;
    };
    info.destroy = [](void *data) { delete Data(data); };
    info.update = [](void *data, obs_data_t *settings) { Data(data)->Update(settings); };
    info.get_width = [](void *data) { return Data(data)->width.load(); };
    info.get_height = [](void *data) { return Data(data)->height.load(); };
    info.get_defaults = [](obs_data_t *settings) { obs_data_set_default_bool(settings, SourceKeys::CaptureCursor, true); };
    info.get_properties = Properties;
    info.video_tick = [](void *data, float) { Data(data)->Tick(); };
    info.video_render = [](void *data, gs_effect_t *effect) { Data(data)->Render(effect); };
    info.icon_type = OBS_ICON_TYPE_WINDOW_CAPTURE;
    obs_register_source(&info);
}
