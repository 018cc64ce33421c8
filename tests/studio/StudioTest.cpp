// The studio's decisions with no window: the sign-in with a stored token against the simulator over
// HTTP (accepted, refused, unreachable, none), the room's figures while signed in, and the
// sign-out. The outputs are fakes; libobs runs for the scenes.
#include "ObsTestEnvironment.h"
#include "PlatformSimulator.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "config/Preferences.h"
#include "media/MediaPipeline.h"
#include "media/ObsHandles.h"
#include "media/SoftwareRendering.h"
#include "media/StreamingConfiguration.h"
#include "media/ThreadChoice.h"
#include "scenes/SceneDocument.h"
#include "scenes/SceneHistory.h"
#include "scenes/SceneModel.h"
#include "studio/Studio.h"
#include "support/FakeOutputs.h"
#include "support/TemporaryFolder.h"
#include "uai/VeskUaiSession.h"

#include <QSignalSpy>
#include <QTest>

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using SignIn = Studio::SignIn;

// The simulator on ports of its own, with one accepted token, and a session that talks to it (or
// to a port where nothing listens).
struct Platform {
    explicit Platform(bool reachable)
        : simulator([] {
              PlatformSimulator::Options options;
              options.apiPort = 0;
              options.sitePort = 0;
              options.tokens = {"accepted-token"};
              return options;
          }())
    {
        started = simulator.Start();
        const std::string api = reachable ? simulator.ApiOrigin() : "http://127.0.0.1:1";
        session = new uai::VeskUaiSession(uai::Hosts{api, simulator.SiteOrigin(), api, simulator.SiteOrigin()});
    }
    ~Platform() { session->Release(); }

    PlatformSimulator simulator;
    bool started = false;
    uai::VeskUaiSession *session = nullptr;
};

// A studio on a UserData of its own with the given stored token, and what it announced.
struct Rig {
    Rig(bool reachable, const std::string &token) : platform(reachable)
    {
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        ConfigurationStore::Instance().Token = token;
        studio = std::make_unique<Studio>(platform.session, outputs, [this] { return ++now; });
        QObject::connect(studio.get(), &Studio::SignInChanged, [this](SignIn state) { states.push_back(state); });
        QObject::connect(studio.get(), &Studio::PlatformLine, [this](const QString &line) { lines << line; });
        QObject::connect(studio.get(), &Studio::QrLoginNeeded, [this] { ++qrLoginsAsked; });
        QObject::connect(studio.get(), &Studio::RoomChanged,
                         [this](const RoomPanelState &room) { rooms.push_back(room); });
    }

    TemporaryFolder folder;
    Platform platform;
    uint64_t now = 0;
    FakeOutputs *outputs = new FakeOutputs; // the live session's
    std::unique_ptr<Studio> studio;
    std::vector<SignIn> states;
    QStringList lines;
    int qrLoginsAsked = 0;
    std::vector<RoomPanelState> rooms;
};

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace

TEST(StudioTest, TheStoredLoginDecidesTheSignIn)
{
    struct Case {
        const char *name;
        bool reachable;
        std::string token;
        SignIn settled; // where the sign-in stays
        std::vector<SignIn> states;
        QString lastLine;
        bool tokenKept;
        int qrLoginsAsked;
    };
    const QString waiting = QStringLiteral("无法连接平台，正在自动重试…（登录信息已保留）");
    const Case cases[] = {
        {"no stored login", true, "", SignIn::SignedOut, {SignIn::SignedOut}, QString(), false, 1},
        {"accepted",
         true,
         "accepted-token",
         SignIn::SignedIn,
         {SignIn::Checking, SignIn::SignedIn},
         QString(),
         true,
         0},
        {"refused", true, "stale-token", SignIn::SignedOut, {SignIn::Checking, SignIn::SignedOut}, QString(), false, 1},
        {"unreachable", false, "accepted-token", SignIn::Checking, {SignIn::Checking}, waiting, true, 0},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        Rig rig(entry.reachable, entry.token);
        ASSERT_TRUE(rig.platform.started);
        rig.studio->CheckStoredLogin();
        if (entry.settled == SignIn::Checking) {
            // It keeps trying: the line says why, and the token stays.
            EXPECT_TRUE(WaitFor([&] { return !rig.lines.isEmpty() && rig.lines.back() == waiting; }, 20000));
        } else {
            EXPECT_TRUE(WaitFor([&] { return rig.studio->SignInState() == entry.settled; }, 20000));
        }
        EXPECT_EQ(rig.studio->SignInState(), entry.settled);
        EXPECT_EQ(rig.states, entry.states);
        EXPECT_EQ(rig.lines.isEmpty() ? QString() : rig.lines.back(), entry.lastLine);
        EXPECT_EQ(ConfigurationStore::Instance().Token.empty(), !entry.tokenKept);
        EXPECT_EQ(rig.qrLoginsAsked, entry.qrLoginsAsked);
        EXPECT_EQ(rig.studio->Live().CurrentState(), LiveSession::State::OffAir);
    }
}

