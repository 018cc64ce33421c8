#include "scenes/AudioScales.h"

#include <algorithm>
#include <cmath>

namespace {

// The logarithmic fader's shape: 0 dB at the top, a range of 96 dB below it, offset by 6 dB so that
// the lower half still reaches audible levels.
constexpr float RangeDb = 96.0f;
constexpr float OffsetDb = 6.0f;

} // namespace

float FaderDb(int position)
{
    if (position >= FaderSteps) {
        return 0.0f;
    }
    if (position <= 0) {
        return SilenceDb;
    }
    const float deflection = static_cast<float>(position) / FaderSteps;
    return -(RangeDb + OffsetDb) * std::pow((RangeDb + OffsetDb) / OffsetDb, -deflection) + OffsetDb;
}

float FaderMultiplier(int position)
{
    const float db = FaderDb(position);
    return std::isinf(db) ? 0.0f : std::pow(10.0f, db / 20.0f);
}

int FaderPosition(float multiplier)
{
    if (!(multiplier > 0.0f)) {
        return 0;
    }
    const float db = 20.0f * std::log10(multiplier);
    if (db >= 0.0f) {
        return FaderSteps;
    }
    // Inverse of FaderDb: deflection = −log((offset − db) / (range + offset)) / log((range + offset) / offset).
    const float deflection =
        -std::log((OffsetDb - db) / (RangeDb + OffsetDb)) / std::log((RangeDb + OffsetDb) / OffsetDb);
    return std::clamp(static_cast<int>(std::lround(deflection * FaderSteps)), 0, FaderSteps);
}

float MeterFraction(float db)
{
    if (!(db > MeterFloorDb)) {
        return 0.0f; // silence (−∞) and NaN alike
    }
    return std::min(1.0f, (db - MeterFloorDb) / -MeterFloorDb);
}

void LevelHold::Update(float peakDb, int64_t nowMs)
{
    if (std::isnan(peakDb)) {
        peakDb = SilenceDb;
    }
    const float elapsedSeconds = updatedAtMs == 0 ? 0.0f : static_cast<float>(nowMs - updatedAtMs) / 1000.0f;
    updatedAtMs = nowMs;
    level = std::max(peakDb, level - MeterFallDbPerSecond * elapsedSeconds);
    if (peakDb >= heldPeak || nowMs - heldSinceMs > PeakHoldMs) {
        heldPeak = peakDb;
        heldSinceMs = nowMs;
    }
    if (peakDb >= ClippingDb) {
        clippedAtMs = nowMs;
        clipped = true;
    } else if (clipped && nowMs - clippedAtMs > ClipHoldMs) {
        clipped = false;
    }
}
