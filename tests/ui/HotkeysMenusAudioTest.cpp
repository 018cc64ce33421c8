// Global hotkeys pressed with xdotool (no target window), the main menu's place, the audio controls.
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "broadcast/MediaPipeline.h"
#include "config/ConfigurationStore.h"
#include "platform/GlobalHotkey.h"
#include "ui/VeskLiveMainWindow.h"

#include <QKeySequenceEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QWidgetAction>

#include <cstdlib>

namespace {

void PressKey(const char *key)
{
    const std::string command = std::string("xdotool key ") + key;
    ASSERT_EQ(std::system(command.c_str()), 0);
}

class HotkeysMenusAudioTest : public ::testing::Test {
protected:
    HotkeysMenusAudioTest() : platform({"hotkey-token"}) {}

    void SetUp() override
    {
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        ConfigurationStore::Instance().Token = "hotkey-token";
        SetDesktopAudioDevice("default");
        SetMicrophoneDevice("default");
    }

    std::unique_ptr<VeskLiveMainWindow> OpenWindow()
    {
        auto window = std::make_unique<VeskLiveMainWindow>(platform.session,
                                                           QString::fromStdString(platform.simulator.SiteOrigin()));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    TemporaryFolder folder;
    SimulatedPlatform platform;
};

} // namespace

TEST_F(HotkeysMenusAudioTest, GlobalHotkeyRegistersReplacesAndReleases)
{
    QWidget other;
    other.setWindowTitle("another program");
    other.show();
    other.activateWindow();

    platform::GlobalHotkey hotkey;
    int activations = 0;
    QObject::connect(&hotkey, &platform::GlobalHotkey::activated, [&] { ++activations; });
    EXPECT_TRUE(hotkey.setShortcut(QKeySequence::fromString("F7", QKeySequence::PortableText), true));
    PressKey("F7");
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 1; }, 3000));

    EXPECT_TRUE(hotkey.setShortcut(QKeySequence::fromString("Ctrl+Shift+F6, F5", QKeySequence::PortableText), true))
        << "the first combination counts";
    PressKey("F7");
    PressKey("ctrl+shift+F6");
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 2; }, 3000));
    QTest::qWait(200);
    EXPECT_EQ(activations, 2) << "F7 no longer acts";

    EXPECT_TRUE(hotkey.setShortcut(QKeySequence(), true));
    EXPECT_FALSE(hotkey.isRegistered());
    PressKey("ctrl+shift+F6");
    QTest::qWait(300);
    EXPECT_EQ(activations, 2);
}

TEST_F(HotkeysMenusAudioTest, MicrophoneHotkeyAndAudioControls)
{
    auto window = OpenWindow();
    auto *microphone = window->findChild<QPushButton *>("MicrophoneButton");
    const ObsSource microphoneSource = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
    const ObsSource desktopSource = ObsSource::Adopt(obs_get_output_source(DesktopAudioChannel));
    ASSERT_TRUE(microphoneSource && desktopSource);

    PressKey("F8");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !microphone->isChecked(); }, 3000));
    EXPECT_TRUE(obs_source_muted(microphoneSource.Get()));
    EXPECT_FALSE(obs_source_muted(desktopSource.Get())) << "channel 2 only";
    QTest::mouseClick(microphone, Qt::LeftButton);
    EXPECT_FALSE(obs_source_muted(microphoneSource.Get()));

    // An audio-capable source in scene 3; the volume slider reaches it and the desktop audio.
    const ObsData settings(obs_data_create());
    obs_data_set_string(settings.Get(), "device_id", "default");
    const ObsSource sound =
        ObsSource::Adopt(obs_source_create("pulse_input_capture", "sound", settings.Get(), nullptr));
    obs_scene_add(window->Scenes().Scene(2), sound.Get());
    window->findChild<QSlider *>("VolumeSlider")->setValue(30);
    EXPECT_FLOAT_EQ(obs_source_get_volume(sound.Get()), 0.3f);
    EXPECT_FLOAT_EQ(obs_source_get_volume(desktopSource.Get()), 0.3f);
    EXPECT_FLOAT_EQ(obs_source_get_volume(microphoneSource.Get()), 1.0f);
    window->findChild<QSlider *>("MicrophoneSlider")->setValue(70);
    EXPECT_FLOAT_EQ(obs_source_get_volume(microphoneSource.Get()), 0.7f);
    QTest::mouseClick(window->findChild<QPushButton *>("VolumeButton"), Qt::LeftButton);
    EXPECT_TRUE(obs_source_muted(sound.Get()));
    EXPECT_TRUE(obs_source_muted(desktopSource.Get()));
    EXPECT_FALSE(obs_source_muted(microphoneSource.Get()));
}

