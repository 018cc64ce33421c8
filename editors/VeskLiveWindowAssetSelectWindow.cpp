/*
 * Lets the user pick the window that a capture source shows. The list is read once from the
 * source's properties when the editor opens, and OK turns the combo box index back into a window
 * id through that same list.
 */
#include "editors/VeskLiveWindowAssetSelectWindow.h"

#include "editors/EditorForm.h"
#include "media/MediaPipeline.h"
#include "media/ObsHandles.h"
#include "scenes/SourceKinds.h"
#include "ui_VeskLiveWindowAssetSelectWindow.h"
#include "widgets/StyleBlocks.h"

#include <obs.h>

VeskLiveWindowAssetSelectWindow::VeskLiveWindowAssetSelectWindow(obs_source_t *source)
    : ui(std::make_unique<Ui::VeskLiveWindowAssetSelectWindow>()), source(source)
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::ComboBox() + StyleBlocks::PushButton());
    {
        // Asked of the source itself, not of its kind. The entries own their strings, so the
        // properties are needed only inside this block.
        const ObsProperties properties(obs_source_properties(source));
        windows = ListPropertyStrings(properties.Get(), SourceKeys::CaptureWindow);
    }
    FillWindowList(ui->WindowSelectionComboBox, windows, source);

    connect(ui->OkButton, &QPushButton::clicked, this, [this] {
        ApplyEditorSettings(this, this->source, [this](obs_data_t *settings) {
            // The index is -1 when nothing is selected, as with an empty list; the stored window
            // then stays.
            if (const int index = ui->WindowSelectionComboBox->currentIndex(); index >= 0) {
                obs_data_set_string(settings, SourceKeys::CaptureWindow,
                                    windows[static_cast<size_t>(index)].id.c_str());
            }
        });
    });
    ConnectCancel(this, ui->CancelButton);
}

VeskLiveWindowAssetSelectWindow::~VeskLiveWindowAssetSelectWindow() = default;
