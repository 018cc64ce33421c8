/*
 * Checks the rules behind names, texts, figures and decisions of a broadcast against tables of
 * worked values, with no window, server or encoder running. The stateless functions take one row
 * after another. The samplers for bitrate, processor load and recent drops keep what they were
 * given before, so the calls in their tests build on one another and their order is part of the
 * test. Free file names are sought against a set of strings that stands for the disk. A single
 * check reads the real processor times of the machine; the other input is fixed.
 */
#include "broadcast/BroadcastFormulas.h"
#include "broadcast/ClockText.h"
#include "broadcast/ConnectionHealth.h"
#include "broadcast/HighlightFormulas.h"
#include "broadcast/RecordingHealth.h"
#include "broadcast/UsageStatistics.h"
#include "broadcast/VideoEncoderChoice.h"
#include "platform/SystemLoad.h"

#include <gtest/gtest.h>
#include <set>
#include <utility>

TEST(BroadcastFormulas, PushAddressSplitsAtTheLastSlash)
{
    // Rows are address, server and key. The cut is at the last slash even when it belongs to a
    // query, so "?sign=a/b" leaves "b" as the key. An address that ends in a slash still splits,
    // with an empty key; one without a slash gives no value at all.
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
    // std::tm counts years from 1900 and months from 0, so month 4 has to appear as 5 in the name.
    // Numbers below ten are padded to two places with a blank, not a zero.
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
    // The caller supplies the test for a taken name, so a set can play the disk. Each name has to
    // be inserted before the next request, or the same name would come back.
    const auto exists = [&](const std::string &path) { return existing.count(path) > 0; };
    const std::string first = UniqueRecordingPath("/r", utc, exists);
    existing.insert(first);
    const std::string second = UniqueRecordingPath("/r", utc, exists);
    existing.insert(second);
    EXPECT_EQ(second, "/r/维斯克视频_2024_12_31_23_59 (2).mp4");
    // The count starts at 2 and goes up until a name is free: with the plain name and "(2)" taken,
    // "(3)" is next.
    EXPECT_EQ(UniqueRecordingPath("/r", utc, exists), "/r/维斯克视频_2024_12_31_23_59 (3).mp4");
}

// 横竖同播's second picture is named after its recording with the mark before the count.
TEST(BroadcastFormulas, SecondShapeRecordingNames)
{
    // Only a blank and a number in brackets right before ".mp4" is a count, and the mark goes in
    // front of it. The "(3)" of a folder is left alone, and "(x)" is no number, so the mark
    // follows it.
    const std::pair<const char *, const char *> cases[] = {
        {"/r/维斯克视频_2024_12_31_23_59.mp4", "/r/维斯克视频_2024_12_31_23_59_竖屏.mp4"},
        {"/r/维斯克视频_2024_12_31_23_59 (2).mp4", "/r/维斯克视频_2024_12_31_23_59_竖屏 (2).mp4"},
        {"/r (3)/维斯克视频_2024_ 1_ 1_ 0_ 0 (12).mp4", "/r (3)/维斯克视频_2024_ 1_ 1_ 0_ 0_竖屏 (12).mp4"},
        {"/r/a (x).mp4", "/r/a (x)_竖屏.mp4"},
    };
    for (const auto &[recording, second] : cases) {
        EXPECT_EQ(SecondShapeRecordingPath(recording, "竖屏"), second) << recording;
    }
}

// Clips are named like the recordings with a mark, never over one another, and written first as a
// hidden copy that only such a name matches.
TEST(HighlightFormulas, ClipNamesAndTheirHiddenCopies)
{
    std::tm utc{};
    utc.tm_year = 2027 - 1900;
    utc.tm_mon = 0;
    utc.tm_mday = 3;
    utc.tm_hour = 2;
    utc.tm_min = 5;
    std::set<std::string> taken;
    const auto exists = [&](const std::string &path) { return taken.count(path) != 0; };
    const std::string first = UniqueHighlightPath("/v", utc, exists);
    EXPECT_EQ(first, "/v/维斯克视频_2027_ 1_ 3_ 2_ 5_高光.mp4");
    taken.insert(first);
    const std::string second = UniqueHighlightPath("/v", utc, exists);
    EXPECT_EQ(second, "/v/维斯克视频_2027_ 1_ 3_ 2_ 5_高光 (2).mp4");
    // The dot goes before the file's name, not before the whole path, so the hidden copy lies in
    // the same folder as the clip.
    EXPECT_EQ(HighlightWritingPath(second), "/v/.维斯克视频_2027_ 1_ 3_ 2_ 5_高光 (2).mp4");

    // A name counts as a hidden copy when the leading dot, the usual beginning, the clip mark and
    // the ending are all there; an optional count is allowed, anything after ".mp4" is not.
    const std::pair<const char *, bool> names[] = {
        {".维斯克视频_2027_ 1_ 3_ 2_ 5_高光.mp4", true},
        {".维斯克视频_2027_ 1_ 3_ 2_ 5_高光 (12).mp4", true},
        {"维斯克视频_2027_ 1_ 3_ 2_ 5_高光.mp4", false}, // the clip itself
        {".维斯克视频_2027_ 1_ 3_ 2_ 5.mp4", false},     // not a clip's
        {".维斯克视频_2027_ 1_ 3_ 2_ 5_高光.mp4.remuxing", false},
        {".other_高光.mp4", false},
    };
    for (const auto &[name, copy] : names) {
        EXPECT_EQ(IsHighlightWritingName(name), copy) << name;
    }
}

