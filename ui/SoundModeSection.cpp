/*
 * Lays out the sound settings (mode, speech filters, reverb and monitoring) and carries them
 * between the preferences and the controls. Show fills the controls from the stored values,
 * FollowMode enables those that suit the chosen mode, and Take writes everything back. No mode is
 * checked until Show has run, so Take counts on Show having been called first. Two slow questions,
 * whether the reverb plugin is installed and which outputs exist, are answered in the background,
 * and the page is updated when the answers arrive.
 */
#include "ui/SoundModeSection.h"

#include "platform/RunInBackground.h"
#include "scenes/Monitoring.h"
#include "scenes/SoundModes.h"
#include "sources/ReverbFilter.h"
#include "widgets/StyleBlocks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

struct ModeRow {
    SoundMode mode;
    const char *objectName;
    const char *text;
    const char *line;
};

// One row gives a radio button its mode, object name, label and tooltip, and FollowMode shows the
// same line under the buttons. The texts are not ASCII and have to go through fromUtf8; the object
// names are, so QLatin1String is enough.
const ModeRow ModeRows[] = {
    {SoundMode::Speech, "SpeechModeRadioButton", "说话",
     "适合聊天、带货等以说话为主的直播。降噪只适合说话：唱歌时持续的长音会被当作噪声压低。"},
    {SoundMode::Singing, "SingingModeRadioButton", "唱歌",
     "适合唱歌和乐器：不降噪、不切音，轻度压缩与限幅，可加混响。"},
    {SoundMode::Natural, "NaturalModeRadioButton", "原声", "麦克风的声音原样直播，不做任何处理。"},
};

// Measured on PulseAudio: a click into the microphone reaches the chosen output this much later
// (the sound card's own latency comes on top).
const char *const MonitoringLatencyTip =
    "在所选输出设备上听到经过当前模式处理的麦克风声音（直播中同样生效）。实测直播伴侣带来的延迟为 15～50 "
    "毫秒（另加声卡自身的延迟）；请戴耳机，外放会被麦克风收进直播。快捷键在“快捷键设置”中更改。";

QLabel *PlainLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The two check boxes come from the caller and move into this section, which takes them over as
// children. In the body the parameters hide the members of the same name, but both point to the
// same boxes.
SoundModeSection::SoundModeSection(QCheckBox *noiseSuppression, QCheckBox *voiceChain, QWidget *parent)
    : QWidget(parent), noiseSuppression(noiseSuppression), voiceChain(voiceChain), modes(new QButtonGroup(this)),
      modeLine(PlainLine(QString(), this)), reverb(new QCheckBox(QStringLiteral("混响"), this)),
      reverbAmount(new QSlider(Qt::Horizontal, this)), reverbMissing(PlainLine(QString(), this)),
      monitoring(new QCheckBox(QStringLiteral("耳返"), this)), monitoringDevice(new QComboBox(this))
{
    setObjectName(QStringLiteral("SoundModeSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(18);
    auto *modeLabel = new QLabel(QStringLiteral("声音模式"), this);
    modeLabel->setMinimumWidth(54);
    modeRow->addWidget(modeLabel);
    for (const ModeRow &row : ModeRows) {
        auto *button = new QRadioButton(QString::fromUtf8(row.text), this);
        button->setObjectName(QLatin1String(row.objectName));
        button->setToolTip(QString::fromUtf8(row.line));
        // The mode's number is the button's id, so checkedId and button convert between the two
        // without a table.
        modes->addButton(button, static_cast<int>(row.mode));
        modeRow->addWidget(button);
    }
    modeRow->addStretch();
    layout->addLayout(modeRow);
    modeLine->setObjectName(QStringLiteral("SoundModeLineLabel"));
    modeLine->setStyleSheet(QStringLiteral("color: #999999;"));
    layout->addWidget(modeLine);

    // 说话's filters.
    noiseSuppression->setParent(this);
    voiceChain->setParent(this);
    noiseSuppression->setToolTip(
        QStringLiteral("去除风扇、键盘、空调等背景噪声，保留人声；只适合说话，持续的长音会被压低"));
    layout->addWidget(noiseSuppression);
    layout->addWidget(voiceChain);

    // 唱歌's reverb: on or off, and how much.
    auto *reverbRow = new QHBoxLayout;
    reverbRow->setSpacing(8);
    reverb->setObjectName(QStringLiteral("ReverbCheckBox"));
    reverb->setToolTip(QStringLiteral("给歌声加上房间的混响（Dragonfly Room Reverb）"));
    reverbRow->addWidget(reverb);
    reverbRow->addSpacing(12);
    reverbRow->addWidget(new QLabel(QStringLiteral("小"), this));
    reverbAmount->setObjectName(QStringLiteral("ReverbAmountSlider"));
    // setValue clamps to this range: a stored 130 would show as 100 and be written back as 100 by
    // Take.
    reverbAmount->setRange(0, 100);
    reverbAmount->setFixedWidth(180);
    reverbAmount->setToolTip(QStringLiteral("混响的大小：越大尾音越长、越明显"));
    reverbRow->addWidget(reverbAmount);
    reverbRow->addWidget(new QLabel(QStringLiteral("大"), this));
    reverbRow->addStretch();
    layout->addLayout(reverbRow);
    reverbMissing->setObjectName(QStringLiteral("ReverbMissingLabel"));
    reverbMissing->setStyleSheet(QStringLiteral("color: #FFD800;"));
    reverbMissing->setText(QStringLiteral("未找到混响插件：安装 %1 软件包后重新打开直播伴侣即可使用混响，其余照常。")
                               .arg(QLatin1String(ReverbPluginPackage)));
    // Hidden until the background check below answers, so the warning does not flash up where the
    // plugin is installed.
    reverbMissing->setVisible(false);
    layout->addWidget(reverbMissing);

    // 耳返, in every mode.
    auto *monitoringRow = new QHBoxLayout;
    monitoringRow->setSpacing(8);
    monitoring->setObjectName(QStringLiteral("MonitoringCheckBox"));
    monitoring->setToolTip(QString::fromUtf8(MonitoringLatencyTip));
    monitoringRow->addWidget(monitoring);
    monitoringDevice->setObjectName(QStringLiteral("MonitoringDeviceComboBox"));
    monitoringDevice->setFixedSize(200, 30);
    monitoringDevice->setStyleSheet(StyleBlocks::ComboBox30());
    monitoringDevice->setToolTip(QStringLiteral("耳返的输出设备（请用耳机）"));
    monitoringRow->addWidget(monitoringDevice);
    monitoringRow->addStretch();
    layout->addLayout(monitoringRow);

    // A change of mode toggles two buttons, the old one off and the new one on; only the second
    // matters.
    connect(modes, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) {
            FollowMode();
        }
    });
    connect(reverb, &QCheckBox::toggled, this, &SoundModeSection::FollowMode);
    connect(monitoring, &QCheckBox::toggled, monitoringDevice, &QWidget::setEnabled);

    // Finding the installed plugins reads their files: not on this thread.
    platform::RunInBackground(
        QThreadPool::globalInstance(), this, [] { return ReverbPluginInstalled(); },
        [this](bool installed) { reverbMissing->setVisible(!installed); });
}

