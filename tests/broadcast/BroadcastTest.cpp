// Going live for real: the main window against the simulator, the local RTMP server and ffprobe.
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "RtmpServer.h"
#include "broadcast/BroadcastEngine.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "platform/GlobalHotkey.h"
#include "preview/VeskLiveStreamingPresenterWindow.h"
#include "scenes/SourceKinds.h"
#include "support/AnySource.h"
#include "support/Mp4Boxes.h"
#include "ui/HealthLightView.h"
#include "ui/StatusLine.h"
#include "ui/VeskLiveMainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <obs-module.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Runs ffprobe on a file or a stream address and returns its report. The single quotes keep the
// shell from expanding anything in the target, which the odd folder names below rely on; the
// target itself must not contain one. Output that is no JSON, as after a timeout, gives a
// discarded value instead of an exception, so callers that retry test is_object() first.
json Probe(const std::string &target, int seconds = 20)
{
    // ffprobe may study up to 15 s of a live stream (the option is in microseconds), which stays
    // below the default limit of 20 s after which timeout ends it.
    const std::string output = RtmpServer::Capture(
        "timeout " + std::to_string(seconds) +
        " ffprobe -v error -analyzeduration 15000000 -probesize 30000000 -show_entries "
        "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels:format=duration -of json '" +
        target + "'");
    return json::parse(output, nullptr, false);
}

// Gives the first stream of the type, "video" or "audio", or a null value if there is none. The
// key is checked before it is read, because operator[] on a constant object must not be used with
// a missing key.
json StreamOf(const json &probe, const char *type)
{
    if (probe.is_object() && probe.contains("streams")) {
        for (const json &stream : probe["streams"]) {
            if (stream.value("codec_type", "") == type) {
                return stream;
            }
        }
    }
    return {};
}

// GoogleTest builds this fixture anew for each test, so every test has its own folder and
// simulated platform. The window is a local of the test's body and is therefore gone before either
// of them.
class BroadcastTest : public ::testing::Test {
protected:
    // The simulator is given the same token that SetUp stores as the user's, so the window finds
    // itself signed in without a login.
    BroadcastTest() : platform({"live-token"}) {}

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test's body from running, so no test waits on a
        // simulator that did not start.
        ASSERT_TRUE(platform.started);
        // Loading comes before the assignments, which then stand over whatever was loaded. The
        // store is one instance for the whole process, so what a test depends on is set here or in
        // the test before the window opens.
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        ConfigurationStore &store = ConfigurationStore::Instance();
        store.Token = "live-token";
        store.StreamingConfigurationIndex = 2; // 高清: 1280 × 720 at 30 fps, 1500 kbit/s
        store.EnableStopStreamingNotice = false;
        store.EnableAutomaticRecording = true;
        store.RecordingPath = folder / "录像";
    }

    // Returns once the window is signed in, which the tests need before they click anything. The
    // wait is an EXPECT because GoogleTest's ASSERT cannot leave a function that returns a value.
    std::unique_ptr<VeskLiveMainWindow> OpenWindow()
    {
        auto window = std::make_unique<VeskLiveMainWindow>(platform.session,
                                                           QString::fromStdString(platform.simulator.SiteOrigin()));
        window->show();
        // The stored token is checked once the window shows.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->SignedIn(); }, 20000));
        return window;
    }

    // Looks a widget up by its object name and type among the window's children. A wrong name or
    // type gives nullptr, so renaming a widget breaks the tests that use it.
    template <typename T = QWidget> static T *Find(QWidget *window, const char *name)
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

    // Requests the simulator saw, by path, after the room-information polls are left out.
    std::vector<json> PlatformCalls()
    {
        std::vector<json> calls;
        for (const json &entry : platform.simulator.RequestLog()) {
            const std::string path = entry["path"];
            // Searching backwards from position 0 is a test for the beginning of the path. The
            // polls and the account check come at times of their own and would shift the places
            // that the tests count from the end of the list; close_live and start_live do not
            // begin with the room's number and stay in.
            if (path.rfind("/api/v1/room/12345", 0) != 0 && path != "/api/v1/account/info") {
                calls.push_back(entry);
            }
        }
        return calls;
    }

    TemporaryFolder folder;
    SimulatedPlatform platform;
};

// Reads the bitrate out of the statistics line, or gives -1 while the line shows some other
// message. In an average, such a -1 pulls the result down instead of passing unnoticed.
double StatusBitrate(QLabel *status)
{
    const auto match = QRegularExpression(QStringLiteral("码率:(\\d+)kb/s")).match(status->text());
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

} // namespace

