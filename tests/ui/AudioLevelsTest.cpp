// The audio controls against a PulseAudio of the test's own with null sinks
// (support/with-private-pulse.sh): the meters read what plays, the sliders are the volume in
// effect and are kept, the microphone's voice filters follow the settings and the device.
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "RtmpServer.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "media/MediaPipeline.h"
#include "preview/AudioLevelMeter.h"
#include "preview/ItemLevelMeter.h"
#include "scenes/AudioScales.h"
#include "scenes/Monitoring.h"
#include "scenes/VoiceFilters.h"
#include "sources/ApplicationAudioSource.h"
#include "ui/AudioControlsPanel.h"
#include "ui/VeskLiveMainWindow.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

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
        const ObsSource microphone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
        return FilterNames(microphone.Get());
    };
    auto window = OpenWindow();
    EXPECT_EQ(filterNames(), std::vector<std::string>{}) << "a new install takes the sound as it comes";

    ConfigurationStore::Instance().SoundMode = "speech";
    window->findChild<AudioControlsPanel *>()->ApplyPreferences();
    EXPECT_EQ(filterNames(), std::vector<std::string>{"VeskLive.NoiseSuppression"}) << "说话 suppresses noise";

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

// Starts the broadcast and waits until the server receives it; its stream key.
std::string GoLive(VeskLiveMainWindow &window, const SimulatedPlatform &platform, const RtmpServer &server)
{
    window.findChild<QPushButton *>("StreamingButton")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Live().CurrentState() == LiveSession::State::Live; }, 20000));
    std::string key = platform.StreamKey();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.BytesIn(key) > 0; }, 10000)) << "the server receives the stream";
    return key;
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
    ConfigurationStore::Instance().SoundMode = "speech";
    ConfigurationStore::Instance().EnableNoiseSuppression = false;
    const std::string speech = folder / "speech.wav";
    ASSERT_EQ(std::system(("espeak-ng -v zh -w '" + speech +
                           "' '大家好，欢迎来到我的直播间，今天我们一起来玩游戏，记得点赞关注哦。'")
                              .c_str()),
              0);
    auto window = OpenWindow();
    auto *panel = window->findChild<AudioControlsPanel *>();
    const std::string key = GoLive(*window, platform, server);
    ASSERT_FALSE(HasFailure());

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

