// 竖屏 live for real: the main window turned upright with one click, live to the local RTMP server,
// what arrived probed with ffprobe and read back frame by frame with ffmpeg.
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "RtmpServer.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "media/MediaPipeline.h"
#include "preview/VeskLiveStreamingPresenterWindow.h"
#include "scenes/PreviewOverlay.h"
#include "scenes/SceneModel.h"
#include "ui/VeskLiveMainWindow.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <array>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Raw RGB bytes as an image.
QImage RgbImage(const std::string &raw, int width, int height)
{
    return QImage(reinterpret_cast<const uchar *>(raw.data()), width, height, qsizetype{width} * 3,
                  QImage::Format_RGB888)
        .copy();
}

// One frame of what reached the server, scaled to 9 × 16 (a cell is 80 canvas pixels).
QImage ReceivedFrame(const std::string &url)
{
    constexpr int Width = 9;
    constexpr int Height = 16;
    const std::string raw = RtmpServer::Capture("timeout 20 ffmpeg -v error -i '" + url +
                                                "' -frames:v 1 -vf scale=9:16:flags=area -f rawvideo -pix_fmt rgb24 -");
    if (raw.size() != size_t{Width} * Height * 3) {
        return {};
    }
    return RgbImage(raw, Width, Height);
}

bool Reddish(QColor colour)
{
    return colour.red() > 160 && colour.green() < 80 && colour.blue() < 80;
}

bool Dark(QColor colour)
{
    return colour.red() < 40 && colour.green() < 40 && colour.blue() < 40;
}

std::array<float, 3> PlaceOf(obs_sceneitem_t *item)
{
    vec2 position{}, scale{};
    obs_sceneitem_get_pos(item, &position);
    obs_sceneitem_get_scale(item, &scale);
    return {position.x, position.y, scale.x};
}

