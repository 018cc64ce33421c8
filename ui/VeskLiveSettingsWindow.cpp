#include "ui/VeskLiveSettingsWindow.h"

#include "broadcast/DeviceChoice.h"
#include "broadcast/MediaPipeline.h"
#include "broadcast/StreamingConfiguration.h"
#include "config/ConfigurationStore.h"
#include "ui/HostedDialog.h"
#include "ui/StyleBlocks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <obs.h>

namespace {

constexpr int RowHeight = 30;

template <typename Layout> Layout *NamedLayout(const char *name, int spacing = -1)
{
    auto *layout = new Layout;
    layout->setObjectName(QLatin1String(name));
    if (spacing >= 0) {
        layout->setSpacing(spacing);
    }
    return layout;
}

template <typename Widget> Widget *Named(const char *name, const QString &text = {})
{
    auto *widget = new Widget;
    widget->setObjectName(QLatin1String(name));
    if constexpr (requires { widget->setText(text); }) {
        widget->setText(text);
    }
    return widget;
}

QLabel *FixedLabel(const char *name, const QString &text, int width, int height)
{
    auto *label = Named<QLabel>(name, text);
    label->setFixedSize(width, height);
    return label;
}

QSpacerItem *HorizontalSpacer() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }
QSpacerItem *VerticalSpacer() { return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding); }

// The outer and inner layouts every page has; returns the inner one.
QVBoxLayout *PageLayouts(QWidget *page, int rightMargin, int spacing)
{
    const QByteArray name = page->objectName().toLatin1();
    auto *outer = NamedLayout<QVBoxLayout>((name + "InternalLayout").constData());
    outer->setContentsMargins(30, 32, rightMargin, 20);
    auto *inner = NamedLayout<QVBoxLayout>((name + "Layout").constData(), spacing);
    outer->addLayout(inner);
    outer->addItem(VerticalSpacer());
    page->setLayout(outer);
    return inner;
}

// A label and a control side by side.
QHBoxLayout *Row(const char *name, QWidget *label, QWidget *control, int spacing = 0)
{
    auto *row = NamedLayout<QHBoxLayout>(name, spacing);
    row->addWidget(label);
    row->addWidget(control);
    return row;
}

QString SwatchSheet(const QColor &color)
{
    return QStringLiteral("background-color: %1").arg(color.name(QColor::HexRgb));
}

// The colour a swatch shows: its style sheet's background, which the style puts in its palette.
QColor SwatchColor(QPushButton *swatch)
{
    swatch->ensurePolished();
    return swatch->palette().color(QPalette::Button);
}

void FillDeviceBox(QComboBox *box, const std::vector<DeviceEntry> &devices, const std::string &stored)
{
    if (devices.empty()) {
        return; // keeps its placeholder "默认"
    }
    box->clear();
    for (const DeviceEntry &device : devices) {
        box->addItem(QString::fromStdString(device.name));
    }
    box->setCurrentIndex(StoredDevicePosition(devices, stored));
}

} // namespace

