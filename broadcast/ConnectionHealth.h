#pragma once

#include <cstdint>
#include <string>

// How a broadcast keeps its connection, and how well it goes, as pure rules.
//
// A connection that has carried no byte for SilenceMs, or that libobs reports lost, is made again:
// the first attempt follows after a second, the next ones after 2, 3 and then every 5 seconds (never
// longer), each given AttemptTimeoutMs to connect; a broadcast that has not come back within
// GiveUpMs of the loss ends.
namespace connection {

constexpr int SilenceMs = 3000;
constexpr int AttemptTimeoutMs = 8000;
constexpr int GiveUpMs = 5 * 60 * 1000;
constexpr int LongestDelayMs = 5000;

// The wait before the attempt-th attempt (1 for the first) after the connection was lost.
int DelayBeforeAttemptMs(int attempt);

// The send buffer a connection is held to: half a second of the stream, so that a congested path
// reaches libobs (which lowers the bitrate or drops frames) within a second or two instead of
// filling megabytes of the kernel's with video that would arrive late; never below 16 KiB.
int SendBufferBytes(uint32_t videoKbps, uint32_t audioKbps);

} // namespace connection

// The light beside the statistics: green while the broadcast goes well, yellow while the network
// is congested (the bitrate lowered, frames dropped lately), red while the connection is being
// made again or most recent frames are dropped.
enum class HealthLight { Off, Green, Yellow, Red };

struct HealthSignals {
    bool onAir = false;
    bool reconnecting = false;
    bool bitrateLowered = false;
    // Frames dropped among those sent over the last few seconds, in percent.
    double recentDroppedPercent = 0;
    // libobs's congestion of the output, 0 to 1.
    double congestion = 0;
};

HealthLight HealthOf(const HealthSignals &health);
// The light's meaning, for its tooltip.
std::string HealthText(HealthLight light);
