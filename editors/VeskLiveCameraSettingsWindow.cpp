#include "editors/VeskLiveCameraSettingsWindow.h"

#include "broadcast/MediaPipeline.h"
#include "broadcast/ObsHandles.h"
#include "broadcast/SourceKinds.h"
#include "editors/CameraSettings.h"
#include "editors/EditorForm.h"
#include "ui/StyleBlocks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <obs.h>

namespace {

QHBoxLayout *Row(const char *name, int spacing)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QLatin1String(name));
    row->setSpacing(spacing);
    return row;
}

QLabel *RowLabel(const char *name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setFixedWidth(80);
    return label;
}

QComboBox *ModeComboBox(const char *name)
{
    auto *box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    box->setFixedSize(280, 30);
    box->setStyleSheet(EditorSheets::RoundComboBox());
    return box;
}

QSpacerItem *Spacer() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

std::optional<CameraSettings> StoredMode(obs_source_t *source)
{
    const ObsData settings(obs_source_get_settings(source));
    if (!settings || !obs_data_has_user_value(settings.Get(), "resolution")) {
        return std::nullopt;
    }
    CameraSettings stored;
    stored.pixelFormat = obs_data_get_int(settings.Get(), "pixelformat");
    stored.resolution = obs_data_get_int(settings.Get(), "resolution");
    stored.frameRate = obs_data_get_int(settings.Get(), "framerate");
    return stored;
}

} // namespace

VeskLiveCameraSettingsWindow::VeskLiveCameraSettingsWindow(obs_source_t *source) : source(source)
{
    setObjectName(QStringLiteral("VeskLiveCameraSettingsWindow"));
    setWindowTitle(QStringLiteral("摄像头设置"));
    setFixedSize(548, 402);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::CheckBox() + StyleBlocks::ComboBox() +
                  StyleBlocks::PushButton());
    devices = ListVideoCaptureDevices();

    auto *internal = new QVBoxLayout(this);
    internal->setObjectName(QStringLiteral("CameraSettingsInternalLayout"));
    internal->setSpacing(0);
    internal->setContentsMargins(0, 0, 0, 0);
    auto *settingsLayout = new QVBoxLayout;
    settingsLayout->setObjectName(QStringLiteral("CameraSettingsLayout"));
    settingsLayout->setSpacing(0);
    settingsLayout->setContentsMargins(29, 32, 39, 38);
    internal->addLayout(settingsLayout);

    auto *up = new QVBoxLayout;
    up->setObjectName(QStringLiteral("CameraSettingsUpLayout"));
    up->setSpacing(20);
    QHBoxLayout *deviceRow = Row("DeviceSelectionLayout", 0);
    deviceRow->addWidget(RowLabel("DeviceLabel", QStringLiteral("选择摄像头")));
    QHBoxLayout *deviceContent = Row("DeviceSelectionContentLayout", 20);
    deviceBox = ModeComboBox("DeviceSelectionComboBox");
    auto *open = new QPushButton(QStringLiteral("打开摄像头"));
    open->setObjectName(QStringLiteral("OpenDevicePushButton"));
    open->setFixedSize(100, 24);
    open->setStyleSheet(EditorSheets::RoundButton12());
    // The preview shows the camera once it is added; the editor has no picture of its own. The
    // button keeps its place so the row stays laid out as designed.
    QSizePolicy keepPlace = open->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    open->setSizePolicy(keepPlace);
    open->setVisible(false);
    deviceContent->addWidget(deviceBox);
    deviceContent->addWidget(open);
    deviceRow->addLayout(deviceContent);
    up->addLayout(deviceRow);
    QHBoxLayout *modeRow = Row("OutputResolutionLayout", 0);
    modeRow->addWidget(RowLabel("OutputResolutionLabel", QStringLiteral("输出分辨率")));
    modeBox = ModeComboBox("OutputResolutionComboBox");
    modeRow->addWidget(modeBox);
    modeRow->addItem(Spacer());
    up->addLayout(modeRow);
    settingsLayout->addLayout(up);
    settingsLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *down = new QVBoxLayout;
    down->setObjectName(QStringLiteral("CameraSettingsDownLayout"));
    down->setSpacing(30);
    QHBoxLayout *viewRow = Row("CameraViewSelectionLayout", 0);
    viewRow->addWidget(RowLabel("CameraViewSelectionLabel", QStringLiteral("镜头方向")));
    QHBoxLayout *viewContent = Row("CameraViewSelectionContentLayout", 30);
    horizontal = new QCheckBox(QStringLiteral("水平翻转"));
    horizontal->setObjectName(QStringLiteral("HorizontalFlipCheckBox"));
    vertical = new QCheckBox(QStringLiteral("垂直翻转"));
    vertical->setObjectName(QStringLiteral("VerticalFlipCheckBox"));
    viewContent->addWidget(horizontal);
    viewContent->addWidget(vertical);
    viewContent->addItem(Spacer());
    viewRow->addLayout(viewContent);
    down->addLayout(viewRow);
    QHBoxLayout *resetRow = Row("ResetToDefaultLayout", -1);
    int left = 0, top = 0, right = 0, bottom = 0;
    resetRow->getContentsMargins(&left, &top, &right, &bottom);
    resetRow->setContentsMargins(left, 0, right, bottom);
    auto *reset = new QPushButton(QStringLiteral("恢复默认"));
    reset->setObjectName(QStringLiteral("ResetToDefaultPushButton"));
    reset->setFixedSize(70, 20);
    reset->setStyleSheet(EditorSheets::RoundButton10());
    resetRow->addWidget(reset);
    resetRow->addItem(Spacer());
    down->addLayout(resetRow);
    settingsLayout->addLayout(down);

    const ButtonStrip strip = BuildButtonStrip(this);
    internal->addWidget(strip.widget);

    int storedDevice = -1;
    if (const ObsData settings(obs_source_get_settings(source)); settings) {
        const std::string stored = obs_data_get_string(settings.Get(), "device_id");
        for (size_t i = 0; i < devices.size() && storedDevice < 0 && !stored.empty(); ++i) {
            if (devices[i].id == stored) {
                storedDevice = static_cast<int>(i);
            }
        }
        horizontal->setChecked(obs_data_get_bool(settings.Get(), SourceKeys::FlipHorizontally));
        vertical->setChecked(obs_data_get_bool(settings.Get(), SourceKeys::FlipVertically));
    }

    connect(reset, &QPushButton::clicked, this, [this] {
        horizontal->setChecked(false);
        vertical->setChecked(false);
    });
    connect(strip.ok, &QPushButton::clicked, this, &VeskLiveCameraSettingsWindow::Apply);

    for (const DeviceEntry &device : devices) {
        deviceBox->addItem(QString::fromStdString(device.name));
    }
    deviceBox->setCurrentIndex(-1);
    connect(deviceBox, &QComboBox::currentIndexChanged, this, &VeskLiveCameraSettingsWindow::ChooseDevice);
    deviceBox->setCurrentIndex(storedDevice >= 0 ? storedDevice : 0);
}