VeskLiveSettingsWindow::VeskLiveSettingsWindow()
{
    setObjectName(QStringLiteral("VeskLiveSettingsWindow"));
    setWindowTitle(QStringLiteral("设置"));
    setFixedSize(578, 402);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::CheckBox() + StyleBlocks::RadioButton() +
                  StyleBlocks::ComboBox() + StyleBlocks::LineEdit() + StyleBlocks::HorizontalSlider() +
                  StyleBlocks::PushButton() + StyleBlocks::SpinBox() + StyleBlocks::KeySequenceEdit());

    auto *outer = NamedLayout<QVBoxLayout>("verticalLayout", 0);
    outer->setContentsMargins(0, 0, 0, 1);
    auto *pagesRow = NamedLayout<QHBoxLayout>("horizontalLayout", 0);
    outer->addLayout(pagesRow);
    setLayout(outer);

    auto *menu = Named<QListWidget>("MenuWidget");
    menu->setFixedSize(124, 337);
    menu->setStyleSheet(QStringLiteral(
        "QListWidget {\n    background: #1A1B1C;\n    color: rgba(255, 255, 255, 0.7);\n"
        "    font-family: \"Microsoft YaHei\";\n    font-size: 12px;\n    letter-spacing: 0;\n"
        "    border: none;\n    outline: none;\n}\n\n"
        "QListWidget::item {\n    height: 36px;\n}\n\n"
        "QListWidget::item:selected {\n    color: #FFD800;\n    background: #222429;\n}\n\n"
        "QListWidget::item:hover {\n    color: #FFFFFF;\n    background: rgba(255, 255, 255, 0.08);\n}\n\n"
        "QListWidget::item:disabled {\n    color: rgba(255, 255, 255, 0.35);\n    background: #1A1B1C;\n}\n"));
    auto *stack = Named<QStackedWidget>("ContentWidget");
    stack->setFixedSize(454, 337);
    pagesRow->addWidget(menu);
    pagesRow->addWidget(stack);

    const std::pair<const char *, const char *> pages[] = {
        {"直播画质", "StreamPage"},          {"内容显示", "DisplayPage"},   {"声音设置", "AudioPage"},
        {"快捷键", "HotkeyPage"},            {"弹幕助手", "DanmukuAssistantPage"},
        {"视频录制", "RecordingPage"},       {"其他设置", "AdvancedPage"},
    };
    for (const auto &[text, name] : pages) {
        auto *item = new QListWidgetItem(QString::fromUtf8(text), menu);
        auto *page = Named<QWidget>(name);
        if (QLatin1String(name) == QLatin1String("DanmukuAssistantPage")) {
            // Shown greyed and never chosen.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable);
            page->setEnabled(false);
        }
        stack->addWidget(page);
    }
    BuildStreamPage(stack->widget(0));
    BuildDisplayPage(stack->widget(1));
    BuildAudioPage(stack->widget(2));
    BuildHotkeyPage(stack->widget(3));
    BuildDanmukuAssistantPage(stack->widget(4));
    BuildRecordingPage(stack->widget(5));
    BuildAdvancedPage(stack->widget(6));
    connect(menu, &QListWidget::currentRowChanged, stack, &QStackedWidget::setCurrentIndex);
    stack->setCurrentIndex(0);

    auto *buttons = Named<QWidget>("DialogSelectionWidget");
    buttons->setMinimumHeight(64);
    auto *buttonRow = NamedLayout<QHBoxLayout>("hboxLayout", 30);
    buttonRow->setContentsMargins(0, 17, 0, 17);
    auto *ok = Named<QPushButton>("OkButton", QStringLiteral("确定"));
    ok->setFixedSize(88, 30);
    ok->setStyleSheet(StyleBlocks::PrimaryButton());
    ok->setDefault(true);
    auto *cancel = Named<QPushButton>("CancelButton", QStringLiteral("取消"));
    cancel->setFixedSize(88, 30);
    cancel->setStyleSheet(StyleBlocks::SecondaryButton());
    buttonRow->addItem(HorizontalSpacer());
    buttonRow->addWidget(ok);
    buttonRow->addWidget(cancel);
    buttonRow->addItem(HorizontalSpacer());
    buttons->setLayout(buttonRow);
    outer->addWidget(buttons);

    connect(ok, &QPushButton::clicked, this, &VeskLiveSettingsWindow::Confirm);
    connect(cancel, &QPushButton::clicked, this, [this] { EndHostFrame(this, 0); });

    FillFromStore();
}

