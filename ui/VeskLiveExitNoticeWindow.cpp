/*
 * Loads its two controls from ConfigurationStore and Preferences, and writes them back only
 * through Confirm. Either button ends the hosted dialog, with 1 for OK and 0 for cancel; the main
 * window's closeEvent goes on only after 1.
 */
#include "ui/VeskLiveExitNoticeWindow.h"

#include "config/ConfigurationStore.h"
#include "config/Preferences.h"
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

    ui->ExitRadioButton->setChecked(ConfigurationStore::Instance().EnableDirectExiting);
    // The box says "do not ask", the preference "ask", so the value is inverted here and again in
    // Confirm.
    ui->DisableNoticeCheckBox->setChecked(!Preferences::Instance().Values().EnableExitNotice);

    connect(ui->OkButton, &QPushButton::clicked, this, &VeskLiveExitNoticeWindow::Confirm);
    connect(ui->CancelButton, &QPushButton::clicked, this, [this] { EndHostFrame(this, 0); });
}

// Defined here because unique_ptr needs the complete Ui class to delete it.
VeskLiveExitNoticeWindow::~VeskLiveExitNoticeWindow() = default;

void VeskLiveExitNoticeWindow::Confirm()
{
    // What 退出 does is the record's; whether to ask is a preference, announced like the others.
    // The change saves both.
    ConfigurationStore::Instance().EnableDirectExiting = ui->ExitRadioButton->isChecked();
    // Starts from a copy of all current values, so the other preferences stay as they are.
    PreferenceValues values = Preferences::Instance().Values();
    values.EnableExitNotice = !ui->DisableNoticeCheckBox->isChecked();
    Preferences::Instance().Change(values);
    // Comes last: closeEvent reads EnableDirectExiting once the dialog has returned.
    EndHostFrame(this, 1);
}