void VeskLiveCameraSettingsWindow::ChooseDevice(int index)
{
    modes = index >= 0 && index < static_cast<int>(devices.size())
                ? ListVideoCaptureModes(devices[static_cast<size_t>(index)].id)
                : std::vector<VideoCaptureMode>{};
    modeBox->clear();
    for (const VideoCaptureMode &mode : modes) {
        modeBox->addItem(QString::fromStdString(mode.label));
    }
    modeBox->setCurrentIndex(static_cast<int>(FindCaptureMode(modes, StoredMode(source)).value_or(0)));
}

void VeskLiveCameraSettingsWindow::Apply()
{
    ApplyEditorSettings(this, source, [this](obs_data_t *settings) {
        const int device = deviceBox->currentIndex();
        const int mode = modeBox->currentIndex();
        // Without a device or a mode there is nothing to choose: the source stays as it was.
        if (device < 0 || mode < 0 || device >= static_cast<int>(devices.size()) ||
            mode >= static_cast<int>(modes.size())) {
            return;
        }
        const CameraSettings chosen = CameraSettingsFor(devices[static_cast<size_t>(device)],
                                                        modes[static_cast<size_t>(mode)], horizontal->isChecked(),
                                                        vertical->isChecked());
        obs_data_set_string(settings, "device_id", chosen.deviceId.c_str());
        obs_data_set_int(settings, "pixelformat", chosen.pixelFormat);
        obs_data_set_int(settings, "resolution", chosen.resolution);
        obs_data_set_int(settings, "framerate", chosen.frameRate);
        obs_data_set_bool(settings, SourceKeys::FlipHorizontally, chosen.flipHorizontally);
        obs_data_set_bool(settings, SourceKeys::FlipVertically, chosen.flipVertically);
    });
}