void VeskLiveSettingsWindow::BuildStreamPage(QWidget *page)
{
    QVBoxLayout *rows = PageLayouts(page, 90, 20);

    auto *quality = Named<QComboBox>("StreamQualityComboBox");
    quality->setFixedHeight(RowHeight);
    quality->setMaximumWidth(280);
    quality->setStyleSheet(StyleBlocks::ComboBox30());
    rows->addLayout(Row("StreamQualityLayout", FixedLabel("StreamQualityLabel", QStringLiteral("画质"), 54, RowHeight),
                        quality));

    const std::tuple<const char *, const char *, const char *, QString> shown[] = {
        {"BitrateLayout", "BitrateLabel", "BitrateLineEdit", QStringLiteral("码率")},
        {"FramerateLayout", "FramerateLabel", "FramerateLineEdit", QStringLiteral("帧数")},
        {"ResolutionLayout", "ResolutionLabel", "ResolutionLineEdit", QStringLiteral("分辨率")},
        {"CodecLayout", "CodecLabel", "CodecLineEdit", QStringLiteral("编码器")},
    };
    for (const auto &[rowName, labelName, editName, text] : shown) {
        QLabel *label = FixedLabel(labelName, text, 54, RowHeight);
        label->setEnabled(false);
        auto *edit = Named<QLineEdit>(editName);
        edit->setFixedSize(280, RowHeight);
        edit->setStyleSheet(StyleBlocks::LineEdit30());
        edit->setEnabled(false);
        rows->addLayout(Row(rowName, label, edit));
    }
    page->findChild<QLineEdit *>(QStringLiteral("CodecLineEdit"))
        ->setText(QStringLiteral("H.264软件编码（画质较好，CPU消耗较大）"));

    auto *outputLabel = Named<QLabel>("OutputBitrateLabel", QStringLiteral("输出码率"));
    outputLabel->setFixedWidth(68);
    outputLabel->setMinimumHeight(RowHeight);
    outputLabel->setStyleSheet(
        QStringLiteral("QLabel {\n    color: rgba(255, 255, 255, 0.7);\n    font-size: 12px;\n    letter-spacing: 0;\n}"));
    auto *selection = NamedLayout<QHBoxLayout>("OutputBitrateSelectionLayout", 30);
    auto *group = new QButtonGroup(page);
    group->setObjectName(QStringLiteral("BitrateSelectionGroup"));
    auto *dynamic = Named<QRadioButton>("DynamicOutputBitrateRadioButton", QStringLiteral("动态码率"));
    auto *fixed = Named<QRadioButton>("FixedOutputBitrateRadioButton", QStringLiteral("固定码率"));
    for (QRadioButton *button : {dynamic, fixed}) {
        button->setFixedHeight(RowHeight);
        group->addButton(button);
        selection->addWidget(button);
    }
    dynamic->setChecked(true);
    auto *outputRow = NamedLayout<QHBoxLayout>("OutputBitrateLayout", 0);
    outputRow->addWidget(outputLabel);
    outputRow->addLayout(selection);
    rows->addLayout(outputRow);

    // libobs cannot change the video format while outputs run.
    auto *notice = Named<QLabel>("StreamQualityLockedLabel", QStringLiteral("直播或录制中不能更改画质"));
    notice->setVisible(false);
    rows->addWidget(notice);
}

void VeskLiveSettingsWindow::BuildDisplayPage(QWidget *page)
{
    QVBoxLayout *rows = PageLayouts(page, 90, 36);
    rows->addWidget(Named<QCheckBox>("ShowMouseOptionCheckBox", QStringLiteral("显示鼠标")));

    auto *watermark = NamedLayout<QVBoxLayout>("EnableWatermarkLayout", 22);
    auto *enable = Named<QCheckBox>("EnableWatermarkCheckBox", QStringLiteral("水印"));
    watermark->addWidget(enable);
    auto *corners = NamedLayout<QHBoxLayout>("WatermarkSelectionLayout", 20);
    // Left to right the texts read 左上角, 右上角, 右下角, 左下角: each names where its code places
    // the watermark, so the two lower buttons' names do not follow their texts.
    const std::pair<const char *, QString> buttons[] = {
        {"WatermarkLeftTopRadioButton", QStringLiteral("左上角")},
        {"WatermarkRightTopRadioButton", QStringLiteral("右上角")},
        {"WatermarkLeftBottomRadioButton", QStringLiteral("右下角")},
        {"WatermarkRightBottomRadioButton", QStringLiteral("左下角")},
    };
    for (const auto &[name, text] : buttons) {
        auto *button = Named<QRadioButton>(name, text);
        button->setEnabled(false);
        button->setChecked(corners->count() == 0);
        corners->addWidget(button);
        connect(enable, &QCheckBox::toggled, button, &QWidget::setEnabled);
    }
    corners->addItem(HorizontalSpacer());
    watermark->addLayout(corners);
    rows->addLayout(watermark);
}

void VeskLiveSettingsWindow::BuildAudioPage(QWidget *page)
{
    QVBoxLayout *rows = PageLayouts(page, 90, 20);
    const std::tuple<const char *, const char *, const char *, QString> devices[] = {
        {"MicrophoneLayout", "MicrophoneLabel", "MicrophoneComboBox", QStringLiteral("麦克风")},
        {"SystemAudioLayout", "SystemAudioLabel", "SystemAudioComboBox", QStringLiteral("系统声音")},
    };
    for (const auto &[rowName, labelName, boxName, text] : devices) {
        auto *box = Named<QComboBox>(boxName);
        box->setFixedSize(280, RowHeight);
        box->setStyleSheet(StyleBlocks::ComboBox30());
        box->addItem(QStringLiteral("默认"));
        rows->addLayout(Row(rowName, FixedLabel(labelName, text, 54, RowHeight), box));
    }
}

