#include "media/DeviceChoice.h"

#include <gtest/gtest.h>

TEST(DeviceChoice, AStoredDeviceIsFoundAndAMissingOneFallsBack)
{
    // Two entries share the id "usb", so the lookup below can tell the last match (2) from the
    // first (1).
    const std::vector<DeviceEntry> devices = {{"默认", "default"}, {"USB 麦克风", "usb"}, {"USB 麦克风 (2)", "usb"}};
    EXPECT_EQ(StoredDevicePosition(devices, "default"), 0);
    EXPECT_EQ(StoredDevicePosition(devices, "usb"), 2) << "the last entry with the id";
    EXPECT_EQ(StoredDevicePosition(devices, "gone"), 0) << "the first entry";
    EXPECT_EQ(StoredDevicePosition({}, "usb"), 0);

    EXPECT_EQ(DeviceIdAt(devices, 1, "gone"), "usb");
    EXPECT_EQ(DeviceIdAt(devices, 3, "gone"), "gone") << "no entry there: the stored id stays";
    EXPECT_EQ(DeviceIdAt({}, 0, "gone"), "gone") << "the placeholder of an empty list";
    EXPECT_EQ(DeviceIdAt(devices, -1, "gone"), "gone");
}

TEST(DeviceChoice, TheDefaultReadsInChineseAndAlikeNamesAreNumbered)
{
    const std::vector<DeviceEntry> listed = {{"Default", "default"},
                                             {"Null Output", "null1.monitor"},
                                             {"Null Output", "null2.monitor"},
                                             {"Built-in Audio", "pci.monitor"},
                                             {"Null Output", "null3.monitor"}};
    const std::vector<DeviceEntry> shown = ReadableDeviceNames(listed);
    std::vector<std::string> names;
    names.reserve(shown.size());
    for (const DeviceEntry &entry : shown) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"默认", "Null Output", "Null Output (2)", "Built-in Audio",
                                               "Null Output (3)"}));
    EXPECT_EQ(shown[2].id, "null2.monitor") << "ids stay as they are";
    EXPECT_TRUE(ReadableDeviceNames({}).empty());
}

TEST(DeviceChoice, TheScreenEntryOfAMonitorIsFoundByItsSizeAndPlace)
{
    // As the screen capture lists monitors: primary or not, in the server's order.
    const std::vector<IntegerEntry> screens = {{"Screen Left (1280x720 @ 0,0)", 0},
                                               {"Screen Right (1920x1080 @ 1280,200)", 1},
                                               {"Screen screen (3200x1300 @ 0,0)", 2}};
    // The corner comes before the size: 1280, 200 and 1920, 1080 match "1920x1080 @ 1280,200".
    EXPECT_EQ(ScreenEntryOf(screens, 1280, 200, 1920, 1080), 1);
    EXPECT_EQ(ScreenEntryOf(screens, 0, 0, 3200, 1300), 2);
    EXPECT_EQ(ScreenEntryOf(screens, 0, 0, 1280, 72), 0) << "no entry of that size: the first";
    EXPECT_EQ(ScreenEntryOf(screens, 0, 0, 0, 0), 0) << "no monitor known: the first";
    // Only an empty list gives no value.
    EXPECT_EQ(ScreenEntryOf({}, 0, 0, 1280, 720), std::nullopt);
}
