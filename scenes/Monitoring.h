#pragma once

#include "media/MediaPipeline.h"

#include <string>
#include <vector>

// 耳返: the streamer hears the microphone, after its filters, on an output device while it still
// goes on air. libobs plays it through its own stream to the sound server (PulseAudio, or
// PipeWire's Pulse server); "default" is the server's default output.
void ApplyMicrophoneMonitoring(bool on, const std::string &deviceId);

// The output devices the microphone can be heard on, "default" first.
std::vector<DeviceEntry> ListMonitoringDevices();
