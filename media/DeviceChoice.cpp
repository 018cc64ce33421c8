/*
 * Makes device names readable, maps a stored id to a list position and back, and finds a monitor's
 * entry in a screen list. A position only has meaning for the list it came from, so DeviceIdAt
 * needs that list in the same order.
 */
#include "media/DeviceChoice.h"

#include <algorithm>
#include <map>

std::vector<DeviceEntry> ReadableDeviceNames(std::vector<DeviceEntry> devices)
{
    for (DeviceEntry &entry : devices) {
        if (entry.id == "default") {
            entry.name = "默认";
        }
    }
    // Counted after the renaming above, by the name before any suffix: three "Null Output" entries
    // become "Null Output", "Null Output (2)" and "Null Output (3)".
    std::map<std::string, int> seen;
    for (DeviceEntry &entry : devices) {
        const int count = ++seen[entry.name];
        if (count > 1) {
            entry.name += " (" + std::to_string(count) + ")";
        }
    }
    return devices;
}

int StoredDevicePosition(const std::vector<DeviceEntry> &devices, const std::string &storedId)
{
    // An empty list also gives 0, which DeviceIdAt catches with its bounds check.
    int position = 0;
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].id == storedId) {
            position = static_cast<int>(i);
        }
    }
    return position;
}

std::string DeviceIdAt(const std::vector<DeviceEntry> &devices, int position, const std::string &storedId)
{
    return position >= 0 && position < static_cast<int>(devices.size()) ? devices[static_cast<size_t>(position)].id
                                                                        : storedId;
}

std::optional<int64_t> ScreenEntryOf(const std::vector<IntegerEntry> &screens, int x, int y, int width, int height)
{
    if (screens.empty()) {
        return std::nullopt;
    }
    const std::string place = "(" + std::to_string(width) + "x" + std::to_string(height) + " @ " + std::to_string(x) +
                              "," + std::to_string(y) + ")";
    const auto found = std::find_if(screens.begin(), screens.end(), [&](const IntegerEntry &entry) {
        // The length is tested first because the unsigned subtraction would wrap for a shorter
        // name. The opening bracket is part of the match, so a width of 920 does not match
        // "(1920x1080 @ 0,0)".
        return entry.name.size() >= place.size() &&
               entry.name.compare(entry.name.size() - place.size(), place.size(), place) == 0;
    });
    return (found != screens.end() ? *found : screens.front()).value;
}
