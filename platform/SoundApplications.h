#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct pa_sink_input_info;

namespace platform {

// One application's sound as the sound server (PulseAudio, or PipeWire's Pulse server) plays it:
// a sink input, by the name the application gives it.
struct SoundApplication {
    uint32_t sinkInput = 0;
    uint32_t sink = 0;
    std::string name;     // application.name, else the program's file name
    std::string iconName; // application.icon_name, a theme icon; may be empty
    bool corked = false;  // paused
};

// A sink input as the server describes it.
SoundApplication DescribeSinkInput(const pa_sink_input_info &info);

// The applications playing sound now, this program's own streams left out. It asks the server and
// waits at most timeoutMs for the answer: call it off the GUI thread.
std::vector<SoundApplication> ListSoundApplications(int timeoutMs = 2000);

// The sound to capture for a chosen name: the first one of that name that plays, else the first
// of that name; nothing when no application of that name plays.
std::optional<SoundApplication> ChooseSoundApplication(const std::string &wanted,
                                                       const std::vector<SoundApplication> &playing);

} // namespace platform
