#include "sources/WindowCaptureSource.h"

#include "media/SourceKeys.h"
#include "platform/X11Windows.h"
#include "sources/SourcePicture.h"
#include "sources/SourceThread.h"

#include <obs-module.h>
#include <obs.h>
#include <util/platform.h>

#include <algorithm>
#include <charconv>

namespace {

// A window of the chosen program: the same class (values without a class accept any window).
bool SameProgram(const CaptureWindowValue &wanted, const std::string &windowClass)
{
    return wanted.windowClass.empty() || windowClass == wanted.windowClass;
}

uint32_t FindWindow(const CaptureWindowValue &wanted)
{
    if (wanted.id == 0 && wanted.title.empty()) {
        return 0;
    }
    return ChooseCaptureWindow(wanted, platform::ListTopLevelWindows());
}

// One window capture. The chosen window is read on a thread of the source's own, woken by each
// video frame while the source is shown, so no X round trip happens inside libobs's locks; only the
// finished picture goes back. Before each read its id is checked to still name the chosen
// program's window: ids are reused, and another program's window must never go on air.
struct WindowCaptureData {
    static constexpr uint64_t SearchIntervalNs = 1000000000;

    explicit WindowCaptureData(obs_source_t *source) : source(source)
    {
        reader.Start([this] { Run(); });
    }

    SourcePicture picture;

    void Update(obs_data_t *settings)
    {
        CaptureWindowValue value = ParseCaptureWindow(obs_data_get_string(settings, SourceKeys::CaptureWindow));
        const bool cursor = obs_data_get_bool(settings, SourceKeys::CaptureCursor);
        reader.Change([&] {
            wanted = std::move(value);
            showCursor = cursor;
            searchNow = true;
            frameDue = true;
        });
    }

    void Tick()
    {
        if (obs_source_showing(source)) {
            reader.Change([this] { frameDue = true; });
        }
    }

private:
    // What the reader thread reads next, taken under the lock.
    struct Request {
        CaptureWindowValue wanted;
        bool showCursor = true;
        bool searchNow = false;
    };

    void Run()
    {
        platform::X11WindowReader windows;
        platform::WindowFrame frame;
        uint32_t window = 0;
        uint64_t lastSearchNs = 0;
        bool showing = false; // the picture is of the chosen window
        Request request;
        while (reader.Next([this] { return frameDue; },
                           [&] {
                               frameDue = false;
                               request = {wanted, showCursor, searchNow};
                               searchNow = false;
                           })) {
            std::string windowClass;
            const bool chosen =
                window != 0 && windows.ReadClass(window, windowClass) && SameProgram(request.wanted, windowClass);
            if (!chosen) {
                if (showing) {
                    picture.Set(Picture{}); // the window went: show nothing rather than what took its place
                    showing = false;
                }
                // Looked for again about once a second while it is missing.
                const uint64_t now = os_gettime_ns();
                if (!request.searchNow && now - lastSearchNs < SearchIntervalNs) {
                    continue;
                }
                lastSearchNs = now;
                window = FindWindow(request.wanted);
                frame = {};
            }
            // A minimised window keeps its last picture.
            if (window != 0 &&
                windows.Read(window, frame, request.showCursor) == platform::X11WindowReader::Result::Read) {
                picture.Set(Picture{frame.width, frame.height, frame.hasAlpha ? GS_BGRA : GS_BGRX, false,
                                    std::move(frame.pixels)});
                showing = true;
            }
        }
    }

    obs_source_t *source;
    // Under the reader's lock:
    CaptureWindowValue wanted;
    bool showCursor = true;
    bool searchNow = false;
    bool frameDue = false;
    SourceThread reader; // last: stopped before the rest goes
};

obs_properties_t *WindowProperties()
{
    obs_properties_t *properties = obs_properties_create();
    obs_property_t *list = obs_properties_add_list(properties, SourceKeys::CaptureWindow, "Window", OBS_COMBO_TYPE_LIST,
                                                   OBS_COMBO_FORMAT_STRING);
    for (const platform::X11Window &window : platform::ListTopLevelWindows()) {
        const std::string value = FormatCaptureWindow({window.id, window.title, window.windowClass});
        obs_property_list_add_string(list, window.title.c_str(), value.c_str());
    }
    obs_properties_add_bool(properties, SourceKeys::CaptureCursor, "Capture cursor");
    return properties;
}

obs_properties_t *Properties(void *)
{
    return platform::Guarded("the window list", [] { return WindowProperties(); });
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

uint32_t ChooseCaptureWindow(const CaptureWindowValue &wanted, const std::vector<platform::X11Window> &windows)
{
    if (wanted.id == 0 && wanted.title.empty()) {
        return 0;
    }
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
    // Without a class any window would do: that is no choice of the streamer's.
    if (wanted.windowClass.empty()) {
        return 0;
    }
    uint32_t closest = 0;
    size_t closestDistance = 0;
    for (const platform::X11Window &window : windows) {
        if (window.windowClass != wanted.windowClass) {
            continue;
        }
        const size_t distance = EditDistance(wanted.title, window.title);
        if (closest == 0 || distance < closestDistance) {
            closest = window.id;
            closestDistance = distance;
        }
    }
    return closest;
}

size_t EditDistance(const std::string &from, const std::string &to)
{
    // One row of the table at a time.
    std::vector<size_t> row(to.size() + 1);
    for (size_t j = 0; j < row.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= from.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= to.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

void RegisterWindowCaptureSource()
{
    obs_source_info info{};
    info.id = WindowCaptureSourceId;
    SetPictureSourceCallbacks<WindowCaptureData>(info);
    info.get_name = [](void *) { return "VeskLive Window Capture"; };
    info.get_defaults = [](obs_data_t *settings) {
        obs_data_set_default_bool(settings, SourceKeys::CaptureCursor, true);
    };
    info.get_properties = Properties;
    info.video_tick = [](void *data, float) {
        platform::Guarded("a window capture's tick", [data] { static_cast<WindowCaptureData *>(data)->Tick(); });
    };
    info.icon_type = OBS_ICON_TYPE_WINDOW_CAPTURE;
    obs_register_source(&info);
}