// The preview draws only while somebody can see it, whatever hid the window: unmapped by another
// program (not through Qt) or minimised through the window manager. Its frame counter stops while
// the programme goes on, and it draws again once the window is back.
TEST_F(BroadcastTest, ThePreviewStopsDrawingWhileItsWindowIsUnmappedOrMinimised)
{
    auto window = OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto *preview = Find<VeskLiveStreamingPresenterWindow>(window.get(), "StreamingPresenter");
    ASSERT_TRUE(WaitForPreviewFrames(preview, 5));
    // On X11 this is the window's id, by which xdotool, a program outside Qt, can address it.
    const std::string id = std::to_string(window->winId());
    // The counter is read after the preview reports that it has stopped, so frames drawn while the
    // change was arriving do not matter. The thirty programme frames then show that libobs was
    // still rendering while the preview's count stood still. An ASSERT in here leaves the lambda,
    // not the test.
    const auto expectStopped = [&](const char *how) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->Drawing(); }, 5000)) << how;
        const uint64_t drawn = preview->FramesDrawn();
        ASSERT_TRUE(WaitForProgrammeFrames(30)) << how;
        EXPECT_EQ(preview->FramesDrawn(), drawn) << how << ": thirty frames of the programme, none of the preview";
    };

    ASSERT_EQ(std::system(("xdotool windowunmap " + id).c_str()), 0);
    expectStopped("unmapped");
    ASSERT_EQ(std::system(("xdotool windowmap " + id).c_str()), 0);
    EXPECT_TRUE(WaitForPreviewFrames(preview, 5)) << "drawing again once mapped";

    // Unlike the unmapping above, this goes through the window manager, which is asked again by
    // windowactivate to bring the window back.
    ASSERT_EQ(std::system(("xdotool windowminimize " + id).c_str()), 0);
    expectStopped("minimised by the window manager");
    ASSERT_EQ(std::system(("xdotool windowactivate " + id).c_str()), 0);
    EXPECT_TRUE(WaitForPreviewFrames(preview, 5)) << "drawing again once restored";
}

