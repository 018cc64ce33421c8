/*
 * Turns the texts of /proc/stat and /proc/meminfo into processor ticks and a memory percentage.
 * The parsing functions work on any text, and the reading ones feed them the live files. A text
 * without the needed numbers gives nullopt. The ticks add up from boot, so a current processor
 * load needs two readings and the differences between them.
 */
#include "platform/SystemLoad.h"

#include "platform/AtomicFile.h"

#include <charconv>
#include <string>

namespace platform {

namespace {

// The number after "<label>:" on one line of /proc/meminfo.
std::optional<uint64_t> MeminfoValue(std::string_view text, std::string_view label)
{
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        // The size test guards the index of the colon, and the colon keeps a longer name that
        // begins with the label from matching.
        if (line.size() > label.size() && line.substr(0, label.size()) == label && line[label.size()] == ':') {
            size_t digits = label.size() + 1;
            while (digits < line.size() && line[digits] == ' ') {
                ++digits;
            }
            uint64_t value = 0;
            const auto [last, error] = std::from_chars(line.data() + digits, line.data() + line.size(), value);
            // Parsing stops at the blank before the unit. The unit is not needed, since it cancels
            // out in the ratio of two values.
            if (error == std::errc() && last != line.data() + digits) {
                return value;
            }
            return std::nullopt;
        }
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace

std::optional<CpuTimes> ParseCpuTimes(std::string_view procStat)
{
    if (procStat.substr(0, 4) != "cpu ") {
        return std::nullopt;
    }
    // user nice system idle iowait irq softirq steal (guest times are already inside user).
    uint64_t fields[8] = {};
    const char *cursor = procStat.data() + 4;
    const size_t lineEnd = procStat.find('\n');
    const char *end = procStat.data() + (lineEnd == std::string_view::npos ? procStat.size() : lineEnd);
    int count = 0;
    for (; count < 8; ++count) {
        while (cursor < end && *cursor == ' ') {
            ++cursor;
        }
        const auto [next, error] = std::from_chars(cursor, end, fields[count]);
        if (error != std::errc() || next == cursor) {
            break;
        }
        cursor = next;
    }
    // The fields up to idle are required; later ones that are absent stay 0 and add nothing.
    if (count < 4) {
        return std::nullopt;
    }
    CpuTimes times;
    for (const uint64_t field : fields) {
        times.total += field;
    }
    // For "cpu 10 0 5 80 5" the total is 100 and busy is 100 - 80 - 5 = 15.
    times.busy = times.total - fields[3] - fields[4];
    return times;
}

std::optional<double> ParseMemoryLoad(std::string_view procMeminfo)
{
    const auto total = MeminfoValue(procMeminfo, "MemTotal");
    const auto available = MeminfoValue(procMeminfo, "MemAvailable");
    // The values are unsigned: more available than total would wrap in the subtraction below, and
    // a zero total would divide by zero. With 1000 and 250 the load is 75.
    if (!total || !available || *total == 0 || *available > *total) {
        return std::nullopt;
    }
    return static_cast<double>(*total - *available) / static_cast<double>(*total) * 100.0;
}

std::optional<CpuTimes> ReadCpuTimes()
{
    return ParseCpuTimes(ReadWholeFile("/proc/stat"));
}

std::optional<double> ReadMemoryLoad()
{
    return ParseMemoryLoad(ReadWholeFile("/proc/meminfo"));
}

} // namespace platform
