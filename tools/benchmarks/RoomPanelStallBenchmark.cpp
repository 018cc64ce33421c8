// How long the GUI thread stalls while the platform answers room requests slowly.
// The main window runs signed in against the simulator, which answers every room request after
// 1.5 s; a 5 ms timer measures the gaps between its ticks for 30 s and prints the longest.
//   RoomPanelStallBenchmark [seconds] [delay ms]
#include "app/MediaStartup.h"
#include "broadcast/ObsRuntime.h"
#include "config/ConfigurationStore.h"
#include "platform/X11Display.h"
#include "ui/VeskLiveMainWindow.h"
#include "uai/VeskUaiSession.h"

#include "PlatformSimulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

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
    PlatformSimulator simulator(options);
    if (!simulator.Start()) {
        std::fprintf(stderr, "the simulator could not start\n");
        return 1;
    }
    httplib::Client(simulator.ApiOrigin())
        .Post("/sim/fault", "{\"path\":\"/api/v1/room/12345\",\"delay_ms\":" + std::to_string(delayMs) + "}",
              "application/json");

    ConfigurationStore::Load({folder.path().toStdString(), folder.path().toStdString() + "/keys", "/tmp"});
    ConfigurationStore::Instance().Token = "benchmark-token";
    StartMediaPipeline(folder.path().toStdString() + "/PluginConfig", 2, "", "");

    auto *session = new uai::VeskUaiSession(
        uai::Hosts{simulator.ApiOrigin(), simulator.SiteOrigin(), simulator.ApiOrigin(), simulator.SiteOrigin()});
    auto window = std::make_unique<VeskLiveMainWindow>(session, QString::fromStdString(simulator.SiteOrigin()));
    window->show();

    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (last >= 0) {
            longest = std::max(longest, now - last - 5);
        }
        last = now;
    });
    QTimer::singleShot(1000, [&] { // after start-up
        clock.start();
        probe.start(5);
    });
    QTimer::singleShot((seconds + 1) * 1000, [] { QCoreApplication::exit(0); });
    application.exec();

    std::printf("room requests answered after %d ms: longest GUI stall over %d s: %lld ms\n", delayMs, seconds,
                static_cast<long long>(longest));
    window.reset();
    session->Release();
    ShutdownObs();
    return 0;
}