TEST_F(BroadcastTest, GoLiveRecordAndEnd)
{
    RtmpServer server;
    // The platform hands out the push address, so the simulator has to know the local server
    // before the broadcast starts.
    platform.simulator.SetRtmpBase(server.Base());
    auto window = OpenWindow();
    window->AddFullScreenSource();
    EXPECT_EQ(RowNames(Find<QListWidget>(window.get(), "SceneItemListWidget")), std::vector<std::string>{"全屏 1"});

    auto *button = Find<QPushButton>(window.get(), "StreamingButton");
    QElapsedTimer onAir;
    QTest::mouseClick(button, Qt::LeftButton);
    // Started right after the click, since the recording's length is compared with this time at
    // the end.
    onAir.start();
    ASSERT_EQ(button->text(), "关闭直播") << "at once, while the platform is asked";
    // Nobody clicks the recording button here: the automatic recording that SetUp switched on
    // starts with the broadcast.
    QTRY_COMPARE_WITH_TIMEOUT(Find<QPushButton>(window.get(), "RecordingButton")->text(), QString("停止"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(window->Live().CurrentState(), LiveSession::State::Live, 10000);

    const std::vector<json> calls = PlatformCalls();
    ASSERT_GE(calls.size(), 3u);
    // The calls are counted from the end, as others may have come while the window opened. The
    // order is the point: a broadcast left open is closed first, then the push address is fetched,
    // then the new one is announced.
    EXPECT_EQ(calls[calls.size() - 3]["path"], "/api/v1/room/close_live");
    EXPECT_EQ(calls[calls.size() - 2]["path"], "/api/v1/get_rtmplist");
    EXPECT_EQ(calls[calls.size() - 2]["body"], R"({"pay_switch_status":0})");
    EXPECT_EQ(calls[calls.size() - 1]["path"], "/api/v1/room/start_live");
    const json start = json::parse(calls.back()["body"].get<std::string>());
    EXPECT_EQ(start["cdn_id"], 1);
    EXPECT_EQ(start["style"], 1);
    EXPECT_EQ(start["pay_switch_status"], 0);
    // The program sends the stream's key back to the platform, so the key for finding the stream
    // on the server is taken from that request.
    const std::string key = start["stream_id"];

    // What arrived at the RTMP server.
    const json live = Probe(server.Base() + "/" + key);
    // The picture's size and rate are those of the quality preset chosen in SetUp.
    const json video = StreamOf(live, "video");
    const json audio = StreamOf(live, "audio");
    EXPECT_EQ(video.value("codec_name", ""), "h264") << live.dump();
    EXPECT_EQ(video.value("width", 0), 1280);
    EXPECT_EQ(video.value("height", 0), 720);
    EXPECT_EQ(video.value("r_frame_rate", ""), "30/1");
    EXPECT_EQ(audio.value("codec_name", ""), "aac");
    EXPECT_EQ(audio.value("sample_rate", ""), "48000");
    EXPECT_EQ(audio.value("channels", 0), 2);

    // The statistics line against what the server received over the same seconds.
    auto *status = Find<QLabel>(window.get(), "StatusLabel");
    QTest::qWait(1500);
    const long long bytesBefore = server.BytesIn(key);
    QElapsedTimer window5s;
    window5s.start();
    double shownSum = 0;
    int shownCount = 0;
    for (int second = 0; second < 6; ++second) {
        QTest::qWait(1000);
        // One reading a second, so that the average covers the same six seconds as the server's
        // byte count.
        shownSum += StatusBitrate(status);
        ++shownCount;
    }
    const long long bytesAfter = server.BytesIn(key);
    // Bytes times eight divided by milliseconds are kbit/s: 1 125 000 bytes in 6000 ms make 1500.
    // The measured time is used because the waits can last longer than asked.
    const double receivedKbps = static_cast<double>(bytesAfter - bytesBefore) * 8.0 / window5s.elapsed();
    const double shownKbps = shownSum / shownCount;
    EXPECT_GT(bytesBefore, 0);
    // The two may differ by a quarter of what arrived: at 1500 kbit/s received, anything from 1125
    // to 1875 passes.
    EXPECT_NEAR(shownKbps, receivedKbps, receivedKbps * 0.25) << status->text().toStdString();
    EXPECT_TRUE(status->text().contains(QStringLiteral("丢帧:0(0.00%)"))) << status->text().toStdString();
    const auto fps = QRegularExpression(QStringLiteral("FPS:(\\d+)")).match(status->text());
    ASSERT_TRUE(fps.hasMatch());
    // The render frame rate: up to the preset's 30. On a loaded machine it moves by many frames within
    // a second, so it is not compared with libobs's figure read a moment apart.
    EXPECT_GT(fps.captured(1).toInt(), 0) << status->text().toStdString();
    EXPECT_LE(fps.captured(1).toInt(), 31) << status->text().toStdString();
    EXPECT_NE(Find<QLabel>(window.get(), "StreamingTimeLabel")->text(), "00:00:00");
    EXPECT_NE(Find<QLabel>(window.get(), "RecordingTimeLabel")->text(), "00:00:00");

    // Emptied so that the close_live looked for below can only come from ending the broadcast, not
    // from its start.
    platform.simulator.ClearRequestLog();
    QString finished;
    // Connected before the click, so the signal cannot be missed. An end of another kind stores a
    // text that is no path, which ends the wait and then fails the comparison with the file's
    // name.
    QObject::connect(&window->Live(), &LiveSession::RecordingFinished,
                     [&](const QString &path, BroadcastOutputs::RecordingEnd end) {
                         // Rewritten; libobs 29's muxer helper may hang at its end, and is then ended (TailMissing).
                         const bool rewritten = end == BroadcastOutputs::RecordingEnd::Plain ||
                                                end == BroadcastOutputs::RecordingEnd::TailMissing;
                         finished = rewritten ? path : QStringLiteral("not rewritten");
                     });
    QTest::mouseClick(button, Qt::LeftButton);
    // Taken straight after the click, before the waits below, so that the time for saving is not
    // counted as time on air.
    const double secondsOnAir = onAir.elapsed() / 1000.0;
    EXPECT_EQ(button->text(), "开始直播");
    EXPECT_EQ(Find<QPushButton>(window.get(), "RecordingButton")->text(), "录制");
    // The buttons change at once, but the state reaches OffAir later, so the platform's log is
    // read after this wait.
    QTRY_COMPARE_WITH_TIMEOUT(window->Live().CurrentState(), LiveSession::State::OffAir, 10000);
    ASSERT_FALSE(PlatformCalls().empty());
    EXPECT_EQ(PlatformCalls().back()["path"], "/api/v1/room/close_live");
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);

    const QStringList files = QDir(QString::fromStdString(folder / "录像")).entryList({"*.mp4"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("维斯克视频_")));
    const std::string file = folder / ("录像/" + files[0].toStdString());
    EXPECT_EQ(finished.toStdString(), file);
    EXPECT_EQ(TopLevelBoxes(file), (std::vector<std::string>{"ftyp", "free", "mdat", "moov"}))
        << "an ordinary MP4 with one index, not fragments";
    json recorded;
    // The probe is repeated until ffprobe can read the file, with 5 s for each try so that one
    // that hangs does not use up the whole wait.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            recorded = Probe(file, 5);
            return recorded.is_object() && recorded.contains("format");
        },
        10000));
    EXPECT_EQ(StreamOf(recorded, "video").value("codec_name", ""), "h264");
    EXPECT_EQ(StreamOf(recorded, "audio").value("codec_name", ""), "aac");
    const double duration = std::stod(recorded["format"].value("duration", "0"));
    // The recording begins a little after the click and ends around the second one, hence a second
    // of leeway.
    EXPECT_NEAR(duration, secondsOnAir, 1.0);
}

