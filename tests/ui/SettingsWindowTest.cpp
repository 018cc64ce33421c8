// The settings window on the real libobs pipeline: what it shows, what "确定" stores and applies,
// and that "取消" changes nothing.
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "broadcast/BroadcastEngine.h"
#include "broadcast/HighlightFormulas.h"
#include "config/ConfigurationStore.h"
#include "config/Preferences.h"
#include "media/MediaPipeline.h"
#include "media/ObsHandles.h"
#include "media/ProgrammeFrameTap.h"
#include "media/StreamingConfiguration.h"
#include "platform/AtomicFile.h"
#include "scenes/VoiceFilters.h"
#include "studio/StoredSound.h"
#include "ui/VeskLiveMainWindow.h"
#include "ui/VeskLiveSettingsWindow.h"
#include "widgets/HostedDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOptionButton>

#include <filesystem>
#include <fstream>

namespace {

// Fixture for tests that drive a modal window from inside. A test puts values into the
// ConfigurationStore singleton, calls RunSettings, and its handler works the widgets while
// RunSettings blocks. Afterwards the test compares the store, the preference file or libobs with
// what it expects. Results needed after the window closes are copied into locals that the handler
// captures by reference.
class SettingsWindowTest : public SignedInTest {
protected:
    SettingsWindowTest() : SignedInTest("settings-token") {}

    // The test bodies rely on the state that stands after this call: preset index 2, F9 as the
    // streaming key and no preference file yet.
    void SetUp() override { Configure(); }

    // Opens the window hosted like the program does; the handler acts on it while it runs and ends
    // it. A window still open afterwards refused "确定": the test fails with the lines it shows
    // instead of waiting for ever.
    int RunSettings(const std::function<void(QWidget *)> &handler)
    {
        // Arranged before the dialog starts, because RunHostedDialog does not return until the
        // window has ended. The callback gets the host frame, so the settings window is looked up
        // inside it by object name.
        const auto answer = WhenModalShown([handler](QWidget *frame) {
            QWidget *settings = frame->findChild<QWidget *>("VeskLiveSettingsWindow");
            handler(settings);
            // A handler that confirmed or cancelled has already hidden the frame. Still visible
            // means that the confirmation was refused, or that the handler returned early, for
            // example through a failed ASSERT, which leaves just the lambda.
            if (frame->isVisible()) {
                std::string lines;
                // The pattern picks labels whose object names end in HintLabel. isHidden() asks
                // whether the label itself was hidden, so a line on a page that is not the current
                // one is still reported; isVisible() would miss it.
                for (const QLabel *line : settings->findChildren<QLabel *>(QRegularExpression("HintLabel$"))) {
                    lines += line->isHidden() ? "" : " \"" + line->text().toStdString() + "\"";
                }
                // ADD_FAILURE does not return, so the next line still ends the frame and the
                // blocked RunHostedDialog call can finish.
                ADD_FAILURE() << "the settings window was left open, showing:" << lines;
                EndHostFrame(settings, 0);
            }
        });
        // The result tells how the window ended: the tests expect 1 after an accepted OkButton and
        // 0 after CancelButton.
        return RunHostedDialog(nullptr, new VeskLiveSettingsWindow);
    }

    // The file's absence is used as proof that nothing was stored, its text as proof of what was.
    std::string PreferencePath() const { return folder / "UserData/Preference"; }
};

} // namespace

