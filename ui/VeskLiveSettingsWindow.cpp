/*
 * Lets the user edit the stored preferences as one set. The constructor styles and wires the form,
 * then FillFromStore loads a snapshot of the preferences and adds the widgets the form lacks. The
 * edits stay in the widgets until Confirm has checked the hotkeys and the recording folder; it
 * then hands over all values in one call, while cancelling stores nothing. Meanwhile a timer
 * watches for running outputs and locks the quality choice. Hotkey fields, their hints and the
 * watermark buttons are matched by position in arrays, so their orders must stay in step.
 */
#include "ui/VeskLiveSettingsWindow.h"

#include "broadcast/EncoderSet.h"
#include "broadcast/HighlightFormulas.h"
#include "broadcast/RecordingHealth.h"
#include "broadcast/VideoEncoderChoice.h"
#include "config/Preferences.h"
#include "media/DeviceChoice.h"
#include "media/MediaPipeline.h"
#include "media/StreamingConfiguration.h"
#include "platform/FolderOpening.h"
#include "platform/GlobalHotkey.h"
#include "scenes/SceneTransition.h"
#include "studio/ChosenPreset.h"
#include "ui/SoundModeSection.h"
#include "ui_VeskLiveSettingsWindow.h"
#include "widgets/HostedDialog.h"
#include "widgets/StyleBlocks.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QUrl>

#include <obs.h>

#include <algorithm>
#include <cmath>

namespace {

const QString WindowOnlyHotkeysText =
    QStringLiteral("当前桌面不支持全局快捷键：快捷键仅在维斯克直播伴侣的窗口处于活动状态时有效");

QString SwatchSheet(const QColor &color)
{
    // HexRgb leaves the alpha out, so a swatch is opaque whatever the picker returned.
    return QStringLiteral("background-color: %1").arg(color.name(QColor::HexRgb));
}

// The colour a swatch shows: its style sheet's background, which the style puts in its palette.
QColor SwatchColor(QPushButton *swatch)
{
    // Without this a swatch on a page that was never shown could still have the default palette,
    // because a style sheet is applied only when the widget is polished.
    swatch->ensurePolished();
    return swatch->palette().color(QPalette::Button);
}

// Rows are added in the order of the device list, so a row number is also a position in that list;
// Confirm relies on this when it passes the current row to DeviceIdAt.
void FillDeviceBox(QComboBox *box, const std::vector<DeviceEntry> &devices, const std::string &stored)
{
    if (devices.empty()) {
        return; // keeps its placeholder "默认"
    }
    // Removes the placeholder, which would otherwise shift every device by one row.
    box->clear();
    for (const DeviceEntry &device : devices) {
        box->addItem(QString::fromStdString(device.name));
    }
    box->setCurrentIndex(StoredDevicePosition(devices, stored));
}

} // namespace