TEST_F(HotkeysMenusAudioTest, MainMenuSitsBelowTheTitleBarAtTheRight)
{
    auto window = OpenWindow();
    auto *menu = window->findChild<QMenu *>("MainMenu");
    ASSERT_NE(menu, nullptr);
    for (const int width : {1060, 1400}) {
        window->resize(width, 700);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == width; }, 5000));
        window->ShowMainMenu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QRect frame = window->geometry();
        EXPECT_EQ(menu->pos(), QPoint(frame.x() + frame.width() - 195, frame.y() + 50)) << width;
        menu->hide();
    }
    const std::vector<std::string> expected = {"设置", "帮助", "反馈", "注销", "退出", "向导", "关于"};
    std::vector<std::string> texts;
    for (QAction *action : menu->actions()) {
        texts.push_back(
            static_cast<QWidgetAction *>(action)->defaultWidget()->property("text").toString().toStdString());
    }
    EXPECT_EQ(texts, expected);
}

TEST_F(HotkeysMenusAudioTest, AHotkeyTypedIntoAKeyFieldIsRecordedAndStartsNothing)
{
    auto window = OpenWindow();
    platform.simulator.ClearRequestLog();
    QString recorded;
    QString tooltip;
    WhenModalShown([&](QWidget *frame) {
        auto *settings = frame->findChild<QWidget *>("VeskLiveSettingsWindow");
        auto *field = settings->findChild<QKeySequenceEdit *>("MicrophoneHotkeySequenceEdit");
        field->clear();
        // Keys go to the window under the pointer when no window manager gives the focus.
        const QPoint centre = field->mapToGlobal(field->rect().center());
        ASSERT_EQ(
            std::system(("xdotool mousemove " + std::to_string(centre.x()) + " " + std::to_string(centre.y())).c_str()),
            0);
        (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == frame; }, 2000);
        QTest::mouseClick(field, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        PressKey("F9"); // the streaming hotkey
        (void)QTest::qWaitFor([&] { return !field->keySequence().isEmpty(); }, 3000);
        recorded = field->keySequence().toString(QKeySequence::PortableText);
        field->setKeySequence(QKeySequence::fromString("Ctrl+Shift+F6", QKeySequence::PortableText));
        tooltip = field->toolTip();
        QTest::mouseClick(settings->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    });
    window->OpenSettings();
    EXPECT_EQ(recorded, "F9");
    EXPECT_EQ(tooltip, "Ctrl+Shift+F6") << "the whole combination, whatever the field shows";
    EXPECT_EQ(window->findChild<QPushButton *>("StreamingButton")->text(), "开始直播");
    for (const auto &entry : platform.simulator.RequestLog()) {
        EXPECT_EQ(std::string(entry["path"]).find("live"), std::string::npos) << entry.dump();
    }

    // Afterwards the hotkeys act again.
    PressKey("F9");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->findChild<QPushButton *>("StreamingButton")->text() == "关闭直播"; }, 5000));
    window->StopBroadcast();
}

VESK_OBS_TEST_MAIN()