void VeskLiveSettingsWindow::BuildHotkeyPage(QWidget *page)
{
    QVBoxLayout *rows = PageLayouts(page, 90, 34);
    auto *enable = Named<QCheckBox>("EnableHotkeyCheckBox", QStringLiteral("开启快捷键"));
    enable->setChecked(true);
    rows->addWidget(enable);

    auto *content = NamedLayout<QHBoxLayout>("HotkeySettingContentLayout", 0);
    auto *settings = NamedLayout<QVBoxLayout>("HotkeySettingLayout", 30);
    const std::tuple<const char *, const char *, const char *, QString> hotkeys[] = {
        {"MicrophoneHotkeyLayout", "MicrophoneHotkeyLabel", "MicrophoneHotkeySequenceEdit",
         QStringLiteral("打开/关闭麦克风")},
        {"StreamHotkeyLayout", "StreamHotkeyLabel", "StreamingHotkeySequenceEdit", QStringLiteral("打开/结束直播")},
        {"DanmukuAssistantHotkeyLayout", "DanmukuAssistantHotkeyLabel", "DanmukuAssistantHotkeySequenceEdit",
         QStringLiteral("打开/关闭弹幕助手")},
    };
    for (const auto &[rowName, labelName, editName, text] : hotkeys) {
        QLabel *label = FixedLabel(labelName, text, 116, 24);
        auto *edit = Named<QKeySequenceEdit>(editName);
        edit->setFixedSize(72, 24);
        edit->setStyleSheet(QStringLiteral("QKeySequenceEdit, QLineEdit {\n    border-radius: 12px;\n"
                                           "    padding: 4px 12px;\n}"));
        settings->addLayout(Row(rowName, label, edit));
        connect(enable, &QCheckBox::toggled, label, &QWidget::setEnabled);
    }
    settings->addItem(VerticalSpacer());
    auto *noticeColumn = NamedLayout<QVBoxLayout>("HotkeySettingNoticeLayout");
    noticeColumn->setContentsMargins(10, 0, 0, 0);
    QLabel *notice = FixedLabel("HotkeySettingNoticeLabel", QStringLiteral("按键盘进行设置"), 116, 24);
    connect(enable, &QCheckBox::toggled, notice, &QWidget::setEnabled);
    noticeColumn->addWidget(notice);
    noticeColumn->addItem(VerticalSpacer());
    content->addLayout(settings);
    content->addLayout(noticeColumn);
    rows->addLayout(content);
}