TEST_F(SettingsWindowTest, ConfirmingWithoutChangesRewritesEveryKeyWithoutResettingVideo)
{
    ConfigurationStore &store = ConfigurationStore::Instance();
    // Recognisable values for the window to load. A field that it failed to read from the store
    // would come back as something else once OK writes the fields back.
    store.MicrophoneHotkey = "Ctrl+F8";
    store.RecordingPath = folder / "录像";
    store.VideoInformationColor = 0xFF12AB34;
    store.VideoInformationFontSize = 3;
    store.EnableExitNotice = true;
    // Assigning the store's fields writes no file, so the file read further down can only come
    // from OK.
    ASSERT_FALSE(std::filesystem::exists(PreferencePath()));
    // Kept to compare with the handle after OK: the same pointer means that the video output was
    // not replaced.
    video_t *video = obs_get_video();
    // obs_get_output_source returns a reference of its own, which Adopt takes over. Holding it
    // until the end keeps this source alive, so a newly created source cannot turn up at the same
    // address and pass the pointer comparison below.
    const ObsSource microphone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
    // Mute and volume are set on the live source and not through the store, so they would be lost
    // if OK rebuilt the microphone.
    obs_source_set_muted(microphone.Get(), true);
    obs_source_set_volume(microphone.Get(), 0.3f);

    QString bitrate, recordingFolder, hotkey;
    bool danmukuSelectable = true;
    EXPECT_EQ(RunSettings([&](QWidget *window) {
                  bitrate = window->findChild<QLineEdit *>("BitrateLineEdit")->text();
                  recordingFolder = window->findChild<QLineEdit *>("RecordingFolderLineEdit")->text();
                  hotkey =
                      window->findChild<QKeySequenceEdit *>("MicrophoneHotkeySequenceEdit")->keySequence().toString();
                  auto *menu = window->findChild<QListWidget *>("MenuWidget");
                  // Row 4, the fifth menu entry, must be present but disabled. The variable starts
                  // as true, so the check below fails unless the flag was really read as off.
                  danmukuSelectable = menu->item(4)->flags().testFlag(Qt::ItemIsEnabled);
                  Click(window, "OkButton");
              }),
              1);

    // 1500 belongs to preset index 2, which the test never sets and expects unchanged at its end.
    EXPECT_EQ(bitrate, "1500");
    EXPECT_EQ(recordingFolder.toStdString(), store.RecordingPath);
    EXPECT_EQ(hotkey, "Ctrl+F8");
    EXPECT_FALSE(danmukuSelectable);
    EXPECT_EQ(obs_get_video(), video) << "the video was not reset";
    // Fetched anew, because the channel could hold a different source after OK.
    const ObsSource newMicrophone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
    EXPECT_EQ(newMicrophone.Get(), microphone.Get()) << "no device changed: the capture goes on without a gap";
    EXPECT_TRUE(obs_source_muted(newMicrophone.Get())) << "a muted microphone stays muted";
    EXPECT_FLOAT_EQ(obs_source_get_volume(newMicrophone.Get()), 0.3f);

    const std::string preference = platform::ReadWholeFile(PreferencePath());
    // The search looks for the key names alone, including keys this test never touched: OK writes
    // the full set and not just what differs. The values are checked through the store below.
    for (const char *key : {"EnableExitNotice", "EnableDirectExiting", "EnableStopStreamingNotice",
                            "StreamingConfigurationIndex", "AudioInputDevice", "AudioOutputDevice", "MicrophoneHotkey",
                            "StreamingHotkey", "DanmukuAssistantHotkey", "EnableAutomaticRecording", "RecordingPath",
                            "ShowMouseCursor", "EnableWatermark", "WatermarkPosition", "EnableHardwareVideoDecoding",
                            "EnableVideoInformation", "VideoInformationFontSize", "VideoInformationColor"}) {
        EXPECT_NE(preference.find(key), std::string::npos) << key;
    }
    EXPECT_EQ(store.MicrophoneHotkey, "Ctrl+F8");
    EXPECT_EQ(store.VideoInformationColor, 0xFF12AB34u) << "the swatch keeps the colour";
    EXPECT_EQ(store.VideoInformationFontSize, 3);
    EXPECT_TRUE(store.EnableExitNotice);
    EXPECT_EQ(store.StreamingConfigurationIndex, 2);
}

TEST_F(SettingsWindowTest, CancelChangesNothing)
{
    video_t *video = obs_get_video();
    EXPECT_EQ(RunSettings([&](QWidget *window) {
                  auto *quality = window->findChild<QComboBox *>("StreamQualityComboBox");
                  // The bitrate and frame rate fields follow the selection at once, before
                  // anything is confirmed. Index 3 gives 800 and 25 fps, where index 2 had 1500.
                  quality->setCurrentIndex(3);
                  EXPECT_EQ(window->findChild<QLineEdit *>("BitrateLineEdit")->text(), "800");
                  EXPECT_EQ(window->findChild<QLineEdit *>("FramerateLineEdit")->text(), "25 fps");
                  window->findChild<QCheckBox *>("ShowMouseOptionCheckBox")->setChecked(false);
                  // With the preset and the check box, this makes three pending edits of different
                  // kinds. They live in the widgets alone until OK, so Cancel has nothing to undo
                  // in the store.
                  window->findChild<QKeySequenceEdit *>("StreamingHotkeySequenceEdit")->clear();
                  Click(window, "CancelButton");
              }),
              0);
    EXPECT_EQ(obs_get_video(), video);
    EXPECT_EQ(ConfigurationStore::Instance().StreamingConfigurationIndex, 2);
    EXPECT_TRUE(ConfigurationStore::Instance().ShowMouseCursor);
    EXPECT_EQ(ConfigurationStore::Instance().StreamingHotkey, "F9");
    // Cancel must not write even the unchanged values, so the file still does not exist.
    EXPECT_FALSE(std::filesystem::exists(PreferencePath()));
}

TEST_F(SettingsWindowTest, WatermarkCornerButtonsNameWhereTheirCodesPlaceIt)
{
    // The codes run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
    // left.
    const std::pair<uint8_t, const char *> corners[] = {{0, "左上角"}, {1, "右上角"}, {2, "右下角"}, {3, "左下角"}};
    for (const auto &corner : corners) {
        const uint8_t code = corner.first; // named, not a structured binding: the lambda below uses it
        const char *text = corner.second;
        // Set again in each round, because the round for code 2 switches the watermark off and the
        // round for code 3 needs it on.
        ConfigurationStore::Instance().EnableWatermark = true;
        ConfigurationStore::Instance().WatermarkPosition = code;
        QString checked;
        RunSettings([&](QWidget *window) {
            // The selected corner is read from the label of the checked button, not from its
            // object name. Were none checked, the string, new in each round, would stay empty and
            // fail the comparison.
            for (QRadioButton *button : window->findChildren<QRadioButton *>(QRegularExpression("^Watermark"))) {
                if (button->isChecked()) {
                    checked = button->text();
                }
            }
            if (code == 2) {
                // Off keeps the chosen corner's code but disables the buttons.
                window->findChild<QCheckBox *>("EnableWatermarkCheckBox")->setChecked(false);
                EXPECT_FALSE(window->findChild<QRadioButton *>("WatermarkLeftBottomRadioButton")->isEnabled());
            }
            Click(window, "OkButton");
        });
        EXPECT_EQ(checked.toStdString(), text);
        EXPECT_EQ(ConfigurationStore::Instance().WatermarkPosition, code);
        // For code 2 the expected result is position 2 with the switch off; the other three codes
        // keep the switch on.
        EXPECT_EQ(ConfigurationStore::Instance().EnableWatermark, code != 2);
    }
}

