// Scene changes on air through the programme's transition: the main window live to the local RTMP
// server, the frames the server hands a player read back with ffmpeg.
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "RtmpServer.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "config/Preferences.h"
#include "platform/RecordingProbe.h"
#include "scenes/SceneTransition.h"
#include "support/ChildProcess.h"
#include "ui/VeskLiveMainWindow.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t Black = 0xFF000000;
constexpr uint32_t White = 0xFFFFFFFF;
constexpr uint32_t Grey = 0xFF808080;

// Each frame's mean grey level, as the server hands the stream to a player, for as long as it
// lives.
class ServerFrames {
public:
    ServerFrames(const std::string &address, std::string path)
        : path(std::move(path)),
          reader({"/usr/bin/ffmpeg", "-v", "error", "-i", address, "-vf", "scale=1:1:flags=area,format=gray",
                  "-flush_packets", "1", "-f", "rawvideo", "-y", this->path})
    {
    }
    size_t Count() const { return platform::FileSize(path).value_or(0); }
    // Waits until the server has handed over more frames than now.
    bool WaitForMore(size_t frames) const
    {
        const size_t wanted = Count() + frames;
        return QTest::qWaitFor([&] { return Count() >= wanted; }, 30000);
    }
    std::vector<int> Levels() const
    {
        std::ifstream file(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::vector<int> levels;
        for (const char level : bytes) {
            levels.push_back(static_cast<unsigned char>(level));
        }
        return levels;
    }

private:
    std::string path;
    ChildProcess reader;
};

// A picture of one colour, the canvas's height, for a scene.
ObsSource Colour(uint32_t rgba, int width)
{
    const ObsData settings(obs_data_create());
    obs_data_set_int(settings.Get(), "width", width);
    obs_data_set_int(settings.Get(), "height", 720);
    obs_data_set_int(settings.Get(), "color", rgba);
    return ObsSource::Adopt(obs_source_create_private("color_source_v3", "colour", settings.Get()));
}

class SceneTransitionTest : public ::testing::Test {
protected:
    SceneTransitionTest() : platform({"live-token"}) {}

    void SetUp() override
    {
        ASSERT_TRUE(platform.started);
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        ConfigurationStore &store = ConfigurationStore::Instance();
        store.Token = "live-token";
        store.StreamingConfigurationIndex = 3; // 流畅: 1280 × 720 at 25 fps
        store.EnableStopStreamingNotice = false;
        store.EnableAutomaticRecording = false;
        store.RecordingPath = folder / "录像";
    }

    static void UseTransition(const char *kind, int milliseconds)
    {
        PreferenceValues values = Preferences::Instance().Values();
        values.SceneTransition = kind;
        values.TransitionDurationMs = milliseconds;
        Preferences::Instance().Change(values);
    }

    TemporaryFolder folder;
    SimulatedPlatform platform;
};

std::string Describe(const std::vector<int> &levels)
{
    std::string text;
    for (const int level : levels) {
        text += std::to_string(level) + " ";
    }
    return text;
}

} // namespace

// Black, white and grey scenes: a fade from black to white shows frames between the two at the
// server, a cut back to black none, and a change asked for during a fade ends on its own scene.
TEST_F(SceneTransitionTest, AFadeBlendsACutDoesNotAndAChangeDuringAFadeEndsOnItsScene)
{
    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    UseTransition("cut", 300);
    auto window = ShowMainWindow(platform);
    ASSERT_TRUE(WaitForSignIn(*window));
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("SceneTabWidget"));
    SceneModel &scenes = window->Scenes();
    std::vector<ObsSource> colours;
    for (const uint32_t colour : {Black, White, Grey}) {
        tabs->setCurrentIndex(static_cast<int>(colours.size()));
        colours.push_back(Colour(colour, 1280));
        scenes.AddToCurrentScene(colours.back().Get());
    }
    tabs->setCurrentIndex(0);

    window->Live().StartBroadcast();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::Live; }, 20000));
    const ServerFrames frames(server.Base() + "/" + platform.StreamKey(), folder / "frames.gray");
    ASSERT_TRUE(frames.WaitForMore(25)) << "the server hands out the stream";

    UseTransition("fade", 1000);
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(frames.WaitForMore(75));
    UseTransition("cut", 300);
    tabs->setCurrentIndex(0);
    ASSERT_TRUE(frames.WaitForMore(50));

    // Black to white, and half-way there, grey.
    UseTransition("fade", 1000);
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scenes.Programme().Progress() > 0.3f; }, 5000));
    ASSERT_TRUE(scenes.Programme().Moving());
    tabs->setCurrentIndex(2);
    EXPECT_EQ(scenes.Programme().Target().Get(), obs_scene_get_source(scenes.Scene(2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scenes.Programme().Moving(); }, 5000)) << "no stuck source";
    EXPECT_EQ(scenes.Programme().Target().Get(), obs_scene_get_source(scenes.Scene(2)));
    // The server hands on grey and nothing else.
    const auto grey = [&] {
        const std::vector<int> now = frames.Levels();
        return now.size() > 25 &&
               std::all_of(now.end() - 25, now.end(), [](int level) { return std::abs(level - 128) < 20; });
    };
    EXPECT_TRUE(QTest::qWaitFor(grey, 15000)) << Describe(frames.Levels());

    const std::vector<int> levels = frames.Levels();
    const auto isBlack = [](int level) { return level < 40; };
    const auto isWhite = [](int level) { return level > 215; };
    // The fade: the frames between the first black run and the first white one.
    const auto firstWhite = std::find_if(levels.begin(), levels.end(), isWhite);
    ASSERT_NE(firstWhite, levels.end()) << Describe(levels);
    const auto lastBlack = std::find_if(std::make_reverse_iterator(firstWhite), levels.rend(), isBlack);
    ASSERT_NE(lastBlack, levels.rend()) << Describe(levels);
    const long blended = std::distance(lastBlack.base(), firstWhite);
    EXPECT_GE(blended, 10) << "a second's fade at 25 fps: " << Describe(levels);
    // The cut: from white straight to black.
    const auto backToBlack = std::find_if(firstWhite, levels.end(), isBlack);
    ASSERT_NE(backToBlack, levels.end()) << Describe(levels);
    EXPECT_TRUE(isWhite(*(backToBlack - 1))) << "no frame between: " << Describe(levels);
    std::printf("fade: %ld frames between black and white\n", blended);
}