// How many pixels of the preview (of its lower half) are of a colour.
int PixelsOf(QWidget *preview, const std::function<bool(QRgb)> &wanted, bool lowerHalf = false)
{
    const QImage shot = preview->grab().toImage();
    int count = 0;
    for (int y = lowerHalf ? shot.height() / 2 : 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            count += wanted(shot.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

int GuidePixels(QWidget *preview)
{
    return PixelsOf(preview, [](QRgb pixel) { return (pixel & 0xFFFFFF) == OverlayPhoneGuideRgb; });
}

class PortraitShowTest : public ::testing::Test {
protected:
    PortraitShowTest() : platform({"live-token"}) {}

    void SetUp() override
    {
        ASSERT_TRUE(platform.started);
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        ConfigurationStore &store = ConfigurationStore::Instance();
        store.Token = "live-token";
        store.StreamingConfigurationIndex = 2; // 高清: 1280 × 720, upright 720 × 1280, 1500 kbit/s
        store.EnableStopStreamingNotice = false;
        store.EnableAutomaticRecording = false;
        store.RecordingPath = folder / "录像";
    }

    TemporaryFolder folder;
    SimulatedPlatform platform;
};

} // namespace

// A red square in the top-right corner of the landscape canvas; 竖屏 clicked, moved to the
// upright canvas's bottom-left corner: the server receives 720 × 1280 with red at the bottom left
// and none at the top right. Laid down and stood up again, the square is exactly where it was
// left each way, and the preview marks where a phone's player covers the picture.
TEST_F(PortraitShowTest, APortraitShowStreamsTheUprightArrangementAndEachOrientationKeepsItsOwn)
{
    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    auto window = ShowMainWindow(platform);
    ASSERT_TRUE(WaitForSignIn(*window));
    const ObsData settings(obs_data_create());
    obs_data_set_int(settings.Get(), "width", 240);
    obs_data_set_int(settings.Get(), "height", 240);
    obs_data_set_int(settings.Get(), "color", 0xFF2020E0); // ABGR: red
    const ObsSource red = ObsSource::Adopt(obs_source_create_private("color_source_v3", "red", settings.Get()));
    const ObsSceneItem square = window->Scenes().AddToCurrentScene(red.Get());
    const vec2 topRight{{{1040, 0}}};
    obs_sceneitem_set_pos(square.Get(), &topRight);

    auto *turn = window->findChild<QPushButton *>("OrientationButton");
    auto *guides = window->findChild<QPushButton *>("PhoneGuidesButton");
    ASSERT_NE(turn, nullptr);
    ASSERT_NE(guides, nullptr);
    EXPECT_FALSE(guides->isVisible()) << "landscape: no phone to cover it";
    QTest::mouseClick(turn, Qt::LeftButton);
    obs_video_info video{};
    ASSERT_TRUE(obs_get_video_info(&video));
    ASSERT_EQ(video.base_width, 720u);
    ASSERT_EQ(video.base_height, 1280u);
    EXPECT_TRUE(turn->isChecked());
    EXPECT_TRUE(ConfigurationStore::Instance().PortraitCanvas) << "stored";
    const vec2 bottomLeft{{{0, 1040}}};
    const vec2 fullSize{{{1, 1}}};
    obs_sceneitem_set_pos(square.Get(), &bottomLeft);
    obs_sceneitem_set_scale(square.Get(), &fullSize);

    auto *preview = window->findChild<VeskLiveStreamingPresenterWindow *>("StreamingPresenter");
    ASSERT_TRUE(guides->isVisible() && guides->isChecked()) << "upright: the guides are on unless turned off";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return GuidePixels(preview) > 100 &&
                   PixelsOf(
                       preview, [](QRgb pixel) { return Reddish(QColor(pixel)); }, true) > 100;
        },
        5000))
        << "the guides are drawn, and the square at its new place";
    if (const char *folderForShots = std::getenv("VESK_SCREENSHOTS")) {
        window->grab().save(QString::fromUtf8(folderForShots) + "/main-window-portrait-guides.png");
    }
    QTest::mouseClick(guides, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return GuidePixels(preview) == 0; }, 5000)) << "switched off";
    QTest::mouseClick(guides, Qt::LeftButton);

    window->Live().StartBroadcast();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::Live; }, 20000));
    const std::string address = server.Base() + "/" + platform.StreamKey();
    const json probe = json::parse(RtmpServer::Capture("timeout 20 ffprobe -v error -select_streams v -show_entries "
                                                       "stream=width,height -of json '" +
                                                       address + "'"),
                                   nullptr, false);
    ASSERT_TRUE(probe.contains("streams") && !probe["streams"].empty()) << probe.dump();
    EXPECT_EQ(probe["streams"][0].value("width", 0), 720);
    EXPECT_EQ(probe["streams"][0].value("height", 0), 1280);
    const QImage frame = ReceivedFrame(address);
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(Reddish(frame.pixelColor(1, 14))) << "bottom left: " << frame.pixelColor(1, 14).name().toStdString();
    EXPECT_TRUE(Dark(frame.pixelColor(7, 1))) << "top right: " << frame.pixelColor(7, 1).name().toStdString();

    // Live, the canvas stays as it is and says so.
    QTest::mouseClick(turn, Qt::LeftButton);
    EXPECT_TRUE(turn->isChecked());
    ASSERT_TRUE(obs_get_video_info(&video));
    EXPECT_EQ(video.base_width, 720u);
    window->StopBroadcast();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::OffAir; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AnyOutputActive(); }, 20000));

    QTest::mouseClick(turn, Qt::LeftButton);
    ASSERT_TRUE(obs_get_video_info(&video));
    EXPECT_EQ(video.base_width, 1280u);
    EXPECT_EQ(PlaceOf(square.Get()), (std::array<float, 3>{1040, 0, 1})) << "landscape, as left";
    QTest::mouseClick(turn, Qt::LeftButton);
    EXPECT_EQ(PlaceOf(square.Get()), (std::array<float, 3>{0, 1040, 1})) << "upright, as left";
    QTest::mouseClick(turn, Qt::LeftButton); // the next tests start in landscape
}

