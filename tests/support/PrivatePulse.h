#pragma once

// A PulseAudio server of the test's own, as tests/support/with-private-pulse.sh makes one (two null
// sinks: "desktop", the default sink, and "voice", whose monitor is the default source), that the
// test can kill and start again on the same socket: a sound server that restarts under the program.
#include "support/Process.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class PrivatePulse {
public:
    PrivatePulse() = default;

    // What the program needs to reach it.
    std::vector<std::string> Environment() const
    {
        return {"PULSE_SERVER=unix:" + (folder / "native"), "PULSE_RUNTIME_PATH=" + folder.Path(),
                "PULSE_STATE_PATH=" + folder.Path(), "PULSE_CONFIG_PATH=" + folder.Path(),
                "PULSE_COOKIE=" + (folder / "cookie")};
    }

    // Starts the server and waits until it answers with its sinks set up (its socket is up before
    // the sinks are).
    bool Start()
    {
        server = std::make_unique<Process>(
            std::vector<std::string>{
                "/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                "--load=module-native-protocol-unix socket=" + (folder / "native") + " auth-anonymous=1",
                "--load=module-null-sink sink_name=desktop rate=48000",
                "--load=module-null-sink sink_name=voice rate=48000", "--load=module-always-sink"},
            folder / "pulse.log", Environment());
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (Control("set-default-sink desktop") == 0 && Control("set-default-source voice.monitor") == 0) {
                return true;
            }
            if (server->WaitForExit(100)) {
                return false;
            }
        }
        return false;
    }

    // Kills the server at once, as a crash does.
    void Kill()
    {
        if (server) {
            server->Signal(SIGKILL);
            server->WaitForExit(10000);
            server.reset();
        }
    }

    // pactl against this server.
    int Control(const std::string &arguments) const
    {
        std::string prefix;
        for (const std::string &variable : Environment()) {
            prefix += "'" + variable + "' ";
        }
        return std::system(("env " + prefix + "pactl " + arguments + " >/dev/null 2>&1").c_str());
    }

    // A sine of the given frequency and peak into the sink, until the returned player is destroyed.
    std::unique_ptr<Process> PlaySine(const std::string &sink, int hz, double peak) const
    {
        const std::string wave = std::to_string(peak) + "*sin(2*PI*" + std::to_string(hz) + "*t)";
        return std::make_unique<Process>(std::vector<std::string>{"/usr/bin/ffmpeg", "-hide_banner", "-loglevel",
                                                                  "error", "-re", "-f", "lavfi", "-i",
                                                                  "aevalsrc=" + wave + "|" + wave + ":s=48000", "-t",
                                                                  "300", "-f", "pulse", "-device", sink, "player"},
                                         folder / ("player-" + sink + ".log"), Environment());
    }

private:
    TemporaryFolder folder;
    std::unique_ptr<Process> server;
};
