/*
 * Runs the media code against a live libobs: video resets, the frame tap, colour conversion, audio
 * channels, the module list, the RTMP service, device lists and log output. The video settings and
 * output channels belong to the whole process, so a test that depends on a canvas size resets the
 * video itself before using it. Frames arrive through a callback while the test waits in an event
 * loop, so those tests count frames or watch the libobs frame counter instead of sleeping. Objects
 * fetched from libobs go into handles that hold their reference until the scope ends.
 */
#include "ObsTestEnvironment.h"
#include "media/FrameScaler.h"
#include "media/MediaPipeline.h"
#include "media/ObsHandles.h"
#include "media/ObsRuntime.h"
#include "media/ProgrammeFrameTap.h"
#include "media/StreamingConfiguration.h"

#include <QTest>

#include <media-io/video-io.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <unistd.h>
#include <vector>

TEST(MediaPipeline, EachPresetResetsVideoToItsSizeAndRate)
{
    for (const StreamingConfiguration &preset : StreamingConfigurationTable) {
        SCOPED_TRACE(preset.name);
        // Asserted, not merely expected: after a failed reset obs_get_video_info would describe
        // the previous preset, and the comparisons below would blame the wrong one.
        ASSERT_EQ(ResetVideo(preset.width, preset.height, preset.fpsNumerator, preset.fpsDenominator),
                  OBS_VIDEO_SUCCESS);
        obs_video_info info{};
        ASSERT_TRUE(obs_get_video_info(&info));
        EXPECT_EQ(info.base_width, preset.width);
        EXPECT_EQ(info.base_height, preset.height);
        // Base and output size are both the preset's, so libobs does no scaling between canvas and
        // output.
        EXPECT_EQ(info.output_width, preset.width);
        EXPECT_EQ(info.output_height, preset.height);
        EXPECT_EQ(info.fps_num, preset.fpsNumerator);
        EXPECT_EQ(info.fps_den, preset.fpsDenominator);
        EXPECT_EQ(info.output_format, VIDEO_FORMAT_NV12);
        EXPECT_TRUE(info.gpu_conversion);
    }
    EXPECT_EQ(StreamingConfigurationAt(3).fpsNumerator, 25u);
    // Both sides of the range are tried, 7 and -1, because a check of the upper bound alone would
    // let a negative index through.
    EXPECT_STREQ(StreamingConfigurationAt(7).name, "超清") << "an index outside the table selects the default";
    EXPECT_STREQ(StreamingConfigurationAt(-1).name, "超清");
}

// An open tap gets the programme's frames in the output size; a preset change goes through while it
// is open (libobs refuses one while frames are taken) and its frames come in the new size after it;
// a closed tap gets none.
TEST(MediaPipeline, AFrameTapFollowsAPresetChangeAndGetsNothingOnceClosed)
{
    ASSERT_EQ(ResetVideo(1280, 720, 30, 1), OBS_VIDEO_SUCCESS);
    // Atomic because the tap's callback writes these while the test thread polls them.
    std::atomic<int> frames{0};
    std::atomic<uint32_t> width{0};
    ProgrammeFrameTap tap([&](const video_data &) {
        // The width is stored before the count goes up, so whoever sees the count at 3 also sees a
        // width at least as recent as the third frame.
        width = video_output_get_info(obs_get_video())->width;
        ++frames;
    });
    tap.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames >= 3; }, 5000));
    EXPECT_EQ(width, 1280u);

    ASSERT_EQ(ResetVideo(960, 540, 30, 1), OBS_VIDEO_SUCCESS) << "not refused while the tap is open";
    EXPECT_TRUE(tap.IsOpen());
    // Read after the reset has returned, so the three further frames waited for are counted from
    // the new size on, and a width left over from 1280 fails the check below.
    const int before = frames;
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames >= before + 3; }, 5000)) << "open again after the change";
    EXPECT_EQ(width, 960u);

    tap.Close();
    const int closedAt = frames;
    // The libobs counter moves on whether or not a tap is open, so it measures time in programme
    // frames. At 30 per second ten frames take about a third of a second, far inside the
    // five-second limit.
    const uint32_t target = obs_get_total_frames() + 10;
    ASSERT_TRUE(QTest::qWaitFor([&] { return obs_get_total_frames() >= target; }, 5000));
    EXPECT_EQ(frames, closedAt) << "ten programme frames, none handed over";
    EXPECT_EQ(ResetVideo(1280, 720, 30, 1), OBS_VIDEO_SUCCESS);
}