void VeskLiveSettingsWindow::BuildDanmukuAssistantPage(QWidget *page)
{
    QVBoxLayout *rows = PageLayouts(page, 60, 26);
    auto *up = NamedLayout<QVBoxLayout>("DanmukuAssistantPageUpLayout", 28);
    auto *down = NamedLayout<QVBoxLayout>("DanmukuAssistantPageDownLayout", 22);
    rows->addLayout(up);
    rows->addLayout(down);

    auto *logging = Named<QCheckBox>("EnableDanmukuLoggingCheckBox", QStringLiteral("记录弹幕信息"));
    logging->setFixedSize(113, 24);
    logging->setChecked(true);
    auto *showLog = Named<QPushButton>("ShowDanmukuLogButton", QStringLiteral("查看记录"));
    showLog->setFixedSize(90, 24);
    connect(logging, &QCheckBox::toggled, showLog, &QWidget::setEnabled);
    up->addLayout(Row("DanmukuLoggingLayout", logging, showLog));

    auto *presents = Named<QCheckBox>("EnablePresentGivingCheckBox", QStringLiteral("礼物价值"));
    presents->setFixedSize(87, 24);
    presents->setChecked(true);
    auto *value = Named<QComboBox>("PresentGivingSelectionComboBox");
    value->setFixedSize(82, 24);
    value->setStyleSheet(StyleBlocks::ComboBox24());
    value->addItems({QStringLiteral("1晶贝"), QStringLiteral("10晶贝"), QStringLiteral("100晶贝")});
    auto *valueLabel = Named<QLabel>("PresentGivingSelectionLabel", QStringLiteral("及以上自动答谢"));
    valueLabel->setFixedHeight(24);
    connect(presents, &QCheckBox::toggled, value, &QWidget::setEnabled);
    connect(presents, &QCheckBox::toggled, valueLabel, &QWidget::setEnabled);
    auto *presentRow = NamedLayout<QHBoxLayout>("PresentGivingLayout");
    presentRow->addWidget(presents);
    presentRow->addLayout(Row("PresentGivingSelectionLayout", value, valueLabel, 10));
    up->addLayout(presentRow);

    auto *sizes = NamedLayout<QHBoxLayout>("DanmukuFontSizeSelectionLayout", 36);
    auto *sizeGroup = new QButtonGroup(page);
    sizeGroup->setObjectName(QStringLiteral("DanmukuFontSizeSelectionGroup"));
    for (const char *size : {"10", "12", "14"}) {
        auto *button = Named<QRadioButton>(QByteArray("DanmukuFontSize").append(size).append("RadioButton").constData(),
                                           QLatin1String(size));
        button->setFixedHeight(24);
        button->setChecked(QLatin1String(size) == QLatin1String("12"));
        sizeGroup->addButton(button);
        sizes->addWidget(button);
    }
    auto *sizeRow = NamedLayout<QHBoxLayout>("DanmukuFontSizeLayout");
    sizeRow->addWidget(FixedLabel("DanmukuFontSizeLabel", QStringLiteral("字体大小"), 68, 24));
    sizeRow->addLayout(sizes);
    down->addLayout(sizeRow);

    auto *slider = Named<QSlider>("DanmukuBackgroundSlider");
    slider->setOrientation(Qt::Horizontal);
    slider->setFixedSize(194, 24);
    slider->setValue(50);
    auto *transparent = Named<QLabel>("DanmukuBackgroundTransparentLabel", QStringLiteral("透明"));
    auto *opaque = Named<QLabel>("DanmukuBackgroundOpaqueLabel", QStringLiteral("不透明"));
    transparent->setFixedHeight(24);
    opaque->setFixedHeight(24);
    auto *sliderRow = NamedLayout<QHBoxLayout>("DanmukuBackgroundSliderLayout", 10);
    sliderRow->addWidget(transparent);
    sliderRow->addWidget(slider);
    sliderRow->addWidget(opaque);
    auto *backgroundRow = NamedLayout<QHBoxLayout>("DanmukuBackgroundLayout");
    backgroundRow->addWidget(FixedLabel("DanmukuBackgroundLabel", QStringLiteral("背景不透明"), 90, 24));
    backgroundRow->addLayout(sliderRow);
    down->addLayout(backgroundRow);
}

void VeskLiveSettingsWindow::BuildRecordingPage(QWidget *page)
{
    QVBoxLayout *rows = PageLayouts(page, 54, 32);
    auto *option = NamedLayout<QVBoxLayout>("RecordingOptionLayout", 10);
    option->addWidget(Named<QCheckBox>("EnableRecordingCheckBox", QStringLiteral("开启直播同步录制")));
    rows->addLayout(option);

    auto *folder = NamedLayout<QVBoxLayout>("RecordingFolderLayout", 20);
    auto *tools = NamedLayout<QHBoxLayout>("RecordingFolderToolBarLayout", 20);
    auto *label = Named<QLabel>("RecordingFolderLabel", QStringLiteral("视频保存目录"));
    label->setFixedHeight(24);
    tools->addWidget(label);
    const QString roundSheet = QStringLiteral("QPushButton {\n    border-radius: 12px;\n}\n");
    auto *change = Named<QPushButton>("ChangeRecordingFolderPushButton", QStringLiteral("更改目录"));
    auto *open = Named<QPushButton>("OpenRecordingFolderPushButton", QStringLiteral("打开文件夹"));
    for (QPushButton *button : {change, open}) {
        button->setFixedSize(90, 24);
        button->setStyleSheet(roundSheet);
        tools->addWidget(button);
    }
    auto *path = Named<QLineEdit>("RecordingFolderLineEdit", QStringLiteral("D:\\维斯克视频\\"));
    path->setReadOnly(true);
    path->setFixedSize(370, RowHeight);
    path->setStyleSheet(StyleBlocks::LineEdit30());
    folder->addLayout(tools);
    folder->addWidget(path);
    rows->addLayout(folder);

    connect(change, &QPushButton::clicked, this, &VeskLiveSettingsWindow::ChangeRecordingFolder);
    connect(open, &QPushButton::clicked, this, &VeskLiveSettingsWindow::OpenRecordingFolder);
}

