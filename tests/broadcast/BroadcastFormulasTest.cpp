#include "broadcast/BroadcastFormulas.h"
#include "broadcast/ClockText.h"
#include "broadcast/RecordingHealth.h"
#include "broadcast/UsageStatistics.h"
#include "media/DeviceChoice.h"
#include "platform/SystemLoad.h"
#include "scenes/SourceNameCounters.h"
#include "sources/WindowCaptureSource.h"

#include <gtest/gtest.h>
#include <set>

TEST(BroadcastFormulas, PushAddressSplitsAtTheLastSlash)
{
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"rtmp://127.0.0.1:1935/live/key1", "rtmp://127.0.0.1:1935/live", "key1"},
        {"rtmp://cdn.example/app/sub/stream?sign=a/b", "rtmp://cdn.example/app/sub/stream?sign=a", "b"},
        {"rtmp://host/live/", "rtmp://host/live", ""},
        {"/key", "", "key"},
    };
    for (const auto &[address, server, key] : cases) {
        const auto target = SplitPushAddress(address);
        ASSERT_TRUE(target.has_value()) << address;
        EXPECT_EQ(target->server, server);
        EXPECT_EQ(target->key, key);
    }
    EXPECT_FALSE(SplitPushAddress("rtmp:no-slash-at-all").has_value());
    EXPECT_FALSE(SplitPushAddress("").has_value());
}

TEST(BroadcastFormulas, RecordingNamesUseUtcWithBlankPaddingAndNeverOverwrite)
{
    std::tm utc{};
    utc.tm_year = 2024 - 1900;
    utc.tm_mon = 4;
    utc.tm_mday = 3;
    utc.tm_hour = 9;
    utc.tm_min = 7;
    EXPECT_EQ(RecordingFileName("/home/a/Videos", utc), "/home/a/Videos/维斯克视频_2024_ 5_ 3_ 9_ 7.mp4");
    utc.tm_mon = 11;
    utc.tm_mday = 31;
    utc.tm_hour = 23;
    utc.tm_min = 59;
    EXPECT_EQ(RecordingFileName("/r", utc), "/r/维斯克视频_2024_12_31_23_59.mp4");

    std::set<std::string> existing;
    const auto exists = [&](const std::string &path) { return existing.count(path) > 0; };
    const std::string first = UniqueRecordingPath("/r", utc, exists);
    existing.insert(first);
    const std::string second = UniqueRecordingPath("/r", utc, exists);
    existing.insert(second);
    EXPECT_EQ(second, "/r/维斯克视频_2024_12_31_23_59 (2).mp4");
    EXPECT_EQ(UniqueRecordingPath("/r", utc, exists), "/r/维斯克视频_2024_12_31_23_59 (3).mp4");
}

TEST(BroadcastFormulas, ClockTexts)
{
    const std::pair<uint64_t, const char *> cases[] = {
        {0, "00:00:00"}, {999, "00:00:00"}, {61000, "00:01:01"}, {3661000, "01:01:01"}, {360000000, "100:00:00"},
    };
    for (const auto &[ms, text] : cases) {
        EXPECT_EQ(ClockText(ms), text) << ms;
    }
    EXPECT_EQ(RunningClockText(0, 123456), "00:00:00") << "not running";
    EXPECT_EQ(RunningClockText(1000, 3662000), "01:01:01");
}

TEST(BroadcastFormulas, BitrateSamplingState)
{
    BitrateSampler sampler;
    EXPECT_DOUBLE_EQ(sampler.Sample(0, 1000), 0);
    EXPECT_DOUBLE_EQ(sampler.Sample(187500, 2000), 1500) << "187 500 bytes in a second are 1500 kbit/s";
    EXPECT_DOUBLE_EQ(sampler.Sample(187500 + 100000, 2000), 1500) << "no time passed: the last value, no division";
    EXPECT_DOUBLE_EQ(sampler.Sample(375000, 3000), 1500);
    EXPECT_DOUBLE_EQ(sampler.Sample(5000, 4000), 0) << "a new output restarts below the stored total";
    EXPECT_DOUBLE_EQ(sampler.Sample(130000, 4500), 2080) << "counted from zero, as the restart stored it";
}

