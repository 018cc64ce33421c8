/*
 * Asks how closing the main window should behave and stores the answer. The constructor loads the
 * current choice into the controls, Confirm writes it back, and the page ends with 1 for OK or 0
 * for cancel, which the main window's closeEvent reads.
 */
#include "ui/VeskLiveExitNoticeWindow.h"

#include "config/ConfigurationStore.h"
#include "ui_VeskLiveExitNoticeWindow.h"
#include "widgets/HostedDialog.h"
#include "widgets/StyleBlocks.h"

VeskLiveExitNoticeWindow::VeskLiveExitNoticeWindow() : ui(std::make_unique<Ui::VeskLiveExitNoticeWindow>())
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::NoticePageHeader() + StyleBlocks::CheckBox() + StyleBlocks::RadioButton() +
                  StyleBlocks::PushButton());
    ui->OkButton->setStyleSheet(StyleBlocks::PrimaryButton());
    ui->CancelButton->setStyleSheet(StyleBlocks::SecondaryButton());

    const ConfigurationStore &store = ConfigurationStore::Instance();
    ui->ExitRadioButton->setChecked(store.EnableDirectExiting);
    // The box is worded the other way round from the setting, so it is negated here and again in
    // Confirm.
    ui->DisableNoticeCheckBox->setChecked(!store.EnableExitNotice);

    connect(ui->OkButton, &QPushButton::clicked, this, &VeskLiveExitNoticeWindow::Confirm);
    connect(ui->CancelButton, &QPushButton::clicked, this, [this] { EndHostFrame(this, 0); });
}

VeskLiveExitNoticeWindow::~VeskLiveExitNoticeWindow() = default;

void VeskLiveExitNoticeWindow::Confirm()
{
    ConfigurationStore &store = ConfigurationStore::Instance();
    store.EnableExitNotice = !ui->DisableNoticeCheckBox->isChecked();
    store.EnableDirectExiting = ui->ExitRadioButton->isChecked();
    // Saved before the page ends, so the choice is stored by the time the caller continues.
    ConfigurationStore::Save();
    EndHostFrame(this, 1);
}