// The buffer's memory follows from the length and the bitrate, a quarter above what the seconds
// carry; lengths outside 15 … 120 s are brought within.
TEST(HighlightFormulas, TheBufferIsBoundedByItsLengthAndTheBitrate)
{
    // Row one traced: 60 s are kept as 61, and 3000 + 192 kbit/s are 399 000 bytes a second, so 24
    // 339 000 bytes. A quarter more is 30 423 750, or 29.01 MiB, rounded up to 30. The last two
    // rows ask for 5 s and 600 s and are reckoned as 15 s and 120 s.
    const struct {
        uint32_t videoKbps;
        int seconds;
        int megabytes;
    } rows[] = {
        {3000, 60, 30},  {2000, 60, 20}, {1500, 60, 16}, {800, 60, 10},
        {3000, 120, 58}, {800, 15, 3},   {3000, 5, 8},   {3000, 600, 58},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(HighlightBufferMegabytes(row.videoKbps, 192, row.seconds), row.megabytes)
            << row.videoKbps << " kbit/s, " << row.seconds << " s";
    }
    EXPECT_EQ(HighlightBufferSeconds(60), 61) << "one second more: groups of pictures are dropped whole";
    // 1 s is first raised to the shortest length of 15 s and then gets its extra second.
    EXPECT_EQ(HighlightBufferSeconds(1), 16);
}

TEST(BroadcastFormulas, ClockTexts)
{
    // Milliseconds are cut off, not rounded, so 999 is still zero seconds. The hours do not wrap
    // at a day: 360 000 000 ms are shown as 100 hours.
    const std::pair<uint64_t, const char *> cases[] = {
        {0, "00:00:00"}, {999, "00:00:00"}, {61000, "00:01:01"}, {3661000, "01:01:01"}, {360000000, "100:00:00"},
    };
    for (const auto &[ms, text] : cases) {
        EXPECT_EQ(ClockText(ms), text) << ms;
    }
    EXPECT_EQ(RunningClockText(0, 123456), "00:00:00") << "not running";
    // The arguments are the start and the present time: 3 662 000 - 1000 ms make 3661 s. A start
    // of 0 stands for a clock that is not running.
    EXPECT_EQ(RunningClockText(1000, 3662000), "01:01:01");
}

TEST(BroadcastFormulas, BitrateSamplingState)
{
    BitrateSampler sampler;
    EXPECT_DOUBLE_EQ(sampler.Sample(0, 1000), 0);
    EXPECT_DOUBLE_EQ(sampler.Sample(187500, 2000), 1500) << "187 500 bytes in a second are 1500 kbit/s";
    EXPECT_DOUBLE_EQ(sampler.Sample(187500 + 100000, 2000), 1500) << "no time passed: the last value, no division";
    // The sample without elapsed time must not have been stored: 375 000 - 187 500 bytes in one
    // second are 1500 kbit/s, whereas counting from 287 500 would give 700.
    EXPECT_DOUBLE_EQ(sampler.Sample(375000, 3000), 1500);
    EXPECT_DOUBLE_EQ(sampler.Sample(5000, 4000), 0) << "a new output restarts below the stored total";
    // After the restart the stored total is 0 and not 5000: 130 000 bytes in half a second are
    // 2080 kbit/s, where 125 000 bytes would make 2000.
    EXPECT_DOUBLE_EQ(sampler.Sample(130000, 4500), 2080) << "counted from zero, as the restart stored it";
}

