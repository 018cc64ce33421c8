/*
 * Reads the monotonic clock in whole milliseconds, dropping the rest: 2 s and 1,900,000 ns give
 * 2001.
 */
#include "platform/MonotonicClock.h"

#include <time.h>

namespace platform {

uint64_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

} // namespace platform
