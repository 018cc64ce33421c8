// 高光回放 on the real pipeline: the main window live to the local RTMP server with a picture that
// shows a running counter, clips saved with the button, read back with ffprobe and ffmpeg.
#include "FileProbe.h"
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "RtmpServer.h"
#include "broadcast/HighlightFormulas.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "ui/VeskLiveMainWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>

namespace {

// The counter is drawn as eight blocks across the picture, white for a set bit (the lowest on the
// left): read back from a frame scaled to 8 × 1 grey pixels, it survives the encoder and the
// colour conversions whole, with no text to recognise.
constexpr int CounterBits = 8;

class CounterPicture {
public:
    CounterPicture(SceneModel &scenes, uint32_t width, uint32_t height)
    {
        const uint32_t blockWidth = width / CounterBits;
        for (int bit = 0; bit < CounterBits; ++bit) {
            const ObsData settings(obs_data_create());
            obs_data_set_int(settings.Get(), "width", blockWidth);
            obs_data_set_int(settings.Get(), "height", height);
            obs_data_set_int(settings.Get(), "color", Black);
            const std::string name = "counter bit " + std::to_string(bit);
            ObsSource block =
                ObsSource::Adopt(obs_source_create("color_source_v3", name.c_str(), settings.Get(), nullptr));
            const ObsSceneItem item = scenes.AddToCurrentScene(block.Get());
            vec2 place{{{static_cast<float>(blockWidth * static_cast<uint32_t>(bit)), 0}}};
            obs_sceneitem_set_pos(item.Get(), &place);
            blocks.push_back(std::move(block));
        }
    }

    void Show(int value)
    {
        for (int bit = 0; bit < CounterBits; ++bit) {
            const ObsData settings(obs_data_create());
            obs_data_set_int(settings.Get(), "color", (value >> bit) & 1 ? White : Black);
            obs_source_update(blocks[static_cast<size_t>(bit)].Get(), settings.Get());
        }
    }

private:
    static constexpr uint32_t Black = 0xFF000000;
    static constexpr uint32_t White = 0xFFFFFFFF;
    std::vector<ObsSource> blocks;
};

// The counter in the clip's last frame; -1 when it cannot be read.
int LastCounter(const std::string &clip)
{
    const std::string grey = RtmpServer::Capture("ffmpeg -v error -i '" + clip +
                                                 "' -vf scale=8:1:flags=area,format=gray -f rawvideo - 2>/dev/null");
    if (grey.size() < CounterBits) {
        return -1;
    }
    int value = 0;
    for (int bit = 0; bit < CounterBits; ++bit) {
        const auto level = static_cast<unsigned char>(grey[grey.size() - CounterBits + static_cast<size_t>(bit)]);
        if (level > 96 && level < 160) {
            return -1; // neither black nor white
        }
        value |= (level >= 160 ? 1 : 0) << bit;
    }
    return value;
}

class HighlightClipTest : public ::testing::Test {
protected:
    HighlightClipTest() : platform({"live-token"}) {}

    void SetUp() override
    {
        ASSERT_TRUE(platform.started);
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        ConfigurationStore &store = ConfigurationStore::Instance();
        store.Token = "live-token";
        store.StreamingConfigurationIndex = 2; // 高清: 1280 × 720 at 30 fps, 1500 kbit/s
        store.EnableStopStreamingNotice = false;
        store.EnableAutomaticRecording = true;
        store.RecordingPath = recordings;
        store.HighlightReplaySeconds = 15;
    }

    QStringList Files(const QString &pattern) const
    {
        return QDir(QString::fromStdString(recordings)).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
    }

    TemporaryFolder folder;
    const std::string recordings = folder / "录像";
    SimulatedPlatform platform;
};

} // namespace

// Live for 40 s with a counter of the seconds on air and clips of 15 s: a press at second 30 and
// another a second later each give a clip of 15 s that ends on the counter at its press, beside
// the recording, under a name of its own; off air the button says why it saves nothing.
TEST_F(HighlightClipTest, APressSavesTheLastSecondsEndingOnThePressedMoment)
{
    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    auto window = ShowMainWindow(platform);
    ASSERT_TRUE(WaitForSignIn(*window));
    CounterPicture counter(window->Scenes(), 1280, 720);
    counter.Show(0);
    auto *status = window->findChild<QLabel *>(QStringLiteral("StatusLabel"));
    auto *button = window->findChild<QPushButton *>(QStringLiteral("HighlightButton"));
    ASSERT_NE(button, nullptr);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(status->text().toStdString(), "无法保存高光：只有直播或录制时才会保留最近的画面");

    QStringList saved;
    QObject::connect(&window->Live(), &LiveSession::HighlightSaved, [&](const QString &path) { saved << path; });
    window->Live().StartBroadcast();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::Live; }, 20000));
    QElapsedTimer onAir;
    onAir.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { counter.Show(static_cast<int>(onAir.elapsed() / 1000)); });
    tick.start(20);

    const auto pressAt = [&](qint64 ms) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return onAir.elapsed() >= ms; }, 60000));
        QTest::mouseClick(button, Qt::LeftButton);
    };
    pressAt(30500);
    pressAt(31500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.size() == 2; }, 30000)) << status->text().toStdString();
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("高光已保存："))) << status->text().toStdString();
    EXPECT_TRUE(status->text().endsWith(QStringLiteral("，点击打开文件夹")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return onAir.elapsed() >= 40000; }, 20000));
    window->Live().StopBroadcast();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !window->Live().SavingRecording() && !window->Live().Recording(); }, 30000));

    ASSERT_EQ(saved.size(), 2);
    EXPECT_NE(saved[0], saved[1]);
    for (int press = 0; press < 2; ++press) {
        const std::string path = saved[press].toStdString();
        SCOPED_TRACE(path);
        EXPECT_EQ(std::filesystem::path(path).parent_path().string(), recordings);
        EXPECT_NE(path.find("_高光"), std::string::npos) << "named like a recording, marked as a clip";
        const Probed clip = Probe(path);
        EXPECT_NEAR(clip.seconds, 15.0, 1.0);
        EXPECT_EQ(clip.streams, (std::vector<std::string>{"h264", "aac"}));
        const int last = LastCounter(path);
        EXPECT_EQ(last, 30 + press) << "the picture on air at the press";
        std::printf("clip %d: %.2f s, ends on second %d\n", press + 1, clip.seconds, last);
    }
    // Beside them: the recording, whole, and nothing half-written.
    EXPECT_EQ(Files(QStringLiteral(".*")).size(), 0) << Files(QStringLiteral(".*")).join(' ').toStdString();
    const QStringList recorded = Files(QStringLiteral("*.mp4"));
    ASSERT_EQ(recorded.size(), 3) << recorded.join(' ').toStdString();
    const QStringList plain = recorded.filter(QRegularExpression(QStringLiteral("^维斯克视频_[^高]*\\.mp4$")));
    ASSERT_EQ(plain.size(), 1) << recorded.join(' ').toStdString();
    EXPECT_NEAR(Probe(recordings + "/" + plain[0].toStdString()).seconds, 40.0, 2.0);
}

VESK_OBS_TEST_MAIN()