// The frames as libobs hands them over (NV12, BT.709, limited range) become the colours they stand
// for, at the size asked for; a new size or format makes a new scaler.
TEST(MediaPipeline, TheFrameScalerTurnsLimitedRangeFramesIntoTheirColours)
{
    struct Case {
        const char *name;
        uint8_t y, cb, cr;
        QRgb expected;
    };
    // Limited range puts luma at 16 to 235 and centres chroma on 128. BT.709 red has luma 16 + 219
    // × 0.2126 = 62.6, stored as 63, Cr at its maximum of 240 and Cb at 128 - 25.7 = 102.3, stored
    // as 102. Reading these as full range or with BT.601 weights would miss the expected colours.
    const Case cases[] = {
        {"black", 16, 128, 128, qRgb(0, 0, 0)},
        {"white", 235, 128, 128, qRgb(255, 255, 255)},
        {"red", 63, 102, 240, qRgb(255, 0, 0)},
        {"blue", 32, 240, 118, qRgb(0, 0, 255)},
    };
    // One scaler serves both sizes, so the 640 × 360 pass starts from the state the 320 × 180 pass
    // left behind.
    FrameScaler scaler;
    for (const QSize size : {QSize(320, 180), QSize(640, 360)}) {
        for (const Case &sample : cases) {
            SCOPED_TRACE(std::string(sample.name) + " at " + std::to_string(size.width()));
            // NV12 has one luma byte per pixel and a second plane of half the height, where each
            // Cb, Cr byte pair covers 2 × 2 pixels: 640 pairs in each of 360 rows.
            std::vector<uint8_t> luma(size_t{1280} * 720, sample.y), chroma(size_t{1280} * 360);
            for (size_t at = 0; at < chroma.size(); at += 2) {
                chroma[at] = sample.cb;
                chroma[at + 1] = sample.cr;
            }
            video_data frame{};
            // The frame only points into the two vectors, which therefore have to outlive the
            // Scale call.
            frame.data[0] = luma.data();
            frame.data[1] = chroma.data();
            frame.linesize[0] = 1280;
            // The same as for luma, since 640 pairs of two bytes are again 1280 bytes a row.
            frame.linesize[1] = 1280;
            video_output_info format{};
            format.format = VIDEO_FORMAT_NV12;
            format.width = 1280;
            format.height = 720;
            format.colorspace = VIDEO_CS_709;
            format.range = VIDEO_RANGE_PARTIAL;
            QImage picture(size, QImage::Format_RGB32);
            ASSERT_TRUE(scaler.Scale(frame, format, picture));
            // The frame is one flat colour, so first, middle and last pixel must agree; at 320 ×
            // 180 these are (0,0), (160,90) and (319,179). A last row or column left unwritten
            // would show here.
            for (const QPoint at : {QPoint(0, 0), QPoint(size.width() / 2, size.height() / 2),
                                    QPoint(size.width() - 1, size.height() - 1)}) {
                const QRgb pixel = picture.pixel(at);
                // The stored samples are rounded to whole numbers, so exact colours cannot be
                // asked for: red's 63, 102, 240 works out to a green of about 0.6 instead of 0.
                EXPECT_LE(std::abs(qRed(pixel) - qRed(sample.expected)), 3) << std::hex << pixel;
                EXPECT_LE(std::abs(qGreen(pixel) - qGreen(sample.expected)), 3) << std::hex << pixel;
                EXPECT_LE(std::abs(qBlue(pixel) - qBlue(sample.expected)), 3) << std::hex << pixel;
            }
        }
    }
    QImage wrong(QSize(16, 16), QImage::Format_ARGB32);
    // The planes stay null, so the refusal has to come before any pixel is read.
    video_data frame{};
    video_output_info format{};
    format.format = VIDEO_FORMAT_NV12;
    format.width = 1280;
    format.height = 720;
    EXPECT_FALSE(scaler.Scale(frame, format, wrong)) << "only pictures without alpha";
}

