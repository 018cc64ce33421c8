#pragma once

#include <memory>
#include <string>

using obs_source_t = struct obs_source;

// Records one application's sound on its own and hands it to a libobs source: a monitor stream of
// that application's sink input (PulseAudio, or PipeWire's Pulse server), on a connection and
// main loop thread of its own. It follows the server's sink inputs, so it finds the application
// again when it starts anew or starts playing later, and connects again when the server returns.
class ApplicationAudioCapture {
public:
    ApplicationAudioCapture(obs_source_t *source, std::string application);
    ~ApplicationAudioCapture();
    ApplicationAudioCapture(const ApplicationAudioCapture &) = delete;
    ApplicationAudioCapture &operator=(const ApplicationAudioCapture &) = delete;

    // Captures another application (a name as ListSoundApplications gives it).
    void Choose(std::string application);

    struct Connection;

private:
    std::unique_ptr<Connection> connection;
};
