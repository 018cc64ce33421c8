#include "ui/VeskLiveModifyRoomNameWindow.h"

#include "ui/HostedDialog.h"
#include "ui/StyleBlocks.h"
#include "ui_VeskLiveModifyRoomNameWindow.h"

#include <VeskUai/VeskUai.h>

VeskLiveModifyRoomNameWindow::VeskLiveModifyRoomNameWindow(IVeskUaiSession *session)
    : ui(std::make_unique<Ui::VeskLiveModifyRoomNameWindow>()), session(session)
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::LineEdit() + StyleBlocks::PushButton());
    ui->RoomNameLineEdit->setStyleSheet(StyleBlocks::LineEdit30());
    ui->OkButton->setStyleSheet(StyleBlocks::PrimaryButton());
    ui->CancelButton->setStyleSheet(StyleBlocks::SecondaryButton());

    RoomInfo *room = nullptr;
    if (SUCCEEDED(session->GetRoomInfo(&room))) {
        ui->RoomNameLineEdit->setText(QString::fromUtf8(room->roomName));
        session->FreeMemory(room);
    }
    connect(ui->OkButton, &QPushButton::clicked, this, [this] {
        this->session->ModifyRoomTitle(ui->RoomNameLineEdit->text().toUtf8().constData());
        EndHostFrame(this, 1);
    });
    connect(ui->CancelButton, &QPushButton::clicked, this, [this] { EndHostFrame(this, 0); });
}

VeskLiveModifyRoomNameWindow::~VeskLiveModifyRoomNameWindow() = default;