TEST(MediaPipeline, AudioCapturesSitOnChannelsOneAndTwo)
{
    SetDesktopAudioDevice("default");
    SetMicrophoneDevice("default");
    // obs_get_output_source returns a new reference, which Adopt takes over without adding
    // another.
    const ObsSource desktop = ObsSource::Adopt(obs_get_output_source(DesktopAudioChannel));
    const ObsSource microphone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
    ASSERT_TRUE(desktop);
    ASSERT_TRUE(microphone);
    EXPECT_STREQ(obs_source_get_id(desktop.Get()), "pulse_output_capture");
    EXPECT_STREQ(obs_source_get_name(desktop.Get()), "VeskLive.DesktopAudio");
    EXPECT_STREQ(obs_source_get_id(microphone.Get()), "pulse_input_capture");
    EXPECT_STREQ(obs_source_get_name(microphone.Get()), "VeskLive.AuxDevice");
    const ObsData settings(obs_source_get_settings(microphone.Get()));
    EXPECT_STREQ(obs_data_get_string(settings.Get(), "device_id"), "default");

    SetDesktopAudioDevice("");
    SetMicrophoneDevice("");
    // The two handles above still keep the old sources alive, so a null here shows that the
    // channel itself was cleared, not just that a source was destroyed.
    EXPECT_EQ(ObsSource::Adopt(obs_get_output_source(DesktopAudioChannel)).Get(), nullptr);
    EXPECT_EQ(ObsSource::Adopt(obs_get_output_source(MicrophoneChannel)).Get(), nullptr);
}

TEST(MediaPipeline, LoadsTheModulesItUsesAndNoOther)
{
    const std::vector<std::string> loaded = LoadedModuleNames();
    for (const char *name : {"obs-x264", "obs-ffmpeg", "obs-outputs", "linux-capture", "linux-pulseaudio", "linux-v4l2",
                             "image-source", "obs-filters", "obs-transitions"}) {
        EXPECT_NE(std::find(loaded.begin(), loaded.end(), name), loaded.end()) << name;
    }
    // Together with the loop above this bounds the list from both sides: the named modules must be
    // loaded, and whatever is loaded must be allowed.
    for (const std::string &name : loaded) {
        EXPECT_TRUE(IsAllowedModule(name)) << name;
    }
    // Frontend plugins, the remote service list, and what the program has no use for.
    for (const char *name : {"frontend-tools", "obs-websocket", "decklink-output-ui", "decklink-captions",
                             "rtmp-services", "text-freetype2", "vlc-video"}) {
        // Asks the rule and not the loaded list, so the result does not depend on which plugins
        // the machine has installed.
        EXPECT_FALSE(IsAllowedModule(name)) << name;
    }
    // The modules speak Chinese: their own zh-CN texts are loaded.
    EXPECT_STREQ(obs_get_locale(), "zh-CN");
    EXPECT_STREQ(obs_source_get_display_name("image_source"), "图像");
}

namespace {

// What the output reads of a service: libobs 30 asks through the connect info, libobs 29 through
// the getters it has since deprecated.
struct Connection {
    // Borrowed from the service, not copied: read them before the next obs_service_update, which
    // may replace the strings.
    const char *url, *key, *username, *password;
};

Connection ConnectionOf(obs_service_t *service)
{
#if LIBOBS_API_MAJOR_VER >= 30
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and do not
    // compile in a function that returns one.
    EXPECT_STREQ(obs_service_get_protocol(service), "RTMP");
    EXPECT_TRUE(obs_service_can_try_to_connect(service));
    return {obs_service_get_connect_info(service, OBS_SERVICE_CONNECT_INFO_SERVER_URL),
            obs_service_get_connect_info(service, OBS_SERVICE_CONNECT_INFO_STREAM_KEY),
            obs_service_get_connect_info(service, OBS_SERVICE_CONNECT_INFO_USERNAME),
            obs_service_get_connect_info(service, OBS_SERVICE_CONNECT_INFO_PASSWORD)};
#else
    return {obs_service_get_url(service), obs_service_get_key(service), obs_service_get_username(service),
            obs_service_get_password(service)};
#endif
}

} // namespace

