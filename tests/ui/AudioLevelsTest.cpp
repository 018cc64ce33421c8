// The audio controls against a PulseAudio of the test's own with null sinks
// (support/with-private-pulse.sh): the meters read what plays, the sliders are the volume in
// effect and are kept, the microphone's voice filters follow the settings and the device.
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "RtmpServer.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "media/MediaPipeline.h"
#include "scenes/AudioScales.h"
#include "ui/AudioControlsPanel.h"
#include "ui/AudioLevelMeter.h"
#include "ui/VeskLiveMainWindow.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace {

class AudioLevelsTest : public ::testing::Test {
protected:
    AudioLevelsTest() : platform({"audio-token"}) {}

    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("PULSE_SERVER")) << "runs beside support/with-private-pulse.sh";
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        ConfigurationStore::Instance().Token = "audio-token";
        SetDesktopAudioDevice("default");
        SetMicrophoneDevice("default");
    }

    void TearDown() override
    {
        for (QProcess *player : players) {
            player->kill();
            player->waitForFinished(5000);
            delete player;
        }
    }

    std::unique_ptr<VeskLiveMainWindow> OpenWindow() { return ShowMainWindow(platform); }

    // Plays what an ffmpeg input gives into a sink, for as long as the test runs.
    void Play(const QString &sink, const QStringList &input)
    {
        auto *player = new QProcess;
        player->start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-re"} + input +
                                                    QStringList{"-f", "pulse", "-device", sink, "player"});
        ASSERT_TRUE(player->waitForStarted(5000));
        players.push_back(player);
    }

    // Plays a 440 Hz sine of the given peak (a factor of full scale) into a sink, for as long as the test runs.
    void PlaySine(const QString &sink, double peak)
    {
        const QString wave = QStringLiteral("%1*sin(2*PI*440*t)").arg(peak);
        Play(sink, {"-f", "lavfi", "-i", QStringLiteral("aevalsrc=%1|%1:s=48000").arg(wave), "-t", "300"});
    }

    TemporaryFolder folder;
    SimulatedPlatform platform;
    std::vector<QProcess *> players;
};

} // namespace

VESK_OBS_TEST_MAIN()

TEST_F(AudioLevelsTest, MetersReadWhatPlaysAndShowMuted)
{
    auto window = OpenWindow();
    auto *desktopMeter = window->findChild<AudioLevelMeter *>("VolumeLevelMeter");
    auto *microphoneMeter = window->findChild<AudioLevelMeter *>("MicrophoneLevelMeter");
    ASSERT_TRUE(desktopMeter && microphoneMeter);
    // Under its slider, inside the controls' row of the main window's layout.
    EXPECT_EQ(desktopMeter->parentWidget(), window->findChild<QSlider *>("VolumeSlider")->parentWidget());
    EXPECT_GT(desktopMeter->geometry().top(), window->findChild<QSlider *>("VolumeSlider")->geometry().top());

    PlaySine("desktop", 0.5); // −6.02 dBFS
    PlaySine("voice", 0.1);   // −20 dBFS
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktopMeter->Hold().Level() > -12.0f; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return microphoneMeter->Hold().Level() > -26.0f; }, 10000));
    // The peak of the sine, read over a second of display frames.
    float highest = SilenceDb, lowest = 0.0f;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000) {
        QTest::qWait(50);
        highest = std::max(highest, desktopMeter->Hold().HeldPeak());
        lowest = std::min(lowest, desktopMeter->Hold().HeldPeak());
    }
    EXPECT_NEAR(highest, -6.02f, 0.5f);
    EXPECT_NEAR(lowest, -6.02f, 0.5f);
    EXPECT_FALSE(desktopMeter->Hold().Clipped());
    EXPECT_NEAR(microphoneMeter->Hold().HeldPeak(), -20.0f, 0.5f);

    // The slider's volume is what the meter measures: half way down is about −18.7 dB.
    window->findChild<QSlider *>("VolumeSlider")->setValue(50);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(desktopMeter->Hold().HeldPeak() - (-6.02f + FaderDb(50))) < 0.5f; }, 5000))
        << desktopMeter->Hold().HeldPeak();

    QTest::mouseClick(window->findChild<QPushButton *>("MicrophoneButton"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return microphoneMeter->Muted(); }, 3000));
    EXPECT_EQ(microphoneMeter->toolTip(), QStringLiteral("已静音"));
    EXPECT_FALSE(desktopMeter->Muted());
}

