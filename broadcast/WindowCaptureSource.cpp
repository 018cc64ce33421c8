#include "broadcast/WindowCaptureSource.h"

#include "broadcast/SourceKinds.h"
#include "broadcast/SourcePicture.h"
#include "platform/X11Windows.h"

#include <obs-module.h>
#include <obs.h>

#include <atomic>
#include <charconv>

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
// source is shown.
struct WindowCaptureData {
    explicit WindowCaptureData(obs_source_t *source) : source(source) {}

    obs_source_t *source;
    std::atomic<uint32_t> window{0};
    std::atomic<bool> showCursor{true};
    platform::X11WindowReader reader; // video thread only
    SourcePicture picture;

    void Update(obs_data_t *settings)
    {
        window = FindWindow(ParseCaptureWindow(obs_data_get_string(settings, SourceKeys::CaptureWindow)));
        showCursor = obs_data_get_bool(settings, SourceKeys::CaptureCursor);
    }

    void Tick()
    {
        platform::WindowFrame frame;
        if (!obs_source_showing(source) || !reader.Read(window, frame, showCursor)) {
            return; // a minimised or closed window keeps its last picture
        }
        picture.Set(Picture{frame.width, frame.height, frame.hasAlpha ? GS_BGRA : GS_BGRX, false,
                            std::move(frame.pixels)});
    }
};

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
    SetPictureSourceCallbacks<WindowCaptureData>(info);
    info.get_name = [](void *) { return "VeskLive Window Capture"; };
    info.get_defaults = [](obs_data_t *settings) { obs_data_set_default_bool(settings, SourceKeys::CaptureCursor, true); };
    info.get_properties = Properties;
    info.video_tick = [](void *data, float) { static_cast<WindowCaptureData *>(data)->Tick(); };
    info.icon_type = OBS_ICON_TYPE_WINDOW_CAPTURE;
    obs_register_source(&info);
}