// The form's connections are made before FillFromStore runs, so checking a box there also enables
// or disables what depends on it. A box whose stored value equals its starting state emits
// nothing, and its dependents then keep the state the form gave them.
VeskLiveSettingsWindow::VeskLiveSettingsWindow() : ui(std::make_unique<Ui::VeskLiveSettingsWindow>())
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::CheckBox() + StyleBlocks::RadioButton() +
                  StyleBlocks::ComboBox() + StyleBlocks::LineEdit() + StyleBlocks::HorizontalSlider() +
                  StyleBlocks::PushButton() + StyleBlocks::SpinBox() + StyleBlocks::KeySequenceEdit());
    // A widget's own style sheet wins over the one set on the window, so these sizes replace the
    // general look.
    for (QComboBox *box :
         {ui->StreamQualityComboBox, ui->VideoEncoderComboBox, ui->MicrophoneComboBox, ui->SystemAudioComboBox}) {
        box->setStyleSheet(StyleBlocks::ComboBox30());
    }
    for (QComboBox *box :
         {ui->PresentGivingSelectionComboBox, ui->VideoInformationFontSizeComboBox, ui->SceneTransitionComboBox}) {
        box->setStyleSheet(StyleBlocks::ComboBox24());
    }
    for (QLineEdit *edit : {ui->BitrateLineEdit, ui->FramerateLineEdit, ui->ResolutionLineEdit, ui->CodecLineEdit,
                            ui->RecordingFolderLineEdit}) {
        edit->setStyleSheet(StyleBlocks::LineEdit30());
    }
    ui->OkButton->setStyleSheet(StyleBlocks::PrimaryButton());
    ui->CancelButton->setStyleSheet(StyleBlocks::SecondaryButton());

    // Row n of the menu shows page n, so both must list the pages in the same order. CheckHotkeys
    // and CheckRecordingFolder use the same match backwards to bring up a page.
    connect(ui->MenuWidget, &QListWidget::currentRowChanged, ui->ContentWidget, &QStackedWidget::setCurrentIndex);
    for (QRadioButton *corner : WatermarkCorners()) {
        connect(ui->EnableWatermarkCheckBox, &QCheckBox::toggled, corner, &QWidget::setEnabled);
    }
    // The labels of the scene and 切换 keys are created later, in FillFromStore, and are connected
    // to the same check box there.
    for (QLabel *label : {ui->MicrophoneHotkeyLabel, ui->StreamHotkeyLabel, ui->DanmukuAssistantHotkeyLabel,
                          ui->MonitoringHotkeyLabel, ui->HighlightHotkeyLabel, ui->HotkeySettingNoticeLabel}) {
        connect(ui->EnableHotkeyCheckBox, &QCheckBox::toggled, label, &QWidget::setEnabled);
    }
    connect(ui->EnableDanmukuLoggingCheckBox, &QCheckBox::toggled, ui->ShowDanmukuLogButton, &QWidget::setEnabled);
    connect(ui->VideoEncoderComboBox, &QComboBox::currentIndexChanged, this,
            &VeskLiveSettingsWindow::ShowEncoderChoice);
    connect(ui->EnablePresentGivingCheckBox, &QCheckBox::toggled, ui->PresentGivingSelectionComboBox,
            &QWidget::setEnabled);
    connect(ui->EnablePresentGivingCheckBox, &QCheckBox::toggled, ui->PresentGivingSelectionLabel,
            &QWidget::setEnabled);

    connect(ui->OkButton, &QPushButton::clicked, this, &VeskLiveSettingsWindow::Confirm);
    // Ends with 0 and leaves the preferences alone; Confirm ends with 1 after it has stored them.
    connect(ui->CancelButton, &QPushButton::clicked, this, [this] { EndHostFrame(this, 0); });
    connect(ui->ChangeRecordingFolderPushButton, &QPushButton::clicked, this,
            &VeskLiveSettingsWindow::ChangeRecordingFolder);
    connect(ui->OpenRecordingFolderPushButton, &QPushButton::clicked, this,
            &VeskLiveSettingsWindow::OpenRecordingFolder);
    connect(ui->VideoInformationFontColorPushButton, &QPushButton::clicked, this,
            &VeskLiveSettingsWindow::PickVideoInformationColor);

    FillFromStore();
}

VeskLiveSettingsWindow::~VeskLiveSettingsWindow() = default;

