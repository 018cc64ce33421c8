// Global hotkeys pressed with xdotool (no target window), the main menu's place, the audio controls.
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "RtmpServer.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "media/MediaPipeline.h"
#include "platform/GlobalHotkey.h"
#include "scenes/AudioScales.h"
#include "ui/VeskLiveMainWindow.h"

#include <QCheckBox>
#include <QKeySequenceEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QWidgetAction>

#include <cstdlib>
#include <sys/wait.h>

namespace {

// The key goes to the X server as if typed, with no window named, so whoever holds a grab on it
// gets it. xdotool returns before the program has handled the press, so callers must wait on the
// event loop for the effect. A failed ASSERT here leaves this helper, not the calling test.
void PressKey(const char *key)
{
    const std::string command = std::string("xdotool key ") + key;
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// The simulated platform is given the same token that SetUp puts in the store, so a window opened
// in a test body can sign in. Folder and platform are members and so outlive the windows, which
// are locals of the tests.
class HotkeysMenusAudioTest : public ::testing::Test {
protected:
    HotkeysMenusAudioTest() : platform({"hotkey-token"}) {}

    void SetUp() override
    {
        // Load comes first because it replaces the values held in memory; a token set before it
        // would be lost.
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        ConfigurationStore::Instance().Token = "hotkey-token";
        SetDesktopAudioDevice("default");
        SetMicrophoneDevice("default");
    }

    std::unique_ptr<VeskLiveMainWindow> OpenWindow() { return ShowMainWindow(platform); }

    TemporaryFolder folder;
    SimulatedPlatform platform;
};

} // namespace

TEST_F(HotkeysMenusAudioTest, GlobalHotkeyRegistersReplacesAndReleases)
{
    // An unrelated window asks for the focus, so an activation further down has to come from the
    // global registration and not from a key press delivered to the hotkey's own window.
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

    // A key that does not act shows only once a later key's activation has come: the display
    // delivers the presses in order.
    platform::GlobalHotkey later;
    int laterActivations = 0;
    QObject::connect(&later, &platform::GlobalHotkey::activated, [&] { ++laterActivations; });
    ASSERT_TRUE(later.setShortcut(QKeySequence::fromString("F4", QKeySequence::PortableText), true));
    // Compares with the count taken just before the press, so it can be called again and again: a
    // second call needs a second activation, not the one left from the first.
    const auto pressLaterKey = [&] {
        const int before = laterActivations;
        PressKey("F4");
        return QTest::qWaitFor([&] { return laterActivations > before; }, 3000);
    };

    EXPECT_TRUE(hotkey.setShortcut(QKeySequence::fromString("Ctrl+Shift+F6, F5", QKeySequence::PortableText), true))
        << "the first combination counts";
    // If F7 were still held, this press would make the count 2 and the combination would make it
    // 3. The wait for 2 could then succeed too early, which is why the later key is pressed and
    // the count read once more.
    PressKey("F7");
    PressKey("ctrl+shift+F6");
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 2; }, 3000));
    ASSERT_TRUE(pressLaterKey());
    EXPECT_EQ(activations, 2) << "F7 no longer acts";

    // An empty sequence is accepted, so the call returns true, yet nothing is registered
    // afterwards. The count staying at 2 shows that the old combination was released too.
    EXPECT_TRUE(hotkey.setShortcut(QKeySequence(), true));
    EXPECT_FALSE(hotkey.isRegistered());
    PressKey("ctrl+shift+F6");
    ASSERT_TRUE(pressLaterKey());
    EXPECT_EQ(activations, 2);
}