TEST_F(BroadcastTest, ReconnectsWhenTheServerComesBack)
{
    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    // SetUp turns the automatic recording on; this test is about the stream alone.
    ConfigurationStore::Instance().EnableAutomaticRecording = false;
    auto window = OpenWindow();
    window->AddFullScreenSource();
    QTest::mouseClick(Find<QPushButton>(window.get(), "StreamingButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->Live().CurrentState(), LiveSession::State::Live, 10000);
    // Kept for later, because the stream has to return under the same key after the server's
    // restart.
    const std::string key = platform.StreamKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.BytesIn(key) > 0; }, 10000));
    const auto *light = Find<HealthLightView>(window.get(), "HealthLight");
    EXPECT_TRUE(QTest::qWaitFor([&] { return light->Light() == HealthLight::Green; }, 5000));
    EXPECT_TRUE(light->isVisible());
    EXPECT_FALSE(light->toolTip().isEmpty());

    server.Stop();
    auto *status = Find<QLabel>(window.get(), "StatusLabel");
    // The message replaces the statistics at the start of the status line. The button checked next
    // still offers to end the broadcast: losing the server does not count as its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith(QStringLiteral("重新连接中")); }, 15000))
        << status->text().toStdString();
    EXPECT_EQ(Find<QPushButton>(window.get(), "StreamingButton")->text(), "关闭直播");
    EXPECT_TRUE(QTest::qWaitFor([&] { return light->Light() == HealthLight::Red; }, 5000));

    // Nothing is clicked from here until the stream is back, so the reconnecting is the program's
    // own doing.
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.BytesIn(key) > 0; }, 30000)) << "the stream resumes by itself";
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith(QStringLiteral("码率:")); }, 5000));
    EXPECT_EQ(window->Live().CurrentState(), LiveSession::State::Live);
    EXPECT_TRUE(QTest::qWaitFor([&] { return light->Light() == HealthLight::Green; }, 5000));
    window->StopBroadcast();
    QTRY_COMPARE_WITH_TIMEOUT(window->Live().CurrentState(), LiveSession::State::OffAir, 10000);
}

