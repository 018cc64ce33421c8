// The camera editor's key mapping and the text editor's colour conversions.
#include "editors/CameraSettings.h"
#include "sources/TextColors.h"

#include <gtest/gtest.h>

namespace {

// Modes as the v4l2 plugin's lists give them (see the probe's own test).
const std::vector<VideoCaptureMode> RecordedModes = {
    {"YUYV 4:2:2, 640x480, 30.00 fps", std::to_string((640LL << 16) | 480), (1LL << 32) | 30, 0x56595559},
    {"Motion-JPEG, 1280x720, 30.00 fps", std::to_string((1280LL << 16) | 720), (1LL << 32) | 30, 0x47504A4D},
    {"Motion-JPEG, 1280x720, 15.00 fps", std::to_string((1280LL << 16) | 720), (1LL << 32) | 15, 0x47504A4D},
};

} // namespace

TEST(CameraSettings, AModeBecomesThePluginsIntegersAndIsFoundAgain)
{
    // Modes 1 and 2 differ only in their frame rate, so finding index 2 again proves that the rate
    // is compared too.
    const CameraSettings chosen = CameraSettingsFor({"HD Camera", "/dev/video0"}, RecordedModes[2], true, false);
    EXPECT_EQ(chosen.deviceId, "/dev/video0");
    // The resolution packs the width above the low 16 bits: 1280 × 65536 + 720 = 83886800. The
    // rate holds 1 in the upper 32 bits and 15 in the lower.
    EXPECT_EQ(chosen.pixelFormat, 0x47504A4D);
    EXPECT_EQ(chosen.resolution, (1280LL << 16) | 720);
    EXPECT_EQ(chosen.frameRate, (1LL << 32) | 15);
    EXPECT_TRUE(chosen.flipHorizontally);
    EXPECT_FALSE(chosen.flipVertically);
    EXPECT_EQ(FindCaptureMode(RecordedModes, chosen), 2u);

    CameraSettings otherRate = chosen;
    otherRate.frameRate = (1LL << 32) | 60;
    EXPECT_EQ(FindCaptureMode(RecordedModes, otherRate), std::nullopt) << "all three values must match";
    EXPECT_EQ(FindCaptureMode(RecordedModes, std::nullopt), std::nullopt) << "nothing stored";
    EXPECT_EQ(FindCaptureMode({}, chosen), std::nullopt) << "a camera without modes";
}

// Stored colours keep red in the lowest byte and blue in the third: blue 255 becomes 255 × 65536 =
// 16711680, and 0x12, 0x34, 0x56 become 0x563412. Alpha is stored as whole per cent, so 128 gives
// 50 and comes back as 127.
TEST(TextColors, StoredAndShownColoursRoundTrip)
{
    struct Case {
        QColor picked;
        int64_t color;
        int64_t opacity;
        int shownAlpha;
    };
    const Case cases[] = {
        {QColor(255, 0, 0, 255), 255, 100, 255},
        {QColor(0, 0, 255, 255), 16711680, 100, 255},
        {QColor(0x12, 0x34, 0x56, 128), 0x563412, 50, 127}, // 50 × 255 / 100
        {QColor(0, 255, 0, 0), 0xFF00, 0, 0},
    };
    for (const Case &entry : cases) {
        const StoredColor stored = StoredColorOf(entry.picked);
        EXPECT_EQ(stored.color, entry.color);
        EXPECT_EQ(stored.opacity, entry.opacity);
        const QColor shown = ShownColor(stored);
        // Red, green and blue must survive exactly; alpha is compared on its own because the
        // percentage loses some of it.
        EXPECT_EQ(shown.rgb() & 0xFFFFFFu, entry.picked.rgb() & 0xFFFFFFu);
        EXPECT_EQ(shown.alpha(), entry.shownAlpha);
    }
}