// Runs once, from the constructor: it also creates widgets and makes connections, so a second run
// would add the presets, rows and hints again.
void VeskLiveSettingsWindow::FillFromStore()
{
    // One copy serves the whole filling, so the pages show a single consistent state.
    const PreferenceValues preferences = Preferences::Instance().Values();

    for (int32_t quality = 0; quality < QualityPresetCount; ++quality) {
        ui->StreamQualityComboBox->addItem(QString::fromUtf8(StreamingConfigurationAt(quality).name));
    }
    // Adding the first item to an empty box selects row 0 by itself. With a stored index of 0 the
    // later setCurrentIndex would then change nothing, and ShowQuality would not run. Going back
    // to -1 first makes any valid stored index a real change.
    ui->StreamQualityComboBox->setCurrentIndex(-1);
    connect(ui->StreamQualityComboBox, &QComboBox::currentIndexChanged, this, &VeskLiveSettingsWindow::ShowQuality);
    ui->StreamQualityComboBox->setCurrentIndex(preferences.StreamingConfigurationIndex);
    // 横竖同播: the other shape mixed too and recorded beside the show, at its cost.
    dualOrientation = new QCheckBox(QStringLiteral("横竖同播"), this);
    dualOrientation->setObjectName(QStringLiteral("DualOrientationCheckBox"));
    dualOrientation->setChecked(preferences.EnableDualOrientation);
    auto *dualHint = new QLabel(QStringLiteral("另录竖屏（或横屏）视频，无显卡时处理器占用约翻倍"), this);
    dualOrientation->setToolTip(
        QStringLiteral("直播时同时合成另一种画面（横屏直播时为竖屏，竖屏时为横屏），录成单独的视频放在视频保存目录；"
                       "没有显卡时画面合成的处理器占用约增加一倍"));
    dualHint->setObjectName(QStringLiteral("DualOrientationHintLabel"));
    dualHint->setWordWrap(true);
    dualHint->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.5);"));
    // The form is searched for the layout that holds the locked label. Both widgets go in at the
    // same position, the hint first: with the label at 3, the hint takes 3, then the check box
    // takes 3 and pushes the hint to 4 and the label to 5. The check box thus stands above its
    // hint.
    for (QBoxLayout *layout : findChildren<QBoxLayout *>()) {
        if (const int at = layout->indexOf(ui->StreamQualityLockedLabel); at >= 0) {
            layout->insertWidget(at, dualHint);
            layout->insertWidget(at, dualOrientation);
            break;
        }
    }
    // libobs cannot change the video format while outputs run.
    FollowOutputs();
    // FollowOutputs also switches dualOrientation, so it may run only once that check box exists.
    // The direct call above sets the state at once; the timer catches outputs that start or stop
    // while the window is open.
    connect(&outputWatch, &QTimer::timeout, this, &VeskLiveSettingsWindow::FollowOutputs);
    outputWatch.start(500);

    ui->ShowMouseOptionCheckBox->setChecked(preferences.ShowMouseCursor);
    for (const TransitionKindInfo &info : TransitionKinds()) {
        // The visible label is only for reading; the name kept as item data is what Confirm
        // stores.
        ui->SceneTransitionComboBox->addItem(QString::fromUtf8(info.label), QString::fromLatin1(info.name));
    }
    // The rows were added in the order of TransitionKinds, so the distance to the matching kind is
    // its row.
    ui->SceneTransitionComboBox->setCurrentIndex(static_cast<int>(std::distance(
        TransitionKinds().begin(),
        std::find_if(TransitionKinds().begin(), TransitionKinds().end(), [&](const TransitionKindInfo &info) {
            return info.kind == TransitionKindFromName(preferences.SceneTransition);
        }))));
    // Stored in milliseconds but edited in seconds: 300 is shown as 0.3, and Confirm multiplies by
    // 1000 again.
    ui->TransitionDurationSpinBox->setValue(TransitionMsWithin(preferences.TransitionDurationMs) / 1000.0);
    // A cut takes no time.
    const auto showDuration = [this] {
        ui->TransitionDurationSpinBox->setEnabled(ui->SceneTransitionComboBox->currentData().toString() !=
                                                  QLatin1String(TransitionKindInfoOf(TransitionKind::Cut).name));
    };
    // The stored transition was selected before the connection below exists, so the state is set
    // once by hand.
    showDuration();
    connect(ui->SceneTransitionComboBox, &QComboBox::currentIndexChanged, this, showDuration);
    ui->EnableWatermarkCheckBox->setChecked(preferences.EnableWatermark);
    const std::array<QRadioButton *, 4> corners = WatermarkCorners();
    // A stored position outside the four corners checks no button here, rather than reading past
    // the array.
    if (preferences.WatermarkPosition < corners.size()) {
        corners[preferences.WatermarkPosition]->setChecked(true);
    }

    FillDeviceBox(ui->MicrophoneComboBox, ListAudioInputDevices(), preferences.AudioInputDevice);
    FillDeviceBox(ui->SystemAudioComboBox, ListAudioOutputDevices(), preferences.AudioOutputDevice);
    soundMode = new SoundModeSection(ui->NoiseSuppressionCheckBox, ui->VoiceChainCheckBox, ui->AudioPage);
    ui->AudioPageLayout->addWidget(soundMode);
    // Show loads the section from the preferences; its counterpart Take writes the section's
    // choices back in Confirm.
    soundMode->Show(preferences);

    const auto sequence = [](const std::string &text) {
        // PortableText does not depend on the interface language, and Confirm writes the same
        // form. The tooltips and the highlight hint use NativeText because they are only read by
        // the user.
        return QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText);
    };
    ui->MicrophoneHotkeySequenceEdit->setKeySequence(sequence(preferences.MicrophoneHotkey));
    ui->StreamingHotkeySequenceEdit->setKeySequence(sequence(preferences.StreamingHotkey));
    ui->DanmukuAssistantHotkeySequenceEdit->setKeySequence(sequence(preferences.DanmukuAssistantHotkey));
    ui->MonitoringHotkeySequenceEdit->setKeySequence(sequence(preferences.MonitoringHotkey));
    ui->HighlightHotkeySequenceEdit->setKeySequence(sequence(preferences.HighlightHotkey));
    // The scenes' keys and 导播模式's 切换 stand in a second column, under the notice.
    const std::array<const std::string *, SideHotkeyCount> sideKeys{
        &preferences.Scene1Hotkey, &preferences.Scene2Hotkey, &preferences.Scene3Hotkey, &preferences.TakeHotkey};
    // These arrays run parallel to sideKeys: one index stands for the same key in all of them, and
    // Confirm reads sideHotkeyEdits by the same numbers, with 0 to 2 for the scenes and 3 for 切换.
    const std::array<QString, SideHotkeyCount> sideLabels{QStringLiteral("场景 1"), QStringLiteral("场景 2"),
                                                          QStringLiteral("场景 3"), QStringLiteral("切换")};
    const std::array<QString, SideHotkeyCount> sideNames{QStringLiteral("Scene1"), QStringLiteral("Scene2"),
                                                         QStringLiteral("Scene3"), QStringLiteral("Take")};
    std::array<QBoxLayout *, SideHotkeyCount> sideRows{};
    for (size_t scene = 0; scene < SideHotkeyCount; ++scene) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        auto *label = new QLabel(sideLabels[scene], this);
        label->setFixedSize(60, 24);
        connect(ui->EnableHotkeyCheckBox, &QCheckBox::toggled, label, &QWidget::setEnabled);
        auto *edit = new QKeySequenceEdit(this);
        edit->setObjectName(sideNames[scene] + QStringLiteral("HotkeySequenceEdit"));
        // Size and style are copied from a field of the form, so both columns look alike.
        edit->setFixedSize(ui->HighlightHotkeySequenceEdit->size());
        edit->setStyleSheet(ui->HighlightHotkeySequenceEdit->styleSheet());
        edit->setKeySequence(sequence(*sideKeys[scene]));
        row->addWidget(label);
        row->addWidget(edit);
        row->addStretch();
        // Inserts before the layout's last item, which therefore stays last while the rows keep
        // their order: with 2 items the first row goes to 1, and with 3 the next goes to 2.
        ui->HotkeySettingNoticeLayout->insertLayout(ui->HotkeySettingNoticeLayout->count() - 1, row);
        if (auto *box = qobject_cast<QVBoxLayout *>(ui->HotkeySettingNoticeLayout)) {
            box->setSpacing(ui->HotkeySettingLayout->spacing());
        }
        // HotkeyFields hands out these pointers, so it must not be used before this loop has
        // filled them.
        sideHotkeyEdits[scene] = edit;
        sideRows[scene] = row;
    }
    // The order must be that of HotkeyFields, because CheckHotkeys writes the problem of field n
    // into hint n. The names below follow the same order.
    const std::array<QBoxLayout *, HotkeyCount> hotkeyRows{ui->MicrophoneHotkeyLayout,
                                                           ui->StreamHotkeyLayout,
                                                           ui->DanmukuAssistantHotkeyLayout,
                                                           ui->MonitoringHotkeyLayout,
                                                           ui->HighlightHotkeyLayout,
                                                           sideRows[0],
                                                           sideRows[1],
                                                           sideRows[2],
                                                           sideRows[3]};
    const char *const hintNames[] = {
        "MicrophoneHotkeyHintLabel", "StreamingHotkeyHintLabel", "DanmukuAssistantHotkeyHintLabel",
        "MonitoringHotkeyHintLabel", "HighlightHotkeyHintLabel", "Scene1HotkeyHintLabel",
        "Scene2HotkeyHintLabel",     "Scene3HotkeyHintLabel",    "TakeHotkeyHintLabel"};
    for (size_t row = 0; row < hotkeyRows.size(); ++row) {
        auto *hint = new QLabel(this);
        hint->setObjectName(QLatin1String(hintNames[row]));
        hint->setStyleSheet(QStringLiteral("color: #FFD800;"));
        hint->setTextFormat(Qt::PlainText);
        hint->setWordWrap(true);
        // Stays hidden until CheckHotkeys has a problem to report for this row.
        hint->setVisible(false);
        // The side hotkeys are the last ones in the order and stand in the other column: with nine
        // hotkeys, four of them at the side, rows 0 to 4 belong to the first column and 5 to 8 to
        // the second.
        auto *column = row < HotkeyCount - SideHotkeyCount ? ui->HotkeySettingLayout : ui->HotkeySettingNoticeLayout;
        // The position is looked up anew each time, since every hint already inserted moves the
        // rows below it down by one.
        column->insertWidget(column->indexOf(hotkeyRows[row]) + 1, hint);
        hotkeyHints[row] = hint;
    }
    // One label serves two messages: a folder that could not be opened, and a folder that Confirm
    // turned down. The later message replaces the earlier one.
    recordingFolderHint = new QLabel(this);
    recordingFolderHint->setObjectName(QStringLiteral("RecordingFolderHintLabel"));
    recordingFolderHint->setStyleSheet(QStringLiteral("color: #FFD800;"));
    recordingFolderHint->setWordWrap(true);
    recordingFolderHint->setTextFormat(Qt::PlainText); // it names the folder
    recordingFolderHint->setVisible(false);
    ui->RecordingFolderLayout->addWidget(recordingFolderHint);
    // Where keys cannot be grabbed for the whole desktop (a Wayland session) the page says so.
    if (!platform::GlobalHotkey::IsSystemWide()) {
        auto *windowOnly = new QLabel(WindowOnlyHotkeysText, this);
        windowOnly->setObjectName(QStringLiteral("WindowOnlyHotkeysLabel"));
        windowOnly->setWordWrap(true);
        windowOnly->setStyleSheet(QStringLiteral("color: #FFD800;"));
        ui->HotkeySettingLayout->addWidget(windowOnly);
    }
    // A combination longer than its field shows its end; the tooltip shows all of it.
    for (QKeySequenceEdit *edit : HotkeyFields()) {
        const auto showWhole = [edit](const QKeySequence &keys) {
            edit->setToolTip(keys.toString(QKeySequence::NativeText));
        };
        // The stored keys were set before this connection, so the first tooltip is written by
        // hand.
        showWhole(edit->keySequence());
        connect(edit, &QKeySequenceEdit::keySequenceChanged, edit, showWhole);
    }

    ui->EnableRecordingCheckBox->setChecked(preferences.EnableAutomaticRecording);
    // Comes after the hotkey fields are filled, because its hint names the highlight key.
    ShowHighlightReplay(preferences);
    // The row number is the numeric value of VideoEncoderChoice, and Confirm casts it back. The
    // entries in the form must therefore follow the order of the enum.
    ui->VideoEncoderComboBox->setCurrentIndex(static_cast<int>(VideoEncoderChoiceFromName(preferences.VideoEncoder)));
    // Called directly because setCurrentIndex emits nothing when the row is already the current
    // one, which would leave the codec text unset.
    ShowEncoderChoice(ui->VideoEncoderComboBox->currentIndex());
    ui->DynamicOutputBitrateRadioButton->setChecked(preferences.EnableDynamicBitrate);
    ui->FixedOutputBitrateRadioButton->setChecked(!preferences.EnableDynamicBitrate);
    ui->RecordingFolderLineEdit->setText(QString::fromStdString(preferences.RecordingPath));

    // When hardware decoding is off, the buttons keep the choice the form starts with; Confirm
    // reads only this one.
    if (preferences.EnableHardwareVideoDecoding) {
        ui->HardwareDecodingRadioButton->setChecked(true);
    }
    ui->ShowVideoInformationCheckBox->setChecked(preferences.EnableVideoInformation);
    ui->VideoInformationFontSizeComboBox->setCurrentIndex(preferences.VideoInformationFontSize);
    // The swatch's style sheet is where the colour lives while the window is open: the picker
    // replaces it and Confirm reads it back through SwatchColor. fromRgb ignores the stored alpha.
    ui->VideoInformationFontColorPushButton->setStyleSheet(
        SwatchSheet(QColor::fromRgb(preferences.VideoInformationColor)));

    ui->EnableStopStreamingNoticeWindowCheckBox->setChecked(preferences.EnableStopStreamingNotice);
    // Set after the side rows exist, so that a change of state reaches their labels as well.
    ui->EnableHotkeyCheckBox->setChecked(preferences.EnableHotkeys);
    ui->EnableExitNoticeWindowCheckBox->setChecked(preferences.EnableExitNotice);
}

