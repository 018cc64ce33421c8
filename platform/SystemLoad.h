#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Processor time of the whole system in clock ticks (first line of /proc/stat).
struct CpuTimes {
    uint64_t busy = 0; // total − (idle + iowait)
    uint64_t total = 0;
};

std::optional<CpuTimes> ParseCpuTimes(std::string_view procStat);
// (MemTotal − MemAvailable) / MemTotal × 100 from /proc/meminfo.
std::optional<double> ParseMemoryLoad(std::string_view procMeminfo);

std::optional<CpuTimes> ReadCpuTimes();
std::optional<double> ReadMemoryLoad();

} // namespace platform