TEST(BroadcastFormulas, LoadFormulasAndTheStatisticsLine)
{
    CpuLoadSampler cpu;
    EXPECT_DOUBLE_EQ(cpu.Sample(platform::CpuTimes{50, 100}), 50);
    EXPECT_DOUBLE_EQ(cpu.Sample(platform::CpuTimes{80, 200}), 30);
    EXPECT_DOUBLE_EQ(cpu.Sample(platform::CpuTimes{80, 200}), 0) << "no time passed";
    EXPECT_DOUBLE_EQ(cpu.Sample(std::nullopt), 0);

    const auto times = platform::ParseCpuTimes("cpu  100 5 50 800 40 3 2 0 7 0\ncpu0 1 2 3 4\n");
    ASSERT_TRUE(times.has_value());
    EXPECT_EQ(times->total, 1000u);
    EXPECT_EQ(times->busy, 160u);
    EXPECT_FALSE(platform::ParseCpuTimes("intr 1 2 3").has_value());
    EXPECT_TRUE(platform::ReadCpuTimes().has_value());

    const auto memory =
        platform::ParseMemoryLoad("MemTotal:       16000000 kB\nMemFree: 1 kB\nMemAvailable:   12000000 kB\n");
    ASSERT_TRUE(memory.has_value());
    EXPECT_DOUBLE_EQ(*memory, 25);
    EXPECT_FALSE(platform::ParseMemoryLoad("MemTotal: 0 kB\nMemAvailable: 0 kB\n").has_value());

    EXPECT_DOUBLE_EQ(DroppedPercent(6, 5000), 0.12);
    EXPECT_DOUBLE_EQ(DroppedPercent(3, 0), 0);
    EXPECT_EQ(FormatStatisticsLine({2322, 26, 6, 0.12, 38, 27}),
              "码率:2322kb/s    FPS:26    丢帧:6(0.12%)    CPU:38%    内存:27%");
    EXPECT_EQ(FormatStatisticsLine({}), "码率:0kb/s    FPS:0    丢帧:0(0.00%)    CPU:0%    内存:0%");
}

TEST(BroadcastFormulas, SourceNamesCountPerSceneAndKind)
{
    SourceNameCounters names;
    EXPECT_EQ(names.Next(0, SourceKind::Camera), "摄像头 1");
    EXPECT_EQ(names.Next(1, SourceKind::Camera), "摄像头 1") << "each scene counts on its own";
    EXPECT_EQ(names.Next(0, SourceKind::Camera), "摄像头 2");
    EXPECT_EQ(names.Next(0, SourceKind::ScreenRegion), "截屏 1");
    EXPECT_EQ(names.Next(0, SourceKind::ScreenRegion), "截屏 2");
    EXPECT_EQ(names.Next(2, SourceKind::NetworkStream), "网络视频源 1");
    EXPECT_EQ(names.Next(2, SourceKind::Game), "游戏 1");
}

TEST(CaptureWindowValue, ReadsAndWritesTheWindowCaptureKey)
{
    struct Case {
        std::string text;
        uint32_t id;
        std::string title;
        std::string windowClass;
    };
    const Case cases[] = {
        {"4194305\r\n维斯克 - 窗口\r\nvesk", 4194305, "维斯克 - 窗口", "vesk"},
        {"77\r\ntitle only", 77, "title only", ""},
        {"", 0, "", ""},
        {"not a number\r\nx\r\ny", 0, "x", "y"},
    };
    for (const Case &entry : cases) {
        const CaptureWindowValue value = ParseCaptureWindow(entry.text);
        EXPECT_EQ(value.id, entry.id) << entry.text;
        EXPECT_EQ(value.title, entry.title) << entry.text;
        EXPECT_EQ(value.windowClass, entry.windowClass) << entry.text;
    }
    EXPECT_EQ(FormatCaptureWindow({12, "a\tb", "c"}), "12\r\na\tb\r\nc");
}