// Sets up the highlight replay options and a hint that is rebuilt whenever the length or the
// highlight key changes. The spin box is enabled directly from the preference, as the connection
// that follows only reacts to later clicks.
void VeskLiveSettingsWindow::ShowHighlightReplay(const PreferenceValues &preferences)
{
    ui->HighlightReplayCheckBox->setChecked(preferences.EnableHighlightReplay);
    ui->HighlightSecondsSpinBox->setValue(HighlightSecondsWithin(preferences.HighlightReplaySeconds));
    ui->HighlightSecondsSpinBox->setEnabled(preferences.EnableHighlightReplay);
    connect(ui->HighlightReplayCheckBox, &QCheckBox::toggled, ui->HighlightSecondsSpinBox, &QWidget::setEnabled);
    ui->HighlightReplayHintLabel->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.5);"));
    // What the buffer may hold, for the length shown, at each preset.
    const auto describe = [this] {
        const int seconds = ui->HighlightSecondsSpinBox->value();
        QStringList presets;
        for (int32_t quality = 0; quality < QualityPresetCount; ++quality) {
            const StreamingConfiguration &preset = StreamingConfigurationAt(quality);
            // The video bitrate of the preset and the fixed audio bitrate both count towards the
            // memory, so each preset gets its own figure for the chosen length.
            presets << QStringLiteral("%1 %2 MB")
                           .arg(QString::fromUtf8(preset.name))
                           .arg(HighlightBufferMegabytes(preset.bitrate, EncoderSet::AudioBitrateKbps, seconds));
        }
        // Read from the field, not from the preferences, so the hint follows a key that is not
        // stored yet. Without a key the brackets around it are left out too.
        const QString hotkey = ui->HighlightHotkeySequenceEdit->keySequence().toString(QKeySequence::NativeText);
        ui->HighlightReplayHintLabel->setText(
            QStringLiteral(
                "直播或录制时按“高光”%1，把最近 %2 秒存为视频，放在视频保存目录。只占内存，不多占 CPU：最多 %3")
                .arg(hotkey.isEmpty() ? QString() : QStringLiteral("（%1）").arg(hotkey))
                .arg(seconds)
                .arg(presets.join(QStringLiteral("，"))));
        const QString tip = QStringLiteral("高光回放占用的内存（最多）：\n") + presets.join(QStringLiteral("\n"));
        ui->HighlightReplayCheckBox->setToolTip(tip);
        ui->HighlightSecondsSpinBox->setToolTip(tip);
    };
    // Run once for the loaded values; from then on the two connections keep the text current.
    describe();
    connect(ui->HighlightSecondsSpinBox, &QSpinBox::valueChanged, this, describe);
    connect(ui->HighlightHotkeySequenceEdit, &QKeySequenceEdit::keySequenceChanged, this, describe);
}

