#pragma once

#include "media/VideoCaptureModes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A camera source's settings as the v4l2 capture keeps them: the device, a mode as the plugin's
// three integers, and the two flips the scene item carries out.
struct CameraSettings {
    std::string deviceId;
    int64_t pixelFormat = 0;
    int64_t resolution = 0;
    int64_t frameRate = 0;
    bool flipHorizontally = false;
    bool flipVertically = false;
};

// The settings that choose this device and mode.
CameraSettings CameraSettingsFor(const DeviceEntry &device, const VideoCaptureMode &mode, bool flipHorizontally,
                                 bool flipVertically);

// The position of the first mode equal to the stored one (format, resolution and frame rate);
// nothing when no mode is stored or none is equal.
std::optional<size_t> FindCaptureMode(const std::vector<VideoCaptureMode> &modes,
                                      const std::optional<CameraSettings> &stored);