TEST(CaptureWindowValue, TheChosenWindowIsFoundAgainAfterItsProgramRestarts)
{
    const std::vector<platform::X11Window> windows = {
        {10, "浏览器 - 新闻", "browser"},
        {11, "Level 2 - Game", "game"},
        {12, "Game settings", "game"},
        {13, "Level 1 - Game", "other"},
    };
    const struct Case {
        const char *what;
        CaptureWindowValue wanted;
        uint32_t expected;
    } cases[] = {
        {"its id, of its class", {12, "anything", "game"}, 12},
        {"an id of another class is not it", {10, "Level 1 - Game", "game"}, 11},
        {"same title and class under a new id", {99, "Game settings", "game"}, 12},
        {"the only window of the class, another title", {99, "浏览器 - 首页", "browser"}, 10},
        {"of several, the title most alike", {99, "Level 1 - Game", "game"}, 11},
        {"of several, the title most alike, the other way", {99, "Game options", "game"}, 12},
        {"no window of the class", {99, "Level 1 - Game", "missing"}, 0},
        {"without a class only the title counts", {99, "Level 1 - Game", ""}, 0},
        {"nothing chosen", {0, "", "game"}, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ChooseCaptureWindow(c.wanted, windows), c.expected) << c.what;
    }
    EXPECT_EQ(EditDistance("Level 1", "Level 2"), 1u);
    EXPECT_EQ(EditDistance("", "abc"), 3u);
    EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
}

TEST(DeviceChoice, AStoredDeviceIsFoundAndAMissingOneFallsBack)
{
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

TEST(DeviceChoice, TheScreenEntryOfAMonitorIsFoundByItsSizeAndPlace)
{
    // As the screen capture lists monitors: primary or not, in the server's order.
    const std::vector<IntegerEntry> screens = {{"Screen Left (1280x720 @ 0,0)", 0},
                                               {"Screen Right (1920x1080 @ 1280,200)", 1},
                                               {"Screen screen (3200x1300 @ 0,0)", 2}};
    EXPECT_EQ(ScreenEntryOf(screens, 1280, 200, 1920, 1080), 1);
    EXPECT_EQ(ScreenEntryOf(screens, 0, 0, 3200, 1300), 2);
    EXPECT_EQ(ScreenEntryOf(screens, 0, 0, 1280, 72), 0) << "no entry of that size: the first";
    EXPECT_EQ(ScreenEntryOf(screens, 0, 0, 0, 0), 0) << "no monitor known: the first";
    EXPECT_EQ(ScreenEntryOf({}, 0, 0, 1280, 720), std::nullopt);
}

TEST(RecordingHealthTest, ReasonsARecordingCannotGoOn)
{
    constexpr uint64_t plenty = 50ull << 30;
    const struct {
        RecordingCheck check;
        const char *reason; // nullptr: it goes on
    } cases[] = {
        {{plenty, true, true}, nullptr},
        {{LowDiskSpaceBytes, true, true}, nullptr},
        {{LowDiskSpaceBytes - 1, true, true}, "磁盘空间不足"},
        {{0, true, false}, "磁盘空间不足"}, // the muxer died of it
        {{plenty, true, false}, "录制进程已退出"},
        {{plenty, false, true}, "录制文件已被删除"},
        {{std::nullopt, false, false}, "录制文件夹已不存在"},
    };
    for (const auto &[check, reason] : cases) {
        const std::optional<std::string> found = RecordingFailureReason(check);
        EXPECT_EQ(found.value_or("goes on"), reason != nullptr ? reason : "goes on");
    }
}