TEST_F(AudioLevelsTest, VolumeAndMuteAreTheSourcesAndSurviveARestart)
{
    {
        auto window = OpenWindow();
        const ObsSource microphone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
        // A new install: the sliders at the top are the sources at full volume.
        EXPECT_EQ(window->findChild<QSlider *>("MicrophoneSlider")->value(), FaderSteps);
        EXPECT_FLOAT_EQ(obs_source_get_volume(microphone.Get()), 1.0f);
        EXPECT_EQ(window->findChild<QSlider *>("MicrophoneSlider")->toolTip(), QStringLiteral("音量：0.0 dB"));

        window->findChild<QSlider *>("MicrophoneSlider")->setValue(75);
        window->findChild<QSlider *>("VolumeSlider")->setValue(40);
        QTest::mouseClick(window->findChild<QPushButton *>("VolumeButton"), Qt::LeftButton);
        EXPECT_EQ(window->findChild<QSlider *>("MicrophoneSlider")->toolTip(), QStringLiteral("音量：-6.2 dB"));
        ConfigurationStore::Save();
    }
    // The next start: a fresh store and fresh sources.
    ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
    SetDesktopAudioDevice("");
    SetMicrophoneDevice("");
    SetDesktopAudioDevice("default");
    SetMicrophoneDevice("default");
    auto window = OpenWindow();
    EXPECT_EQ(window->findChild<QSlider *>("MicrophoneSlider")->value(), 75);
    EXPECT_EQ(window->findChild<QSlider *>("VolumeSlider")->value(), 40);
    EXPECT_TRUE(window->findChild<QPushButton *>("MicrophoneButton")->isChecked());
    EXPECT_FALSE(window->findChild<QPushButton *>("VolumeButton")->isChecked());
    const ObsSource microphone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
    const ObsSource desktop = ObsSource::Adopt(obs_get_output_source(DesktopAudioChannel));
    EXPECT_FLOAT_EQ(obs_source_get_volume(microphone.Get()), FaderMultiplier(75));
    EXPECT_FLOAT_EQ(obs_source_get_volume(desktop.Get()), FaderMultiplier(40));
    EXPECT_FALSE(obs_source_muted(microphone.Get()));
    EXPECT_TRUE(obs_source_muted(desktop.Get()));

    // A source added later plays at the programme's volume and mute.
    const ObsData settings(obs_data_create());
    obs_data_set_string(settings.Get(), "device_id", "default");
    const ObsSource sound =
        ObsSource::Adopt(obs_source_create("pulse_input_capture", "sound", settings.Get(), nullptr));
    obs_scene_add(window->Scenes().CurrentScene(), sound.Get());
    window->ItemsChanged(); // as after any change of the scene's items
    EXPECT_FLOAT_EQ(obs_source_get_volume(sound.Get()), FaderMultiplier(40));
    EXPECT_TRUE(obs_source_muted(sound.Get()));
}

TEST_F(AudioLevelsTest, VoiceFiltersFollowTheSettingsAndTheDevice)
{
    const auto filterNames = [] {
        std::vector<std::string> names;
        const ObsSource microphone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
        obs_source_enum_filters(
            microphone.Get(),
            [](obs_source_t *, obs_source_t *filter, void *param) {
                static_cast<std::vector<std::string> *>(param)->push_back(obs_source_get_name(filter));
            },
            &names);
        return names;
    };
    auto window = OpenWindow();
    EXPECT_EQ(filterNames(), std::vector<std::string>{"VeskLive.NoiseSuppression"}) << "on for a new install";

    ConfigurationStore::Instance().EnableVoiceChain = true;
    window->findChild<AudioControlsPanel *>()->ApplyPreferences();
    EXPECT_EQ(filterNames(), (std::vector<std::string>{"VeskLive.NoiseSuppression", "VeskLive.NoiseGate",
                                                       "VeskLive.Gain", "VeskLive.Compressor", "VeskLive.Limiter"}));

    // Another device is another source: it gets the same chain.
    ConfigurationStore::Instance().EnableNoiseSuppression = false;
    SetMicrophoneDevice("voice.monitor");
    window->findChild<AudioControlsPanel *>()->ApplyPreferences();
    EXPECT_EQ(filterNames(), (std::vector<std::string>{"VeskLive.NoiseGate", "VeskLive.Gain", "VeskLive.Compressor",
                                                       "VeskLive.Limiter"}));
}

