/*
 * Edits the picture and opacity of an image source. The constructor fills the form from the
 * settings, and Apply then checks the file, decodes it, paints it at the chosen opacity into a new
 * PNG and writes the settings. The settings come last, so a failure at an earlier step leaves the
 * source as it was and shows a hint.
 */
#include "editors/VeskLiveImageAssetSelectWindow.h"

#include "config/ConfigurationStore.h"
#include "editors/EditorForm.h"
#include "media/ObsHandles.h"
#include "platform/FileCheck.h"
#include "ui_VeskLiveImageAssetSelectWindow.h"
#include "widgets/StyleBlocks.h"

#include <QFileDialog>
#include <QImage>
#include <QPainter>

#include <obs.h>

namespace {
// Kept apart from "file", which names the baked copy: editing from that copy would apply the
// opacity twice, 50 and 50 leaving 25 percent.
constexpr const char *ChosenFileKey = "VeskLive.ImageSourceFileName";
constexpr const char *OpacityKey = "VeskLive.ImageSourceOpacity";
} // namespace

QImage ImageWithOpacity(const QImage &image, int opacity)
{
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and drawing a translucent picture would blend with
    // them.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // QPainter takes 0.0 to 1.0: a slider value of 50 becomes 0.5, which halves the alpha of each
    // pixel.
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
        // Without a stored path the slider keeps the form's own value, since an unset opacity
        // would read as 0 and make the picture invisible.
        if (!ui->ImageSettingLineEdit->text().isEmpty()) {
            const int stored = static_cast<int>(obs_data_get_int(settings.Get(), OpacityKey));
            ui->TransparentSettingSlider->setValue(stored);
            // setValue() does not emit sliderMoved, so the number is set here by hand.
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
        // A cancelled dialog returns an empty string, and the earlier path then stays.
        if (!chosen.isEmpty()) {
            ui->ImageSettingLineEdit->setText(chosen);
        }
    });
    // One past the picture row's index puts the hint directly below it: row at 2, hint at 3.
    hint = AddHintLine(this, ui->ImageAssetSelectLayout,
                       ui->ImageAssetSelectLayout->indexOf(ui->ImageSettingLayout) + 1, "ImageHintLabel");
    connect(ui->OkButton, &QPushButton::clicked, this, &VeskLiveImageAssetSelectWindow::Apply);
    ConnectCancel(this, ui->CancelButton);
}

VeskLiveImageAssetSelectWindow::~VeskLiveImageAssetSelectWindow() = default;

void VeskLiveImageAssetSelectWindow::Apply()
{
    // Without a picture there is nothing to show: the editor stays and says why.
    const QString chosen = ui->ImageSettingLineEdit->text();
    // A FIFO would hold the window, a device be read without end: only a regular file is read.
    const platform::FileProblem problem = platform::CheckFile(chosen.toStdString(), platform::MaxPictureFileBytes);
    // A refused file is never opened for decoding. It gives the same null image as a failed
    // decode, so one test below covers both.
    const QImage loaded = problem == platform::FileProblem::None ? QImage(chosen) : QImage();
    if (loaded.isNull()) {
        // The order matters: an empty path is named first, and whatever is left, such as a file
        // that does not decode, gets the last text.
        hint->setText(
            chosen.isEmpty()                               ? QStringLiteral("请选择一个图片文件")
            : problem == platform::FileProblem::NotRegular ? QStringLiteral("这不是一个普通文件，请选择图片文件")
            : problem == platform::FileProblem::TooLarge ? QStringLiteral("图片文件过大（超过 256 MB），请选择其他图片")
                                                         : QStringLiteral("无法读取这个图片文件，请选择其他图片"));
        hint->setVisible(true);
        return;
    }
    // The image source shows a file as it is, so the opacity goes into a new file.
    const int opacity = ui->TransparentSettingSlider->value();
    const std::string baked = NewAssetStoragePath();
    // Saved before the settings change, so "file" is not pointed at a picture that could not be
    // written. The format is given explicitly, so it does not depend on the path's extension.
    if (!ImageWithOpacity(loaded, opacity).save(QString::fromStdString(baked), "png", -1)) {
        hint->setText(QStringLiteral("无法保存图片：用户数据文件夹不可写"));
        hint->setVisible(true);
        return;
    }
    // The lambda refers to locals of Apply, so it must run before Apply returns.
    ApplyEditorSettings(this, source, [&](obs_data_t *settings) {
        obs_data_set_string(settings, ChosenFileKey, chosen.toUtf8().constData());
        obs_data_set_int(settings, OpacityKey, opacity);
        obs_data_set_string(settings, "file", baked.c_str());
    });
}