TEST(BroadcastFormulas, LoadFormulasAndTheStatisticsLine)
{
    CpuLoadSampler cpu;
    // CpuTimes holds busy and total time. The first sample is measured from zero, 50 of 100; the
    // second from the first, 80 - 50 of 200 - 100, which is 30 %.
    EXPECT_DOUBLE_EQ(cpu.Sample(platform::CpuTimes{50, 100}), 50);
    EXPECT_DOUBLE_EQ(cpu.Sample(platform::CpuTimes{80, 200}), 30);
    EXPECT_DOUBLE_EQ(cpu.Sample(platform::CpuTimes{80, 200}), 0) << "no time passed";
    EXPECT_DOUBLE_EQ(cpu.Sample(std::nullopt), 0);

    const auto times = platform::ParseCpuTimes("cpu  100 5 50 800 40 3 2 0 7 0\ncpu0 1 2 3 4\n");
    ASSERT_TRUE(times.has_value());
    // The ten fields add up to 1007, but the 7 is guest time, which Linux already counts in the
    // first field, so the total is 1000. Taking off 800 idle and 40 waiting for the disk leaves
    // 160 busy.
    EXPECT_EQ(times->total, 1000u);
    EXPECT_EQ(times->busy, 160u);
    EXPECT_FALSE(platform::ParseCpuTimes("intr 1 2 3").has_value());
    EXPECT_TRUE(platform::ReadCpuTimes().has_value());

    const auto memory =
        platform::ParseMemoryLoad("MemTotal:       16000000 kB\nMemFree: 1 kB\nMemAvailable:   12000000 kB\n");
    ASSERT_TRUE(memory.has_value());
    // 12 of 16 million kB are available, so a quarter is in use; MemFree does not enter into it. A
    // total of 0 gives no value, which avoids dividing by it.
    EXPECT_DOUBLE_EQ(*memory, 25);
    EXPECT_FALSE(platform::ParseMemoryLoad("MemTotal: 0 kB\nMemAvailable: 0 kB\n").has_value());

    EXPECT_DOUBLE_EQ(DroppedPercent(6, 5000), 0.12);
    // Without any frames the share is 0, not a division by zero.
    EXPECT_DOUBLE_EQ(DroppedPercent(3, 0), 0);
    EXPECT_EQ(FormatStatisticsLine({2322, 26, 6, 0.12, 38, 27}),
              "码率:2322kb/s    FPS:26    丢帧:6(0.12%)    CPU:38%    内存:27%");
    EXPECT_EQ(FormatStatisticsLine({}), "码率:0kb/s    FPS:0    丢帧:0(0.00%)    CPU:0%    内存:0%");
}

TEST(RecordingHealthTest, ReasonsARecordingCannotGoOn)
{
    // A check holds the free space, if it could be read, whether the file is there and whether the
    // muxer runs. Exactly LowDiskSpaceBytes is still enough. The order of the reasons matters: a
    // full disk is named before the muxer's exit, and a missing folder before the missing file.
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
        // Both sides turn "no reason" into the same words, so a row with nullptr can be compared
        // like the others.
        EXPECT_EQ(found.value_or("goes on"), reason != nullptr ? reason : "goes on");
    }
}

TEST(BroadcastFormulas, PushServerPortIsTheWrittenOneOrTheSchemesOwn)
{
    // A port that is empty or above 65535, such as 99999, falls back to the scheme's own. The
    // colons inside an IPv6 address in brackets are not taken for a port. Schemes other than rtmp
    // and rtmps give 0, even with a port written.
    const std::pair<const char *, uint16_t> cases[] = {
        {"rtmp://127.0.0.1:19450/live", 19450},
        {"rtmp://cdn.example/app/sub", 1935},
        {"rtmps://cdn.example/live", 443},
        {"rtmps://cdn.example:8443/live", 8443},
        {"rtmp://[::1]:1936/live", 1936},
        {"rtmp://[::1]/live", 1935},
        {"rtmp://host:99999/live", 1935},
        {"rtmp://host:/live", 1935},
        {"srt://host:9000", 0},
        {"", 0},
    };
    for (const auto &[server, port] : cases) {
        EXPECT_EQ(PushServerPort(server), port) << server;
    }
}

