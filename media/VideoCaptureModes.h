#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An item of a libobs list property: its display name and its value.
struct DeviceEntry {
    std::string name;
    std::string id;
};

struct IntegerEntry {
    std::string name;
    int64_t value = 0;
};

// One selectable camera mode (v4l2: pixel format, resolution, frame rate).
struct VideoCaptureMode {
    std::string label;         // "<format>, <resolution>, <frame rate> fps"
    std::string resolution;    // decimal text of the plugin's resolution value
    int64_t frameInterval = 0; // the plugin's frame-rate value
    int64_t videoFormat = 0;   // the plugin's pixel-format value
};

// What a camera offers at each step of the probe; each list is read after the previous choice
// has been applied to the device.
struct VideoCaptureModeProbe {
    std::function<std::vector<IntegerEntry>()> formats;
    std::function<std::vector<IntegerEntry>(int64_t format)> resolutions;
    std::function<std::vector<IntegerEntry>(int64_t format, int64_t resolution)> frameRates;
};

// Modes in the device's order (format, then resolution, then frame rate); entries whose value is
// 0 or negative are not modes.
std::vector<VideoCaptureMode> BuildVideoCaptureModes(const VideoCaptureModeProbe &probe);