namespace {

int RunQuietly(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The levels (RMS, dBFS) of consecutive 100 ms windows of mono 16-bit sound at 48 kHz.
std::vector<double> WindowLevels(const std::string &rawFile)
{
    constexpr size_t Window = 4800;
    std::vector<double> levels;
    FILE *file = std::fopen(rawFile.c_str(), "rb");
    if (file == nullptr) {
        return levels;
    }
    std::vector<int16_t> samples(Window);
    while (std::fread(samples.data(), sizeof(int16_t), Window, file) == Window) {
        double sum = 0;
        for (const int16_t sample : samples) {
            sum += (sample / 32768.0) * (sample / 32768.0);
        }
        levels.push_back(10.0 * std::log10(std::max(sum / Window, 1e-12)));
    }
    std::fclose(file);
    return levels;
}

// A held note as it arrived: how long it stayed within 10 dB of its loudest, how far its level
// moved inside (its first and last 300 ms left out) and how long its end took to fall 40 dB.
struct ArrivedNote {
    double seconds = 0;
    double spreadDb = 0;
    double tailSeconds = 0;
};

ArrivedNote Analyse(const std::vector<double> &levels)
{
    ArrivedNote note;
    if (levels.empty()) {
        return note;
    }
    const double loudest = *std::max_element(levels.begin(), levels.end());
    size_t first = 0;
    while (first < levels.size() && levels[first] < loudest - 10.0) {
        ++first;
    }
    size_t last = first;
    while (last + 1 < levels.size() && levels[last + 1] >= loudest - 10.0) {
        ++last;
    }
    note.seconds = static_cast<double>(last - first + 1) / 10.0;
    if (last > first + 6) {
        const auto inside = std::minmax_element(levels.begin() + first + 3, levels.begin() + last - 2);
        note.spreadDb = *inside.second - *inside.first;
    }
    const double held = levels[last > first + 6 ? last - 3 : last];
    size_t end = last;
    while (end + 1 < levels.size() && levels[end + 1] > held - 40.0) {
        ++end;
    }
    // From the last window of the note to the first one 40 dB under it.
    note.tailSeconds = static_cast<double>(end - last) / 10.0;
    return note;
}

} // namespace

// A held sung note (330 Hz with two harmonics and vibrato, 8 s) into the microphone, measured on
// what the server hands a player: at a new install's settings and in 唱歌 it arrives whole; 唱歌's
// reverb adds a tail after it; 说话's noise suppression, for comparison, eats it.
TEST_F(AudioLevelsTest, AHeldNoteArrivesWholeAndTheReverbAddsATail)
{
    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    ConfigurationStore &store = ConfigurationStore::Instance();
    store.EnableAutomaticRecording = false;
    auto window = OpenWindow();
    auto *panel = window->findChild<AudioControlsPanel *>();
    const std::string key = GoLive(*window, platform, server);
    ASSERT_FALSE(HasFailure());

    struct Row {
        const char *mode;
        bool reverb;
        bool suppression;
        ArrivedNote arrived;
    };
    Row rows[] = {
        {"natural", false, false, {}},
        {"singing", false, false, {}},
        {"singing", true, false, {}},
        {"speech", false, true, {}},
    };
    const QString vibrato = QStringLiteral("2*PI*5.5*t");
    const QString note = QStringLiteral("0.25*sin(2*PI*330*t+2*sin(%1))+0.12*sin(2*PI*660*t+4*sin(%1))+"
                                        "0.06*sin(2*PI*990*t+6*sin(%1))")
                             .arg(vibrato);
    const std::string noteFile = folder / "note.wav";
    ASSERT_EQ(
        RunQuietly("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                              QStringLiteral("aevalsrc=%1:s=48000:d=8").arg(note), QString::fromStdString(noteFile)}),
        0);
    for (Row &row : rows) {
        SCOPED_TRACE(std::string(row.mode) + (row.reverb ? " with reverb" : ""));
        store.SoundMode = row.mode;
        store.EnableReverb = row.reverb;
        store.EnableNoiseSuppression = row.suppression;
        store.EnableVoiceChain = false;
        panel->ApplyPreferences();
        // The player records from before the note until 4 s of sound after it have arrived.
        const std::string received = folder / (std::string(row.mode) + (row.reverb ? "-wet" : "") + ".raw");
        QProcess recorder;
        recorder.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-y", "-i",
                                                  QString::fromStdString(server.Base() + "/" + key), "-vn", "-ac", "1",
                                                  "-ar", "48000", "-f", "s16le", QString::fromStdString(received)});
        ASSERT_TRUE(recorder.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(QString::fromStdString(received)).size() > 96000; }, 15000));
        // paplay plays the file to its end (it drains the server's buffer before it leaves).
        QProcess singer;
        singer.start(QStringLiteral("paplay"), {"--device=voice", QString::fromStdString(noteFile)});
        ASSERT_TRUE(singer.waitForStarted(5000));
        EXPECT_TRUE(singer.waitForFinished(20000));
        const qint64 sung = QFileInfo(QString::fromStdString(received)).size();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QFileInfo(QString::fromStdString(received)).size() > sung + qint64{4} * 96000; }, 15000));
        recorder.terminate();
        ASSERT_TRUE(recorder.waitForFinished(10000));
        row.arrived = Analyse(WindowLevels(received));
        std::printf("%s%s: the note arrived for %.1f s, its level moving %.1f dB, its end falling 40 dB in %.1f s\n",
                    row.mode, row.reverb ? " with reverb" : "", row.arrived.seconds, row.arrived.spreadDb,
                    row.arrived.tailSeconds);
    }
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.mode) + (row.reverb ? " with reverb" : ""));
        if (row.suppression) {
            EXPECT_LT(row.arrived.seconds, 6.0) << "a denoiser takes a held note for noise";
            continue;
        }
        EXPECT_GE(row.arrived.seconds, 7.5) << "the whole note";
        EXPECT_LE(row.arrived.spreadDb, 3.0) << "at one level";
    }
    EXPECT_GE(rows[2].arrived.tailSeconds, rows[1].arrived.tailSeconds + 0.3) << "the reverb's tail";
}

