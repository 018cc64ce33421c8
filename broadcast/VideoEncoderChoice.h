#pragma once

#include <string>
#include <vector>

// Which H.264 encoder the broadcast and the recording use: "自动" tries the machine's hardware
// encoder (VAAPI, where a render node is present and libobs has the encoder) and falls back to
// x264; "软件 x264" is always x264; "硬件 VAAPI" is VAAPI, falling back to x264 (and saying so)
// where it cannot be used.
enum class VideoEncoderChoice { Automatic, Software, Hardware };

constexpr const char *X264EncoderId = "obs_x264";
constexpr const char *VaapiEncoderId = "ffmpeg_vaapi";

// The stored name of a choice ("auto", "x264", "vaapi") and back; an unknown name is Automatic.
std::string VideoEncoderChoiceName(VideoEncoderChoice choice);
VideoEncoderChoice VideoEncoderChoiceFromName(const std::string &name);

struct HardwareEncoding {
    bool renderNode = false;        // /dev/dri/renderD* is there
    bool encoderRegistered = false; // libobs has ffmpeg_vaapi
    bool failed = false;            // it failed to open or while live in this session
};

// The encoders to try, best first (the last is always x264).
std::vector<std::string> VideoEncodersToTry(VideoEncoderChoice choice, const HardwareEncoding &hardware);

// Whether landing on x264 is worth a line in the status bar: the streamer asked for the hardware,
// or the automatic choice had it and it failed.
bool FallbackIsNews(VideoEncoderChoice choice, const HardwareEncoding &hardware);
