/*
 * Translates the encoder choice to and from its stored name and derives which encoders to try. The
 * caller supplies the facts about the hardware; nothing is probed here.
 */
#include "broadcast/VideoEncoderChoice.h"

std::string VideoEncoderChoiceName(VideoEncoderChoice choice)
{
    switch (choice) {
    case VideoEncoderChoice::Software:
        return "x264";
    case VideoEncoderChoice::Hardware:
        return "vaapi";
    case VideoEncoderChoice::Automatic:
        break;
    }
    return "auto";
}

VideoEncoderChoice VideoEncoderChoiceFromName(const std::string &name)
{
    if (name == "x264") {
        return VideoEncoderChoice::Software;
    }
    if (name == "vaapi") {
        return VideoEncoderChoice::Hardware;
    }
    return VideoEncoderChoice::Automatic;
}

std::vector<std::string> VideoEncodersToTry(VideoEncoderChoice choice, const HardwareEncoding &hardware)
{
    // A recorded failure rules the hardware out even when it was chosen explicitly.
    const bool hardwareUsable = hardware.renderNode && hardware.encoderRegistered && !hardware.failed;
    if (choice != VideoEncoderChoice::Software && hardwareUsable) {
        return {VaapiEncoderId, X264EncoderId};
    }
    return {X264EncoderId};
}

bool FallbackIsNews(VideoEncoderChoice choice, const HardwareEncoding &hardware)
{
    // An explicit hardware choice always counts. For Automatic, a machine without a render node or
    // encoder lost nothing by using x264, so only a failure does.
    return choice == VideoEncoderChoice::Hardware || (choice == VideoEncoderChoice::Automatic && hardware.renderNode &&
                                                      hardware.encoderRegistered && hardware.failed);
}