// 耳返 plays the microphone, after its filters, on the chosen output. Its latency: a click played
// at once into the microphone's sink and the output (a combined sink) is heard twice on the
// output, straight away and through the program.
TEST_F(AudioLevelsTest, MonitoringPlaysTheMicrophoneOnTheChosenOutput)
{
    const auto load = [](const QStringList &arguments) {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), QStringList{"load-module"} + arguments);
        pactl.waitForFinished(10000);
        return pactl.readAllStandardOutput().trimmed();
    };
    const QByteArray ear = load({"module-null-sink", "sink_name=ear", "rate=48000"});
    const QByteArray both = load({"module-combine-sink", "sink_name=both", "slaves=voice,ear"});
    ASSERT_FALSE(ear.isEmpty());
    ASSERT_FALSE(both.isEmpty());
    const auto unload = qScopeGuard([&] {
        for (const QByteArray &module : {both, ear}) {
            RunQuietly("pactl", {"unload-module", QString::fromLatin1(module)});
        }
    });
    ConfigurationStore &store = ConfigurationStore::Instance();
    store.SoundMode = "singing";
    store.EnableReverb = false;
    store.EnableMonitoring = true;
    // libobs 29 names an output by its monitor source, libobs 30 by the sink.
    for (const DeviceEntry &device : ListMonitoringDevices()) {
        if (device.id == "ear" || device.id == "ear.monitor") {
            store.MonitoringDevice = device.id;
        }
    }
    ASSERT_FALSE(store.MonitoringDevice.empty()) << "the output is listed";
    auto window = OpenWindow();
    const ObsSource microphone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
    EXPECT_EQ(obs_source_get_monitoring_type(microphone.Get()), OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
    // The capture's sound comes a moment after it starts.
    std::atomic<int> packets{0};
    const auto count = [](void *param, obs_source_t *, const audio_data *, bool) {
        ++*static_cast<std::atomic<int> *>(param);
    };
    obs_source_add_audio_capture_callback(microphone.Get(), count, &packets);
    EXPECT_TRUE(QTest::qWaitFor([&] { return packets > 0; }, 10000));
    obs_source_remove_audio_capture_callback(microphone.Get(), count, &packets);

    const std::string click = folder / "click.wav";
    ASSERT_EQ(RunQuietly("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                    "aevalsrc='if(lt(t,0.002),0.5*sin(2*PI*1000*t),0)':s=48000:d=1.5",
                                    QString::fromStdString(click)}),
              0);
    // The clicks (2 ms each) in a recording: 1 ms windows louder than −30 dBFS, a new click after
    // 2 ms of quiet.
    const auto clicksIn = [](const std::string &heard) {
        std::vector<double> found;
        FILE *file = std::fopen(heard.c_str(), "rb");
        if (file == nullptr) {
            return found;
        }
        std::vector<int16_t> samples(48);
        double quietSince = 1e9;
        for (size_t window = 0; std::fread(samples.data(), sizeof(int16_t), samples.size(), file) == samples.size();
             ++window) {
            double sum = 0;
            for (const int16_t sample : samples) {
                sum += (sample / 32768.0) * (sample / 32768.0);
            }
            const double at = window * 0.001;
            if (10.0 * std::log10(std::max(sum / samples.size(), 1e-12)) > -30.0) {
                if (found.empty() || at - quietSince >= 0.002) {
                    found.push_back(at);
                }
                quietSince = 1e9;
            } else if (quietSince > at) {
                quietSince = at;
            }
        }
        std::fclose(file);
        return found;
    };
    // The click straight away, then through the program after its own latency: each try records
    // until both have come, or for 5 s. A machine too busy for libobs's audio thread may lose one
    // click's few milliseconds on the way; a second try is then heard whole.
    std::vector<double> clicks;
    for (int attempt = 0; attempt < 3 && clicks.size() != 2; ++attempt) {
        const std::string heard = folder / ("ear-" + std::to_string(attempt) + ".raw");
        QProcess recorder;
        recorder.start(QStringLiteral("parec"), {"--device=ear.monitor", "--format=s16le", "--rate=48000",
                                                 "--channels=1", "--latency-msec=5", QString::fromStdString(heard)});
        ASSERT_TRUE(recorder.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(QString::fromStdString(heard)).size() > 9600; }, 10000));
        ASSERT_EQ(RunQuietly("paplay", {"--device=both", QString::fromStdString(click)}), 0);
        (void)QTest::qWaitFor([&] { return clicksIn(heard).size() >= 2; }, 5000);
        recorder.terminate();
        ASSERT_TRUE(recorder.waitForFinished(10000));
        clicks = clicksIn(heard);
    }
    std::string heardAt;
    for (const double at : clicks) {
        heardAt += " " + std::to_string(at);
    }
    ASSERT_EQ(clicks.size(), 2u) << "the click straight away and through the program; heard at" << heardAt;
    std::printf("耳返: the microphone is heard %.0f ms after it sounds\n", (clicks[1] - clicks[0]) * 1000.0);

    // Switched off, the microphone is no longer played.
    store.EnableMonitoring = false;
    window->findChild<AudioControlsPanel *>()->ApplyPreferences();
    EXPECT_EQ(obs_source_get_monitoring_type(microphone.Get()), OBS_MONITORING_TYPE_NONE);
}

namespace {

// The level (dBFS) of one frequency in mono 16-bit sound at 48 kHz (Goertzel's filter).
double ToneLevel(const std::string &rawFile, double frequency)
{
    std::vector<int16_t> samples;
    if (FILE *file = std::fopen(rawFile.c_str(), "rb")) {
        int16_t sample = 0;
        while (std::fread(&sample, sizeof sample, 1, file) == 1) {
            samples.push_back(sample);
        }
        std::fclose(file);
    }
    if (samples.empty()) {
        return -200.0;
    }
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / 48000.0);
    double previous = 0;
    double beforePrevious = 0;
    for (const int16_t sample : samples) {
        const double now = sample / 32768.0 + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = now;
    }
    const double power =
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // A sine of amplitude A gives (A·N/2)²: its RMS level in dBFS.
    const double amplitude = 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
    return 20.0 * std::log10(std::max(amplitude / std::sqrt(2.0), 1e-10));
}

} // namespace

