#pragma once

#include "RtmpServer.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// What ffprobe reads of a file: its duration in seconds (negative when unreadable) and its
// streams' codecs. prefix: a command the probe runs under (nsenter into another mount namespace).
struct Probed {
    double seconds = -1;
    std::vector<std::string> streams;
};

inline Probed Probe(const std::string &path, const std::string &prefix = "")
{
    const std::string output =
        RtmpServer::Capture(prefix + "ffprobe -v error -show_entries stream=codec_name:format=duration -of json '" +
                            path + "' 2>/dev/null");
    const nlohmann::json probe = nlohmann::json::parse(output, nullptr, false);
    Probed probed;
    if (probe.is_object() && probe.contains("format")) {
        probed.seconds = std::stod(probe["format"].value("duration", "-1"));
        for (const nlohmann::json &stream : probe.value("streams", nlohmann::json::array())) {
            probed.streams.push_back(stream.value("codec_name", ""));
        }
    }
    return probed;
}
