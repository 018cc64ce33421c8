#include "editors/VeskLiveImageAssetSelectWindow.h"

#include "broadcast/ObsHandles.h"
#include "config/ConfigurationStore.h"
#include "editors/EditorForm.h"
#include "ui/StyleBlocks.h"
#include "ui_VeskLiveImageAssetSelectWindow.h"

#include <QFileDialog>
#include <QImage>
#include <QPainter>

#include <obs.h>

namespace {
constexpr const char *ChosenFileKey = "VeskLive.ImageSourceFileName";
constexpr const char *OpacityKey = "VeskLive.ImageSourceOpacity";
} // namespace

QImage ImageWithOpacity(const QImage &image, int opacity)
{
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(opacity / 100.0);
    painter.drawImage(0, 0, image);
    return result;
}

VeskLiveImageAssetSelectWindow::VeskLiveImageAssetSelectWindow(obs_source_t *source)
    : ui(std::make_unique<Ui::VeskLiveImageAssetSelectWindow>()), source(source)
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::LineEdit() + StyleBlocks::PushButton() +
                  StyleBlocks::HorizontalSlider());

    if (const ObsData settings(obs_source_get_settings(source)); settings) {
        ui->ImageSettingLineEdit->setText(QString::fromUtf8(obs_data_get_string(settings.Get(), ChosenFileKey)));
        if (!ui->ImageSettingLineEdit->text().isEmpty()) {
            const int stored = static_cast<int>(obs_data_get_int(settings.Get(), OpacityKey));
            ui->TransparentSettingSlider->setValue(stored);
            ui->TransparentSettingIndicatorLabel->setText(QString::number(stored));
        }
    }

    // Only dragging moves the number beside the slider.
    connect(ui->TransparentSettingSlider, &QSlider::sliderMoved, ui->TransparentSettingIndicatorLabel,
            [this](int value) { ui->TransparentSettingIndicatorLabel->setText(QString::number(value)); });
    connect(ui->ImageSettingPushButton, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(
            this, QStringLiteral("选择图片"), QString(),
            QStringLiteral("所有图片文件 (*.bmp *.tga *.png *.jpeg *.jpg *.gif *.psd *.webp)"));
        if (!chosen.isEmpty()) {
            ui->ImageSettingLineEdit->setText(chosen);
        }
    });
    connect(ui->OkButton, &QPushButton::clicked, this, &VeskLiveImageAssetSelectWindow::Apply);
    ConnectCancel(this, ui->CancelButton);
}

VeskLiveImageAssetSelectWindow::~VeskLiveImageAssetSelectWindow() = default;

void VeskLiveImageAssetSelectWindow::Apply()
{
    // The image source shows a file as it is, so the opacity goes into a new file.
    ApplyEditorSettings(this, source, [this](obs_data_t *settings) {
        const QImage loaded(ui->ImageSettingLineEdit->text());
        if (loaded.isNull()) {
            return;
        }
        const int opacity = ui->TransparentSettingSlider->value();
        const std::string baked = NewAssetStoragePath();
        if (!ImageWithOpacity(loaded, opacity).save(QString::fromStdString(baked), "png", -1)) {
            return;
        }
        obs_data_set_string(settings, ChosenFileKey, ui->ImageSettingLineEdit->text().toUtf8().constData());
        obs_data_set_int(settings, OpacityKey, opacity);
        obs_data_set_string(settings, "file", baked.c_str());
    });
}