// Gives the fields in the order they are checked, which is also the order of hotkeyHints. Of two
// fields with the same keys, CheckHotkeys blames the later one, so this order also decides where
// the message appears. A new hotkey needs the same place in this array, in hotkeyRows and in the
// hint names.
std::array<QKeySequenceEdit *, VeskLiveSettingsWindow::HotkeyCount> VeskLiveSettingsWindow::HotkeyFields() const
{
    return {ui->MicrophoneHotkeySequenceEdit,
            ui->StreamingHotkeySequenceEdit,
            ui->DanmukuAssistantHotkeySequenceEdit,
            ui->MonitoringHotkeySequenceEdit,
            ui->HighlightHotkeySequenceEdit,
            sideHotkeyEdits[0],
            sideHotkeyEdits[1],
            sideHotkeyEdits[2],
            sideHotkeyEdits[3]};
}

// The place in the array is the number stored as WatermarkPosition: checking the third button
// stores 2. Changing the order would give positions that are already stored another meaning.
std::array<QRadioButton *, 4> VeskLiveSettingsWindow::WatermarkCorners() const
{
    // Left to right the texts read 左上角, 右上角, 右下角, 左下角: each names where its code places
    // the watermark, so the two lower buttons' names do not follow their texts.
    return {ui->WatermarkLeftTopRadioButton, ui->WatermarkRightTopRadioButton, ui->WatermarkLeftBottomRadioButton,
            ui->WatermarkRightBottomRadioButton};
}

