/*
 * Lets the user change the live room's title in a dialog that stays responsive while the platform
 * is asked. The constructor shows the caller's title, locks the field and OK button, and fetches
 * the current title in the background; its callback unlocks them. Confirm then locks them again,
 * sends the typed title and either ends the page or unlocks them for another try. Because OK is
 * locked during both requests, the fetch and a save from this dialog never overlap.
 */
#include "ui/VeskLiveModifyRoomNameWindow.h"

#include "platform/RunInBackground.h"
#include "ui/RoomChange.h"
#include "ui_VeskLiveModifyRoomNameWindow.h"
#include "widgets/HostedDialog.h"
#include "widgets/StyleBlocks.h"

#include <QLabel>
#include <QThreadPool>

#include <VeskUai/VeskUai.h>
#include <optional>
#include <string>

VeskLiveModifyRoomNameWindow::VeskLiveModifyRoomNameWindow(IVeskUaiSession *session, const QString &shownTitle)
    : ui(std::make_unique<Ui::VeskLiveModifyRoomNameWindow>()), session(session), hint(new QLabel(this))
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::LineEdit() + StyleBlocks::PushButton());
    ui->RoomNameLineEdit->setStyleSheet(StyleBlocks::LineEdit30());
    ui->OkButton->setStyleSheet(StyleBlocks::PrimaryButton());
    ui->CancelButton->setStyleSheet(StyleBlocks::SecondaryButton());
    hint->setObjectName(QStringLiteral("RoomNameHintLabel"));
    hint->setStyleSheet(QStringLiteral("font-family: \"Microsoft YaHei\"; font-size: 12px; color: #FFD800;"));
    ui->RoomNameModifyLayout->insertWidget(ui->RoomNameModifyLayout->indexOf(ui->RoomNameLineEdit) + 1, hint);

    // Until the platform answers, the field shows the panel's title and cannot be edited.
    ui->RoomNameLineEdit->setText(shownTitle);
    ui->RoomNameLineEdit->setEnabled(false);
    ui->OkButton->setEnabled(false);
    hint->setText(QStringLiteral("正在获取直播间标题…"));
    platform::RunInBackground(
        QThreadPool::globalInstance(), this,
        [session] {
            std::optional<std::string> title;
            RoomInfo *room = nullptr;
            if (SUCCEEDED(session->GetRoomInfo(&room))) {
                // The text is copied into a std::string before FreeMemory releases the room. A
                // null name becomes an empty title, which the callback treats like a failed call.
                title = room->roomName != nullptr ? room->roomName : "";
                session->FreeMemory(room);
            }
            return title;
        },
        [this](const std::optional<std::string> &title) {
            // Without a usable title the field keeps shownTitle, and editing is unlocked all the
            // same, so a failed fetch doesn't prevent renaming.
            if (title && !title->empty()) {
                ui->RoomNameLineEdit->setText(QString::fromStdString(*title));
            }
            ui->RoomNameLineEdit->setEnabled(true);
            ui->OkButton->setEnabled(true);
            hint->clear();
        });
    connect(ui->OkButton, &QPushButton::clicked, this, &VeskLiveModifyRoomNameWindow::Confirm);
    connect(ui->CancelButton, &QPushButton::clicked, this, [this] { EndHostFrame(this, 0); });
}

// Defined here because destroying the unique_ptr needs the complete Ui class.
VeskLiveModifyRoomNameWindow::~VeskLiveModifyRoomNameWindow() = default;

void VeskLiveModifyRoomNameWindow::Confirm()
{
    // An empty title would wipe the room's title.
    const QString title = ui->RoomNameLineEdit->text();
    // Trimming serves only this check: "   " is refused, while " abc " is sent with its spaces.
    if (title.trimmed().isEmpty()) {
        hint->setText(QStringLiteral("直播间标题不能为空"));
        return;
    }
    // The dialog waits for the platform without holding the window; 取消 still answers at once.
    ui->OkButton->setEnabled(false);
    ui->RoomNameLineEdit->setEnabled(false);
    hint->setText(QStringLiteral("正在保存…"));
    platform::RunInBackground(
        QThreadPool::globalInstance(), this,
        [session = session, text = title.toStdString()] {
            return SendRoomChange(session, [&] { return session->ModifyRoomTitle(text.c_str()); });
        },
        [this](const RoomChangeAnswer &answer) {
            if (!EndPageOnRoomChange(this, hint, answer)) {
                // Refused or not reached: the typed title stays for another try.
                ui->OkButton->setEnabled(true);
                ui->RoomNameLineEdit->setEnabled(true);
            }
        });
}
