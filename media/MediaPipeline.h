#pragma once

#include "media/VideoCaptureModes.h"

#include <cstdint>
#include <string>
#include <vector>

struct obs_properties;
using obs_properties_t = struct obs_properties;

// Output channels of libobs that the program uses.
constexpr uint32_t ProgrammeChannel = 0;
constexpr uint32_t DesktopAudioChannel = 1;
constexpr uint32_t MicrophoneChannel = 2;

// Resets libobs video (OpenGL, NV12, Rec. 709 partial range, bicubic, canvas = output size);
// returns obs_reset_video's code (0 on success; refused while outputs are active).
int ResetVideo(uint32_t width, uint32_t height, uint32_t fpsNumerator, uint32_t fpsDenominator);

// Whether libobs has video (a graphics device and a canvas): false after a failed first reset.
bool VideoRunning();
// Whether an output (the broadcast, a recording) is running: the video format is then fixed. The
// preview's frame taps do not count; a reset pauses them.
bool AnyOutputActive();

// 48000 Hz stereo.
bool ResetAudio();

// Puts a capture of the device on channel 1 (desktop audio) or 2 (microphone); an empty id leaves
// the channel empty.
void SetDesktopAudioDevice(const std::string &deviceId);
void SetMicrophoneDevice(const std::string &deviceId);

std::vector<DeviceEntry> ListPropertyStrings(obs_properties_t *properties, const char *name);
std::vector<IntegerEntry> ListPropertyIntegers(obs_properties_t *properties, const char *name);

std::vector<DeviceEntry> ListAudioOutputDevices();
std::vector<DeviceEntry> ListAudioInputDevices();
std::vector<DeviceEntry> ListVideoCaptureDevices();
std::vector<VideoCaptureMode> ListVideoCaptureModes(const std::string &deviceId);