TEST_F(HotkeysMenusAudioTest, MicrophoneHotkeyAndAudioControls)
{
    auto window = OpenWindow();
    auto *microphone = window->findChild<QPushButton *>("MicrophoneButton");
    // obs_get_output_source hands back a new reference, which Adopt takes over. The sources are
    // held for the whole test so that their state can be read after each key or click.
    const ObsSource microphoneSource = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
    const ObsSource desktopSource = ObsSource::Adopt(obs_get_output_source(DesktopAudioChannel));
    ASSERT_TRUE(microphoneSource && desktopSource);

    PressKey("F8");
    // The button's checked state stands for a live microphone: unchecked goes with a muted source.
    // The key and the mouse click must both keep the two in step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !microphone->isChecked(); }, 3000));
    EXPECT_TRUE(obs_source_muted(microphoneSource.Get()));
    EXPECT_FALSE(obs_source_muted(desktopSource.Get())) << "channel 2 only";
    QTest::mouseClick(microphone, Qt::LeftButton);
    EXPECT_FALSE(obs_source_muted(microphoneSource.Get()));

    // F7 switches 耳返 on and off, and the choice is kept.
    const auto monitored = [&] {
        return obs_source_get_monitoring_type(microphoneSource.Get()) == OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT;
    };
    PressKey("F7");
    // The monitoring type is read from the source itself, so the test waits until the change has
    // arrived there and then compares the stored setting with it.
    ASSERT_TRUE(QTest::qWaitFor(monitored, 3000));
    EXPECT_TRUE(ConfigurationStore::Instance().EnableMonitoring);
    PressKey("F7");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitored(); }, 3000));
    EXPECT_FALSE(ConfigurationStore::Instance().EnableMonitoring);

    // An audio-capable source in scene 3; the volume slider reaches it and the desktop audio.
    const ObsData settings(obs_data_create());
    obs_data_set_string(settings.Get(), "device_id", "default");
    const ObsSource sound =
        ObsSource::Adopt(obs_source_create("pulse_input_capture", "sound", settings.Get(), nullptr));
    // Scene(2) counts from zero, and a window opens on scene 0 by default. The source therefore
    // sits in a scene that is not shown, and the volume slider must still reach it.
    obs_scene_add(window->Scenes().Scene(2), sound.Get());
    window->findChild<QSlider *>("VolumeSlider")->setValue(30);
    // Slider positions become multipliers through FaderMultiplier. The microphone has a slider of
    // its own, so it stays at 1.0 while the other two sources move to the value for 30, and then
    // goes to the value for 70 alone.
    EXPECT_FLOAT_EQ(obs_source_get_volume(sound.Get()), FaderMultiplier(30));
    EXPECT_FLOAT_EQ(obs_source_get_volume(desktopSource.Get()), FaderMultiplier(30));
    EXPECT_FLOAT_EQ(obs_source_get_volume(microphoneSource.Get()), 1.0f);
    window->findChild<QSlider *>("MicrophoneSlider")->setValue(70);
    EXPECT_FLOAT_EQ(obs_source_get_volume(microphoneSource.Get()), FaderMultiplier(70));
    // The mute button follows the same split as the sliders: scene sources and desktop audio go
    // silent, the microphone does not.
    QTest::mouseClick(window->findChild<QPushButton *>("VolumeButton"), Qt::LeftButton);
    EXPECT_TRUE(obs_source_muted(sound.Get()));
    EXPECT_TRUE(obs_source_muted(desktopSource.Get()));
    EXPECT_FALSE(obs_source_muted(microphoneSource.Get()));
}

