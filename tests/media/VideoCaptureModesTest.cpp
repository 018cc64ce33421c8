/*
 * Feeds made-up camera listings to BuildVideoCaptureModes and checks the flat list of modes it
 * returns. The probe's three callbacks form a chain: each format is asked for its resolutions, and
 * each format and resolution for its frame rates. Entries that stand for no real choice must drop
 * out on each level.
 */
#include "media/VideoCaptureModes.h"

#include <gtest/gtest.h>

// A camera as the v4l2 plugin lists it: pixel formats, then resolutions per format, then frame
// rates per format and resolution (values are the plugin's own integers).
TEST(VideoCaptureModes, FollowTheDeviceOrderAndSkipNonModes)
{
    VideoCaptureModeProbe probe;
    probe.formats = [] {
        return std::vector<IntegerEntry>{{"YUYV 4:2:2", 0x56595559}, {"(none)", 0}, {"Motion-JPEG", 0x47504A4D}};
    };
    probe.resolutions = [](int64_t format) {
        if (format == 0x56595559) {
            // A resolution holds the width above the low 16 bits and the height in them: 640x480
            // is 640 * 65536 + 480 = 41943520.
            return std::vector<IntegerEntry>{{"640x480", (640LL << 16) | 480}, {"bogus", -1}};
        }
        return std::vector<IntegerEntry>{{"1280x720", (1280LL << 16) | 720}, {"640x480", (640LL << 16) | 480}};
    };
    probe.frameRates = [](int64_t format, int64_t resolution) {
        if (format == 0x47504A4D && resolution == ((1280LL << 16) | 720)) {
            // A frame interval has its numerator in the upper 32 bits and its denominator in the
            // lower: 1/30 second is 30 fps.
            return std::vector<IntegerEntry>{
                {"30.00", (1LL << 32) | 30}, {"Leave unchanged", 0}, {"15.00", (1LL << 32) | 15}};
        }
        return std::vector<IntegerEntry>{{"30.00", (1LL << 32) | 30}};
    };

    const std::vector<VideoCaptureMode> modes = BuildVideoCaptureModes(probe);
    const std::vector<std::string> labels = {"YUYV 4:2:2, 640x480, 30.00 fps", "Motion-JPEG, 1280x720, 30.00 fps",
                                             "Motion-JPEG, 1280x720, 15.00 fps", "Motion-JPEG, 640x480, 30.00 fps"};
    // One YUYV mode, two for Motion-JPEG at 1280x720 and one at 640x480 make four; the loop needs
    // equal sizes.
    ASSERT_EQ(modes.size(), labels.size());
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].label, labels[i]);
    }
    // The resolution is kept as decimal text, here "83886800".
    EXPECT_EQ(modes[1].resolution, std::to_string((1280LL << 16) | 720));
    EXPECT_EQ(modes[2].frameInterval, (1LL << 32) | 15);
    EXPECT_EQ(modes[2].videoFormat, 0x47504A4D);
}

TEST(VideoCaptureModes, OnlyUnspecificFrameRatesGiveNoModes)
{
    VideoCaptureModeProbe probe;
    probe.formats = [] { return std::vector<IntegerEntry>{{"YUYV", 1}}; };
    probe.resolutions = [](int64_t) { return std::vector<IntegerEntry>{{"640x480", 2}}; };
    probe.frameRates = [](int64_t, int64_t) { return std::vector<IntegerEntry>{{"Leave unchanged", 0}, {"?", -1}}; };
    EXPECT_TRUE(BuildVideoCaptureModes(probe).empty());
}
