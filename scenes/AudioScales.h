#pragma once

#include <cstdint>
#include <limits>

// The scales of the audio controls: the volume sliders as faders in dB, the level meters in dBFS.

// The sliders run from 0 (silent) to FaderSteps (0 dB, the source as it comes).
constexpr int FaderSteps = 100;

// A slider's volume in dB on a logarithmic fader: equal steps sound like equal changes, from
// −∞ at 0 through about −19 dB half way to 0 dB at the top.
float FaderDb(int position);

// The factor a source's samples are multiplied with at that slider position.
float FaderMultiplier(int position);

// The slider position nearest to a volume factor (the inverse of FaderMultiplier).
int FaderPosition(float multiplier);

// The meters show −60 dBFS (left edge) to 0 dBFS (right edge).
constexpr float MeterFloorDb = -60.0f;
// Zones: green below −20 dBFS, yellow up to −9 dBFS, red above.
constexpr float MeterYellowDb = -20.0f;
constexpr float MeterRedDb = -9.0f;
// A peak this close to full scale counts as clipping.
constexpr float ClippingDb = -0.5f;
// How long the peak hold and the clipping mark stay.
constexpr int64_t PeakHoldMs = 1500;
constexpr int64_t ClipHoldMs = 3000;

// Where a level lies on a meter, 0 (at or below the floor, or silence) to 1 (full scale).
float MeterFraction(float db);

// How fast a falling level sinks on the meter, in dB per second (it rises at once).
constexpr float MeterFallDbPerSecond = 30.0f;

constexpr float SilenceDb = -std::numeric_limits<float>::infinity();

// What a meter shows of a source: the level now, the held peak and whether it clipped lately.
// Fed with the newest peak at each display frame.
class LevelHold {
public:
    void Update(float peakDb, int64_t nowMs);

    float Level() const { return level; }
    float HeldPeak() const { return heldPeak; }
    bool Clipped() const { return clipped; }

private:
    float level = SilenceDb;
    float heldPeak = SilenceDb;
    int64_t updatedAtMs = 0;
    int64_t heldSinceMs = 0;
    int64_t clippedAtMs = 0;
    bool clipped = false;
};