void VeskLiveSettingsWindow::BuildAdvancedPage(QWidget *page)
{
    QVBoxLayout *rows = PageLayouts(page, 20, 36);

    auto *decodingLabel = Named<QLabel>("DecodingSelectionLabel", QStringLiteral("本地视频解码"));
    decodingLabel->setMaximumWidth(92);
    auto *decoding = NamedLayout<QHBoxLayout>("DecodingSelectionLayout", 30);
    auto *group = new QButtonGroup(page);
    group->setObjectName(QStringLiteral("DecodingSelectionGroup"));
    auto *hardware = Named<QRadioButton>("HardwareDecodingRadioButton", QStringLiteral("硬件解码"));
    auto *software = Named<QRadioButton>("SoftwareDecodingRadioButton", QStringLiteral("软件解码"));
    for (QRadioButton *button : {hardware, software}) {
        group->addButton(button);
        decoding->addWidget(button);
    }
    software->setChecked(true);
    auto *decodingRow = NamedLayout<QHBoxLayout>("DecodingLayout");
    decodingRow->addWidget(decodingLabel);
    decodingRow->addLayout(decoding);
    rows->addLayout(decodingRow);

    auto *information = Named<QCheckBox>("ShowVideoInformationCheckBox", QStringLiteral("显示视频信息"));
    information->setFixedSize(123, 24);
    auto *fontLabel = Named<QLabel>("VideoInformationFontSizeLabel", QStringLiteral("字体信息"));
    fontLabel->setFixedHeight(24);
    auto *fontSize = Named<QComboBox>("VideoInformationFontSizeComboBox");
    fontSize->setFixedSize(72, 24);
    fontSize->setStyleSheet(StyleBlocks::ComboBox24());
    fontSize->addItems({"6", "8", "10", "12", "14", "16", "20", "40"});
    auto *swatch = Named<QPushButton>("VideoInformationFontColorPushButton");
    swatch->setFixedSize(22, 22);
    swatch->setStyleSheet(QStringLiteral("background: #FFE582;"));
    auto *fontRow = NamedLayout<QHBoxLayout>("VideoInformationFontLayout", 12);
    fontRow->addWidget(fontLabel);
    fontRow->addWidget(fontSize);
    fontRow->addWidget(swatch);
    auto *informationRow = NamedLayout<QHBoxLayout>("VideoInformationLayout");
    informationRow->addWidget(information);
    informationRow->addLayout(fontRow);
    rows->addLayout(informationRow);

    rows->addWidget(Named<QCheckBox>("EnableStopStreamingNoticeWindowCheckBox", QStringLiteral("关闭直播时弹出二次确认")));
    rows->addWidget(Named<QCheckBox>("EnableExitNoticeWindowCheckBox", QStringLiteral("关闭应用时二次确认")));

    connect(swatch, &QPushButton::clicked, this, &VeskLiveSettingsWindow::PickVideoInformationColor);
}