// Signed in, the room's figures come about once a second; signed out, the panel is emptied at once,
// the token is forgotten on disk and the live session hears of it.
TEST(StudioTest, TheRoomFollowsTheSignInAndTheSignOutForgetsTheToken)
{
    Rig rig(true, "accepted-token");
    rig.studio->CheckStoredLogin();
    ASSERT_TRUE(WaitFor([&] { return rig.studio->SignedIn(); }, 20000));
    ASSERT_TRUE(WaitFor(
        [&] {
            return std::count_if(rig.rooms.begin(), rig.rooms.end(),
                                 [](const RoomPanelState &room) { return room.shown; }) >= 2;
        },
        10000))
        << "two rounds of the room's figures";
    EXPECT_FALSE(rig.rooms.back().roomName.isEmpty());

    rig.studio->SignOut();
    EXPECT_EQ(rig.studio->SignInState(), SignIn::SignedOut);
    ASSERT_FALSE(rig.rooms.empty());
    EXPECT_FALSE(rig.rooms.back().shown) << "the panel is emptied at the sign-out";
    EXPECT_TRUE(ConfigurationStore::Instance().Token.empty());
    ConfigurationStore::Load({rig.folder.Path(), rig.folder / "keys", rig.folder / "Videos"});
    EXPECT_TRUE(ConfigurationStore::Instance().Token.empty()) << "and on disk";
}

// A change of the preferences takes effect in one place, whoever made it: another preset resets
// the video, keeps the layout relative to the picture and reaches the encoders; a device chosen
// anew is a new capture with the stored mute and volume; a change that changes nothing does nothing.
TEST(StudioTest, APreferenceChangeTakesEffectWhereItIsAnnounced)
{
    Rig rig(true, "");
    ConfigurationStore &store = ConfigurationStore::Instance();
    store.MicrophoneMuted = true;
    store.MicrophoneVolume = 50;
    PreferenceValues values = Preferences::Instance().Values();
    const int32_t beforeIndex = values.StreamingConfigurationIndex;
    const StreamingConfiguration &before = StreamingConfigurationAt(beforeIndex);
    ASSERT_EQ(ResetVideo(before.width, before.height, before.fpsNumerator, before.fpsDenominator), OBS_VIDEO_SUCCESS);
    const ObsSource colour = ObsSource::Adopt(obs_source_create("color_source", "colour", nullptr, nullptr));
    const ObsSceneItem item = rig.studio->Scenes().AddToCurrentScene(colour.Get());
    const vec2 place{{{static_cast<float>(before.width) / 4, static_cast<float>(before.height) / 2}}};
    obs_sceneitem_set_pos(item.Get(), &place);
    const ObsSource microphone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));

    rig.outputs->calls.clear();
    EXPECT_TRUE(Preferences::Instance().Change(values));
    EXPECT_TRUE(rig.outputs->calls.empty()) << "nothing changed, nothing applied";
    video_t *video = obs_get_video();
    values.EnableDynamicBitrate = !values.EnableDynamicBitrate;
    EXPECT_TRUE(Preferences::Instance().Change(values));
    EXPECT_EQ(obs_get_video(), video) << "the same preset: the video goes on";
    EXPECT_EQ(ObsSource::Adopt(obs_get_output_source(MicrophoneChannel)).Get(), microphone.Get())
        << "the same device: the capture goes on without a gap";

    values.StreamingConfigurationIndex = values.StreamingConfigurationIndex == 0 ? 3 : 0;
    values.AudioInputDevice = "another-microphone";
    EXPECT_TRUE(Preferences::Instance().Change(values));
    const StreamingConfiguration &after = StreamingConfigurationAt(values.StreamingConfigurationIndex);
    obs_video_info canvas{};
    ASSERT_TRUE(obs_get_video_info(&canvas));
    EXPECT_EQ(canvas.base_width, after.width);
    EXPECT_EQ(canvas.base_height, after.height);
    vec2 moved{};
    obs_sceneitem_get_pos(item.Get(), &moved);
    EXPECT_FLOAT_EQ(moved.x, static_cast<float>(after.width) / 4) << "the same place in the picture";
    EXPECT_FLOAT_EQ(moved.y, static_cast<float>(after.height) / 2);
    const std::vector<std::string> &calls = rig.outputs->calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "bitrate " + std::to_string(after.bitrate));
    EXPECT_EQ(calls.back(), "highlight 60") << "高光回放 on, for a minute, unless turned off";
    const ObsSource newMicrophone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
    EXPECT_NE(newMicrophone.Get(), microphone.Get()) << "the device chosen anew is a new capture";
    EXPECT_TRUE(obs_source_muted(newMicrophone.Get()));
    EXPECT_LT(obs_source_get_volume(newMicrophone.Get()), 1.0f) << "at the stored volume";

    // Put back as it was, for the tests after this one.
    values.StreamingConfigurationIndex = beforeIndex;
    values.AudioInputDevice = "default";
    Preferences::Instance().Change(values);
}

