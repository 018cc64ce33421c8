/*
 * Lets the user pick a camera, one of its capture modes and two flips, and writes them to the
 * source on OK. The constructor lists the devices and preselects the stored one; that selection
 * triggers ChooseDevice, which lists the modes and preselects the stored mode. Box indexes are
 * used directly as indexes into devices and modes, so each vector must keep the order of its box.
 * Nothing reaches the source before Apply.
 */
#include "editors/VeskLiveCameraSettingsWindow.h"

#include "editors/CameraSettings.h"
#include "editors/EditorForm.h"
#include "media/MediaPipeline.h"
#include "media/ObsHandles.h"
#include "scenes/SourceKinds.h"
#include "ui_VeskLiveCameraSettingsWindow.h"
#include "widgets/StyleBlocks.h"

#include <obs.h>

namespace {

// Takes an explicitly set resolution as the sign that a mode was stored. The device id stays
// empty, because FindCaptureMode compares only the three integers.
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

VeskLiveCameraSettingsWindow::VeskLiveCameraSettingsWindow(obs_source_t *source)
    : ui(std::make_unique<Ui::VeskLiveCameraSettingsWindow>()), source(source)
{
    devices = ListVideoCaptureDevices();
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::CheckBox() + StyleBlocks::ComboBox() +
                  StyleBlocks::PushButton());
    // The preview shows the camera once it is added; the editor has no picture of its own. The
    // button keeps its place so the row stays laid out as designed.
    QSizePolicy keepPlace = ui->OpenDevicePushButton->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    ui->OpenDevicePushButton->setSizePolicy(keepPlace);
    ui->OpenDevicePushButton->setVisible(false);

    int storedDevice = -1;
    if (const ObsData settings(obs_source_get_settings(source)); settings) {
        const std::string stored = obs_data_get_string(settings.Get(), "device_id");
        // Stops at the first match. An empty stored id matches no device, so a source without a
        // camera falls back to the first one below.
        for (size_t i = 0; i < devices.size() && storedDevice < 0 && !stored.empty(); ++i) {
            if (devices[i].id == stored) {
                storedDevice = static_cast<int>(i);
            }
        }
        ui->HorizontalFlipCheckBox->setChecked(obs_data_get_bool(settings.Get(), SourceKeys::FlipHorizontally));
        ui->VerticalFlipCheckBox->setChecked(obs_data_get_bool(settings.Get(), SourceKeys::FlipVertically));
    }

    // Resets only the two check boxes; the device and the mode stay as chosen.
    connect(ui->ResetToDefaultPushButton, &QPushButton::clicked, this, [this] {
        ui->HorizontalFlipCheckBox->setChecked(false);
        ui->VerticalFlipCheckBox->setChecked(false);
    });
    // Placed one position after the device row, so the hint appears directly beneath it.
    hint = AddHintLine(this, ui->CameraSettingsUpLayout,
                       ui->CameraSettingsUpLayout->indexOf(ui->DeviceSelectionLayout) + 1, "CameraHintLabel");
    hint->setText(QStringLiteral("没有找到摄像头：请连接摄像头后再添加"));
    hint->setVisible(devices.empty());
    connect(ui->OkButton, &QPushButton::clicked, this, &VeskLiveCameraSettingsWindow::Apply);
    ConnectCancel(this, ui->CancelButton);

    for (const DeviceEntry &device : devices) {
        ui->DeviceSelectionComboBox->addItem(QString::fromStdString(device.name));
    }
    // Adding the first item has already selected index 0. Going back to -1 before connecting makes
    // the selection below a real change; otherwise choosing index 0 would emit no signal and the
    // mode box would stay empty.
    ui->DeviceSelectionComboBox->setCurrentIndex(-1);
    connect(ui->DeviceSelectionComboBox, &QComboBox::currentIndexChanged, this,
            &VeskLiveCameraSettingsWindow::ChooseDevice);
    // Without devices, index 0 does not exist: the box stays at -1 and ChooseDevice is not called.
    ui->DeviceSelectionComboBox->setCurrentIndex(storedDevice >= 0 ? storedDevice : 0);
}

// Defined here because destroying the unique_ptr needs the complete Ui class, which the header
// only declares.
VeskLiveCameraSettingsWindow::~VeskLiveCameraSettingsWindow() = default;

void VeskLiveCameraSettingsWindow::ChooseDevice(int index)
{
    // An index outside the list gives no modes, which also empties the box below.
    modes = index >= 0 && index < static_cast<int>(devices.size())
                ? ListVideoCaptureModes(devices[static_cast<size_t>(index)].id)
                : std::vector<VideoCaptureMode>{};
    ui->OutputResolutionComboBox->clear();
    for (const VideoCaptureMode &mode : modes) {
        ui->OutputResolutionComboBox->addItem(QString::fromStdString(mode.label));
    }
    // The stored mode is looked up whichever device is chosen, so switching to a camera with an
    // equal mode keeps it. Otherwise the first mode is selected.
    ui->OutputResolutionComboBox->setCurrentIndex(
        static_cast<int>(FindCaptureMode(modes, StoredMode(source)).value_or(0)));
}

void VeskLiveCameraSettingsWindow::Apply()
{
    // Without a camera there is nothing to show: the editor stays and says why.
    if (const int device = ui->DeviceSelectionComboBox->currentIndex();
        device < 0 || device >= static_cast<int>(devices.size())) {
        // Returning before ApplyEditorSettings keeps the frame open and the source unchanged.
        hint->setVisible(true);
        return;
    }
    ApplyEditorSettings(this, source, [this](obs_data_t *settings) {
        const int device = ui->DeviceSelectionComboBox->currentIndex();
        const int mode = ui->OutputResolutionComboBox->currentIndex();
        const bool haveDevice = device >= 0 && device < static_cast<int>(devices.size());
        const bool haveMode = mode >= 0 && mode < static_cast<int>(modes.size());
        // The flips are the streamer's choice whatever the camera offers; a device without modes is
        // still the chosen device.
        obs_data_set_bool(settings, SourceKeys::FlipHorizontally, ui->HorizontalFlipCheckBox->isChecked());
        obs_data_set_bool(settings, SourceKeys::FlipVertically, ui->VerticalFlipCheckBox->isChecked());
        if (!haveDevice) {
            return;
        }
        obs_data_set_string(settings, "device_id", devices[static_cast<size_t>(device)].id.c_str());
        // Ends with the flips and the device written but no mode keys.
        if (!haveMode) {
            return;
        }
        const CameraSettings chosen =
            CameraSettingsFor(devices[static_cast<size_t>(device)], modes[static_cast<size_t>(mode)],
                              ui->HorizontalFlipCheckBox->isChecked(), ui->VerticalFlipCheckBox->isChecked());
        obs_data_set_string(settings, "device_id", chosen.deviceId.c_str());
        obs_data_set_int(settings, "pixelformat", chosen.pixelFormat);
        obs_data_set_int(settings, "resolution", chosen.resolution);
        obs_data_set_int(settings, "framerate", chosen.frameRate);
    });
}
