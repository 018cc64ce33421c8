// How long the GUI thread stalls while the platform answers slowly or not at all.
// The main window runs signed in against the simulator. A 5 ms timer measures the gaps between its
// ticks and prints the longest for each phase:
//   1. room requests answered after the delay, for the given seconds;
//   2. going live and stopping with every platform call answered after the delay (a local nginx
//      receives the stream);
//   3. going live and stopping while the platform hangs (each call ends at the library's timeout).
//   RoomPanelStallBenchmark [seconds] [delay ms]
#include "PlatformSimulator.h"
#include "app/MediaStartup.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "media/ObsRuntime.h"
#include "platform/X11Display.h"
#include "uai/VeskUaiSession.h"
#include "ui/VeskLiveMainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <httplib.h>
#include <memory>

namespace {

constexpr const char *GoLivePaths[] = {"/api/v1/room/close_live", "/api/v1/get_rtmplist", "/api/v1/room/start_live"};

// The longest gap between ticks of a 5 ms timer while it runs.
class StallProbe {
public:
    StallProbe()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            if (last >= 0) {
                longest = std::max(longest, now - last - 5);
            }
            last = now;
        });
    }
    void Start()
    {
        longest = 0;
        last = -1;
        clock.start();
        timer.start(5);
    }
    qint64 Stop()
    {
        timer.stop();
        return longest;
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
};

int RtmpServer(const QTemporaryDir &folder, const char *action)
{
    const std::string command = std::string(VESK_SOURCE_DIR "/scripts/rtmp-server.sh ") + action + " " +
                                folder.path().toStdString() + "/rtmp 19385 >/dev/null 2>&1";
    return std::system(command.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    SelectX11Platform();
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    const int delayMs = argc > 2 ? std::atoi(argv[2]) : 1500;

    QTemporaryDir folder;
    PlatformSimulator::Options options;
    options.apiPort = 0;
    options.sitePort = 0;
    options.tokens = {"benchmark-token"};
    options.rtmpBase = "rtmp://127.0.0.1:19385/live";
    PlatformSimulator simulator(options);
    if (!simulator.Start()) {
        std::fprintf(stderr, "the simulator could not start\n");
        return 1;
    }
    const bool streaming = RtmpServer(folder, "start") == 0;
    httplib::Client control(simulator.ApiOrigin());
    const auto fault = [&](const std::string &path, const std::string &what) {
        control.Post("/sim/fault", "{\"path\":\"" + path + "\"," + what + "}", "application/json");
    };
    fault("/api/v1/room/12345", "\"delay_ms\":" + std::to_string(delayMs));

    ConfigurationStore::Load({folder.path().toStdString(), folder.path().toStdString() + "/keys", "/tmp"});
    ConfigurationStore &store = ConfigurationStore::Instance();
    store.Token = "benchmark-token";
    store.EnableStopStreamingNotice = false;
    store.EnableAutomaticRecording = true;
    store.RecordingPath = folder.path().toStdString() + "/recordings";
    StartMediaPipeline(folder.path().toStdString() + "/PluginConfig", 3, "", "");

    auto *session = new uai::VeskUaiSession(
        uai::Hosts{simulator.ApiOrigin(), simulator.SiteOrigin(), simulator.ApiOrigin(), simulator.SiteOrigin()});
    auto window = std::make_unique<VeskLiveMainWindow>(session, QString::fromStdString(simulator.SiteOrigin()));
    window->show();
    // The stored token is checked once the window shows.
    if (!QTest::qWaitFor([&] { return window->SignedIn(); }, 20000)) {
        std::fprintf(stderr, "the window did not sign in\n");
        return 1;
    }
    QTest::qWait(1000); // after start-up
    LiveSession &live = window->Live();
    auto *button = window->findChild<QPushButton *>(QStringLiteral("StreamingButton"));
    StallProbe probe;

    probe.Start();
    QTest::qWait(seconds * 1000);
    std::printf("room requests answered after %d ms: longest GUI stall over %d s: %lld ms\n", delayMs, seconds,
                static_cast<long long>(probe.Stop()));

    for (const char *path : GoLivePaths) {
        fault(path, "\"delay_ms\":" + std::to_string(delayMs));
    }
    probe.Start();
    button->click();
    const bool wentLive = QTest::qWaitFor([&] { return live.CurrentState() == LiveSession::State::Live; }, 20000);
    QTest::qWait(2000);
    button->click();
    (void)QTest::qWaitFor([&] { return live.CurrentState() == LiveSession::State::OffAir; }, 20000);
    std::printf("go-live and stop, every platform call answered after %d ms (%s): longest GUI stall %lld ms\n", delayMs,
                wentLive && streaming ? "went live" : "did not go live", static_cast<long long>(probe.Stop()));

    for (const char *path : GoLivePaths) {
        fault(path, "\"hang\":true");
    }
    probe.Start();
    button->click();
    QTest::qWait(3000);
    button->click();
    QTest::qWait(3000);
    std::printf("go-live and stop with the platform hanging: longest GUI stall %lld ms\n",
                static_cast<long long>(probe.Stop()));

    simulator.Stop(); // ends the hanging requests
    window.reset();
    session->Release();
    ShutdownObs();
    RtmpServer(folder, "stop");
    return 0;
}
