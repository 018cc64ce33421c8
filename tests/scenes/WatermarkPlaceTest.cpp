/*
 * Checks a table of presets and corners against the watermark's top-left pixel, in landscape and
 * upright pictures.
 */
#include "scenes/WatermarkPlace.h"

#include <gtest/gtest.h>

TEST(WatermarkPlace, WatermarkPositionsPerPresetAndCorner)
{
    struct Case {
        int preset;
        uint8_t corner;
        Point2 position;
    };
    // Corners run clockwise from top left; others give the origin. Upright 1080 × 1920, corner 0:
    // y = 192 + 48 = 240.
    const Case cases[] = {
        {0, 0, {48, 48}},
        {0, 1, {1716, 48}},
        {0, 2, {1716, 984}},
        {0, 3, {48, 984}},
        {1, 2, {1716, 984}},
        {2, 0, {32, 32}},
        {2, 1, {1144, 32}},
        {2, 2, {1144, 656}},
        {3, 3, {32, 656}},
        {2, 4, {0, 0}},
        {0, 255, {0, 0}},
        // upright: within the part a phone's player leaves uncovered (10 % at the top, 25 % below)
        {4, 0, {48, 240}},
        {4, 2, {876, 1344}},
        {6, 1, {584, 160}},
        {6, 3, {32, 896}},
    };
    // The preset indexes the table directly, so it must exist there; int() prints the corner as a
    // number, not a character.
    for (const Case &entry : cases) {
        EXPECT_EQ(WatermarkPosition(StreamingConfigurationTable[entry.preset], entry.corner), entry.position)
            << "preset " << entry.preset << " corner " << int(entry.corner);
    }
}
