/*
 * Turns a listed capture mode into the integers a camera source stores, and finds the listed mode
 * that stored integers came from.
 */
#include "editors/CameraSettings.h"

#include <charconv>

CameraSettings CameraSettingsFor(const DeviceEntry &device, const VideoCaptureMode &mode, bool flipHorizontally,
                                 bool flipVertically)
{
    CameraSettings settings;
    settings.deviceId = device.id;
    settings.pixelFormat = mode.videoFormat;
    const std::string &text = mode.resolution;
    // Reads the leading decimal digits without throwing; text that does not start with a number
    // leaves the resolution at 0.
    std::from_chars(text.data(), text.data() + text.size(), settings.resolution);
    settings.frameRate = mode.frameInterval;
    settings.flipHorizontally = flipHorizontally;
    settings.flipVertically = flipVertically;
    return settings;
}

std::optional<size_t> FindCaptureMode(const std::vector<VideoCaptureMode> &modes,
                                      const std::optional<CameraSettings> &stored)
{
    if (!stored) {
        return std::nullopt;
    }
    // The list holds resolutions as text, so the stored number is converted once and compared as
    // text.
    const std::string resolution = std::to_string(stored->resolution);
    for (size_t i = 0; i < modes.size(); ++i) {
        if (modes[i].resolution == resolution && modes[i].frameInterval == stored->frameRate &&
            modes[i].videoFormat == stored->pixelFormat) {
            return i;
        }
    }
    return std::nullopt;
}
