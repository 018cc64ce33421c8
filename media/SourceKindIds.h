#pragma once

// libobs source kinds of the capture devices on Linux.
namespace SourceKindIds {
constexpr const char *DesktopAudio = "pulse_output_capture";
constexpr const char *Microphone = "pulse_input_capture";
constexpr const char *Camera = "v4l2_input";
} // namespace SourceKindIds