// 竖屏: each orientation has its own arrangement and its own undo. An item placed in landscape
// gets a boxed copy of that place when the canvas first stands upright; moved there, it comes back
// exactly where it was each way; an undo goes through the steps made in the orientation on screen;
// and the scenes document carries both places, read back on a canvas of either orientation.
TEST(StudioTest, TurningTheCanvasKeepsAnArrangementAndAnUndoForEachOrientation)
{
    Rig rig(true, "");
    PreferenceValues values = Preferences::Instance().Values();
    const PreferenceValues kept = values;
    values.StreamingConfigurationIndex = 2; // 高清: 1280 × 720, upright 720 × 1280
    values.PortraitCanvas = false;
    Preferences::Instance().Change(values);
    ResetVideo(1280, 720, 30, 1);
    SceneModel &scenes = rig.studio->Scenes();
    SceneHistory &history = rig.studio->History();
    const auto canvas = [] {
        obs_video_info video{};
        obs_get_video_info(&video);
        return std::pair{video.base_width, video.base_height};
    };
    const auto placeOf = [](obs_sceneitem_t *item) {
        vec2 position{}, scale{};
        obs_sceneitem_get_pos(item, &position);
        obs_sceneitem_get_scale(item, &scale);
        return std::array<float, 3>{position.x, position.y, scale.x};
    };
    const auto moveTo = [&](obs_sceneitem_t *item, float x, float y) {
        ObsData before = SaveItemPlace(item);
        const vec2 position{{{x, y}}};
        obs_sceneitem_set_pos(item, &position);
        history.Placed(item, std::move(before));
    };
    const ObsSource first = ObsSource::Adopt(obs_source_create("color_source", "first", nullptr, nullptr));
    const ObsSceneItem a = scenes.AddToCurrentScene(first.Get());
    moveTo(a.Get(), 100, 50);
    moveTo(a.Get(), 120, 60); // a landscape step to undo

    ASSERT_TRUE(rig.studio->TurnCanvas(CanvasOrientation::Portrait));
    EXPECT_EQ(canvas(), (std::pair<uint32_t, uint32_t>{720, 1280}));
    // Boxed: 0.5625 of its size and place, the landscape picture centred across the upright one.
    const std::array<float, 3> boxed = placeOf(a.Get());
    EXPECT_FLOAT_EQ(boxed[0], 120 * 0.5625f);
    EXPECT_FLOAT_EQ(boxed[1], 60 * 0.5625f + (1280 - 720 * 0.5625f) / 2);
    EXPECT_FLOAT_EQ(boxed[2], 0.5625f);
    moveTo(a.Get(), 300, 900);
    const ObsSource second = ObsSource::Adopt(obs_source_create("color_source", "second", nullptr, nullptr));
    const ObsSceneItem b = scenes.AddToCurrentScene(second.Get());
    history.Added(b.Get());
    const ObsData portraitDocument = SaveScenes(scenes);

    ASSERT_TRUE(rig.studio->TurnCanvas(CanvasOrientation::Landscape));
    EXPECT_EQ(canvas(), (std::pair<uint32_t, uint32_t>{1280, 720}));
    EXPECT_EQ(placeOf(a.Get()), (std::array<float, 3>{120, 60, 1})) << "exactly where it was left";
    EXPECT_TRUE(history.Undo());
    EXPECT_EQ(placeOf(a.Get()), (std::array<float, 3>{100, 50, 1})) << "the landscape step";
    EXPECT_EQ(ItemsOf(scenes.CurrentScene()).size(), 2u) << "the portrait steps stay with portrait";

    ASSERT_TRUE(rig.studio->TurnCanvas(CanvasOrientation::Portrait));
    EXPECT_EQ(placeOf(a.Get()), (std::array<float, 3>{300, 900, 0.5625f}));
    EXPECT_TRUE(history.Undo());
    EXPECT_EQ(ItemsOf(scenes.CurrentScene()).size(), 1u) << "the portrait add undone";
    EXPECT_TRUE(history.Undo());
    EXPECT_EQ(placeOf(a.Get()), boxed) << "the portrait move undone";

    // The document saved upright, read on a landscape canvas: the landscape places come back; on
    // an upright one, the upright places.
    for (const auto &[width, height, expected] :
         {std::tuple{1280u, 720u, std::array<float, 3>{100, 50, 1}}, {720u, 1280u, {300, 900, 0.5625f}}}) {
        ResetVideo(width, height, 30, 1);
        SceneModel restored;
        ASSERT_TRUE(RestoreScenes(restored, portraitDocument.Get()));
        const std::vector<ObsSceneItem> items = ItemsOf(restored.Scene(0));
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(placeOf(items[0].Get()), expected) << width << "x" << height;
    }

    ResetVideo(720, 1280, 30, 1);
    Preferences::Instance().Change(kept);
}