TEST_F(SettingsWindowTest, AnUnknownMicrophoneSelectsTheFirstDeviceAndAClearedHotkeyStoresEmptyText)
{
    // The list depends on the machine that runs the test, so the expectations below have one
    // branch for no device and one for at least one.
    const std::vector<DeviceEntry> devices = ListAudioInputDevices();
    // An id that no listed device is expected to have, like that of a microphone unplugged since
    // it was stored.
    ConfigurationStore::Instance().AudioInputDevice = "gone-microphone";
    QString shown;
    RunSettings([&](QWidget *window) {
        shown = window->findChild<QComboBox *>("MicrophoneComboBox")->currentText();
        window->findChild<QKeySequenceEdit *>("DanmukuAssistantHotkeySequenceEdit")->clear();
        Click(window, "OkButton");
    });
    // With an empty list the box shows 默认 but has no entry to take an id from, so OK leaves the
    // stored id alone.
    if (devices.empty()) {
        EXPECT_EQ(shown, "默认");
        EXPECT_EQ(ConfigurationStore::Instance().AudioInputDevice, "gone-microphone") << "no entry, nothing to read";
    } else {
        EXPECT_EQ(shown.toStdString(), devices.front().name);
        // OK stores the entry on show, so the unknown id is replaced by the first device's
        // although the handler never touched the box.
        EXPECT_EQ(ConfigurationStore::Instance().AudioInputDevice, devices.front().id);
    }
    EXPECT_EQ(ConfigurationStore::Instance().DanmukuAssistantHotkey, "");
}

// 高光回放: its switch, its length and its key are shown as stored and stored as chosen, and the
// line under it says what the buffer may hold at each preset for the length shown.
TEST_F(SettingsWindowTest, HighlightReplaysLengthAndKeyAreKeptAndItsMemoryIsSaid)
{
    ConfigurationStore &store = ConfigurationStore::Instance();
    store.EnableHighlightReplay = true;
    // 30 differs from the 90 set later, so the memory line can be right only if it follows the
    // spin box and not the stored value.
    store.HighlightReplaySeconds = 30;
    store.HighlightHotkey = "F6";
    RunSettings([&](QWidget *window) {
        auto *enable = window->findChild<QCheckBox *>("HighlightReplayCheckBox");
        auto *seconds = window->findChild<QSpinBox *>("HighlightSecondsSpinBox");
        const auto *line = window->findChild<QLabel *>("HighlightReplayHintLabel");
        EXPECT_TRUE(enable->isChecked());
        EXPECT_EQ(seconds->value(), 30);
        EXPECT_EQ(seconds->minimum(), 15);
        EXPECT_EQ(seconds->maximum(), 120);
        seconds->setValue(90);
        // The expected number comes from HighlightBufferMegabytes itself. The loop therefore
        // checks that the window passes the preset's bitrate, the audio bitrate and the 90 seconds
        // now shown, not that the formula is right. The tool tip has to carry the same figures.
        for (const StreamingConfiguration &preset : StreamingConfigurationTable) {
            const QString figure = QStringLiteral("%1 %2 MB")
                                       .arg(QString::fromUtf8(preset.name))
                                       .arg(HighlightBufferMegabytes(preset.bitrate, EncoderSet::AudioBitrateKbps, 90));
            EXPECT_TRUE(line->text().contains(figure)) << line->text().toStdString();
            EXPECT_TRUE(enable->toolTip().contains(figure)) << enable->toolTip().toStdString();
        }
        EXPECT_TRUE(line->text().contains(QStringLiteral("最近 90 秒"))) << line->text().toStdString();
        // Checked before the key is changed below, while the field still holds the stored F6.
        EXPECT_TRUE(line->text().contains(QStringLiteral("（F6）"))) << line->text().toStdString();
        // Switching the replay off disables the length but does not discard it: 90 is still stored
        // after OK, so the choice is there when the replay is switched on again.
        enable->setChecked(false);
        EXPECT_FALSE(seconds->isEnabled());
        window->findChild<QKeySequenceEdit *>("HighlightHotkeySequenceEdit")->setKeySequence(QKeySequence("Ctrl+F6"));
        // Pictures are saved only if the variable names a folder; without it the test runs the
        // same checks.
        if (const char *folderForShots = getenv("VESK_SCREENSHOTS")) {
            auto *menu = window->findChild<QListWidget *>("MenuWidget");
            auto *pages = window->findChild<QStackedWidget *>("ContentWidget");
            for (const char *page : {"StreamPage", "RecordingPage", "HotkeyPage"}) {
                // The row is derived from the page's index in the stack, so reordering the pages
                // does not break the pictures. The layout has to settle before the grab, or the
                // picture could show a half-arranged page.
                menu->setCurrentRow(pages->indexOf(window->findChild<QWidget *>(page)));
                SettleLayout(*window->window());
                window->window()->grab().save(QString::fromUtf8(folderForShots) + "/" + page + ".png");
            }
        }
        Click(window, "OkButton");
    });
    EXPECT_FALSE(store.EnableHighlightReplay);
    EXPECT_EQ(store.HighlightReplaySeconds, 90);
    // The new key is stored although the replay itself was switched off in the same visit.
    EXPECT_EQ(store.HighlightHotkey, "Ctrl+F6");
}

