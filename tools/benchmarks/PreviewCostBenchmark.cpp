// What the preview costs while live: a full-screen capture streamed at 720p30 to a local RTMP
// server, and this process's CPU time per second with no preview at all (libobs alone), with the
// preview in a shown window, with that window minimised and with it hidden (as in the tray).
// Starts openbox so that the window can be minimised.
//   PreviewCostBenchmark <rtmp address, e.g. rtmp://127.0.0.1:1935/live/key> [seconds per phase]
#include "app/MediaStartup.h"
#include "broadcast/BroadcastEngine.h"
#include "media/MediaPipeline.h"
#include "media/ObsRuntime.h"
#include "media/StreamingConfiguration.h"
#include "platform/X11Display.h"
#include "preview/VeskLiveStreamingPresenterWindow.h"
#include "scenes/SceneModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <obs.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

double ProcessCpuSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

void Measure(const char *phase, int seconds, const std::function<bool()> &drawing)
{
    QTest::qWait(2000); // settled
    const uint32_t laggedBefore = obs_get_lagged_frames();
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(seconds * 1000);
    std::printf("| %s | %s | %.2f | %u |\n", phase, drawing() ? "yes" : "no",
                (ProcessCpuSeconds() - cpuBefore) / (static_cast<double>(wall.elapsed()) / 1000.0),
                obs_get_lagged_frames() - laggedBefore);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <rtmp address> [seconds per phase]\n", argv[0]);
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    SelectX11Platform();
    QApplication application(argc, argv);
    QProcess windowManager;
    windowManager.start("openbox", {"--sm-disable"});
    QTemporaryDir folder;
    StartMediaPipeline(folder.path().toStdString() + "/PluginConfig", 2, "", "");
    {
        const StreamingConfiguration &preset = StreamingConfigurationAt(2); // "高清": 1280x720 at 30 fps
        ResetVideo(1280, 720, 30, 1);
        SceneModel scenes;
        scenes.AddFullScreenSource(true);
        BroadcastEngine engine;
        engine.ApplyEncoderSettings(preset.bitrate);
        engine.ApplyPushAddress(argv[1]);
        QString error;
        if (!engine.StartStreaming(&error)) {
            std::fprintf(stderr, "could not go live: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("| 720p30 live, full-screen capture | preview draws | CPU s per s | lagged frames |\n"
                    "|---|---|---|---|\n");
        Measure("no preview (libobs alone)", seconds, [] { return false; });
        auto preview = std::make_unique<VeskLiveStreamingPresenterWindow>();
        preview->resize(960, 540);
        preview->show();
        if (!QTest::qWaitFor([&] { return preview->Drawing(); }, 5000)) {
            std::fprintf(stderr, "the preview did not start drawing\n");
        }
        Measure("preview shown", seconds, [&] { return preview->Drawing(); });
        preview->showMinimized();
        (void)QTest::qWaitFor([&] { return !preview->Drawing(); }, 5000);
        Measure("window minimised", seconds, [&] { return preview->Drawing(); });
        preview->showNormal();
        (void)QTest::qWaitFor([&] { return preview->Drawing(); }, 5000);
        preview->hide();
        (void)QTest::qWaitFor([&] { return !preview->Drawing(); }, 5000);
        Measure("window hidden (tray)", seconds, [&] { return preview->Drawing(); });
        preview->DestroyDisplay();
        preview.reset();
        engine.StopStreaming();
        (void)QTest::qWaitFor([&] { return !engine.Streaming(); }, 5000);
        engine.WaitUntilRetired(5000);
    }
    ShutdownObs();
    windowManager.terminate();
    windowManager.waitForFinished();
    return 0;
}