void VeskLiveSettingsWindow::FillFromStore()
{
    const ConfigurationStore &store = ConfigurationStore::Instance();

    auto *quality = findChild<QComboBox *>(QStringLiteral("StreamQualityComboBox"));
    for (const StreamingConfiguration &preset : StreamingConfigurationTable) {
        quality->addItem(QString::fromUtf8(preset.name));
    }
    quality->setCurrentIndex(-1);
    connect(quality, &QComboBox::currentIndexChanged, this, &VeskLiveSettingsWindow::ShowQuality);
    quality->setCurrentIndex(store.StreamingConfigurationIndex);
    if (obs_video_active()) {
        quality->setEnabled(false);
        findChild<QLabel *>(QStringLiteral("StreamQualityLockedLabel"))->setVisible(true);
    }

    findChild<QCheckBox *>(QStringLiteral("ShowMouseOptionCheckBox"))->setChecked(store.ShowMouseCursor);
    findChild<QCheckBox *>(QStringLiteral("EnableWatermarkCheckBox"))->setChecked(store.EnableWatermark);
    const char *corners[] = {"WatermarkLeftTopRadioButton", "WatermarkRightTopRadioButton",
                             "WatermarkLeftBottomRadioButton", "WatermarkRightBottomRadioButton"};
    if (store.WatermarkPosition < 4) {
        findChild<QRadioButton *>(QLatin1String(corners[store.WatermarkPosition]))->setChecked(true);
    }

    FillDeviceBox(findChild<QComboBox *>(QStringLiteral("MicrophoneComboBox")), ListAudioInputDevices(),
                  store.AudioInputDevice);
    FillDeviceBox(findChild<QComboBox *>(QStringLiteral("SystemAudioComboBox")), ListAudioOutputDevices(),
                  store.AudioOutputDevice);

    const std::pair<const char *, const std::string *> hotkeys[] = {
        {"MicrophoneHotkeySequenceEdit", &store.MicrophoneHotkey},
        {"StreamingHotkeySequenceEdit", &store.StreamingHotkey},
        {"DanmukuAssistantHotkeySequenceEdit", &store.DanmukuAssistantHotkey},
    };
    for (const auto &[name, sequence] : hotkeys) {
        findChild<QKeySequenceEdit *>(QLatin1String(name))
            ->setKeySequence(QKeySequence::fromString(QString::fromStdString(*sequence), QKeySequence::PortableText));
    }

    findChild<QCheckBox *>(QStringLiteral("EnableRecordingCheckBox"))->setChecked(store.EnableAutomaticRecording);
    findChild<QLineEdit *>(QStringLiteral("RecordingFolderLineEdit"))
        ->setText(QString::fromStdString(store.RecordingPath));

    if (store.EnableHardwareVideoDecoding) {
        findChild<QRadioButton *>(QStringLiteral("HardwareDecodingRadioButton"))->setChecked(true);
    }
    findChild<QCheckBox *>(QStringLiteral("ShowVideoInformationCheckBox"))->setChecked(store.EnableVideoInformation);
    findChild<QComboBox *>(QStringLiteral("VideoInformationFontSizeComboBox"))
        ->setCurrentIndex(store.VideoInformationFontSize);
    findChild<QPushButton *>(QStringLiteral("VideoInformationFontColorPushButton"))
        ->setStyleSheet(SwatchSheet(QColor::fromRgb(store.VideoInformationColor)));

    findChild<QCheckBox *>(QStringLiteral("EnableStopStreamingNoticeWindowCheckBox"))
        ->setChecked(store.EnableStopStreamingNotice);
    findChild<QCheckBox *>(QStringLiteral("EnableExitNoticeWindowCheckBox"))->setChecked(store.EnableExitNotice);
}

void VeskLiveSettingsWindow::ShowQuality(int index)
{
    if (index < 0 || index >= static_cast<int>(StreamingConfigurationTable.size())) {
        return;
    }
    const StreamingConfiguration &preset = StreamingConfigurationTable[static_cast<size_t>(index)];
    findChild<QLineEdit *>(QStringLiteral("BitrateLineEdit"))->setText(QString::number(preset.bitrate));
    findChild<QLineEdit *>(QStringLiteral("FramerateLineEdit"))
        ->setText(QString::number(preset.displayFps) + QStringLiteral(" fps"));
    findChild<QLineEdit *>(QStringLiteral("ResolutionLineEdit"))->setText(QString::fromUtf8(preset.resolutionLabel));
}

void VeskLiveSettingsWindow::ChangeRecordingFolder()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("更改目录"), QString(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty()) {
        findChild<QLineEdit *>(QStringLiteral("RecordingFolderLineEdit"))->setText(folder);
    }
}

void VeskLiveSettingsWindow::OpenRecordingFolder()
{
    // A local path becomes a file URL as the platform spells it.
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(findChild<QLineEdit *>(QStringLiteral("RecordingFolderLineEdit"))->text()));
}

void VeskLiveSettingsWindow::PickVideoInformationColor()
{
    auto *swatch = findChild<QPushButton *>(QStringLiteral("VideoInformationFontColorPushButton"));
    auto *picker = new QColorDialog;
    picker->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    picker->setCurrentColor(SwatchColor(swatch));
    if (const QString sheet = StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/ColorDialog"));
        !sheet.isEmpty()) {
        picker->setStyleSheet(sheet);
    }
    connect(picker, &QColorDialog::colorSelected, swatch,
            [swatch](const QColor &color) { swatch->setStyleSheet(SwatchSheet(color)); });
    connect(picker, &QColorDialog::finished, picker, [picker] { EndHostFrame(picker, 0); });
    RunHostedDialog(nativeParentWidget() != nullptr ? nativeParentWidget() : this, picker);
}