// The scene transition and its length are shown as stored and stored as chosen; a cut has no length.
TEST_F(SettingsWindowTest, TheSceneTransitionIsKept)
{
    ConfigurationStore &store = ConfigurationStore::Instance();
    store.SceneTransition = "wipe";
    // Stored in milliseconds but edited in seconds: 1500 has to appear as 1.5.
    store.TransitionDurationMs = 1500;
    RunSettings([&](QWidget *window) {
        auto *kind = window->findChild<QComboBox *>("SceneTransitionComboBox");
        auto *seconds = window->findChild<QDoubleSpinBox *>("TransitionDurationSpinBox");
        std::vector<std::string> labels;
        labels.reserve(static_cast<size_t>(kind->count()));
        for (int row = 0; row < kind->count(); ++row) {
            labels.push_back(kind->itemText(row).toStdString());
        }
        // The order matters as well as the wording, because the steps below choose by index: 0 is
        // the cut and 2 the slide.
        EXPECT_EQ(labels, (std::vector<std::string>{"切换", "淡入淡出", "滑动", "擦除", "渐变到颜色"}));
        EXPECT_EQ(kind->currentText(), "擦除");
        EXPECT_DOUBLE_EQ(seconds->value(), 1.5);
        EXPECT_TRUE(seconds->isEnabled());
        kind->setCurrentIndex(0);
        EXPECT_FALSE(seconds->isEnabled()) << "a cut takes no time";
        // Leaves the cut again, so that a transition with a length is what gets confirmed.
        kind->setCurrentIndex(2);
        // 0.7 has no exact binary form, so the 700 expected in the store also covers the rounding
        // from seconds to milliseconds.
        seconds->setValue(0.7);
        if (const char *folderForShots = getenv("VESK_SCREENSHOTS")) {
            auto *menu = window->findChild<QListWidget *>("MenuWidget");
            auto *pages = window->findChild<QStackedWidget *>("ContentWidget");
            menu->setCurrentRow(pages->indexOf(window->findChild<QWidget *>("DisplayPage")));
            SettleLayout(*window->window());
            window->window()->grab().save(QString::fromUtf8(folderForShots) + "/DisplayPage.png");
        }
        Click(window, "OkButton");
    });
    EXPECT_EQ(store.SceneTransition, "slide");
    EXPECT_EQ(store.TransitionDurationMs, 700);
}

// The scenes' keys stand beside the others, are kept, and one that another action has is refused.
TEST_F(SettingsWindowTest, SceneHotkeysAreKeptAndNoneTakesAnotherActionsKey)
{
    ConfigurationStore &store = ConfigurationStore::Instance();
    // One key is stored and the others are left unset, so the window has to show both a filled and
    // an empty field.
    store.Scene2Hotkey = "Ctrl+2";
    RunSettings([&](QWidget *window) {
        auto *scene1 = window->findChild<QKeySequenceEdit *>("Scene1HotkeySequenceEdit");
        auto *scene2 = window->findChild<QKeySequenceEdit *>("Scene2HotkeySequenceEdit");
        EXPECT_TRUE(scene1->keySequence().isEmpty());
        EXPECT_EQ(scene2->keySequence().toString(QKeySequence::PortableText), "Ctrl+2");
        scene1->setKeySequence(QKeySequence(QStringLiteral("F9"))); // 打开/结束直播's
        // This confirmation is refused and the window stays open, which is why the handler can go
        // on using its widgets.
        Click(window, "OkButton");
        const auto *refused = window->findChild<QLabel *>("Scene1HotkeyHintLabel");
        EXPECT_FALSE(refused->isHidden());
        EXPECT_EQ(refused->text().toStdString(), "与上面的操作使用了同一快捷键，请换一个");
        scene1->setKeySequence(QKeySequence(QStringLiteral("Ctrl+1")));
        // With the clash gone, the same button now ends the window. Were it refused again,
        // RunSettings would report the line on show.
        Click(window, "OkButton");
    });
    EXPECT_EQ(store.Scene1Hotkey, "Ctrl+1");
    EXPECT_EQ(store.Scene2Hotkey, "Ctrl+2");
    // A key left unset is stored as empty text and does not stand in the way of confirming.
    EXPECT_EQ(store.Scene3Hotkey, "");
}

// The encoder and the bitrate mode are the streamer's: shown as stored, stored as chosen.
TEST_F(SettingsWindowTest, TheEncoderAndTheBitrateModeAreKept)
{
    ConfigurationStore &store = ConfigurationStore::Instance();
    // Both settings are changed to their opposite below, which proves something only if they start
    // from these values.
    ASSERT_EQ(store.VideoEncoder, "auto");
    ASSERT_TRUE(store.EnableDynamicBitrate);
    QString codecLine;
    RunSettings([&](QWidget *window) {
        auto *encoder = window->findChild<QComboBox *>("VideoEncoderComboBox");
        EXPECT_EQ(encoder->currentText(), "自动");
        // Found by its label, so the test does not depend on the entry's position in the list.
        encoder->setCurrentIndex(encoder->findText(QStringLiteral("硬件 VAAPI")));
        // Read at this point on purpose: the hardware encoder is chosen while the dynamic bitrate
        // is still on, and that combination brings up the note checked below. The next step
        // switches to the fixed bitrate.
        codecLine = window->findChild<QLineEdit *>("CodecLineEdit")->text();
        window->findChild<QRadioButton *>("FixedOutputBitrateRadioButton")->setChecked(true);
        Click(window, "OkButton");
    });
    EXPECT_EQ(store.VideoEncoder, "vaapi");
    EXPECT_FALSE(store.EnableDynamicBitrate);
    EXPECT_TRUE(codecLine.contains(QStringLiteral("动态码率需要软件 x264"))) << codecLine.toStdString();
    // A second window is built from the store, which shows that the two choices are loaded again
    // as well as saved.
    RunSettings([&](QWidget *window) {
        EXPECT_EQ(window->findChild<QComboBox *>("VideoEncoderComboBox")->currentText(), "硬件 VAAPI");
        EXPECT_TRUE(window->findChild<QRadioButton *>("FixedOutputBitrateRadioButton")->isChecked());
        Click(window, "CancelButton");
    });
}

