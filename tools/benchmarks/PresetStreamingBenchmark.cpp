// Streams a full-screen capture of a moving picture (drawn by a child process of its own) at each of
// the four presets to a local RTMP server and prints, per preset: CPU time per second of this
// process, frames rendered, lagged and dropped, the bitrate the server received, the resident
// memory at the end and libobs's average time to render a frame (the margin left in each frame).
//   PresetStreamingBenchmark <rtmp base, e.g. rtmp://127.0.0.1:1935/live> <stat URL> [seconds] [presets]
//                            [plain|overlaid]
// presets: the rows of the preset table to stream, as digits ("02": 蓝光 and 高清); all by default.
// overlaid: a second capture of the screen at half size lies over the first, as a scene of a
// camera, a picture or a browser over a game does.
#include "MovingPicture.h"
#include "ServerBytesIn.h"
#include "app/MediaStartup.h"
#include "broadcast/BroadcastEngine.h"
#include "media/MediaPipeline.h"
#include "media/ObsRuntime.h"
#include "media/StreamingConfiguration.h"
#include "platform/X11Display.h"
#include "scenes/SceneModel.h"
#include "support/ResidentMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <obs.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sums the CPU time of all the process's threads, so work on libobs's own threads counts too. Only
// the difference between two readings is used, and over several cores it can exceed the wall time.
double ProcessCpuSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// The moving picture in a process of its own, so that its drawing is not counted here.
pid_t StartMovingPicture()
{
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/proc/self/exe", "PresetStreamingBenchmark", "--moving-picture", static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--moving-picture") {
        return ShowMovingPicture(argc, argv, SelectX11Platform);
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <rtmp base> <stat URL> [seconds]\n", argv[0]);
        return 2;
    }
    const std::string rtmpBase = argv[1];
    const std::string statUrl = argv[2];
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 60;
    const std::string chosen = argc > 4 ? argv[4] : "0123";
    const bool overlaid = argc > 5 && std::string(argv[5]) == "overlaid";

    const pid_t picture = StartMovingPicture();
    SelectX11Platform();
    QApplication application(argc, argv);
    QTest::qWait(1000); // the picture is up
    QTemporaryDir folder;
    // The rasteriser's threads are chosen for the canvas the pipeline starts with, as in the program.
    StartMediaPipeline(folder.path().toStdString() + "/PluginConfig", chosen.empty() ? 2 : chosen[0] - '0', "", "");
    {
        SceneModel scenes;
        scenes.AddFullScreenSource(true);
        if (overlaid) {
            const ObsSceneItem over = scenes.AddFullScreenSource(true);
            const vec2 half{{{0.5f, 0.5f}}};
            obs_sceneitem_set_scale(over.Get(), &half);
        }
        BroadcastEngine engine;
        std::printf("| preset | size | CPU s per s | frames rendered | lagged | skipped (encoder) | dropped | received "
                    "kbit/s | resident MB | frame render ms |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
        int index = 0;
        for (const StreamingConfiguration &preset : StreamingConfigurationTable) {
            if (chosen.find(static_cast<char>('0' + index)) == std::string::npos) {
                ++index;
                continue;
            }
            ResetVideo(preset.width, preset.height, preset.fpsNumerator, preset.fpsDenominator);
            engine.ApplyEncoderSettings(preset.bitrate);
            const std::string key = "benchmark" + std::to_string(index++);
            engine.ApplyPushAddress(rtmpBase + "/" + key);
            QString error;
            if (!engine.StartStreaming(&error)) {
                std::printf("| %s | could not start: %s |\n", preset.name, qPrintable(error));
                continue;
            }
            QTest::qWait(3000); // connected and warmed up
            const uint32_t renderedBefore = obs_get_total_frames();
            const uint32_t laggedBefore = obs_get_lagged_frames();
            const uint32_t skippedBefore = video_output_get_skipped_frames(obs_get_video());
            const int droppedBefore =
                engine.StreamingFigures().value_or(BroadcastOutputs::StreamFigures{}).droppedFrames;
            const long long bytesBefore = ServerBytesIn(statUrl, key);
            const double cpuBefore = ProcessCpuSeconds();
            QElapsedTimer wall;
            wall.start();
            QTest::qWait(seconds * 1000);
            const double elapsed = wall.elapsed() / 1000.0;
            std::printf("| %s | %ux%u@%u | %.2f | %u | %u | %u | %d | %.0f | %ld | %.1f |\n", preset.name, preset.width,
                        preset.height, preset.displayFps, (ProcessCpuSeconds() - cpuBefore) / elapsed,
                        obs_get_total_frames() - renderedBefore, obs_get_lagged_frames() - laggedBefore,
                        video_output_get_skipped_frames(obs_get_video()) - skippedBefore,
                        engine.StreamingFigures().value_or(BroadcastOutputs::StreamFigures{}).droppedFrames -
                            droppedBefore,
                        static_cast<double>(ServerBytesIn(statUrl, key) - bytesBefore) * 8.0 / 1000.0 / elapsed,
                        ResidentKib(getpid()) / 1000, static_cast<double>(obs_get_average_frame_time_ns()) / 1e6);
            std::fflush(stdout);
            engine.StopStreaming();
            (void)QTest::qWaitFor([&] { return !engine.Streaming(); }, 5000);
            QTest::qWait(2000); // the stopped output is released
        }
    }
    ShutdownObs();
    kill(picture, SIGTERM);
    waitpid(picture, nullptr, 0);
    return 0;
}
