// The volume sliders as faders in dB and what the level meters show.
#include "scenes/AudioScales.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(AudioScales, TheFaderRunsFromSilenceToFullVolumeInDecibels)
{
    EXPECT_TRUE(std::isinf(FaderDb(0)) && FaderDb(0) < 0);
    EXPECT_EQ(FaderMultiplier(0), 0.0f);
    EXPECT_EQ(FaderDb(FaderSteps), 0.0f);
    EXPECT_EQ(FaderMultiplier(FaderSteps), 1.0f);
    // Positions outside the slider (an edited preference) stay at its ends.
    EXPECT_EQ(FaderMultiplier(-5), 0.0f);
    EXPECT_EQ(FaderMultiplier(500), 1.0f);
    // Half way is clearly audible, three quarters a little softer than full.
    EXPECT_NEAR(FaderDb(50), -18.7f, 0.1f);
    EXPECT_NEAR(FaderDb(75), -6.2f, 0.1f);
    float previous = FaderDb(1);
    for (int position = 2; position <= FaderSteps; ++position) {
        EXPECT_GT(FaderDb(position), previous) << position;
        previous = FaderDb(position);
        EXPECT_EQ(FaderPosition(FaderMultiplier(position)), position) << "the slider finds its own volume";
    }
    EXPECT_EQ(FaderPosition(0.0f), 0);
    EXPECT_EQ(FaderPosition(2.0f), FaderSteps);
    EXPECT_EQ(FaderPosition(std::nanf("")), 0);
}

TEST(AudioScales, TheMeterShowsSixtyDecibelsBelowFullScale)
{
    const struct {
        float db;
        float fraction;
    } cases[] = {{-INFINITY, 0.0f}, {NAN, 0.0f},   {-90.0f, 0.0f}, {-60.0f, 0.0f},
                 {-30.0f, 0.5f},    {-6.0f, 0.9f}, {0.0f, 1.0f},   {3.0f, 1.0f}};
    for (const auto &entry : cases) {
        EXPECT_NEAR(MeterFraction(entry.db), entry.fraction, 1e-6f) << entry.db;
    }
}

TEST(AudioScales, LevelFallsSlowlyPeakHoldsAndClippingStaysAFewSeconds)
{
    LevelHold hold;
    hold.Update(-6.0f, 1000);
    EXPECT_FLOAT_EQ(hold.Level(), -6.0f);
    EXPECT_FLOAT_EQ(hold.HeldPeak(), -6.0f);
    EXPECT_FALSE(hold.Clipped());

    // Silence: the level sinks at its rate, the peak stays for its hold time, then follows.
    hold.Update(SilenceDb, 1100);
    EXPECT_NEAR(hold.Level(), -6.0f - MeterFallDbPerSecond * 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(hold.HeldPeak(), -6.0f);
    hold.Update(-40.0f, 1000 + PeakHoldMs + 1);
    EXPECT_FLOAT_EQ(hold.HeldPeak(), -40.0f);

    // A louder peak replaces the held one at once; a clip is marked and kept.
    hold.Update(-0.1f, 3000);
    EXPECT_TRUE(hold.Clipped());
    EXPECT_FLOAT_EQ(hold.Level(), -0.1f);
    hold.Update(-20.0f, 3000 + ClipHoldMs);
    EXPECT_TRUE(hold.Clipped()) << "still within the clip's hold time";
    hold.Update(-20.0f, 3000 + ClipHoldMs + 1);
    EXPECT_FALSE(hold.Clipped());

    hold.Update(NAN, 9000);
    EXPECT_FALSE(std::isnan(hold.Level())) << "a broken reading is silence";
}
