// What the sound controls cost while live: the main window signed in against the simulator goes live
// to a local nginx with the microphone on a PulseAudio of its own (run it under
// tests/support/with-private-pulse.sh) that plays noise and speech into it. The process's CPU (per
// cent of one core) is measured in turns of the given seconds: as the window is, with a second set
// of level meters beside its own (their cost is the difference), with 麦克风降噪, and with 人声优化
// as well.
//   AudioCostBenchmark [seconds per turn] [rounds]
#include "PlatformSimulator.h"
#include "app/MediaStartup.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "media/MediaPipeline.h"
#include "media/ObsRuntime.h"
#include "platform/MonotonicClock.h"
#include "platform/X11Display.h"
#include "preview/AudioLevelMeter.h"
#include "scenes/AudioLevelWatch.h"
#include "sources/ApplicationAudioSource.h"
#include "uai/VeskUaiSession.h"
#include "ui/AudioControlsPanel.h"
#include "ui/VeskLiveMainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <obs.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int RtmpPort = 19387;

double CpuSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// CPU seconds of the process's threads whose name starts with the prefix, or of the GUI thread
// (the process's first) when the prefix is empty. libobs mixes and filters sound on "audio-io:
// audio"; the sound server's capture thread ("threaded-ml") hands each packet to the volume meters.
double ThreadCpuSeconds(const std::string &prefix)
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QString gui = QString::number(getpid());
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (prefix.empty() && task != gui) {
            continue;
        }
        QFile stat(tasks.filePath(task) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open ||
            (!prefix.empty() && !line.mid(open + 1, close - open - 1).startsWith(prefix.c_str()))) {
            continue;
        }
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 12) {
            total += (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    }
    return total;
}

struct Cost {
    double process = 0, gui = 0, audio = 0, capture = 0;
};

// Per cent of one core over the seconds: the whole process, the GUI thread, libobs's audio thread.
Cost CpuOver(int seconds)
{
    const double process = CpuSeconds(), gui = ThreadCpuSeconds(""), audio = ThreadCpuSeconds("audio-io"),
                 capture = ThreadCpuSeconds("threaded-ml");
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(seconds * 1000);
    const double share = 100.0 / (static_cast<double>(clock.elapsed()) / 1000.0);
    return {share * (CpuSeconds() - process), share * (ThreadCpuSeconds("") - gui),
            share * (ThreadCpuSeconds("audio-io") - audio), share * (ThreadCpuSeconds("threaded-ml") - capture)};
}

Cost &operator+=(Cost &sum, const Cost &more)
{
    sum.process += more.process;
    sum.gui += more.gui;
    sum.audio += more.audio;
    sum.capture += more.capture;
    return sum;
}

QProcess *Play(const QStringList &input)
{
    auto *player = new QProcess;
    player->start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-re"} + input +
                                                QStringList{"-f", "pulse", "-device", "voice", "player"});
    return player;
}

// A second set of meters as the window's: two volume meters read at the display's pace.
struct ExtraMeters {
    ExtraMeters() : microphone(MicrophoneChannel), desktop(DesktopAudioChannel)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const auto now = static_cast<int64_t>(platform::MonotonicMilliseconds());
            const AudioLevelWatch::Reading a = microphone.Read();
            microphoneMeter.ShowLevel(a.peakDb, a.muted, now);
            const AudioLevelWatch::Reading b = desktop.Read();
            desktopMeter.ShowLevel(b.peakDb, b.muted, now);
        });
        microphoneMeter.show();
        desktopMeter.show();
        timer.start(16);
    }
    AudioLevelWatch microphone;
    AudioLevelWatch desktop;
    AudioLevelMeter microphoneMeter;
    AudioLevelMeter desktopMeter;
    QTimer timer;
};

} // namespace

