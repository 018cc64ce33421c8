/*
 * Points an OBS media source at a local video file. The constructor shows the stored path, the
 * browse button replaces the text in the line edit, and nothing reaches the source until OK passes
 * the path and playback flags to ApplyEditorSettings.
 */
#include "editors/VeskLiveVideoAssetSelectWindow.h"

#include "config/ConfigurationStore.h"
#include "editors/EditorForm.h"
#include "media/ObsHandles.h"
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
        // A cancelled file dialog returns an empty string; the path already shown then stays.
        if (!chosen.isEmpty()) {
            ui->VideoSettingLineEdit->setText(chosen);
        }
    });
    connect(ui->OkButton, &QPushButton::clicked, this, [this] {
        ApplyEditorSettings(this, this->source, [this](obs_data_t *settings) {
            // Taken from the line edit and not from the file dialog, so the path that was loaded
            // at the start is written back if no other was picked.
            obs_data_set_string(settings, "local_file", ui->VideoSettingLineEdit->text().toUtf8().constData());
            // Makes the media source play "local_file"; a source that played a network address
            // before would otherwise go on reading "input".
            obs_data_set_bool(settings, "is_local_file", true);
            obs_data_set_bool(settings, "looping", true);
            // The decoding choice of this moment; later changes leave this source alone.
            obs_data_set_bool(settings, "hw_decode", ConfigurationStore::Instance().EnableHardwareVideoDecoding);
        });
    });
    ConnectCancel(this, ui->CancelButton);
}

VeskLiveVideoAssetSelectWindow::~VeskLiveVideoAssetSelectWindow() = default;
