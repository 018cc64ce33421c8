#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of a clock that never jumps (CLOCK_MONOTONIC).
uint64_t MonotonicMilliseconds();

} // namespace platform
