/*
 * Translates a stored device id into a list position and a position back into an id.
 */
#include "broadcast/DeviceChoice.h"

int StoredDevicePosition(const std::vector<DeviceEntry> &devices, const std::string &storedId)
{
    int position = 0;
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].id == storedId) {
            // Among equal ids the last one wins; without a match the position stays 0.
            position = static_cast<int>(i);
        }
    }
    return position;
}

std::string DeviceIdAt(const std::vector<DeviceEntry> &devices, int position, const std::string &storedId)
{
    // A position outside the list, such as -1, keeps the stored id.
    return position >= 0 && position < static_cast<int>(devices.size()) ? devices[static_cast<size_t>(position)].id
                                                                         : storedId;
}
