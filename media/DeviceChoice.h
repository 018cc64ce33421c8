#pragma once

#include "media/VideoCaptureModes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where a stored device id stands in a device list: the last entry with that id, or the first
// entry when none has it.
int StoredDevicePosition(const std::vector<DeviceEntry> &devices, const std::string &storedId);

// A device list as the streamer reads it: the sound server's default is "默认", and of entries the
// server describes alike (two "Null Output"), the second and later are numbered (" (2)" …).
std::vector<DeviceEntry> ReadableDeviceNames(std::vector<DeviceEntry> devices);

// The id at a list position; the stored id when the position has no entry (an empty list, or a
// device that went away while the list was shown).
std::string DeviceIdAt(const std::vector<DeviceEntry> &devices, int position, const std::string &storedId);

// The entry of a screen capture's screen list that shows a monitor: the entry whose name gives
// the monitor's size and place ("… (1920x1080 @ 0,0)"), else the first entry; nothing for an
// empty list.
std::optional<int64_t> ScreenEntryOf(const std::vector<IntegerEntry> &screens, int x, int y, int width, int height);