void VeskLiveSettingsWindow::Confirm()
{
    ConfigurationStore &store = ConfigurationStore::Instance();

    const int preset = findChild<QComboBox *>(QStringLiteral("StreamQualityComboBox"))->currentIndex();
    if (preset != store.StreamingConfigurationIndex && preset >= 0) {
        const StreamingConfiguration &row = StreamingConfigurationAt(preset);
        // The preset is kept only when libobs took the new video format.
        if (ResetVideo(row.width, row.height, row.fpsNumerator, row.fpsDenominator) == OBS_VIDEO_SUCCESS) {
            store.StreamingConfigurationIndex = preset;
        }
    }
    store.ShowMouseCursor = findChild<QCheckBox *>(QStringLiteral("ShowMouseOptionCheckBox"))->isChecked();
    store.EnableWatermark = findChild<QCheckBox *>(QStringLiteral("EnableWatermarkCheckBox"))->isChecked();
    const char *corners[] = {"WatermarkLeftTopRadioButton", "WatermarkRightTopRadioButton",
                             "WatermarkLeftBottomRadioButton", "WatermarkRightBottomRadioButton"};
    for (uint8_t code = 0; code < 4; ++code) {
        if (findChild<QRadioButton *>(QLatin1String(corners[code]))->isChecked()) {
            store.WatermarkPosition = code;
            break;
        }
    }

    store.AudioInputDevice = DeviceIdAt(ListAudioInputDevices(),
                                        findChild<QComboBox *>(QStringLiteral("MicrophoneComboBox"))->currentIndex(),
                                        store.AudioInputDevice);
    store.AudioOutputDevice = DeviceIdAt(ListAudioOutputDevices(),
                                         findChild<QComboBox *>(QStringLiteral("SystemAudioComboBox"))->currentIndex(),
                                         store.AudioOutputDevice);
    SetDesktopAudioDevice(store.AudioOutputDevice);
    SetMicrophoneDevice(store.AudioInputDevice);

    const auto sequenceText = [this](const char *name) {
        return findChild<QKeySequenceEdit *>(QLatin1String(name))
            ->keySequence()
            .toString(QKeySequence::PortableText)
            .toStdString();
    };
    store.MicrophoneHotkey = sequenceText("MicrophoneHotkeySequenceEdit");
    store.StreamingHotkey = sequenceText("StreamingHotkeySequenceEdit");
    store.DanmukuAssistantHotkey = sequenceText("DanmukuAssistantHotkeySequenceEdit");

    store.EnableAutomaticRecording = findChild<QCheckBox *>(QStringLiteral("EnableRecordingCheckBox"))->isChecked();
    store.RecordingPath = findChild<QLineEdit *>(QStringLiteral("RecordingFolderLineEdit"))->text().toStdString();

    store.EnableHardwareVideoDecoding =
        findChild<QRadioButton *>(QStringLiteral("HardwareDecodingRadioButton"))->isChecked();
    store.EnableVideoInformation = findChild<QCheckBox *>(QStringLiteral("ShowVideoInformationCheckBox"))->isChecked();
    // A stored size without an entry shows none and stays as it was.
    if (const int size = findChild<QComboBox *>(QStringLiteral("VideoInformationFontSizeComboBox"))->currentIndex();
        size >= 0) {
        store.VideoInformationFontSize = size;
    }
    const QColor swatch = SwatchColor(findChild<QPushButton *>(QStringLiteral("VideoInformationFontColorPushButton")));
    store.VideoInformationColor = 0xFF000000u | (swatch.rgb() & 0x00FFFFFFu);

    store.EnableStopStreamingNotice =
        findChild<QCheckBox *>(QStringLiteral("EnableStopStreamingNoticeWindowCheckBox"))->isChecked();
    store.EnableExitNotice = findChild<QCheckBox *>(QStringLiteral("EnableExitNoticeWindowCheckBox"))->isChecked();

    ConfigurationStore::Save();
    EndHostFrame(this, 1);
}
