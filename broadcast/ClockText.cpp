/*
 * Reads the monotonic clock and formats elapsed milliseconds as text.
 */
#include "broadcast/ClockText.h"

#include "platform/MonotonicClock.h"

#include <cstdio>

uint64_t MillisecondClock()
{
    return platform::MonotonicMilliseconds();
}

std::string ClockText(uint64_t elapsedMs)
{
    const uint64_t seconds = elapsedMs / 1000;
    char text[32];
    // 3 725 000 ms are 3725 s: 1 hour, 62 % 60 = 2 minutes and 5 seconds, so "01:02:05".
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>((seconds / 60) % 60), static_cast<unsigned long long>(seconds % 60));
    return text;
}

std::string RunningClockText(uint64_t startMs, uint64_t nowMs)
{
    // A now before the start counts as 0; the unsigned difference would wrap around.
    return startMs == 0 ? ClockText(0) : ClockText(nowMs >= startMs ? nowMs - startMs : 0);
}
