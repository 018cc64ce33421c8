/*
 * Lets the user pick a window for a game capture and stores its value on OK. The constructor reads
 * the window list once, so windows opened later do not appear.
 */
#include "editors/VeskLiveGameAssetSelectWindow.h"

#include "editors/EditorForm.h"
#include "media/MediaPipeline.h"
#include "media/ObsHandles.h"
#include "scenes/SourceKinds.h"
#include "ui_VeskLiveGameAssetSelectWindow.h"
#include "widgets/StyleBlocks.h"

#include <obs.h>

VeskLiveGameAssetSelectWindow::VeskLiveGameAssetSelectWindow(obs_source_t *source)
    : ui(std::make_unique<Ui::VeskLiveGameAssetSelectWindow>()), source(source)
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::ComboBox() + StyleBlocks::PushButton());
    {
        // The properties are asked of the source kind, not of this source. The block releases them
        // as soon as the list has been read.
        const ObsProperties properties(obs_get_source_properties(SourceKindInfoOf(SourceKind::Game).sourceId));
        windows = ListPropertyStrings(properties.Get(), SourceKeys::CaptureWindow);
    }
    FillWindowList(ui->ProcessSelectionComboBox, windows, source);

    connect(ui->OkButton, &QPushButton::clicked, this, [this] {
        // The member is named through this, since the constructor's parameter of the same name is
        // not captured.
        ApplyEditorSettings(this, this->source, [this](obs_data_t *settings) {
            // With an empty list the index is -1: no key is written, yet the frame still ends with
            // 1.
            if (const int index = ui->ProcessSelectionComboBox->currentIndex(); index >= 0) {
                obs_data_set_string(settings, SourceKeys::CaptureMode, "window");
                obs_data_set_string(settings, SourceKeys::CaptureWindow,
                                    windows[static_cast<size_t>(index)].id.c_str());
            }
        });
    });
    ConnectCancel(this, ui->CancelButton);
}

VeskLiveGameAssetSelectWindow::~VeskLiveGameAssetSelectWindow() = default;
