#pragma once

#include <cstdint>
#include <string>

// Monotonic milliseconds for start times and rates.
uint64_t MillisecondClock();

// "HH:MM:SS" of an elapsed time; hours are not wrapped (360 000 000 ms give "100:00:00").
std::string ClockText(uint64_t elapsedMs);

// The clock of something started at startMs (0: not running, "00:00:00").
std::string RunningClockText(uint64_t startMs, uint64_t nowMs);
