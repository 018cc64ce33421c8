/*
 * Flattens a camera's nested choices into one list of modes by walking formats, their resolutions
 * and their frame rates. One format with two resolutions of three rates each gives six modes; a
 * branch without a usable rate gives none.
 */
#include "media/VideoCaptureModes.h"

std::vector<VideoCaptureMode> BuildVideoCaptureModes(const VideoCaptureModeProbe &probe)
{
    std::vector<VideoCaptureMode> modes;
    for (const IntegerEntry &format : probe.formats()) {
        if (format.value <= 0) {
            continue;
        }
        for (const IntegerEntry &resolution : probe.resolutions(format.value)) {
            if (resolution.value <= 0) {
                continue;
            }
            for (const IntegerEntry &rate : probe.frameRates(format.value, resolution.value)) {
                if (rate.value <= 0) {
                    continue;
                }
                // The label joins the display names, while the other fields keep the values behind
                // them.
                modes.push_back({format.name + ", " + resolution.name + ", " + rate.name + " fps",
                                 std::to_string(resolution.value), rate.value, format.value});
            }
        }
    }
    return modes;
}
