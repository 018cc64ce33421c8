#include "ObsTestEnvironment.h"
#include "media/MediaPipeline.h"
#include "media/ObsHandles.h"
#include "media/ObsRuntime.h"
#include "media/StreamingConfiguration.h"

#include <algorithm>
#include <string>
#include <unistd.h>

TEST(MediaPipeline, EachPresetResetsVideoToItsSizeAndRate)
{
    for (const StreamingConfiguration &preset : StreamingConfigurationTable) {
        SCOPED_TRACE(preset.name);
        ASSERT_EQ(ResetVideo(preset.width, preset.height, preset.fpsNumerator, preset.fpsDenominator),
                  OBS_VIDEO_SUCCESS);
        obs_video_info info{};
        ASSERT_TRUE(obs_get_video_info(&info));
        EXPECT_EQ(info.base_width, preset.width);
        EXPECT_EQ(info.base_height, preset.height);
        EXPECT_EQ(info.output_width, preset.width);
        EXPECT_EQ(info.output_height, preset.height);
        EXPECT_EQ(info.fps_num, preset.fpsNumerator);
        EXPECT_EQ(info.fps_den, preset.fpsDenominator);
        EXPECT_EQ(info.output_format, VIDEO_FORMAT_NV12);
        EXPECT_TRUE(info.gpu_conversion);
    }
    EXPECT_EQ(StreamingConfigurationAt(3).fpsNumerator, 25u);
    EXPECT_STREQ(StreamingConfigurationAt(7).name, "超清") << "an index outside the table selects the default";
    EXPECT_STREQ(StreamingConfigurationAt(-1).name, "超清");
}

TEST(MediaPipeline, AudioCapturesSitOnChannelsOneAndTwo)
{
    SetDesktopAudioDevice("default");
    SetMicrophoneDevice("default");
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
    EXPECT_EQ(ObsSource::Adopt(obs_get_output_source(DesktopAudioChannel)).Get(), nullptr);
    EXPECT_EQ(ObsSource::Adopt(obs_get_output_source(MicrophoneChannel)).Get(), nullptr);
}

TEST(MediaPipeline, LoadsThePluginModulesButNotTheDeniedOnes)
{
    const std::vector<std::string> loaded = LoadedModuleNames();
    for (const char *name : {"obs-x264", "obs-ffmpeg", "obs-outputs", "linux-capture", "linux-pulseaudio", "linux-v4l2",
                             "image-source", "obs-filters"}) {
        EXPECT_NE(std::find(loaded.begin(), loaded.end(), name), loaded.end()) << name;
    }
    for (const char *name :
         {"frontend-tools", "obs-websocket", "decklink-output-ui", "decklink-captions", "rtmp-services"}) {
        EXPECT_TRUE(IsDeniedModule(name));
        EXPECT_EQ(std::find(loaded.begin(), loaded.end(), name), loaded.end()) << name;
    }
    // The modules speak Chinese: their own zh-CN texts are loaded.
    EXPECT_STREQ(obs_get_locale(), "zh-CN");
    EXPECT_STREQ(obs_source_get_display_name("image_source"), "图像");
}

TEST(MediaPipeline, TheProgramsOwnRtmpServiceHandsTheAddressToTheOutput)
{
    const ObsData settings(obs_data_create());
    obs_data_set_string(settings.Get(), "server", "rtmp://127.0.0.1:1935/live");
    obs_data_set_string(settings.Get(), "key", "room-key");
    const ObsService service = ObsService::Adopt(obs_service_create("rtmp_custom", "test", settings.Get(), nullptr));
    ASSERT_TRUE(service);
    EXPECT_STREQ(obs_service_get_url(service.Get()), "rtmp://127.0.0.1:1935/live");
    EXPECT_STREQ(obs_service_get_key(service.Get()), "room-key");
    EXPECT_EQ(obs_service_get_username(service.Get()), nullptr) << "no login unless asked for";
    EXPECT_STREQ(obs_service_get_output_type(service.Get()), "rtmp_output");

    obs_data_set_bool(settings.Get(), "use_auth", true);
    obs_data_set_string(settings.Get(), "username", "streamer");
    obs_data_set_string(settings.Get(), "password", "secret");
    obs_data_set_string(settings.Get(), "key", "");
    obs_service_update(service.Get(), settings.Get());
    EXPECT_STREQ(obs_service_get_key(service.Get()), "");
    EXPECT_STREQ(obs_service_get_username(service.Get()), "streamer");
    EXPECT_STREQ(obs_service_get_password(service.Get()), "secret");
}

TEST(MediaPipeline, DeviceListsAndModesWithoutCamera)
{
    // These machines have no camera: the lists are empty, and nothing fails on the way.
    EXPECT_TRUE(ListVideoCaptureModes("/dev/video-none").empty());
    EXPECT_TRUE(ListPropertyStrings(nullptr, "device_id").empty());
    const ObsProperties properties(obs_get_source_properties("pulse_input_capture"));
    EXPECT_TRUE(ListPropertyStrings(properties.Get(), "no-such-property").empty());
}

TEST(LogHandler, ChineseMessageReachesStderrAsOneUnchangedLine)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int savedStderr = dup(STDERR_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    blog(LOG_WARNING, "设备 %s 已连接 (%d)", "麦克风（USB 音频）", 2);
    blog(LOG_INFO, "%s", "");
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    // libobs's own threads may log in between (a device going away): the message is one of the lines.
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(output.substr(start, end - start));
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "设备 麦克风（USB 音频） 已连接 (2)"), lines.end()) << output;
    EXPECT_NE(std::find(lines.begin(), lines.end(), ""), lines.end()) << "an empty message is an empty line";
}

VESK_OBS_TEST_MAIN()
