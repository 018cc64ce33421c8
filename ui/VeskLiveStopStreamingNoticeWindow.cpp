/*
 * Fills the page from its form and hands either button's click to EndHostFrame, whose result
 * RunHostedDialog returns to whoever showed the page.
 */
#include "ui/VeskLiveStopStreamingNoticeWindow.h"

#include "ui_VeskLiveStopStreamingNoticeWindow.h"
#include "widgets/HostedDialog.h"
#include "widgets/StyleBlocks.h"

VeskLiveStopStreamingNoticeWindow::VeskLiveStopStreamingNoticeWindow()
    : ui(std::make_unique<Ui::VeskLiveStopStreamingNoticeWindow>())
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::StopStreamingNoticePageHeader() + StyleBlocks::CheckBox() + StyleBlocks::RadioButton() +
                  StyleBlocks::PushButton());
    // A button's own sheet outranks the page's PushButton block.
    ui->OkButton->setStyleSheet(StyleBlocks::PrimaryButton());
    ui->CancelButton->setStyleSheet(StyleBlocks::SecondaryButton());
    connect(ui->OkButton, &QPushButton::clicked, this, [this] { EndHostFrame(this, 1); });
    connect(ui->CancelButton, &QPushButton::clicked, this, [this] { EndHostFrame(this, 0); });
}

// Defined here because unique_ptr needs the complete Ui type, which the header only
// forward-declares.
VeskLiveStopStreamingNoticeWindow::~VeskLiveStopStreamingNoticeWindow() = default;