TEST(ConnectionHealth, DelaysStayShortAndTheLightFollowsTheWorstSign)
{
    EXPECT_EQ(connection::DelayBeforeAttemptMs(1), 1000);
    EXPECT_EQ(connection::DelayBeforeAttemptMs(3), 3000);
    // The delay grows by a second with each attempt up to the third; from the fourth on it stays
    // at the longest.
    for (const int attempt : {4, 10, 1000}) {
        EXPECT_EQ(connection::DelayBeforeAttemptMs(attempt), connection::LongestDelayMs);
    }

    // The signals are, in order, being live, reconnecting, a lowered bitrate, the recent drops in
    // percent and the congestion. Small values, 0.5 % and 0.1, keep the light green, and
    // reconnecting alone turns it red.
    const std::pair<HealthSignals, HealthLight> cases[] = {
        {{}, HealthLight::Off},
        {{true, false, false, 0.0, 0.0}, HealthLight::Green},
        {{true, false, false, 0.5, 0.1}, HealthLight::Green},
        {{true, false, true, 0.0, 0.0}, HealthLight::Yellow},
        {{true, false, false, 2.0, 0.0}, HealthLight::Yellow},
        {{true, false, false, 0.0, 0.6}, HealthLight::Yellow},
        {{true, false, true, 25.0, 1.0}, HealthLight::Red},
        {{true, true, false, 0.0, 0.0}, HealthLight::Red},
    };
    for (const auto &[health, light] : cases) {
        EXPECT_EQ(HealthOf(health), light) << health.reconnecting << health.bitrateLowered << " "
                                           << health.recentDroppedPercent << " " << health.congestion;
    }
}

TEST(UsageStatistics, RecentDropsCountTheLastSecondsAndStartAfreshWithANewBroadcast)
{
    RecentDropSampler sampler;
    EXPECT_EQ(sampler.Sample(0, 0), 0.0);
    EXPECT_EQ(sampler.Sample(0, 30), 0.0);
    EXPECT_NEAR(sampler.Sample(15, 60), 25.0, 1e-9); // 15 of 60 since the first sample
    // Six more seconds without new drops push the sample that saw the 15 dropped frames out of the
    // window.
    for (int second = 3; second <= 8; ++second) {
        sampler.Sample(15, second * 30);
    }
    EXPECT_EQ(sampler.Sample(15, 270), 0.0) << "the drops have left the window";
    // The window now begins at the sample of 150 frames: 45 - 15 dropped of 300 - 150 frames are
    // 20 %.
    EXPECT_NEAR(sampler.Sample(45, 300), 100.0 * 30 / 150, 1e-9);
    // Counters lower than the ones before mean that the output is new, so the old samples are
    // discarded instead of giving a negative share.
    EXPECT_EQ(sampler.Sample(0, 10), 0.0) << "a new broadcast's counters";
}

TEST(VideoEncoderChoice, TheHardwareIsTriedWhereItCanWorkAndX264IsAlwaysLast)
{
    using Choice = VideoEncoderChoice;
    const std::vector<std::string> hardwareFirst{VaapiEncoderId, X264EncoderId}, x264Only{X264EncoderId};
    struct Case {
        Choice choice;
        HardwareEncoding hardware;
        std::vector<std::string> tried;
        bool news;
    };
    // HardwareEncoding says whether there is a render node, whether libobs has the encoder and
    // whether it has failed. All of that has to be in its favour before hardware is tried. A
    // fallback is news to a user who asked for hardware, but under Automatic only after a failure.
    const Case cases[] = {
        {Choice::Automatic, {true, true, false}, hardwareFirst, false},
        {Choice::Automatic, {false, true, false}, x264Only, false}, // no render node: quietly x264
        {Choice::Automatic, {true, false, false}, x264Only, false}, // libobs has no VAAPI encoder
        {Choice::Automatic, {true, true, true}, x264Only, true},    // it failed in this session
        {Choice::Software, {true, true, false}, x264Only, false},
        {Choice::Hardware, {true, true, false}, hardwareFirst, true},
        {Choice::Hardware, {false, false, false}, x264Only, true},
        {Choice::Hardware, {true, true, true}, x264Only, true},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(VideoEncoderChoiceName(entry.choice) + " " + std::to_string(entry.hardware.renderNode) +
                     std::to_string(entry.hardware.encoderRegistered) + std::to_string(entry.hardware.failed));
        EXPECT_EQ(VideoEncodersToTry(entry.choice, entry.hardware), entry.tried);
        EXPECT_EQ(FallbackIsNews(entry.choice, entry.hardware), entry.news);
    }
    for (const Choice choice : {Choice::Automatic, Choice::Software, Choice::Hardware}) {
        EXPECT_EQ(VideoEncoderChoiceFromName(VideoEncoderChoiceName(choice)), choice);
    }
    // A name the program does not know is read as Automatic, so a stored setting with such a name
    // still gives a usable choice.
    EXPECT_EQ(VideoEncoderChoiceFromName("nvenc"), Choice::Automatic);
}