// This machine has no render node: the hardware encoder asked for gives way to x264, which the
// broadcast and its recording then use, and the status line says so.
TEST_F(BroadcastTest, AHardwareEncoderThatCannotBeUsedFallsBackToX264AndSaysSo)
{
    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    // Chosen before the window opens, by the name under which the setting is stored.
    ConfigurationStore::Instance().VideoEncoder = "vaapi";
    auto window = OpenWindow();
    window->AddFullScreenSource();
    QTest::mouseClick(Find<QPushButton>(window.get(), "StreamingButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->Live().CurrentState(), LiveSession::State::Live, 10000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.BytesIn(platform.StreamKey()) > 0; }, 10000));
    auto *status = Find<QLabel>(window.get(), "StatusLabel");
    EXPECT_TRUE(status->text().contains(QStringLiteral("已改用软件编码（x264）"))) << status->text().toStdString();
    // obs_get_encoder_by_name hands out a reference that has to be released, which is why it goes
    // into an ObsEncoder and not a bare pointer. Asking libobs itself shows what is really
    // encoding, whatever the status line says.
    const ObsEncoder encoder = ObsEncoder::Adopt(obs_get_encoder_by_name("VeskLive.VideoEncoder"));
    ASSERT_TRUE(encoder);
    EXPECT_STREQ(obs_encoder_get_id(encoder.Get()), "obs_x264");
    window->StopBroadcast();
    QTRY_COMPARE_WITH_TIMEOUT(window->Live().CurrentState(), LiveSession::State::OffAir, 10000);
}

// A hardware encoder of the test's own under the VAAPI encoder's id: it opens, takes a second of
// frames without giving a packet, then fails, as a GPU's encoder does when its driver resets.
void RegisterFailingHardwareEncoder()
{
    // A static initialiser runs once in a process, so running the test repeatedly does not
    // register the same id twice.
    static const bool registered = [] {
        obs_encoder_info info{};
        info.id = VaapiEncoderId;
        info.type = OBS_ENCODER_VIDEO;
        info.codec = "h264";
        info.get_name = [](void *) { return "a hardware encoder that fails while live"; };
        // The encoder's whole state is a count of frames on the heap. It belongs to libobs between
        // create and destroy, which deletes it.
        info.create = [](obs_data_t *, obs_encoder_t *) -> void * { return new int(0); };
        info.destroy = [](void *frames) { delete static_cast<int *>(frames); };
        info.encode = [](void *frames, encoder_frame *, encoder_packet *, bool *received) {
            *received = false;
            // True for frames 1 to 29 and false on the 30th, which libobs takes as an encoding
            // error and stops the output. Setting received to false before that tells it that no
            // packet is ready yet, which is no error.
            return ++*static_cast<int *>(frames) < 30;
        };
        // libobs copies the structure, so it may be a local that ends with this lambda.
        obs_register_encoder(&info);
        return true;
    }();
    (void)registered;
}

// The hardware encoder fails while live: the broadcast connects again at once with x264 and the
// status line's text says why.
TEST_F(BroadcastTest, AHardwareEncoderThatFailsWhileLiveGivesWayToX264AndTheBroadcastGoesOn)
{
    // With a real VAAPI encoder the id is already taken, and libobs refuses a second encoder under
    // the same one.
    if (BroadcastEngine::ProbeHardwareEncoding().encoderRegistered) {
        GTEST_SKIP() << "libobs has a VAAPI encoder of its own here";
    }
    RegisterFailingHardwareEncoder();
    RtmpServer server;
    // The engine is told that a render node and the encoder are there and that nothing has failed,
    // so the machine's lack of a GPU does not rule out the hardware before the test begins.
    BroadcastEngine engine(HardwareEncoding{true, true, false});
    QStringList fellBack;
    int reconnected = 0;
    QObject::connect(&engine, &BroadcastOutputs::VideoEncoderFellBack, [&](const QString &text) { fellBack << text; });
    QObject::connect(&engine, &BroadcastOutputs::StreamingReconnected, [&] { ++reconnected; });
    engine.SetVideoEncoderChoice(VideoEncoderChoice::Hardware);
    engine.ApplyEncoderSettings(1500);
    // What follows the last slash is the stream's key, so the server's bytes are asked for under
    // "hardware" below.
    ASSERT_TRUE(engine.ApplyPushAddress(server.Base() + "/hardware"));
    QString error;
    ASSERT_TRUE(engine.StartStreaming(&error)) << error.toStdString();
    EXPECT_EQ(engine.VideoEncoderId(), VaapiEncoderId) << "the hardware encoder is tried first";

    // The failing encoder gives no packet, so the way on leads through its error and a second
    // connection with x264.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reconnected > 0; }, 20000)) << "connected again after the failure";
    EXPECT_EQ(engine.VideoEncoderId(), X264EncoderId);
    // Comparing the whole list also checks that the message came once and not again with the
    // reconnection.
    EXPECT_EQ(fellBack, QStringList{QStringLiteral("硬件编码器出错，已改用软件编码（x264）")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.BytesIn("hardware") > 0; }, 20000)) << "x264's pictures arrive";
    engine.StopStreaming();
    // Waits for the stopped output to be gone before the engine and the server leave the scope.
    EXPECT_TRUE(engine.WaitUntilRetired(10000));
}

TEST_F(BroadcastTest, ABroadcastThatEndsByItselfKeepsItsRecording)
{
    platform.simulator.SetRtmpBase("rtmp://127.0.0.1:1/live"); // nothing listens there
    auto window = OpenWindow();
    auto *button = Find<QPushButton>(window.get(), "StreamingButton");
    auto *recording = Find<QPushButton>(window.get(), "RecordingButton");
    QTest::mouseClick(button, Qt::LeftButton);
    // The recording starts although the stream cannot connect: the two do not depend on each
    // other.
    QTRY_COMPARE_WITH_TIMEOUT(recording->text(), QString("停止"), 10000);
    // The button returns to its first text without a click, which is how the user sees that the
    // broadcast has ended by itself.
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QString("开始直播"), 15000);
    EXPECT_TRUE(Find<QLabel>(window.get(), "StatusLabel")->text().startsWith(QStringLiteral("直播已中断")))
        << Find<QLabel>(window.get(), "StatusLabel")->text().toStdString();
    QTRY_COMPARE_WITH_TIMEOUT(window->Live().CurrentState(), LiveSession::State::OffAir, 10000);
    EXPECT_EQ(PlatformCalls().back()["path"], "/api/v1/room/close_live");
    EXPECT_FALSE(window->Live().StreamingFigures().has_value()) << "the broadcast's output is gone";

    // The local copy goes on as a recording of its own: the next broadcast does not end it.
    EXPECT_EQ(recording->text(), "停止");
    // This mark ties a recording to its broadcast. It has to be cleared when the broadcast breaks
    // off, or ending the next one would end this recording too.
    EXPECT_FALSE(window->Live().RecordingStartedByBroadcast());
    // The second broadcast meets the same dead address and fails as well, after which
    // StopBroadcast is called on top; neither may touch the recording.
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->Live().CurrentState(), LiveSession::State::OffAir, 15000);
    window->StopBroadcast();
    EXPECT_EQ(recording->text(), "停止");
    EXPECT_TRUE(window->Live().Recording());
    // The recording's own button is what ends it now.
    QTest::mouseClick(recording, Qt::LeftButton);
    EXPECT_EQ(recording->text(), "录制");
}

