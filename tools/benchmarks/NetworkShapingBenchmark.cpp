// What a narrow uplink does to a broadcast: the 高清 preset (1280x720 at 30 fps, 1500 + 192 kbit/s)
// of a full-screen capture of a moving picture, streamed by the program's engine through the
// shaping relay to a local RTMP server at 1000, 700 and 450 kbit/s, with dynamic bitrate off and
// on. For each: the frames dropped (after the first 20 s, once the bitrate has had time to adapt)
// and the bitrate the server received.
//   NetworkShapingBenchmark <rtmp port> <stat URL> [seconds per case]
#include "MovingPicture.h"
#include "ServerBytesIn.h"
#include "ShapingRelay.h"
#include "app/MediaStartup.h"
#include "broadcast/BroadcastEngine.h"
#include "media/MediaPipeline.h"
#include "media/ObsRuntime.h"
#include "media/StreamingConfiguration.h"
#include "platform/X11Display.h"
#include "scenes/SceneModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <obs.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

constexpr int PresetIndex = 2; // "高清"
constexpr int SettleSeconds = 20;

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <rtmp port> <stat URL> [seconds per case]\n", argv[0]);
        return 2;
    }
    const int rtmpPort = std::atoi(argv[1]);
    const std::string statUrl = argv[2];
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 60;

    SelectX11Platform();
    QApplication application(argc, argv);
    MovingPicture picture;
    picture.showFullScreen();
    QTemporaryDir folder;
    StartMediaPipeline(folder.path().toStdString() + "/PluginConfig", PresetIndex, "", "");
    {
        const StreamingConfiguration &preset = StreamingConfigurationAt(PresetIndex);
        ResetVideo(preset.width, preset.height, preset.fpsNumerator, preset.fpsDenominator);
        SceneModel scenes;
        scenes.AddFullScreenSource(true);
        BroadcastEngine engine;
        engine.ApplyEncoderSettings(preset.bitrate);
        std::printf("| uplink kbit/s | dynamic bitrate | frames dropped | received kbit/s |\n|---|---|---|---|\n");
        int index = 0;
        for (const int uplink : {1000, 700, 450}) {
            for (const bool dynamic : {false, true}) {
                ShapingRelay relay("127.0.0.1", rtmpPort);
                relay.SetRate(uplink);
                const std::string key = "shaped" + std::to_string(index++);
                engine.ApplyPushAddress("rtmp://127.0.0.1:" + std::to_string(relay.Port()) + "/live/" + key);
                engine.SetDynamicBitrate(dynamic);
                QString error;
                if (!engine.StartStreaming(&error)) {
                    std::printf("| %d | %s | could not start: %s |\n", uplink, dynamic ? "on" : "off",
                                qPrintable(error));
                    continue;
                }
                QTest::qWait(SettleSeconds * 1000);
                const std::optional<BroadcastOutputs::StreamFigures> before = engine.StreamingFigures();
                const long long bytesBefore = ServerBytesIn(statUrl, key);
                QElapsedTimer wall;
                wall.start();
                QTest::qWait(seconds * 1000);
                const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
                const std::optional<BroadcastOutputs::StreamFigures> after = engine.StreamingFigures();
                const int dropped = before && after ? after->droppedFrames - before->droppedFrames : 0;
                const int total = before && after ? after->totalFrames - before->totalFrames : 0;
                std::printf("| %d | %s | %d of %d (%.1f %%) | %.0f |\n", uplink, dynamic ? "on" : "off", dropped, total,
                            total > 0 ? 100.0 * dropped / total : 0.0,
                            static_cast<double>(ServerBytesIn(statUrl, key) - bytesBefore) * 8.0 / 1000.0 / elapsed);
                std::fflush(stdout);
                engine.StopStreaming();
                (void)QTest::qWaitFor([&] { return !engine.Streaming(); }, 5000);
                engine.WaitUntilStreamsRetired(20000);
            }
        }
    }
    ShutdownObs();
    return 0;
}