// 导播模式: a scene prepared (an item added and moved) never reaches the server until 切换, and after
// it does; leaving the mode leaves the programme on air as it is.
TEST_F(SceneTransitionTest, InStudioModeAPreparedSceneGoesOnAirOnlyWithTake)
{
    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    UseTransition("cut", 300);
    auto window = ShowMainWindow(platform);
    ASSERT_TRUE(WaitForSignIn(*window));
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("SceneTabWidget"));
    auto *mode = window->findChild<QPushButton *>(QStringLiteral("StudioModeButton"));
    auto *take = window->findChild<QPushButton *>(QStringLiteral("TakeButton"));
    auto *programmePicture = window->findChild<QWidget *>(QStringLiteral("ProgrammePresenter"));
    ASSERT_TRUE(mode != nullptr && take != nullptr && programmePicture != nullptr);
    SceneModel &scenes = window->Scenes();
    const ObsSource black = Colour(Black, 1280);
    scenes.AddToCurrentScene(black.Get());
    window->Live().StartBroadcast();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::Live; }, 20000));
    const ServerFrames frames(server.Base() + "/" + platform.StreamKey(), folder / "frames.gray");
    ASSERT_TRUE(frames.WaitForMore(25)) << "the server hands out the stream";
    EXPECT_FALSE(programmePicture->isVisible());
    EXPECT_FALSE(take->isEnabled());

    QTest::mouseClick(mode, Qt::LeftButton);
    ASSERT_TRUE(scenes.StudioMode());
    EXPECT_TRUE(programmePicture->isVisible());
    EXPECT_TRUE(take->isEnabled());
    tabs->setCurrentIndex(1);
    EXPECT_EQ(scenes.CurrentIndex(), 1);
    EXPECT_EQ(scenes.ProgrammeIndex(), 0);
    // Prepared: a white picture, half as wide, moved to the left.
    const ObsSource white = Colour(White, 640);
    const ObsSceneItem item = scenes.AddToCurrentScene(white.Get());
    const vec2 place{{{0, 0}}};
    obs_sceneitem_set_pos(item.Get(), &place);
    const vec2 scale{{{2, 1}}};
    obs_sceneitem_set_scale(item.Get(), &scale);
    const size_t prepared = frames.Count();
    // The preview shows the prepared scene, the programme's picture what is on air.
    auto *preview = window->findChild<QWidget *>(QStringLiteral("StreamingPresenter"));
    const auto middleGrey = [](QWidget *widget) {
        const QImage shot = widget->grab().toImage();
        return qGray(shot.pixel(shot.width() / 2, shot.height() / 2));
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return middleGrey(preview) > 215; }, 10000)) << middleGrey(preview);
    EXPECT_TRUE(QTest::qWaitFor([&] { return middleGrey(programmePicture) < 40; }, 10000))
        << middleGrey(programmePicture);
    ASSERT_TRUE(frames.WaitForMore(75));
    const std::vector<int> before = frames.Levels();
    EXPECT_TRUE(
        std::all_of(before.begin() + static_cast<long>(prepared), before.end(), [](int level) { return level < 40; }))
        << "nothing of the prepared scene on air: " << Describe(before);
    if (const char *shots = getenv("VESK_SCREENSHOTS")) {
        window->grab().save(QString::fromUtf8(shots) + "/main-window-studio-mode.png");
    }

    QTest::mouseClick(take, Qt::LeftButton);
    EXPECT_EQ(scenes.ProgrammeIndex(), 1);
    const auto white25 = [&] {
        const std::vector<int> now = frames.Levels();
        return now.size() > 25 && std::all_of(now.end() - 25, now.end(), [](int level) { return level > 215; });
    };
    EXPECT_TRUE(QTest::qWaitFor(white25, 15000)) << "on air after 切换: " << Describe(frames.Levels());
    EXPECT_TRUE(QTest::qWaitFor([&] { return middleGrey(programmePicture) > 215; }, 10000))
        << middleGrey(programmePicture);

    // Back to one picture: the programme stays as it is and its scene is the current one.
    tabs->setCurrentIndex(0);
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_FALSE(scenes.StudioMode());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(scenes.Programme().Target().Get(), obs_scene_get_source(scenes.Scene(1)));
    EXPECT_FALSE(programmePicture->isVisible());
    if (const char *shots = getenv("VESK_SCREENSHOTS")) {
        window->grab().save(QString::fromUtf8(shots) + "/main-window.png");
    }
}

VESK_OBS_TEST_MAIN()