TEST_F(BroadcastTest, RecordingFolderProblemsAndTwoRecordingsInOneMinute)
{
    auto window = OpenWindow();
    window->AddFullScreenSource();
    auto *button = Find<QPushButton>(window.get(), "RecordingButton");

    // A folder that cannot be made (a file stands in the way): no recording, and a message.
    QFile blocker(QString::fromStdString(folder / "not-a-folder"));
    // An ordinary file where a parent folder is needed makes creating the path below it fail, even
    // for a user with every permission.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ConfigurationStore::Instance().RecordingPath = folder / "not-a-folder/录像";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "录制");
    EXPECT_TRUE(Find<QLabel>(window.get(), "StatusLabel")->text().startsWith(QStringLiteral("录制失败")));

    // A missing folder is made; two recordings in the same minute leave two files.
    ConfigurationStore::Instance().RecordingPath = folder / "new/录像";
    // Each round lasts a little over 1.5 s, so both normally fall into one minute and the second
    // file needs a count in its name. Should the minute change in between, the names differ anyway
    // and there are still two files.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(button->text(), "停止") << Find<QLabel>(window.get(), "StatusLabel")->text().toStdString();
        QTest::qWait(1500);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(button->text(), "录制");
        // The next recording waits until this one is saved.
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 20000));
    }
    const QDir recordings(QString::fromStdString(folder / "new/录像"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return recordings.entryList({"*.mp4"}, QDir::Files).size() == 2; }, 10000))
        << recordings.entryList().join(", ").toStdString();
    // The status line says where the last one went, and a click on it opens the folder.
    const auto *status = Find<StatusLine>(window.get(), "StatusLabel");
    EXPECT_TRUE(status->FullText().startsWith(QStringLiteral("录像已保存："))) << status->FullText().toStdString();
    // QDir::Time puts the newest file first, so this is the second recording, the one the message
    // has to name.
    EXPECT_TRUE(status->FullText().contains(recordings.entryList({"*.mp4"}, QDir::Files, QDir::Time).first()));
    EXPECT_TRUE(status->Clickable());
}