TEST_F(SettingsWindowTest, AnotherPresetResetsVideoAndTheEncoderBitrate)
{
    // The real main window is used here, because the check covers what happens to the running
    // video and encoder when the settings are opened from its own button.
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Arranged before the click, since mouseClick does not return until the modal window it opens
    // has ended. The checks after it therefore see the finished change.
    const auto answer = WhenModalShown([](QWidget *frame) {
        QWidget *settings = frame->findChild<QWidget *>("VeskLiveSettingsWindow");
        settings->findChild<QComboBox *>("StreamQualityComboBox")->setCurrentIndex(3);
        Click(settings, "OkButton");
    });
    QTest::mouseClick(window.findChild<QPushButton *>("LiveSettingsButton"), Qt::LeftButton);

    obs_video_info info{};
    ASSERT_TRUE(obs_get_video_info(&info));
    // Index 3 stands for 1280 wide at 25 fps with a bitrate of 800, so size, frame rate and
    // encoder have to move together.
    EXPECT_EQ(info.base_width, 1280u);
    EXPECT_EQ(info.fps_num, 25u);
    EXPECT_EQ(ConfigurationStore::Instance().StreamingConfigurationIndex, 3);
    // The lookup by name returns a reference of its own, which Adopt takes over. The encoder stays
    // valid for the second change below.
    const ObsEncoder encoder = ObsEncoder::Adopt(obs_get_encoder_by_name("VeskLive.VideoEncoder"));
    ASSERT_TRUE(encoder);
    const ObsData settings(obs_encoder_get_settings(encoder.Get()));
    EXPECT_EQ(obs_data_get_int(settings.Get(), "bitrate"), 800);

    // The second change goes the other way, from the smaller picture of index 3 to 1920 by 1080 at
    // index 0, to show that a reset also works after an earlier one.
    const auto secondAnswer = WhenModalShown([](QWidget *frame) {
        QWidget *settings = frame->findChild<QWidget *>("VeskLiveSettingsWindow");
        settings->findChild<QComboBox *>("StreamQualityComboBox")->setCurrentIndex(0);
        Click(settings, "OkButton");
    });
    QTest::mouseClick(window.findChild<QPushButton *>("LiveSettingsButton"), Qt::LeftButton);
    ASSERT_TRUE(obs_get_video_info(&info));
    EXPECT_EQ(info.base_width, 1920u);
    EXPECT_EQ(info.base_height, 1080u);
    // The settings are read through the encoder obtained before the second change. Finding 3000
    // there means that this very encoder got the new bitrate; one replaced by another would still
    // say 800.
    const ObsData widerSettings(obs_encoder_get_settings(encoder.Get()));
    EXPECT_EQ(obs_data_get_int(widerSettings.Get(), "bitrate"), 3000);
}

// TEST_F registers its tests through static initialisers, which run before main, so the tests
// below this line take part too.
VESK_OBS_TEST_MAIN()