// Two applications play different tones; an application sound source of one of them puts only its
// tone on air, and finds it again after that application starts anew.
TEST_F(AudioLevelsTest, OneApplicationsSoundGoesOnAirAndComesBackAfterItRestarts)
{
    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    ConfigurationStore::Instance().EnableAutomaticRecording = false;
    SetDesktopAudioDevice(""); // the whole desktop's sound would carry both tones
    const auto tone = [&](const char *name, int frequency) {
        std::string file = folder / (std::string(name) + ".wav");
        EXPECT_EQ(RunQuietly("ffmpeg",
                             {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                              QStringLiteral("sine=f=%1:r=48000:d=60").arg(frequency), QString::fromStdString(file)}),
                  0);
        return file;
    };
    const std::string music = tone("music", 440);
    const std::string chat = tone("chat", 1000);
    const auto play = [&](const char *client, const std::string &file) {
        auto *player = new QProcess;
        player->start(QStringLiteral("paplay"), {QStringLiteral("--client-name=%1").arg(QLatin1String(client)),
                                                 "--device=desktop", QString::fromStdString(file)});
        EXPECT_TRUE(player->waitForStarted(5000));
        players.push_back(player);
        return player;
    };
    // paplay reads its arguments in the locale's charset: ASCII names read alike in every locale.
    QProcess *musicPlayer = play("MusicPlayer", music);
    play("Chat", chat);

    auto window = OpenWindow();
    const ObsData settings(obs_data_create());
    obs_data_set_string(settings.Get(), ApplicationKey, "MusicPlayer");
    const ObsSource sound =
        ObsSource::Adopt(obs_source_create_private(ApplicationAudioSourceId, "应用音频 1", settings.Get()));
    obs_scene_add(window->Scenes().CurrentScene(), sound.Get());
    window->ItemsChanged();
    const std::string key = GoLive(*window, platform, server);
    ASSERT_FALSE(HasFailure());

    const auto received = [&](const char *name) {
        const std::string file = folder / (std::string(name) + ".raw");
        RtmpServer::Capture("ffmpeg -hide_banner -loglevel error -y -i '" + server.Base() + "/" + key +
                            "' -ss 3 -t 3 -vn -ac 1 -ar 48000 -f s16le '" + file + "' 2>&1");
        return std::pair{ToneLevel(file, 440), ToneLevel(file, 1000)};
    };
    // The player's first seconds may reach back to before the sound began: up to three turns.
    const auto whenPlaying = [&](const char *name) {
        std::pair<double, double> levels;
        for (int turn = 0; turn < 3; ++turn) {
            levels = received(name);
            if (std::abs(levels.first - (-21.1)) <= 1.5) {
                break;
            }
        }
        return levels;
    };
    const auto [musicLevel, chatLevel] = whenPlaying("first");
    std::printf("on air: the chosen application %.1f dBFS, the other %.1f dBFS\n", musicLevel, chatLevel);
    // Its item row shows its level: the sine's peak, an eighth of full scale (−18.1 dBFS).
    auto *rowMeter = window->findChild<ItemLevelMeter *>("ItemLevelMeter");
    ASSERT_NE(rowMeter, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(rowMeter->Hold().HeldPeak() - (-18.1f)) < 1.0f; }, 10000))
        << rowMeter->Hold().HeldPeak();
    if (const char *shots = getenv("VESK_SCREENSHOTS")) {
        window->grab().save(QString::fromUtf8(shots) + "/item-level-meter.png");
    }
    // lavfi's sine is an eighth of full scale: −21.1 dBFS.
    EXPECT_NEAR(musicLevel, -21.1, 1.5) << "the chosen application is on air at its level";
    EXPECT_LT(chatLevel, musicLevel - 30.0) << "the other is not";

    // The application ends and starts anew: another sink input of the same name.
    musicPlayer->kill();
    musicPlayer->waitForFinished(5000);
    const auto [silentMusic, silentChat] = received("ended");
    EXPECT_LT(silentMusic, -50.0) << "nothing while it does not play";
    play("MusicPlayer", music);
    const auto [backMusic, backChat] = whenPlaying("again");
    std::printf("after a restart: %.1f dBFS, the other %.1f dBFS\n", backMusic, backChat);
    EXPECT_NEAR(backMusic, -21.1, 1.5) << "found again";
    EXPECT_LT(backChat, backMusic - 30.0);
}