// Software rendering keeps the rasteriser's threads it started with: a larger canvas chosen later
// than the one they were chosen for says that a new start renders it smoothly; a smaller one, or
// one the threads already suffice for, says nothing.
TEST(StudioTest, ALargerCanvasThanTheRasteriserWasStartedForSaysARestartHelps)
{
    const unsigned forSmall = RasterizerThreads(1280, 720, UsableProcessors());
    if (RasterizerThreads(1920, 1080, UsableProcessors()) == forSmall || !LibobsRendersInSoftware()) {
        GTEST_SKIP() << "needs software rendering, and processors enough for more threads at 1080p";
    }
    Rig rig(true, "");
    const char *before = std::getenv("LP_NUM_THREADS");
    const std::string kept = before != nullptr ? before : "";
    setenv("LP_NUM_THREADS", std::to_string(forSmall).c_str(), 1); // as chosen for a start at 720p
    QStringList restarts;                                          // the studio also says that the settings were saved
    QObject::connect(rig.studio.get(), &Studio::Message, [&](const QString &text) {
        if (text.contains(QString::fromUtf8("重新启动"))) {
            restarts.append(text);
        }
    });
    PreferenceValues values = Preferences::Instance().Values();
    const int32_t beforeIndex = values.StreamingConfigurationIndex;
    for (const int32_t index : {3, 0, 3}) { // 流畅 720p, 蓝光 1080p, back
        values.StreamingConfigurationIndex = index;
        Preferences::Instance().Change(values);
    }
    ASSERT_EQ(restarts.size(), 1) << "only the way up to 1080p";
    EXPECT_EQ(restarts.front(),
              QString::fromUtf8("已切换到蓝光画质：本机没有显卡，画面由处理器绘制，重新启动直播伴侣后才会流畅"));

    setenv("LP_NUM_THREADS", "64", 1);
    values.StreamingConfigurationIndex = 0;
    Preferences::Instance().Change(values);
    EXPECT_EQ(restarts.size(), 1) << "threads enough for 1080p: nothing to say";

    values.StreamingConfigurationIndex = beforeIndex;
    Preferences::Instance().Change(values);
    if (before != nullptr) {
        setenv("LP_NUM_THREADS", kept.c_str(), 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
}

// A simulator stopped right after it started ends (the studio's tests start and stop one per case):
// its servers listen before Start returns.
TEST(StudioTest, ASimulatorStoppedAtOnceEnds)
{
    for (int round = 0; round < 200; ++round) {
        PlatformSimulator simulator([] {
            PlatformSimulator::Options options;
            options.apiPort = 0;
            options.sitePort = 0;
            return options;
        }());
        ASSERT_TRUE(simulator.Start());
    }
}

VESK_OBS_TEST_MAIN()
