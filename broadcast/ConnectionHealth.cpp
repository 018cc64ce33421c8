/*
 * Works out the reconnect delay, the send buffer's size and the health light from plain values,
 * with no state kept between calls. The light comes from HealthOf, and HealthText turns it into
 * words.
 */
#include "broadcast/ConnectionHealth.h"

#include <algorithm>

namespace connection {

int DelayBeforeAttemptMs(int attempt)
{
    constexpr int Delays[] = {1000, 2000, 3000};
    // Attempts 1 to 3 index the table; attempt 4, like 0 or a negative number, takes
    // LongestDelayMs.
    return attempt >= 1 && attempt <= 3 ? Delays[attempt - 1] : LongestDelayMs;
}

int SendBufferBytes(uint32_t videoKbps, uint32_t audioKbps)
{
    constexpr double Seconds = 0.5;
    constexpr int Least = 16 * 1024;
    // 2500 + 160 kbps give 166250 bytes; 100 + 64 kbps give 10250, which is raised to 16384.
    const double bytes = (static_cast<double>(videoKbps) + static_cast<double>(audioKbps)) * 1000.0 / 8.0 * Seconds;
    return std::max(Least, static_cast<int>(bytes));
}

} // namespace connection

namespace {

// Frames dropped lately above which the light is yellow, and red.
constexpr double YellowDroppedPercent = 1.0;
constexpr double RedDroppedPercent = 10.0;
constexpr double YellowCongestion = 0.3;

} // namespace

HealthLight HealthOf(const HealthSignals &health)
{
    if (!health.onAir) {
        return HealthLight::Off;
    }
    // Red is tested before yellow, since 10 % dropped also passes the yellow limit.
    if (health.reconnecting || health.recentDroppedPercent >= RedDroppedPercent) {
        return HealthLight::Red;
    }
    if (health.bitrateLowered || health.recentDroppedPercent >= YellowDroppedPercent ||
        health.congestion >= YellowCongestion) {
        return HealthLight::Yellow;
    }
    return HealthLight::Green;
}

std::string HealthText(HealthLight light)
{
    switch (light) {
    case HealthLight::Off:
        return "未在直播";
    case HealthLight::Green:
        return "网络良好：画面完整送达";
    case HealthLight::Yellow:
        return "网络拥堵：已降低码率或少量丢帧";
    case HealthLight::Red:
        return "网络很差：正在重新连接或大量丢帧";
    }
    return {};
}