void VeskLiveSettingsWindow::ShowQuality(int index)
{
    // With nothing selected the box reports -1; the fields then keep what they show.
    if (index < 0 || index >= QualityPresetCount) {
        return;
    }
    // In the orientation the canvas stands in (竖屏 is switched in the main window).
    const StreamingConfiguration &preset =
        StreamingConfigurationAt(index, ChosenOrientation(Preferences::Instance().Values()));
    // These fields only describe the preset. Confirm stores its index and does not read them.
    ui->BitrateLineEdit->setText(QString::number(preset.bitrate));
    ui->FramerateLineEdit->setText(QString::number(preset.displayFps) + QStringLiteral(" fps"));
    ui->ResolutionLineEdit->setText(QString::fromUtf8(preset.resolutionLabel));
}

void VeskLiveSettingsWindow::ShowEncoderChoice(int index)
{
    switch (static_cast<VideoEncoderChoice>(index)) {
    case VideoEncoderChoice::Software:
        ui->CodecLineEdit->setText(QStringLiteral("H.264软件编码（画质较好，CPU消耗较大）"));
        break;
    case VideoEncoderChoice::Hardware:
        // libobs's VAAPI encoder keeps its bitrate while it runs.
        ui->CodecLineEdit->setText(QStringLiteral("H.264硬件编码（动态码率需要软件 x264）"));
        break;
    case VideoEncoderChoice::Automatic:
        ui->CodecLineEdit->setText(QStringLiteral("H.264，有硬件编码器（VAAPI）时用它"));
        break;
    }
    // setText leaves the cursor at the end, so a text longer than the field would show its tail.
    // Moving the cursor back shows the beginning, and the tooltip holds the whole text.
    ui->CodecLineEdit->setCursorPosition(0);
    ui->CodecLineEdit->setToolTip(ui->CodecLineEdit->text());
}

void VeskLiveSettingsWindow::ChangeRecordingFolder()
{
    // Opens where the recordings go now.
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("更改目录"), ui->RecordingFolderLineEdit->text(), QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string, and the field keeps its folder. A new folder is
    // only checked and stored by Confirm.
    if (!folder.isEmpty()) {
        ui->RecordingFolderLineEdit->setText(folder);
    }
}

void VeskLiveSettingsWindow::OpenRecordingFolder()
{
    // Uses the folder in the field, even one that is not stored yet. The callback holds its own
    // copy, so the message names the folder that was tried even if the field has changed since.
    const QString folder = ui->RecordingFolderLineEdit->text();
    platform::OpenFolder(folder, this, [this, folder] {
        recordingFolderHint->setText(QStringLiteral("无法打开文件夹 %1：没有可用的文件管理器").arg(folder));
        recordingFolderHint->setVisible(true);
    });
}