int main(int argc, char **argv)
{
    SelectX11Platform();
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    if (!qEnvironmentVariableIsSet("PULSE_SERVER")) {
        std::fprintf(stderr, "run under tests/support/with-private-pulse.sh\n");
        return 1;
    }

    QTemporaryDir folder;
    const std::string base = folder.path().toStdString();
    const std::string rtmp = std::string(VESK_SOURCE_DIR "/scripts/rtmp-server.sh ");
    if (std::system((rtmp + "start '" + base + "/rtmp' " + std::to_string(RtmpPort) + " >/dev/null 2>&1").c_str()) !=
        0) {
        std::fprintf(stderr, "nginx could not start\n");
        return 1;
    }
    const std::string speech = base + "/speech.wav";
    if (std::system(
            ("espeak-ng -v zh -w '" + speech + "' '大家好，欢迎来到我的直播间，今天我们一起来玩游戏。'").c_str()) !=
        0) {
        std::fprintf(stderr, "espeak-ng could not speak\n");
        return 1;
    }
    PlatformSimulator::Options options;
    options.apiPort = 0;
    options.sitePort = 0;
    options.tokens = {"benchmark-token"};
    options.rtmpBase = "rtmp://127.0.0.1:" + std::to_string(RtmpPort) + "/live";
    PlatformSimulator simulator(options);
    if (!simulator.Start()) {
        std::fprintf(stderr, "the simulator could not start\n");
        return 1;
    }

    ConfigurationStore::Load({base, base + "/keys", base});
    ConfigurationStore &store = ConfigurationStore::Instance();
    store.Token = "benchmark-token";
    store.EnableStopStreamingNotice = false;
    store.EnableAutomaticRecording = false;
    store.StreamingConfigurationIndex = 3;
    store.EnableNoiseSuppression = false;
    store.EnableVoiceChain = false;
    StartMediaPipeline(base + "/PluginConfig", 3, "default", "default"); // 流畅: 720p, 25 fps
    auto *session = new uai::VeskUaiSession(
        uai::Hosts{simulator.ApiOrigin(), simulator.SiteOrigin(), simulator.ApiOrigin(), simulator.SiteOrigin()});
    std::unique_ptr<QProcess> noise(Play({"-f", "lavfi", "-i", "anoisesrc=a=0.03:c=pink:r=48000"}));
    std::unique_ptr<QProcess> voice(Play({"-stream_loop", "-1", "-i", QString::fromStdString(speech)}));
    // An application of its own name playing music into the desktop sound, for 应用音频.
    std::unique_ptr<QProcess> music(new QProcess);
    music->start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "sine=f=440:r=48000", "-f", "pulse",
                  "-name", "BenchmarkMusic", "-device", "desktop", "music"});
    {
        auto window = std::make_unique<VeskLiveMainWindow>(session, QString::fromStdString(simulator.SiteOrigin()));
        window->show();
        // The stored token is checked once the window shows.
        if (!QTest::qWaitFor([&] { return window->SignedIn(); }, 20000)) {
            std::fprintf(stderr, "the window did not sign in\n");
            return 1;
        }
        auto *panel = window->findChild<AudioControlsPanel *>();
        window->findChild<QPushButton *>(QStringLiteral("StreamingButton"))->click();
        if (!QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::Live; }, 30000)) {
            std::fprintf(stderr, "did not go live\n");
            return 1;
        }
        QTest::qWait(5000); // the encoder settles
        const auto filters = [&](bool suppression, bool chain) {
            store.SoundMode = "speech";
            store.EnableNoiseSuppression = suppression;
            store.EnableVoiceChain = chain;
            panel->ApplyPreferences();
        };
        const auto singing = [&](bool reverb) {
            store.SoundMode = "singing";
            store.EnableReverb = reverb;
            panel->ApplyPreferences();
        };
        const auto applicationSound = [&] {
            const ObsData settings(obs_data_create());
            obs_data_set_string(settings.Get(), ApplicationKey, "BenchmarkMusic");
            const ObsSource sound =
                ObsSource::Adopt(obs_source_create_private(ApplicationAudioSourceId, "应用音频 1", settings.Get()));
            obs_sceneitem_t *item = obs_scene_add(window->Scenes().CurrentScene(), sound.Get());
            window->ItemsChanged(); // its row and its meter too
            const Cost cost = CpuOver(seconds);
            obs_sceneitem_remove(item);
            window->ItemsChanged();
            return cost;
        };
        Cost plain, meters, suppressed, chained, sung, reverberant, application;
        for (int round = 0; round < rounds; ++round) {
            filters(false, false);
            plain += CpuOver(seconds);
            {
                const ExtraMeters extra;
                meters += CpuOver(seconds);
            }
            filters(true, false);
            suppressed += CpuOver(seconds);
            filters(true, true);
            chained += CpuOver(seconds);
            singing(false);
            sung += CpuOver(seconds);
            singing(true);
            reverberant += CpuOver(seconds);
            singing(false);
            application += applicationSound();
        }
        std::printf("| live, %d × %d s each (%% of a core) | process | GUI thread | audio thread | capture thread |\n"
                    "|---|---|---|---|---|\n",
                    rounds, seconds);
        const auto row = [&](const char *what, const Cost &cost) {
            std::printf("| %s | %.1f | %.2f | %.2f | %.2f |\n", what, cost.process / rounds, cost.gui / rounds,
                        cost.audio / rounds, cost.capture / rounds);
        };
        row("as the window is (its meters, no voice filter)", plain);
        row("with a second set of meters", meters);
        row("说话: 麦克风降噪", suppressed);
        row("说话: 麦克风降噪 and 人声优化", chained);
        row("唱歌 without 混响 (compressor and limiter)", sung);
        row("唱歌 with 混响 (Dragonfly Room Reverb)", reverberant);
        row("唱歌 and an 应用音频 source with its row's meter", application);
        window->FinishBroadcast(3000, 60000);
    }
    noise->kill();
    music->kill();
    music->waitForFinished(5000);
    voice->kill();
    noise->waitForFinished();
    voice->waitForFinished();
    session->Release();
    ShutdownObs();
    simulator.Stop();
    return std::system((rtmp + "stop '" + base + "/rtmp' >/dev/null 2>&1").c_str()) == 0 ? 0 : 1;
}
