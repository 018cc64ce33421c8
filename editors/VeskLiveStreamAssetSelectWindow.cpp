/*
 * Edits the address of an OBS media source: the constructor shows the stored "input", and OK
 * writes the line edit's text back through ApplyEditorSettings.
 */
#include "editors/VeskLiveStreamAssetSelectWindow.h"

#include "editors/EditorForm.h"
#include "media/ObsHandles.h"
#include "ui_VeskLiveStreamAssetSelectWindow.h"
#include "widgets/StyleBlocks.h"

#include <obs.h>

VeskLiveStreamAssetSelectWindow::VeskLiveStreamAssetSelectWindow(obs_source_t *source)
    : ui(std::make_unique<Ui::VeskLiveStreamAssetSelectWindow>()), source(source)
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::LineEdit() + StyleBlocks::PushButton());

    if (const ObsData settings(obs_source_get_settings(source)); settings) {
        ui->StreamUrlLineEdit->setText(QString::fromUtf8(obs_data_get_string(settings.Get(), "input")));
    }
    connect(ui->OkButton, &QPushButton::clicked, this, [this] {
        // The member is named through this because the constructor's parameter of the same name
        // hides it and is not captured.
        ApplyEditorSettings(this, this->source, [this](obs_data_t *settings) {
            obs_data_set_string(settings, "input", ui->StreamUrlLineEdit->text().toUtf8().constData());
            // The media source reads "input" only while this is false; when it is true it plays
            // "local_file".
            obs_data_set_bool(settings, "is_local_file", false);
            obs_data_set_bool(settings, "looping", true);
        });
    });
    ConnectCancel(this, ui->CancelButton);
}

VeskLiveStreamAssetSelectWindow::~VeskLiveStreamAssetSelectWindow() = default;