// Lets the user pick the text colour in a hosted dialog. The result goes nowhere but into the
// swatch's style sheet, so cancelling the settings window drops it.
void VeskLiveSettingsWindow::PickVideoInformationColor()
{
    QPushButton *swatch = ui->VideoInformationFontColorPushButton;
    auto *picker = new QColorDialog;
    // Qt's own dialog is asked for because a native one would not take the style sheet set below.
    picker->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    picker->setCurrentColor(SwatchColor(swatch));
    if (const QString sheet = StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/ColorDialog"));
        !sheet.isEmpty()) {
        picker->setStyleSheet(sheet);
    }
    connect(picker, &QColorDialog::colorSelected, swatch,
            [swatch](const QColor &color) { swatch->setStyleSheet(SwatchSheet(color)); });
    // finished comes after both OK and cancel, so the frame ends either way, while colorSelected
    // comes only when a colour was accepted.
    connect(picker, &QColorDialog::finished, picker, [picker] { EndHostFrame(picker, 0); });
    // Hosted on the enclosing native window if there is one, otherwise on this window.
    RunHostedDialog(nativeParentWidget() != nullptr ? nativeParentWidget() : this, picker);
}

void VeskLiveSettingsWindow::FollowOutputs()
{
    const bool locked = AnyOutputActive();
    // The box's enabled state records what was applied last, so the rest runs only when outputs
    // have started or stopped, not on every tick.
    if (locked == !ui->StreamQualityComboBox->isEnabled()) {
        return;
    }
    ui->StreamQualityComboBox->setEnabled(!locked);
    dualOrientation->setEnabled(!locked);
    ui->StreamQualityLockedLabel->setVisible(locked);
    const int stored = Preferences::Instance().Values().StreamingConfigurationIndex;
    // A preset picked but not confirmed is taken back when an output starts: with 1 stored and 3
    // picked, the box returns to 1. The change of row runs ShowQuality, so the details follow, and
    // the label says that the choice was restored.
    if (locked && ui->StreamQualityComboBox->currentIndex() != stored) {
        ui->StreamQualityComboBox->setCurrentIndex(stored);
        ui->StreamQualityLockedLabel->setText(QStringLiteral("直播或录制中不能更改画质，所选画质已还原"));
    } else if (!locked) {
        // Puts the plain text back, so the next lock does not claim that a choice was restored.
        ui->StreamQualityLockedLabel->setText(QStringLiteral("直播或录制中不能更改画质"));
    }
}

// Checks each field against those before it and then, if hotkeys are enabled, against the system.
// All fields are examined even after a failure, so every problem shows at once. Duplicates are
// refused even while hotkeys are switched off.
bool VeskLiveSettingsWindow::CheckHotkeys()
{
    const std::array<QKeySequenceEdit *, HotkeyCount> fields = HotkeyFields();
    bool usable = true;
    for (size_t field = 0; field < fields.size(); ++field) {
        const QKeySequence keys = fields[field]->keySequence();
        QString problem;
        // Empty fields never clash. If fields 0 and 3 hold the same keys, 0 passes and 3 finds it
        // as an earlier match, so only row 3 gets the message.
        for (size_t earlier = 0; earlier < field && !keys.isEmpty(); ++earlier) {
            if (fields[earlier]->keySequence() == keys) {
                problem = QStringLiteral("与上面的操作使用了同一快捷键，请换一个");
            }
        }
        // Switched off, nothing is registered: any key will do.
        if (problem.isEmpty() && !keys.isEmpty() && ui->EnableHotkeyCheckBox->isChecked() &&
            !platform::GlobalHotkey::CanRegister(keys)) {
            problem = QStringLiteral("无法设为全局快捷键：键盘上没有这个键，或已被其他程序占用");
        }
        // Written for fields without a problem too, which clears a hint left by an earlier
        // attempt.
        hotkeyHints[field]->setText(problem);
        hotkeyHints[field]->setVisible(!problem.isEmpty());
        usable = usable && problem.isEmpty();
    }
    if (!usable) {
        // The reason is on the hotkeys page: that page is shown.
        ui->MenuWidget->setCurrentRow(ui->ContentWidget->indexOf(ui->HotkeyPage));
    }
    return usable;
}

bool VeskLiveSettingsWindow::CheckRecordingFolder()
{
    // Only a new choice is checked: a folder on a disk that is away for now does not hold up the rest.
    const std::string folder = ui->RecordingFolderLineEdit->text().toStdString();
    // The path is compared with the stored one as text, so even another spelling of the same
    // folder counts as new and is checked.
    const std::optional<std::string> reason =
        folder != Preferences::Instance().Values().RecordingPath ? RecordingFolderProblem(folder) : std::nullopt;
    const QString problem = reason ? QString::fromStdString(*reason) : QString();
    // An empty text also removes what OpenRecordingFolder may have left here.
    recordingFolderHint->setText(problem);
    recordingFolderHint->setVisible(!problem.isEmpty());
    if (!problem.isEmpty()) {
        ui->MenuWidget->setCurrentRow(ui->ContentWidget->indexOf(ui->RecordingPage));
    }
    return problem.isEmpty();
}