namespace {

// One frame of a file (at a time from its start, or from its end when negative), 9 × 16 or
// 16 × 9 as the file stands.
QImage FileFrame(const std::string &file, double at, int width, int height)
{
    const std::string seek = at < 0 ? "-sseof " + std::to_string(at) : "-ss " + std::to_string(at);
    const std::string raw = RtmpServer::Capture("ffmpeg -v error " + seek + " -i '" + file +
                                                "' -frames:v 1 -vf scale=" + std::to_string(width) + ":" +
                                                std::to_string(height) + ":flags=area -f rawvideo -pix_fmt rgb24 -");
    if (raw.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        return {};
    }
    return RgbImage(raw, width, height);
}

// The last whole frame of a recording still being written (its fragments so far), decoded from
// the start: a fragment in progress has no index to seek by.
QImage LastWrittenFrame(const std::string &file, int width, int height)
{
    const std::string raw =
        RtmpServer::Capture("ffmpeg -v quiet -i '" + file + "' -vf scale=" + std::to_string(width) + ":" +
                            std::to_string(height) + ":flags=area -f rawvideo -pix_fmt rgb24 -");
    const size_t frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    if (raw.size() < frameBytes || raw.size() % frameBytes != 0) {
        return {};
    }
    return RgbImage(raw.substr(raw.size() - frameBytes), width, height);
}

json ProbeSize(const std::string &target)
{
    const json probe = json::parse(RtmpServer::Capture("timeout 20 ffprobe -v error -select_streams v -show_entries "
                                                       "stream=width,height -of json '" +
                                                       target + "'"),
                                   nullptr, false);
    return probe.contains("streams") && !probe["streams"].empty() ? probe["streams"][0] : json{};
}

bool Greenish(QColor colour)
{
    return colour.green() > 160 && colour.red() < 80 && colour.blue() < 80;
}

bool Bluish(QColor colour)
{
    return colour.blue() > 160 && colour.red() < 80 && colour.green() < 80;
}

} // namespace

