#include "editors/VeskLiveImageAssetSelectWindow.h"

#include "broadcast/ObsHandles.h"
#include "config/ConfigurationStore.h"
#include "editors/EditorForm.h"
#include "ui/StyleBlocks.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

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

VeskLiveImageAssetSelectWindow::VeskLiveImageAssetSelectWindow(obs_source_t *source) : source(source)
{
    setObjectName(QStringLiteral("VeskLiveImageAssetSelectWindow"));
    setWindowTitle(QStringLiteral("添加图片"));
    setFixedSize(548, 248);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::LineEdit() + StyleBlocks::PushButton() +
                  StyleBlocks::HorizontalSlider());

    QPushButton *choose = nullptr;
    const EditorForm form = BuildEditorForm(this, QStringLiteral("Image"), 50, {29, 32, 43}, [&](QVBoxLayout *rows) {
        auto *fileRow = new QHBoxLayout;
        fileRow->setObjectName(QStringLiteral("ImageSettingLayout"));
        fileRow->setSpacing(20);
        auto *label = new QLabel(QStringLiteral("选择图片"));
        label->setObjectName(QStringLiteral("ImageSettingLabel"));
        path = new QLineEdit;
        path->setObjectName(QStringLiteral("ImageSettingLineEdit"));
        path->setFixedSize(300, 30);
        path->setStyleSheet(EditorSheets::RoundLineEdit());
        choose = new QPushButton(QStringLiteral("选择图片"));
        choose->setObjectName(QStringLiteral("ImageSettingPushButton"));
        choose->setFixedSize(88, 24);
        choose->setStyleSheet(EditorSheets::RoundButton12());
        fileRow->addWidget(label);
        fileRow->addWidget(path);
        fileRow->addWidget(choose);
        rows->addLayout(fileRow);

        auto *opacityRow = new QHBoxLayout;
        opacityRow->setObjectName(QStringLiteral("TransparentSettingLayout"));
        opacityRow->setSpacing(10);
        auto *opacityLabel = new QLabel(QStringLiteral("不透明度"));
        opacityLabel->setObjectName(QStringLiteral("TransparentSettingLabel"));
        opacityLabel->setFixedWidth(58);
        opacity = new QSlider(Qt::Horizontal);
        opacity->setObjectName(QStringLiteral("TransparentSettingSlider"));
        opacity->setRange(0, 100);
        opacity->setValue(100);
        indicator = new QLabel(QStringLiteral("100"));
        indicator->setObjectName(QStringLiteral("TransparentSettingIndicatorLabel"));
        opacityRow->addWidget(opacityLabel);
        opacityRow->addWidget(opacity);
        opacityRow->addWidget(indicator);
        rows->addLayout(opacityRow);
    });

    if (const ObsData settings(obs_source_get_settings(source)); settings) {
        path->setText(QString::fromUtf8(obs_data_get_string(settings.Get(), ChosenFileKey)));
        if (!path->text().isEmpty()) {
            const int stored = static_cast<int>(obs_data_get_int(settings.Get(), OpacityKey));
            opacity->setValue(stored);
            indicator->setText(QString::number(stored));
        }
    }

    // Only dragging moves the number beside the slider.
    connect(opacity, &QSlider::sliderMoved, indicator, [this](int value) { indicator->setText(QString::number(value)); });
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(
            this, QStringLiteral("选择图片"), QString(),
            QStringLiteral("所有图片文件 (*.bmp *.tga *.png *.jpeg *.jpg *.gif *.psd *.webp)"));
        if (!chosen.isEmpty()) {
            path->setText(chosen);
        }
    });
    connect(form.ok, &QPushButton::clicked, this, &VeskLiveImageAssetSelectWindow::Apply);
}

void VeskLiveImageAssetSelectWindow::Apply()
{
    // The image source shows a file as it is, so the opacity goes into a new file.
    ApplyEditorSettings(this, source, [this](obs_data_t *settings) {
        const QImage loaded(path->text());
        if (loaded.isNull()) {
            return;
        }
        const std::string baked = NewAssetStoragePath();
        if (!ImageWithOpacity(loaded, opacity->value()).save(QString::fromStdString(baked), "png", -1)) {
            return;
        }
        obs_data_set_string(settings, ChosenFileKey, path->text().toUtf8().constData());
        obs_data_set_int(settings, OpacityKey, opacity->value());
        obs_data_set_string(settings, "file", baked.c_str());
    });
}
