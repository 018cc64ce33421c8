#include "broadcast/WindowCaptureSource.h"

#include "broadcast/SourceKinds.h"
#include "broadcast/SourcePicture.h"
#include "platform/X11Windows.h"

#include <obs-module.h>
#include <obs.h>
#include <util/platform.h>

#include <atomic>
#include <mutex>
#include <charconv>

namespace {

// A window of the chosen program: the same class (values without a class accept any window).
bool SameProgram(const CaptureWindowValue &wanted, const std::string &windowClass)
{
    return wanted.windowClass.empty() || windowClass == wanted.windowClass;
}

// The window a stored value names: its id while that window exists and is of the chosen class,
// otherwise the first window with the same title and class (ids change when a program restarts);
// 0 when there is none.
uint32_t FindWindow(const CaptureWindowValue &wanted)
{
    if (wanted.id == 0 && wanted.title.empty()) {
        return 0;
    }
    const std::vector<platform::X11Window> windows = platform::ListTopLevelWindows();
    for (const platform::X11Window &window : windows) {
        if (window.id == wanted.id && SameProgram(wanted, window.windowClass)) {
            return window.id;
        }
    }
    for (const platform::X11Window &window : windows) {
        if (window.title == wanted.title && window.windowClass == wanted.windowClass) {
            return window.id;
        }
    }
    return 0;
}

// One window capture. The chosen window is read on libobs's video thread each frame while the
// source is shown, after checking that its id still names the chosen program's window: ids are
// reused, and another program's window must never go on air.
struct WindowCaptureData {
    static constexpr uint64_t SearchIntervalNs = 1000000000;

    explicit WindowCaptureData(obs_source_t *source) : source(source) {}

    obs_source_t *source;
    std::mutex wantedMutex;
    CaptureWindowValue wanted;
    std::atomic<uint32_t> window{0};
    std::atomic<bool> showCursor{true};
    platform::X11WindowReader reader; // video thread only
    uint64_t lastSearchNs = 0;        // video thread only
    bool showing = false;             // video thread only: the picture is of the chosen window
    SourcePicture picture;

    void Update(obs_data_t *settings)
    {
        const CaptureWindowValue value = ParseCaptureWindow(obs_data_get_string(settings, SourceKeys::CaptureWindow));
        window = FindWindow(value);
        {
            std::lock_guard lock(wantedMutex);
            wanted = value;
        }
        showCursor = obs_data_get_bool(settings, SourceKeys::CaptureCursor);
    }

    // The window to read: the chosen one, looked for again about once a second while it is missing.
    uint32_t ChosenWindow()
    {
        CaptureWindowValue chosen;
        {
            std::lock_guard lock(wantedMutex);
            chosen = wanted;
        }
        std::string windowClass;
        if (const uint32_t id = window; id != 0 && reader.ReadClass(id, windowClass) && SameProgram(chosen, windowClass)) {
            return id;
        }
        if (showing) {
            picture.Set(Picture{}); // the window went: show nothing rather than what took its place
            showing = false;
        }
        const uint64_t now = os_gettime_ns();
        if (now - lastSearchNs < SearchIntervalNs) {
            return 0;
        }
        lastSearchNs = now;
        window = FindWindow(chosen);
        return window;
    }

    void Tick()
    {
        if (!obs_source_showing(source)) {
            return;
        }
        const uint32_t id = ChosenWindow();
        platform::WindowFrame frame;
        if (id == 0 || !reader.Read(id, frame, showCursor)) {
            return; // a minimised window keeps its last picture
        }
        picture.Set(Picture{frame.width, frame.height, frame.hasAlpha ? GS_BGRA : GS_BGRX, false,
                            std::move(frame.pixels)});
        showing = true;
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