// 横竖同播 on a landscape show: a red square top right in landscape and, arranged upright, at the
// bottom left; scene 2 is all green. Live, the server gets the landscape picture, and the second
// MP4 beside the recording the upright one with the same scenes in their upright places; a scene
// switch shows in both, and so does an item added on air.
TEST_F(PortraitShowTest, BothShapesAtOnceTheServerGetsTheMainOneAndTheSecondFileTheOther)
{
    ConfigurationStore::Instance().EnableDualOrientation = true;
    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    auto window = ShowMainWindow(platform);
    ASSERT_TRUE(WaitForSignIn(*window));
    SceneModel &scenes = window->Scenes();
    const auto colour = [](uint32_t abgr, int width, int height) {
        const ObsData settings(obs_data_create());
        obs_data_set_int(settings.Get(), "width", width);
        obs_data_set_int(settings.Get(), "height", height);
        obs_data_set_int(settings.Get(), "color", abgr);
        return ObsSource::Adopt(obs_source_create_private("color_source_v3", "colour", settings.Get()));
    };
    const ObsSource red = colour(0xFF2020E0, 240, 240);
    const ObsSceneItem square = scenes.AddToCurrentScene(red.Get());
    const vec2 topRight{{{1040, 0}}};
    obs_sceneitem_set_pos(square.Get(), &topRight);
    auto *turn = window->findChild<QPushButton *>("OrientationButton");
    QTest::mouseClick(turn, Qt::LeftButton); // arranged upright: bottom left, full size
    const vec2 bottomLeft{{{0, 1040}}};
    const vec2 fullSize{{{1, 1}}};
    obs_sceneitem_set_pos(square.Get(), &bottomLeft);
    obs_sceneitem_set_scale(square.Get(), &fullSize);
    QTest::mouseClick(turn, Qt::LeftButton);
    obs_video_info video{};
    ASSERT_TRUE(obs_get_video_info(&video));
    ASSERT_EQ(video.base_width, 1280u) << "the show is landscape";
    auto *tabs = window->findChild<QTabWidget *>("SceneTabWidget");
    tabs->setCurrentIndex(1);
    const ObsSource green = colour(0xFF20E020, 1280, 720);
    scenes.AddToCurrentScene(green.Get());
    tabs->setCurrentIndex(0);

    window->Live().StartBroadcast();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::Live; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().RecordingSecondShape(); }, 10000))
        << "横竖同播 records beside the show";
    auto *secondClock = window->findChild<QLabel *>("SecondShapeRecordingLabel");
    ASSERT_NE(secondClock, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return secondClock->isVisible(); }, 5000));
    EXPECT_EQ(secondClock->text(), QStringLiteral("+竖屏"));
    const std::string address = server.Base() + "/" + platform.StreamKey();
    EXPECT_EQ(ProbeSize(address).value("width", 0), 1280);
    const QImage live = ReceivedFrame(address); // 9 × 16 of a 16:9 picture: only the colours matter
    ASSERT_FALSE(live.isNull());
    EXPECT_TRUE(Reddish(live.pixelColor(8, 1))) << "top right at the server";
    EXPECT_TRUE(Dark(live.pixelColor(0, 15))) << "bottom left at the server";
    // Seconds of scene 1, then scene 2.
    const std::string folder = ConfigurationStore::Instance().RecordingPath;
    const auto secondFile = [&] {
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().find("_竖屏") != std::string::npos) {
                return entry.path().string();
            }
        }
        return std::string();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::error_code missing;
            const uintmax_t size = std::filesystem::file_size(secondFile(), missing);
            return !missing && size > 200000;
        },
        20000));
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage now = ReceivedFrame(address);
            return !now.isNull() && Greenish(now.pixelColor(4, 8));
        },
        20000))
        << "scene 2 at the server";
    // An item added to the scene on air reaches the second picture too (its twin laid anew).
    const ObsSource blue = colour(0xFFE02020, 240, 240);
    scenes.AddToCurrentScene(blue.Get());
    // Its growth alone says nothing: the fragment written next may hold only frames from before.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage now = LastWrittenFrame(secondFile(), 9, 16);
            return !now.isNull() && Bluish(now.pixelColor(0, 6));
        },
        30000))
        << "the item added on air in the second file as it is written";
    window->StopBroadcast();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::OffAir; }, 20000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !window->Live().Recording() && !window->Live().SavingRecording(); }, 30000));

    const std::string second = secondFile();
    EXPECT_NE(second.find("维斯克视频_"), std::string::npos) << second;
    const json size = ProbeSize(second);
    EXPECT_EQ(size.value("width", 0), 720) << second;
    EXPECT_EQ(size.value("height", 0), 1280);
    const QImage first = FileFrame(second, 0.5, 9, 16);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(Reddish(first.pixelColor(1, 14)))
        << "upright: bottom left, " << first.pixelColor(1, 14).name().toStdString();
    EXPECT_TRUE(Dark(first.pixelColor(7, 1))) << "upright: nothing top right";
    // Scene 2's green fills the landscape picture: upright it crosses the middle, fitted.
    const QImage last = FileFrame(second, -0.5, 9, 16);
    ASSERT_FALSE(last.isNull());
    EXPECT_TRUE(Greenish(last.pixelColor(4, 8)))
        << "the switch in the second file, " << last.pixelColor(4, 8).name().toStdString();
    EXPECT_TRUE(Dark(last.pixelColor(4, 1))) << "above the fitted band";
    EXPECT_TRUE(Bluish(last.pixelColor(0, 6)))
        << "the item added on air, fitted: " << last.pixelColor(0, 6).name().toStdString();
    ConfigurationStore::Instance().EnableDualOrientation = false;
}

VESK_OBS_TEST_MAIN()