// Only enables and disables: a control that is greyed out keeps its check mark, so Take still
// stores it, and going from 唱歌 to 说话 and back loses nothing.
void SoundModeSection::FollowMode()
{
    const auto mode = static_cast<SoundMode>(modes->checkedId());
    for (const ModeRow &row : ModeRows) {
        if (row.mode == mode) {
            modeLine->setText(QString::fromUtf8(row.line));
        }
    }
    noiseSuppression->setEnabled(mode == SoundMode::Speech);
    voiceChain->setEnabled(mode == SoundMode::Speech);
    reverb->setEnabled(mode == SoundMode::Singing);
    reverbAmount->setEnabled(mode == SoundMode::Singing && reverb->isChecked());
}

void SoundModeSection::Show(const PreferenceValues &values)
{
    noiseSuppression->setChecked(values.EnableNoiseSuppression);
    voiceChain->setChecked(values.EnableVoiceChain);
    reverb->setChecked(values.EnableReverb);
    reverbAmount->setValue(values.ReverbAmount);
    // SoundModeFromName has to yield one of the modes in ModeRows, as button gives null for an
    // unknown id.
    modes->button(static_cast<int>(SoundModeFromName(values.SoundMode)))->setChecked(true);
    FollowMode();

    monitoring->setChecked(values.EnableMonitoring);
    // Set directly because toggled is not emitted when the box already has this value: on a first
    // Show with monitoring off, the list would otherwise stay enabled.
    monitoringDevice->setEnabled(values.EnableMonitoring);
    // Kept apart from the box, which is emptied and refilled when the list arrives and may then
    // not contain the stored device.
    monitoringDeviceId = values.MonitoringDevice;
    // Until the sound server has listed its outputs the box holds the stored one.
    monitoringDevice->clear();
    monitoringDevice->addItem(
        QString::fromStdString(values.MonitoringDevice == "default" ? "默认" : values.MonitoringDevice),
        QString::fromStdString(values.MonitoringDevice));
    platform::RunInBackground(
        QThreadPool::globalInstance(), this, [] { return ListMonitoringDevices(); },
        [this](const std::vector<DeviceEntry> &devices) { ShowMonitoringDevices(devices); });
}

void SoundModeSection::ShowMonitoringDevices(const std::vector<DeviceEntry> &devices)
{
    monitoringDevice->clear();
    for (const DeviceEntry &device : devices) {
        monitoringDevice->addItem(QString::fromStdString(device.name), QString::fromStdString(device.id));
        monitoringDevice->setItemData(monitoringDevice->count() - 1, QString::fromStdString(device.name),
                                      Qt::ToolTipRole);
    }
    const int stored = monitoringDevice->findData(QString::fromStdString(monitoringDeviceId));
    // Falls back to the first entry when the stored id is not listed; Take recognises this case by
    // the same search.
    monitoringDevice->setCurrentIndex(stored >= 0 ? stored : 0);
}

// Writes only this section's fields, so the caller passes values that already hold the rest.
void SoundModeSection::Take(PreferenceValues &values) const
{
    values.SoundMode = SoundModeName(static_cast<SoundMode>(modes->checkedId()));
    values.EnableNoiseSuppression = noiseSuppression->isChecked();
    values.EnableVoiceChain = voiceChain->isChecked();
    values.EnableReverb = reverb->isChecked();
    values.ReverbAmount = reverbAmount->value();
    values.EnableMonitoring = monitoring->isChecked();
    // A device that is gone keeps its place in the preferences until another is chosen.
    const QString chosen = monitoringDevice->currentData().toString();
    // Say the stored id is "a" and the list holds "default" and "b": index 0 is then the fallback
    // and "a" is kept, while index 1 gives "b". If "a" is listed, the id of the selected entry is
    // taken as it is.
    const int stored = monitoringDevice->findData(QString::fromStdString(monitoringDeviceId));
    values.MonitoringDevice =
        stored < 0 && monitoringDevice->currentIndex() == 0 ? monitoringDeviceId : chosen.toStdString();
}