TEST(MediaPipeline, TheProgramsOwnRtmpServiceHandsTheAddressToTheOutput)
{
    const ObsData settings(obs_data_create());
    obs_data_set_string(settings.Get(), "server", "rtmp://127.0.0.1:1935/live");
    obs_data_set_string(settings.Get(), "key", "room-key");
    const ObsService service = ObsService::Adopt(obs_service_create("rtmp_custom", "test", settings.Get(), nullptr));
    ASSERT_TRUE(service);
    const Connection plain = ConnectionOf(service.Get());
    EXPECT_STREQ(plain.url, "rtmp://127.0.0.1:1935/live");
    EXPECT_STREQ(plain.key, "room-key");
    EXPECT_EQ(plain.username, nullptr) << "no login unless asked for";
#if LIBOBS_API_MAJOR_VER >= 30
    EXPECT_STREQ(obs_service_get_preferred_output_type(service.Get()), "rtmp_output");
#else
    EXPECT_STREQ(obs_service_get_output_type(service.Get()), "rtmp_output");
#endif

    obs_data_set_bool(settings.Get(), "use_auth", true);
    obs_data_set_string(settings.Get(), "username", "streamer");
    obs_data_set_string(settings.Get(), "password", "secret");
    obs_data_set_string(settings.Get(), "key", "");
    obs_service_update(service.Get(), settings.Get());
    // Asked for afresh, since the pointers in the first Connection date from before the update.
    const Connection withLogin = ConnectionOf(service.Get());
    EXPECT_STREQ(withLogin.key, "");
    EXPECT_STREQ(withLogin.username, "streamer");
    EXPECT_STREQ(withLogin.password, "secret");
}

TEST(MediaPipeline, DeviceListsAndModesWithoutCamera)
{
    // These machines have no camera: the lists are empty, and nothing fails on the way.
    EXPECT_TRUE(ListVideoCaptureModes("/dev/video-none").empty());
    // Null properties and, below, real properties without the asked name both give an empty list.
    EXPECT_TRUE(ListPropertyStrings(nullptr, "device_id").empty());
    const ObsProperties properties(obs_get_source_properties("pulse_input_capture"));
    EXPECT_TRUE(ListPropertyStrings(properties.Get(), "no-such-property").empty());
}

TEST(LogHandler, ChineseMessageReachesStderrAsOneUnchangedLine)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // Keeps the real stderr open under another number, so it can be put back once the messages are
    // written.
    const int savedStderr = dup(STDERR_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    blog(LOG_WARNING, "设备 %s 已连接 (%d)", "麦克风（USB 音频）", 2);
    blog(LOG_INFO, "%s", "");
    // Restoring stderr also drops one of the two writing ends of the pipe. The other is closed
    // below; with either still open, the read loop would never see the end and would hang.
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        // Appended by length, as read adds no terminator. A Chinese character split between two
        // 256-byte chunks is whole again in the string.
        output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    // libobs's own threads may log in between (a device going away): the message is one of the lines.
    std::vector<std::string> lines;
    // Only text ended by a newline becomes a line, so a message logged without one is not found.
    // For example, "a\n\nb" gives "a" and an empty line, and drops "b".
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(output.substr(start, end - start));
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "设备 麦克风（USB 音频） 已连接 (2)"), lines.end()) << output;
    EXPECT_NE(std::find(lines.begin(), lines.end(), ""), lines.end()) << "an empty message is an empty line";
}

VESK_OBS_TEST_MAIN()