// A scene's key, pressed from another X client, puts that scene on air and shows its tab.
TEST_F(HotkeysMenusAudioTest, ASceneHotkeyChoosesItsScene)
{
    // The keys and the transition are stored before the window opens, so it starts with them.
    ConfigurationStore::Instance().Scene1Hotkey = "Ctrl+F1";
    ConfigurationStore::Instance().Scene3Hotkey = "Ctrl+F3";
    ConfigurationStore::Instance().TakeHotkey = "Ctrl+F4";
    ConfigurationStore::Instance().SceneTransition = "cut";
    auto window = OpenWindow();
    auto *tabs = window->findChild<QTabWidget *>("SceneTabWidget");
    ASSERT_EQ(tabs->currentIndex(), 0);
    PressKey("ctrl+F3");
    // Tabs count from zero, so the key of scene 3 leads to index 2. The tab, the scene model and
    // the programme's target must agree; the target is compared by pointer, which takes no extra
    // reference.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->currentIndex() == 2; }, 3000));
    EXPECT_EQ(window->Scenes().CurrentIndex(), 2);
    EXPECT_EQ(window->Scenes().Programme().Target().Get(), obs_scene_get_source(window->Scenes().Scene(2)));

    // 切换's key inside 导播模式 takes the prepared scene on air.
    QTest::mouseClick(window->findChild<QPushButton *>("StudioModeButton"), Qt::LeftButton);
    ASSERT_TRUE(window->Scenes().StudioMode());
    PressKey("ctrl+F1");
    // In this mode the tab and the programme part: Ctrl+F1 moves the tab to 0 while the programme
    // stays at 2, and the take key then brings the programme to 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->currentIndex() == 0; }, 3000));
    EXPECT_EQ(window->Scenes().ProgrammeIndex(), 2) << "a scene's key prepares it in 导播模式";
    PressKey("ctrl+F4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Scenes().ProgrammeIndex() == 0; }, 3000));
    EXPECT_EQ(window->Scenes().Programme().Target().Get(), obs_scene_get_source(window->Scenes().Scene(0)));
}

TEST_F(HotkeysMenusAudioTest, MainMenuSitsBelowTheTitleBarAtTheRight)
{
    auto window = OpenWindow();
    auto *menu = window->findChild<QMenu *>("MainMenu");
    ASSERT_NE(menu, nullptr);
    // Two widths show that the place follows the window: with the window's left edge at 0, the
    // menu belongs at x 865 for a width of 1060 and at 1205 for 1400. Hiding the menu at the end
    // of a round makes the next one place it anew.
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
    // The entries are widgets inside QWidgetActions, so the words come from the widget's text
    // property and not from QAction::text. The cast is unchecked: a plain QAction put into this
    // menu needs another way of reading here.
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
    // Prepared before OpenSettings, which returns after the dialog has been answered. The callback
    // copies what it saw into the locals outside, since the field is not looked at after that.
    const auto answer = WhenModalShown([&](QWidget *frame) {
        auto *settings = frame->findChild<QWidget *>("VeskLiveSettingsWindow");
        auto *field = settings->findChild<QKeySequenceEdit *>("MicrophoneHotkeySequenceEdit");
        // The field starts with the stored key. Emptied first, a non-empty sequence further down
        // can only be what was typed.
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
        // Set after the typed key has been copied, because it overwrites the field; it is there
        // for the tooltip check.
        field->setKeySequence(QKeySequence::fromString("Ctrl+Shift+F6", QKeySequence::PortableText));
        tooltip = field->toolTip();
        // Cancel leaves the stored hotkeys as they were, so F9 is still the streaming key for the
        // last step.
        QTest::mouseClick(settings->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    });
    window->OpenSettings();
    EXPECT_EQ(recorded, "F9");
    EXPECT_EQ(tooltip, "Ctrl+Shift+F6") << "the whole combination, whatever the field shows";
    EXPECT_EQ(window->findChild<QPushButton *>("StreamingButton")->text(), "开始直播");
    // The log was emptied before the dialog opened. A start would show as /api/v1/room/start_live,
    // which contains "live"; the regular room requests do not.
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

namespace {

// Whether another program could take the key now (0: free, 1: held by a client, 2: no such key).
int OtherProgramGrab(const char *key)
{
    const std::string command = std::string(VESK_GRAB_KEY " ") + key;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Presses the keys and waits until the last one has gone through the X server: the test's own
// hotkey on it fires. Whatever the earlier keys did has happened by then.
bool PressThenWitness(const std::string &keys, const char *witnessKey)
{
    platform::GlobalHotkey witness;
    int fired = 0;
    QObject::connect(&witness, &platform::GlobalHotkey::activated, [&] { ++fired; });
    if (!witness.setShortcut(QKeySequence::fromString(witnessKey, QKeySequence::PortableText), true)) {
        return false;
    }
    const std::string command = "xdotool key " + keys + " " + witnessKey;
    return std::system(command.c_str()) == 0 && QTest::qWaitFor([&] { return fired > 0; }, 5000);
}

int CountCalls(SimulatedPlatform &platform, const std::string &path)
{
    int count = 0;
    for (const auto &entry : platform.simulator.RequestLog()) {
        count += entry["path"] == path ? 1 : 0;
    }
    return count;
}

} // namespace

TEST_F(HotkeysMenusAudioTest, UntickedHotkeysTakeNoKeyAndStartNothingAndStayUnticked)
{
    ConfigurationStore::Instance().EnableStopStreamingNotice = false;
    {
        // The inner block ends this window's life before the store is loaded again, so the second
        // window stands for a new start.
        const auto window = OpenWindow();
        EXPECT_EQ(OtherProgramGrab("F9"), 1) << "the streaming hotkey holds F9";
        EXPECT_EQ(OtherProgramGrab("F10"), 0) << "the danmaku assistant does nothing: F10 stays free";

        const auto answer = WhenModalShown([](QWidget *frame) {
            QWidget *settings = frame->findChild<QWidget *>("VeskLiveSettingsWindow");
            auto *enable = settings->findChild<QCheckBox *>("EnableHotkeyCheckBox");
            ASSERT_TRUE(enable->isChecked());
            enable->setChecked(false);
            Click(settings, "OkButton");
        });
        // The click returns after the dialog has been closed with OK, so the grabs can be checked
        // straight away without a wait.
        QTest::mouseClick(window->findChild<QPushButton *>("LiveSettingsButton"), Qt::LeftButton);
        EXPECT_EQ(OtherProgramGrab("F9"), 0);
        EXPECT_EQ(OtherProgramGrab("F8"), 0);

        platform.simulator.ClearRequestLog();
        ASSERT_TRUE(PressThenWitness("F9", "F12"));
        EXPECT_EQ(CountCalls(platform, "/api/v1/room/start_live"), 0);
        EXPECT_FALSE(window->Live().OnAir());
    }

    // The next start reads the choice back.
    ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
    EXPECT_FALSE(ConfigurationStore::Instance().EnableHotkeys);
    const auto window = OpenWindow();
    EXPECT_EQ(OtherProgramGrab("F9"), 0);
    const auto answer = WhenModalShown([](QWidget *frame) {
        EXPECT_FALSE(frame->findChild<QCheckBox *>("EnableHotkeyCheckBox")->isChecked());
        Click(frame->findChild<QWidget *>("VeskLiveSettingsWindow"), "CancelButton");
    });
    QTest::mouseClick(window->findChild<QPushButton *>("LiveSettingsButton"), Qt::LeftButton);
}

TEST_F(HotkeysMenusAudioTest, TheStreamingHotkeyWhileTheStopNoticeIsOpenAsksOnce)
{
    ConfigurationStore::Instance().EnableStopStreamingNotice = true;
    ConfigurationStore::Instance().EnableAutomaticRecording = false;
    RtmpServer server;
    // Must be set before the broadcast starts, so that the stream goes to the local server.
    platform.simulator.SetRtmpBase(server.Base());
    const auto window = OpenWindow();
    window->findChild<QPushButton *>("StreamingButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::Live; }, 20000));
    platform.simulator.ClearRequestLog();

    int noticesSeen = 0;
    const auto answer = WhenModalShown([&](QWidget *frame) {
        // F9 again while the question is open, then a key that shows it has been handled.
        ASSERT_TRUE(PressThenWitness("F9", "F12"));
        // Each frame is a window of its own, whichever window it belongs to.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // findChildren also descends into windows that are children of other windows, so one
            // notice can turn up under several top-level widgets. Counting it only under its own
            // visible window gives 1 for one notice.
            for (QWidget *notice : widget->findChildren<QWidget *>("VeskLiveStopStreamingNoticeWindow")) {
                noticesSeen += notice->window() == widget && widget->isVisible() ? 1 : 0;
            }
        }
        Click(frame->findChild<QWidget *>("VeskLiveStopStreamingNoticeWindow"), "OkButton");
    });
    // The two calls nest. F9 opens the notice while this call waits for F11; the callback then
    // presses F9 again and waits for F12 inside that wait. The witnesses must be different keys,
    // because the outer one is still registered when the inner one registers.
    ASSERT_TRUE(PressThenWitness("F9", "F11"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::OffAir; }, 10000));
    EXPECT_EQ(noticesSeen, 1);
    EXPECT_EQ(CountCalls(platform, "/api/v1/room/close_live"), 1);
}