// Checks first, then collects and stores. A failed check returns with the window still open on the
// page that shows the reason, and no preference is changed.
void VeskLiveSettingsWindow::Confirm()
{
    if (!CheckHotkeys()) {
        return; // nothing is stored until every hotkey works
    }
    if (!CheckRecordingFolder()) {
        return; // nor until the recordings have somewhere to go
    }

    // The window only edits the preferences: the change takes effect where it is announced.
    PreferenceValues values = Preferences::Instance().Values();
    // The values start as a fresh copy of the stored ones, so settings without a widget here
    // survive. With no preset selected the stored index is kept.
    if (const int preset = ui->StreamQualityComboBox->currentIndex(); preset >= 0) {
        values.StreamingConfigurationIndex = preset;
    }
    values.ShowMouseCursor = ui->ShowMouseOptionCheckBox->isChecked();
    values.EnableDualOrientation = dualOrientation->isChecked();
    values.SceneTransition = ui->SceneTransitionComboBox->currentData().toString().toStdString();
    // Rounds instead of cutting off: a product that lands just below 300 becomes 300, where a
    // plain cast would give 299.
    values.TransitionDurationMs = static_cast<int32_t>(std::lround(ui->TransitionDurationSpinBox->value() * 1000));
    values.EnableDynamicBitrate = ui->DynamicOutputBitrateRadioButton->isChecked();
    values.VideoEncoder =
        VideoEncoderChoiceName(static_cast<VideoEncoderChoice>(ui->VideoEncoderComboBox->currentIndex()));
    values.EnableWatermark = ui->EnableWatermarkCheckBox->isChecked();
    const std::array<QRadioButton *, 4> corners = WatermarkCorners();
    // If no corner is checked, the loop ends without a match and the stored position stays.
    for (size_t code = 0; code < corners.size(); ++code) {
        if (corners[code]->isChecked()) {
            values.WatermarkPosition = static_cast<uint8_t>(code);
            break;
        }
    }

    values.AudioInputDevice =
        DeviceIdAt(ListAudioInputDevices(), ui->MicrophoneComboBox->currentIndex(), values.AudioInputDevice);
    values.AudioOutputDevice =
        DeviceIdAt(ListAudioOutputDevices(), ui->SystemAudioComboBox->currentIndex(), values.AudioOutputDevice);
    soundMode->Take(values);

    const auto text = [](const QKeySequenceEdit *edit) {
        // An empty field becomes an empty string, which loads as no key the next time.
        return edit->keySequence().toString(QKeySequence::PortableText).toStdString();
    };
    values.MicrophoneHotkey = text(ui->MicrophoneHotkeySequenceEdit);
    values.StreamingHotkey = text(ui->StreamingHotkeySequenceEdit);
    values.DanmukuAssistantHotkey = text(ui->DanmukuAssistantHotkeySequenceEdit);
    values.MonitoringHotkey = text(ui->MonitoringHotkeySequenceEdit);
    values.HighlightHotkey = text(ui->HighlightHotkeySequenceEdit);
    values.Scene1Hotkey = text(sideHotkeyEdits[0]);
    values.Scene2Hotkey = text(sideHotkeyEdits[1]);
    values.Scene3Hotkey = text(sideHotkeyEdits[2]);
    values.TakeHotkey = text(sideHotkeyEdits[3]);

    values.EnableAutomaticRecording = ui->EnableRecordingCheckBox->isChecked();
    values.EnableHighlightReplay = ui->HighlightReplayCheckBox->isChecked();
    values.HighlightReplaySeconds = ui->HighlightSecondsSpinBox->value();
    values.RecordingPath = ui->RecordingFolderLineEdit->text().toStdString();

    values.EnableHardwareVideoDecoding = ui->HardwareDecodingRadioButton->isChecked();
    values.EnableVideoInformation = ui->ShowVideoInformationCheckBox->isChecked();
    // A stored size without an entry shows none and stays as it was.
    if (const int size = ui->VideoInformationFontSizeComboBox->currentIndex(); size >= 0) {
        values.VideoInformationFontSize = size;
    }
    // Keeps the three colour bytes and forces the alpha to full: a swatch of #FFD800 is stored as
    // 0xFFFFD800.
    values.VideoInformationColor =
        0xFF000000u | (SwatchColor(ui->VideoInformationFontColorPushButton).rgb() & 0x00FFFFFFu);

    values.EnableStopStreamingNotice = ui->EnableStopStreamingNoticeWindowCheckBox->isChecked();
    values.EnableHotkeys = ui->EnableHotkeyCheckBox->isChecked();
    values.EnableExitNotice = ui->EnableExitNoticeWindowCheckBox->isChecked();

    // All changes go over in a single call, and only then does the window end with 1.
    Preferences::Instance().Change(values);
    EndHostFrame(this, 1);
}