// libobs hands the file's path to its muxer helper through a shell: no folder name may change where
// the file goes or run anything.
TEST_F(BroadcastTest, RecordingsGoIntoAnyFolderAndRunNothing)
{
    // The links' private folders go into a temporary folder of the test's own, which no other
    // program shares.
    const std::string temporary = folder / "tmp";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(temporary)));
    // Remembered apart from the value, because a variable that was not set must be removed again
    // and not left behind empty.
    const bool hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray previousTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(temporary));
    // A shared_ptr used for its deleter, which runs even for a null pointer: TMPDIR is put back
    // when the test ends, also when an ASSERT leaves it early. It is declared before the window
    // and so runs after the window is gone.
    const std::shared_ptr<void> restoreTemporary(
        nullptr, [&](void *) { hadTemporary ? qputenv("TMPDIR", previousTemporary) : qunsetenv("TMPDIR"); });
    auto window = OpenWindow();
    window->AddFullScreenSource();
    auto *button = Find<QPushButton>(window.get(), "RecordingButton");
    // Each name holds something a shell treats specially: quotes, a variable, both forms of
    // command substitution, a backslash, and blanks. Were it expanded, the file would land
    // elsewhere or a file named "pwned" would appear.
    const std::string names[] = {"a \"b\" c",           "rec $HOME x", "rec $(touch pwned) y",
                                 "rec `touch pwned` z", "back\\slash", "录像 文件夹"};
    for (const std::string &name : names) {
        const QDir recordings(QString::fromStdString(folder / name));
        ConfigurationStore::Instance().RecordingPath = recordings.path().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(button->text(), "停止")
            << name << ": " << Find<QLabel>(window.get(), "StatusLabel")->text().toStdString();
        // Looks again at every call, as the file appears some time after the click. Each name has
        // a folder of its own, so the first entry is this round's recording.
        const auto file = [&] {
            const QStringList files = recordings.entryList({"*.mp4"}, QDir::Files);
            return files.isEmpty() ? QString() : recordings.filePath(files.first());
        };
        // Some size is awaited besides the name, so that the muxer has written pictures before the
        // recording is ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !file().isEmpty() && QFileInfo(file()).size() > 30000; }, 20000))
            << name;
        QString saved;
        QObject::connect(&window->Live(), &LiveSession::RecordingFinished, window.get(),
                         [&](const QString &path) { saved = path; });
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !saved.isEmpty(); }, 20000)) << name;
        // The reported path has to be the one in the folder the user chose, not one that leads
        // through a temporary link.
        EXPECT_EQ(saved, file()) << name;
        const json probe = Probe(file().toStdString());
        EXPECT_EQ(StreamOf(probe, "video").value("codec_name", ""), "h264") << name;
    }
    // A command run from the name would act in some current folder, so the likely ones are
    // searched: the working folder, the test's own and the home folder. The last check looks for
    // the folder that an expanded $HOME would have named.
    EXPECT_FALSE(QFileInfo::exists("pwned")) << "nothing ran in the working folder";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder / "pwned")));
    EXPECT_FALSE(QFileInfo::exists(QDir::home().filePath("pwned")));
    EXPECT_FALSE(QFileInfo::exists(QDir::home().filePath("../rec " + QDir::homePath() + " x")));
    // Checked while the window is still open: the links go with each recording and do not wait for
    // the program's end.
    EXPECT_TRUE(QDir(QString::fromStdString(temporary)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << "the links are removed";
}

TEST_F(BroadcastTest, ARecordingThatFailsWhileEndingStillSaysSo)
{
    auto window = OpenWindow();
    auto *button = Find<QPushButton>(window.get(), "RecordingButton");
    const QDir recordings(QString::fromStdString(folder / "录像"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The file has to exist before the recording is ended; otherwise the test would remove a
    // folder in which nothing was being written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recordings.entryList({"*.mp4"}, QDir::Files).isEmpty(); }, 10000));
    QTest::qWait(1000);

    // The folder goes while the muxer writes the file's end.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "录制");
    // Removed right after the click, with no event handled in between, so the ending is still
    // under way. The removal works on a copy because recordings is constant.
    ASSERT_TRUE(QDir(recordings).removeRecursively());
    auto *status = Find<QLabel>(window.get(), "StatusLabel");
    // The recording is already shown as ended by then, yet the failure still has to reach the
    // status line, with the missing folder as its reason.
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("录制已中断：录制文件夹已不存在"), 10000);
}

TEST_F(BroadcastTest, ScenesWatermarkAndTheKindTable)
{
    // Set before the window opens, so that the scenes have their watermark before the first source
    // is added.
    ConfigurationStore::Instance().EnableWatermark = true;
    ConfigurationStore::Instance().WatermarkPosition = 2;
    auto window = OpenWindow();
    SceneModel &scenes = window->Scenes();

    // Every row of the kind table names a source kind libobs knows here.
    for (const SourceKindInfo &info : SourceKindTable()) {
        // libobs returns null for an id that no loaded module has registered, so this finds a
        // misspelt id or a missing plugin.
        EXPECT_NE(obs_source_get_display_name(info.sourceId), nullptr) << info.sourceId;
    }

    // The watermark took "截屏 1" of scene 1, so the first region capture there is number 2.
    window->AddScreenRegionSource(CaptureRegion{10, 20, 300, 200});
    auto *list = Find<QListWidget>(window.get(), "SceneItemListWidget");
    EXPECT_EQ(RowNames(list), std::vector<std::string>{"截屏 2"}) << "the watermark is not listed";
    const ObsSource region = AnySourceNamed("截屏 2");
    ASSERT_TRUE(region);
    EXPECT_EQ(SourceKindOf(region.Get()), SourceKind::ScreenRegion);

    // The watermark sits bottom right at 720p, locked, in all three scenes, and stays on top.
    for (int index = 0; index < SceneModel::SceneCount; ++index) {
        // libobs goes through a scene's items from the bottom to the top, so the last one stored
        // is the topmost. The callback is a plain C function without captures and passes its
        // result through param.
        obs_sceneitem_t *top = nullptr;
        obs_scene_enum_items(
            scenes.Scene(index),
            [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
                *static_cast<obs_sceneitem_t **>(param) = item;
                // Returning true goes on to the next item; false would stop at the lowest one.
                return true;
            },
            &top);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(SceneModel::IsWatermark(obs_sceneitem_get_source(top)));
        EXPECT_TRUE(obs_sceneitem_locked(top));
        vec2 position;
        obs_sceneitem_get_pos(top, &position);
        // On the preset's canvas of 1280 × 720 this puts the watermark at x = 1144 and y = 656.
        EXPECT_FLOAT_EQ(position.x, 1280 - 104 - 32);
        EXPECT_FLOAT_EQ(position.y, 720 - 32 - 32);
    }

    // Switching scenes changes the programme; names count per scene.
    Find<QTabWidget>(window.get(), "SceneTabWidget")->setCurrentIndex(1);
    EXPECT_EQ(scenes.CurrentIndex(), 1);
    // The programme is a transition, so what counts is the scene it leads to, not the transition
    // itself.
    EXPECT_EQ(scenes.Programme().Target().Get(), obs_scene_get_source(scenes.Scene(1)))
        << "on air once the transition has arrived";
    // Scene 2 holds nothing but its watermark, which the list leaves out.
    EXPECT_EQ(list->count(), 0);
    window->AddFullScreenSource();
    // Number 1 again: names are counted within a scene, not over the whole program.
    EXPECT_EQ(RowNames(list), std::vector<std::string>{"全屏 1"});

    ConfigurationStore::Instance().EnableWatermark = false;
    // Changing the setting does not touch the scenes; this call carries it into all three.
    window->ApplyWatermark();
    for (int index = 0; index < SceneModel::SceneCount; ++index) {
        bool found = false;
        obs_scene_enum_items(
            scenes.Scene(index),
            [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
                *static_cast<bool *>(param) |= SceneModel::IsWatermark(obs_sceneitem_get_source(item));
                return true;
            },
            &found);
        EXPECT_FALSE(found) << "scene " << index;
    }
}

TEST_F(BroadcastTest, TheStreamingHotkeyStartsAndEndsTheBroadcast)
{
    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    ConfigurationStore::Instance().EnableAutomaticRecording = false;
    // Switched on against SetUp, for the question that the second F9 has to bring up.
    ConfigurationStore::Instance().EnableStopStreamingNotice = true;
    auto window = OpenWindow();
    window->AddFullScreenSource();
    // With the focus on another window, an ordinary shortcut of the main window would not see the
    // key, so what follows shows that the hotkey is global.
    QWidget other; // another program has the focus
    other.show();
    other.activateWindow();
    auto *button = Find<QPushButton>(window.get(), "StreamingButton");

    // F9 is in force without the test having set it. xdotool sends the key through the display, as
    // a real keyboard's press would come.
    ASSERT_EQ(std::system("xdotool key F9"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->text() == "关闭直播"; }, 10000));
    QTRY_COMPARE_WITH_TIMEOUT(window->Live().CurrentState(), LiveSession::State::Live, 10000);
    const std::string key = platform.StreamKey();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.BytesIn(key) > 0; }, 10000)) << "the server receives the stream";

    // With the notice on, F9 asks first; cancelling keeps the broadcast.
    QString asked;
    // Set up before the key is pressed, because a modal window runs its own event loop and has to
    // be answered from inside it.
    const auto answer = WhenModalShown([&](QWidget *modal) {
        asked = modal->findChild<QLabel *>("DescriptionTitleLabel")->text();
        QTest::mouseClick(modal->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    });
    ASSERT_EQ(std::system("xdotool key F9"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 5000));
    EXPECT_EQ(asked, "是否确定关闭直播？");
    EXPECT_EQ(button->text(), "关闭直播");

    // The hotkey moves to F3 in the settings; the preset cannot change while live.
    bool presetLocked = false;
    const auto settingsAnswer = WhenModalShown([&](QWidget *frame) {
        auto *settings = frame->findChild<QWidget *>("VeskLiveSettingsWindow");
        // Read while the settings are open and the broadcast is live, and checked after they have
        // closed, so a failure does not leave the modal window standing.
        presetLocked = !settings->findChild<QComboBox *>("StreamQualityComboBox")->isEnabled();
        settings->findChild<QKeySequenceEdit *>("StreamingHotkeySequenceEdit")
            ->setKeySequence(QKeySequence(Qt::Key_F3));
        // With the notice off, a hotkey ends the broadcast without asking. That makes the checks
        // below decisive: F9, if it still acted, would change the button instead of opening a
        // question.
        settings->findChild<QCheckBox *>("EnableStopStreamingNoticeWindowCheckBox")->setChecked(false);
        QTest::mouseClick(settings->findChild<QPushButton *>("OkButton"), Qt::LeftButton);
    });
    QTest::mouseClick(Find<QPushButton>(window.get(), "LiveSettingsButton"), Qt::LeftButton);
    EXPECT_TRUE(presetLocked);
    EXPECT_EQ(ConfigurationStore::Instance().StreamingHotkey, "F3");
    // The settings brought the focus back to the program; the other window takes it again before
    // the next keys.
    other.activateWindow();
    // F9 would act before a key pressed after it: the display delivers the presses in order.
    platform::GlobalHotkey later;
    bool laterActivated = false;
    QObject::connect(&later, &platform::GlobalHotkey::activated, [&] { laterActivated = true; });
    ASSERT_TRUE(later.setShortcut(QKeySequence(Qt::Key_F4), true));
    // Once F4 has been seen, F9 has had its turn, so the unchanged button proves something without
    // a fixed waiting time.
    ASSERT_EQ(std::system("xdotool key F9 F4"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterActivated; }, 5000));
    EXPECT_EQ(button->text(), "关闭直播") << "F9 no longer acts";
    EXPECT_EQ(window->Live().CurrentState(), LiveSession::State::Live);
    // The new key ends the broadcast at once, which shows both that it is registered and that the
    // notice is off.
    ASSERT_EQ(std::system("xdotool key F3"), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->text() == "开始直播"; }, 5000));
}

// The tests that minimise and activate windows need a window manager, since without one nobody
// would answer those requests.
VESK_OBS_TEST_MAIN_WITH_WINDOW_MANAGER()