// The indicator artwork renders: unchecked boxes and dots are light outlines on the page, not
// black squares, checked ones the accent yellow, and hovering lights the outline yellow.
TEST_F(SettingsWindowTest, IndicatorsDrawInEveryState)
{
    // One grabbed state of a button. The centre pixel tells whether the mark is drawn, the pixel
    // at the middle of the left edge gives the colour of the outline.
    struct Sample {
        std::string control;
        bool checked;
        bool hover;
        QColor centre;
        QColor edge;
    };
    // Filled while the window is open and judged after it has closed, so a wrong colour cannot cut
    // the sampling short.
    std::vector<Sample> samples;
    RunSettings([&](QWidget *settings) {
        auto *otherRadio = settings->findChild<QRadioButton *>("FixedOutputBitrateRadioButton");
        // Puts the button into the wanted state, grabs it and records two pixels. For a radio
        // button both cases call setChecked(true), on the button itself or on its neighbour in the
        // group; a check box takes the wanted value directly.
        const auto sample = [&](QAbstractButton *button, QStyle::SubElement element, bool checked, bool hover) {
            // A radio button of a group is unchecked by checking another.
            (!checked && button->autoExclusive() ? static_cast<QAbstractButton *>(otherRadio) : button)
                ->setChecked(button->autoExclusive() ? true : checked);
            // Stands in for a real pointer: initFrom and the painting take the hover state from
            // this attribute, so the test need not move the mouse.
            button->setAttribute(Qt::WA_UnderMouse, hover);
            QStyleOptionButton option;
            option.initFrom(button);
            // The style is asked where it draws the indicator, so the two sample points follow the
            // artwork and not fixed coordinates.
            const QRect indicator = button->style()->subElementRect(element, &option, button);
            const QImage image = button->grab().toImage();
            samples.push_back({button->objectName().toStdString(), checked, hover, image.pixelColor(indicator.center()),
                               image.pixelColor(indicator.left(), indicator.center().y())});
        };
        auto *box = settings->findChild<QCheckBox *>("ShowMouseOptionCheckBox");
        auto *radio = settings->findChild<QRadioButton *>("DynamicOutputBitrateRadioButton");
        for (const bool hover : {false, true}) {
            for (const bool checked : {false, true}) {
                sample(box, QStyle::SE_CheckBoxIndicator, checked, hover);
                sample(radio, QStyle::SE_RadioButtonIndicator, checked, hover);
            }
        }
        // Cancel throws away the states toggled for the pictures.
        QTest::mouseClick(settings->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    });
    // Two controls, each with two hover and two checked states, make 8 samples. A handler that
    // stopped early would leave fewer, and the loop below would pass without looking at them.
    ASSERT_EQ(samples.size(), 8u);
    // Strong red and green with weak blue. A colour of 255, 200, 0 passes, while white or light
    // grey fails because its blue is high as well.
    const auto yellow = [](const QColor &colour) {
        return colour.red() > 150 && colour.green() > 120 && colour.blue() < 110;
    };
    for (const Sample &sample : samples) {
        SCOPED_TRACE(sample.control + (sample.checked ? " checked" : " unchecked") + (sample.hover ? " hover" : ""));
        if (sample.checked) {
            EXPECT_TRUE(yellow(sample.centre)) << sample.centre.name().toStdString();
        } else {
            EXPECT_GT(sample.centre.lightness(), 40) << "not a black square: " << sample.centre.name().toStdString();
            EXPECT_FALSE(yellow(sample.centre));
            // The outline must be yellow exactly when hovered, so one comparison covers both a
            // missing highlight and one that stays on.
            EXPECT_EQ(yellow(sample.edge), sample.hover) << sample.edge.name().toStdString();
        }
    }
}

// A recording (or a broadcast by hotkey) that starts while the window is open locks the preset;
// a choice made before is put back with a line that says so, and the lock ends with the output.
TEST_F(SettingsWindowTest, ThePresetLockFollowsOutputsThatStartAndStopMeanwhile)
{
    // Declared outside the handler, so it outlives the window that watches its recording.
    BroadcastEngine engine;
    RunSettings([&](QWidget *settings) {
        auto *quality = settings->findChild<QComboBox *>("StreamQualityComboBox");
        auto *line = settings->findChild<QLabel *>("StreamQualityLockedLabel");
        EXPECT_TRUE(quality->isEnabled());
        // A choice not yet confirmed, which the lock has to put back.
        quality->setCurrentIndex(0);

        QString error;
        // A failed ASSERT inside the lambda ends just the handler; RunSettings then finds the
        // window open and closes it.
        ASSERT_TRUE(engine.StartRecording(folder / "locked.mp4", &error)) << error.toStdString();
        // The wait keeps the event loop running for up to 5 seconds, since the window may notice
        // the new output only some time after StartRecording has returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !quality->isEnabled(); }, 5000));
        EXPECT_EQ(quality->currentIndex(), 2) << "the stored preset again";
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), "直播或录制中不能更改画质，所选画质已还原");

        engine.StopRecording();
        // Stopping gets a longer limit, 10 seconds, because the output may still have to finish
        // its file before the lock ends.
        EXPECT_TRUE(QTest::qWaitFor([&] { return quality->isEnabled(); }, 10000));
        EXPECT_FALSE(line->isVisible());
        QTest::mouseClick(settings->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    });
    // Waits for the stopped recording to be done with before the engine is destroyed at the end of
    // the test.
    EXPECT_TRUE(engine.WaitUntilRetired(10000));
}

// The preview painted by Qt taps the programme's frames all the time; only a broadcast or a
// recording locks the preset, so a new one is chosen and taken with nothing on air.
TEST_F(SettingsWindowTest, ThePreviewsFrameTapLeavesThePresetFree)
{
    // The callback ignores the frames; what counts is that an open tap makes libobs's video
    // active.
    ProgrammeFrameTap tap([](const video_data &) {});
    tap.Open();
    // This is the condition that makes the test worthwhile. A lock that went by obs_video_active
    // would disable the presets here, with nothing broadcast or recorded.
    ASSERT_TRUE(obs_video_active()) << "an open tap keeps libobs's video active";
    const int stored = ConfigurationStore::Instance().StreamingConfigurationIndex;
    // Any preset other than the stored one will do: stored 2 gives 0, stored 0 gives 1.
    const int chosen = stored == 0 ? 1 : 0;
    EXPECT_EQ(RunSettings([&](QWidget *settings) {
                  auto *quality = settings->findChild<QComboBox *>("StreamQualityComboBox");
                  EXPECT_TRUE(quality->isEnabled());
                  EXPECT_FALSE(settings->findChild<QLabel *>("StreamQualityLockedLabel")->isVisible());
                  quality->setCurrentIndex(chosen);
                  Click(settings, "OkButton");
              }),
              1);
    EXPECT_EQ(ConfigurationStore::Instance().StreamingConfigurationIndex, chosen);
    // libobs refuses to reset its video while it is active, so the tap cannot stay open throughout
    // the change. It has to be closed for the reset and opened again afterwards.
    EXPECT_TRUE(tap.IsOpen()) << "the tap is open again after the change";
    // The video settings belong to the whole process, so the stored preset's size and frame rate
    // are put back for the tests that follow. ResetVideo has to succeed here with the tap open.
    const StreamingConfiguration &row = StreamingConfigurationAt(stored);
    EXPECT_EQ(ResetVideo(row.width, row.height, row.fpsNumerator, row.fpsDenominator), OBS_VIDEO_SUCCESS);
    ConfigurationStore::Instance().StreamingConfigurationIndex = stored;
}