namespace {

std::string StreamKey(const SimulatedPlatform &platform)
{
    for (const nlohmann::json &entry : platform.simulator.RequestLog()) {
        if (entry["path"] == "/api/v1/room/start_live") {
            return nlohmann::json::parse(entry["body"].get<std::string>())["stream_id"];
        }
    }
    return {};
}

// The sound level (RMS, dBFS) of what the RTMP server hands its players, over the given seconds
// after the first three (a player starts at the last key frame, a little in the past).
double ReceivedLevel(const RtmpServer &server, const std::string &key, const std::string &file, double seconds)
{
    RtmpServer::Capture("ffmpeg -hide_banner -loglevel error -y -i '" + server.Base() + "/" + key + "' -ss 3 -t " +
                        std::to_string(seconds) + " -vn -ac 1 '" + file + "' 2>&1");
    const std::string stats = RtmpServer::Capture("ffmpeg -hide_banner -nostats -i '" + file +
                                                  "' -af astats=measure_perchannel=none -f null - 2>&1");
    const size_t at = stats.rfind("RMS level dB: ");
    return at == std::string::npos ? 0.0 : std::strtod(stats.c_str() + at + 14, nullptr);
}

} // namespace

// White noise in the room, then a voice over it: with 麦克风降噪 the noise reaching the server is
// far lower, and the voice as loud as without.
TEST_F(AudioLevelsTest, NoiseSuppressionTakesTheNoiseOutAndKeepsTheVoice)
{
    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    ConfigurationStore::Instance().EnableAutomaticRecording = false;
    ConfigurationStore::Instance().EnableNoiseSuppression = false;
    const std::string speech = folder / "speech.wav";
    ASSERT_EQ(std::system(("espeak-ng -v zh -w '" + speech +
                           "' '大家好，欢迎来到我的直播间，今天我们一起来玩游戏，记得点赞关注哦。'")
                              .c_str()),
              0);
    auto window = OpenWindow();
    auto *panel = window->findChild<AudioControlsPanel *>();
    window->findChild<QPushButton *>("StreamingButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::Live; }, 20000));
    const std::string key = StreamKey(platform);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.BytesIn(key) > 0; }, 10000));

    Play("voice", {"-f", "lavfi", "-i", "anoisesrc=a=0.03:c=white:r=48000", "-t", "300"}); // about −35 dBFS
    const auto levelWith = [&](bool suppressed, double seconds) {
        ConfigurationStore::Instance().EnableNoiseSuppression = suppressed;
        panel->ApplyPreferences();
        return ReceivedLevel(server, key, folder / "received.wav", seconds);
    };
    const double noiseOff = levelWith(false, 4);
    const double noiseOn = levelWith(true, 4);
    // The voice over the noise, compared over one whole turn of the looped speech.
    Play("voice", {"-stream_loop", "-1", "-i", QString::fromStdString(speech)});
    auto *meter = window->findChild<AudioLevelMeter *>("MicrophoneLevelMeter");
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter->Hold().HeldPeak() > -12.0f; }, 10000));
    double turn = 0;
    ASSERT_EQ(
        std::sscanf(
            RtmpServer::Capture("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + speech + "'").c_str(),
            "%lf", &turn),
        1);
    const double voiceOn = levelWith(true, turn);
    const double voiceOff = levelWith(false, turn);
    std::printf("noise %.1f dB → %.1f dB with noise suppression; voice %.1f dB → %.1f dB\n", noiseOff, noiseOn,
                voiceOff, voiceOn);
    EXPECT_LT(noiseOff, -25.0) << "the noise reached the server";
    EXPECT_LE(noiseOn, noiseOff - 10.0);
    EXPECT_NEAR(voiceOn, voiceOff, 3.0);
}
