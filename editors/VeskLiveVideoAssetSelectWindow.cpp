#include "editors/VeskLiveVideoAssetSelectWindow.h"

#include "config/Preferences.h"
#include "editors/EditorForm.h"
#include "media/ObsHandles.h"
#include "platform/FileCheck.h"
#include "ui_VeskLiveVideoAssetSelectWindow.h"
#include "widgets/StyleBlocks.h"

#include <QFileDialog>

#include <obs.h>

VeskLiveVideoAssetSelectWindow::VeskLiveVideoAssetSelectWindow(obs_source_t *source)
    : ui(std::make_unique<Ui::VeskLiveVideoAssetSelectWindow>()), source(source)
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::LineEdit() + StyleBlocks::PushButton() +
                  StyleBlocks::HorizontalSlider());

    if (const ObsData settings(obs_source_get_settings(source)); settings) {
        ui->VideoSettingLineEdit->setText(QString::fromUtf8(obs_data_get_string(settings.Get(), "local_file")));
    }
    connect(ui->VideoSettingPushButton, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(
            this, QStringLiteral("选择视频"), QString(),
            QStringLiteral("所有视频文件 (*.mp4 *.ts *.mov *.flv *.mkv *.avi *.gif *.webm)"));
        if (!chosen.isEmpty()) {
            ui->VideoSettingLineEdit->setText(chosen);
        }
    });
    hint = AddHintLine(this, ui->VideoAssetSelectLayout,
                       ui->VideoAssetSelectLayout->indexOf(ui->VideoSettingLayout) + 1, "VideoHintLabel");
    connect(ui->OkButton, &QPushButton::clicked, this, [this] {
        // A FIFO or a device would hold the video's reader for ever: only a regular file is taken.
        const QString chosen = ui->VideoSettingLineEdit->text();
        // A file not there (a disk that is away) is taken as before; the video shows once it is back.
        if (platform::CheckFile(chosen.toStdString()) == platform::FileProblem::NotRegular) {
            hint->setText(QStringLiteral("这不是一个普通文件，请选择视频文件"));
            hint->setVisible(true);
            return;
        }
        ApplyEditorSettings(this, this->source, [this](obs_data_t *settings) {
            obs_data_set_string(settings, "local_file", ui->VideoSettingLineEdit->text().toUtf8().constData());
            obs_data_set_bool(settings, "is_local_file", true);
            obs_data_set_bool(settings, "looping", true);
            // The decoding choice of this moment; later changes leave this source alone.
            obs_data_set_bool(settings, "hw_decode", Preferences::Instance().Values().EnableHardwareVideoDecoding);
        });
    });
    ConnectCancel(this, ui->CancelButton);
}

VeskLiveVideoAssetSelectWindow::~VeskLiveVideoAssetSelectWindow() = default;