// A combination that cannot work is refused with a line under its field, and nothing is stored.
TEST_F(SettingsWindowTest, HotkeysThatCannotWorkAreRefusedWithALine)
{
    ConfigurationStore &store = ConfigurationStore::Instance();
    store.MicrophoneHotkey = "F8";
    store.StreamingHotkey = "F9";
    store.DanmukuAssistantHotkey = "F10";
    // PortableText reads the names the same way under every interface language.
    const auto keys = [](const char *text) { return QKeySequence::fromString(text, QKeySequence::PortableText); };
    // Collects across both refused attempts, in order. The comparison at the end is exact, so a
    // line from the first attempt that was still shown after the second would appear as an extra
    // entry and fail the test.
    std::vector<std::pair<std::string, std::string>> lines; // field's line: name, text
    const int result = RunSettings([&](QWidget *settings) {
        auto *microphone = settings->findChild<QKeySequenceEdit *>("MicrophoneHotkeySequenceEdit");
        auto *ok = settings->findChild<QPushButton *>("OkButton");
        const auto shownLines = [&] {
            for (const char *name :
                 {"MicrophoneHotkeyHintLabel", "StreamingHotkeyHintLabel", "DanmukuAssistantHotkeyHintLabel"}) {
                auto *line = settings->findChild<QLabel *>(name);
                if (!line->isHidden()) { // its page need not be the one shown
                    lines.emplace_back(name, line->text().toStdString());
                }
            }
        };
        // 确定 pressed on another page shows the hotkeys' page, where the reason is.
        auto *pages = settings->findChild<QStackedWidget *>("ContentWidget");
        // Moves away from the hotkeys first; otherwise the page check after the click would prove
        // nothing.
        settings->findChild<QListWidget *>("MenuWidget")->setCurrentRow(0);
        microphone->setKeySequence(keys("F9")); // the streaming key
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(pages->currentWidget()->objectName(), "HotkeyPage");
        // The microphone's key was changed, yet the line appears under the streaming key: of two
        // equal keys, the lower field is marked and its text points to the one above.
        const auto *refused = settings->findChild<QLabel *>("StreamingHotkeyHintLabel");
        EXPECT_TRUE(refused->isVisible());
        // heightForWidth is the height the wrapped text needs at the label's present width; a
        // smaller label would cut off its last line.
        EXPECT_GE(refused->height(), refused->heightForWidth(refused->width())) << "the whole line, not cut";
        shownLines();
        microphone->setKeySequence(keys("F35")); // no such key on this keyboard
        QTest::mouseClick(ok, Qt::LeftButton);
        shownLines();
        // Clashes with no other action and can be registered, so this third attempt closes the
        // window with 1.
        microphone->setKeySequence(keys("Ctrl+;"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, std::string>>{
                         {"StreamingHotkeyHintLabel", "与上面的操作使用了同一快捷键，请换一个"},
                         {"MicrophoneHotkeyHintLabel", "无法设为全局快捷键：键盘上没有这个键，或已被其他程序占用"}}));
    EXPECT_EQ(store.MicrophoneHotkey, "Ctrl+;");
    // The streaming key was marked in the first attempt but never edited, so it is stored as it
    // was.
    EXPECT_EQ(store.StreamingHotkey, "F9");
}

// The chosen row of a combo box's pop-up shows the style's yellow text on the pop-up's own dark
// background, not the box's grey selection.
TEST_F(SettingsWindowTest, ComboPopupsShowTheChosenRowInTheStylesColours)
{
    QColor background;
    bool yellowText = false;
    RunSettings([&](QWidget *settings) {
        auto *box = settings->findChild<QComboBox *>("StreamQualityComboBox");
        box->showPopup();
        // The list opens in a window of its own, which has to be on screen before its pixels are
        // grabbed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box->view()->window()));
        QAbstractItemView *view = box->view();
        const QRect row = view->visualRect(view->currentIndex());
        const QImage image = view->viewport()->grab().toImage();
        // Taken 4 pixels in from the right end at half height, away from the text at the left, so
        // that it hits plain background.
        background = image.pixelColor(row.right() - 4, row.center().y());
        // Searches the first 80 pixels of the row and stops at the first clearly yellow one.
        // Smoothed letter edges blend with the background, so a single pixel of nearly full colour
        // is enough.
        for (int x = row.left(); x < row.left() + 80 && !yellowText; ++x) {
            for (int y = row.top(); y <= row.bottom() && !yellowText; ++y) {
                const QColor pixel = image.pixelColor(x, y);
                yellowText = pixel.red() > 180 && pixel.green() > 150 && pixel.blue() < 90;
            }
        }
        box->hidePopup();
        QTest::mouseClick(settings->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    });
    EXPECT_LT(background.lightness(), 100) << background.name().toStdString();
    EXPECT_TRUE(yellowText);
}

// A recording folder that cannot be made or written is refused with a line that says why; the
// rest waits for a usable one.
TEST_F(SettingsWindowTest, ARecordingFolderThatCannotBeUsedIsRefused)
{
    ConfigurationStore &store = ConfigurationStore::Instance();
    store.RecordingPath = folder / "录像";
    // The temporary stream creates an ordinary file and closes it at the end of the statement. No
    // folder can be made beneath a file, whatever rights the test runs with.
    std::ofstream(folder / "a-file") << "in the way";
    const std::string blocked = folder / "a-file/录像";
    std::string refusal;
    EXPECT_EQ(RunSettings([&](QWidget *window) {
                  window->findChild<QLineEdit *>("RecordingFolderLineEdit")->setText(QString::fromStdString(blocked));
                  Click(window, "OkButton");
                  const auto *hint = window->findChild<QLabel *>("RecordingFolderHintLabel");
                  // Read with isVisible(), so the page with the folder has to be on show as well.
                  // A line that is not visible gives an empty text and fails the comparison below.
                  refusal = hint->isVisible() ? hint->text().toStdString() : "";
                  // The refused window is still open and has to be ended here; its 0 also shows
                  // that the earlier OK did not close it.
                  Click(window, "CancelButton");
              }),
              0);
    EXPECT_EQ(refusal, "无法创建录制文件夹：" + blocked);
    EXPECT_EQ(store.RecordingPath, folder / "录像");

    // A new folder that can be made is made and kept.
    const std::string fresh = folder / "新的 录像";
    // The name has a space and characters outside ASCII, so the path must survive the way from the
    // text field to the file system unchanged.
    EXPECT_EQ(RunSettings([&](QWidget *window) {
                  window->findChild<QLineEdit *>("RecordingFolderLineEdit")->setText(QString::fromStdString(fresh));
                  Click(window, "OkButton");
              }),
              1);
    EXPECT_EQ(store.RecordingPath, fresh);
    // OK makes the folder at once and does not leave that to the first recording.
    EXPECT_TRUE(std::filesystem::is_directory(fresh));
}

TEST_F(SettingsWindowTest, TheSoundModeChoosesTheMicrophonesFiltersAndSaysWhatEachIsFor)
{
    // A new install: the sound as it comes, so no held note is ever cut.
    EXPECT_EQ(ConfigurationStore::Instance().SoundMode, "natural");

    // One visit to the window: the mode button to press, the reverb switch, and the filters
    // expected on the microphone afterwards, in this order.
    struct Step {
        const char *button;
        bool reverb;
        std::vector<std::string> filters;
    };
    // Singing is tried with and without reverb, and its limiter stays last both times. Speech and
    // natural leave the switch on to show that reverb has no effect there. The microphone is the
    // same throughout, so the empty list at the end also proves that the speech filter was taken
    // off again.
    const Step steps[] = {
        {"SingingModeRadioButton", true, {"VeskLive.SingingCompressor", "VeskLive.Reverb", "VeskLive.SingingLimiter"}},
        {"SingingModeRadioButton", false, {"VeskLive.SingingCompressor", "VeskLive.SingingLimiter"}},
        {"SpeechModeRadioButton", true, {"VeskLive.NoiseSuppression"}},
        {"NaturalModeRadioButton", true, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.button);
        bool speechFiltersEnabled = true;
        QString line;
        EXPECT_EQ(RunSettings([&](QWidget *window) {
                      auto *menu = window->findChild<QListWidget *>("MenuWidget");
                      auto *pages = window->findChild<QStackedWidget *>("ContentWidget");
                      menu->setCurrentRow(pages->indexOf(window->findChild<QWidget *>("AudioPage")));
                      window->findChild<QRadioButton *>(step.button)->setChecked(true);
                      window->findChild<QCheckBox *>("ReverbCheckBox")->setChecked(step.reverb);
                      window->findChild<QSlider *>("ReverbAmountSlider")->setValue(65);
                      // Read right after the mode is pressed: the noise suppression box has to
                      // follow the button before anything is confirmed.
                      speechFiltersEnabled = window->findChild<QCheckBox *>("NoiseSuppressionCheckBox")->isEnabled();
                      line = window->findChild<QLabel *>("SoundModeLineLabel")->text();
                      if (const char *folderForShots = getenv("VESK_SCREENSHOTS")) {
                          SettleLayout(*window->window());
                          window->window()->grab().save(QString::fromUtf8(folderForShots) + "/sound-page-" +
                                                        QLatin1String(step.button) + (step.reverb ? "" : "-dry") +
                                                        ".png");
                      }
                      Click(window, "OkButton");
                  }),
                  1);
        ApplyMicrophoneFilters(SoundChoiceOf(Preferences::Instance().Values())); // what the studio does
        const ObsSource microphone = ObsSource::Adopt(obs_get_output_source(MicrophoneChannel));
        EXPECT_EQ(FilterNames(microphone.Get()), step.filters);
        EXPECT_EQ(speechFiltersEnabled, std::string(step.button) == "SpeechModeRadioButton");
        if (std::string(step.button) == "SpeechModeRadioButton") {
            EXPECT_TRUE(line.contains("降噪只适合说话")) << line.toStdString();
        }
    }
    // The amount is kept through the speech and natural steps, where no reverb filter is in place.
    EXPECT_EQ(ConfigurationStore::Instance().ReverbAmount, 65);
    // The last step chose the natural mode, so the file has to hold that one and not a mode from
    // an earlier step.
    EXPECT_NE(platform::ReadWholeFile(PreferencePath()).find("SoundMode = \"natural\""), std::string::npos);
}
