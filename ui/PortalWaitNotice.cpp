/*
 * Builds a small fixed-size page with a waiting line, a hint and a cancel button, meant to run
 * inside a hosted dialog. Its one action is cancel, which ends the host frame with 0; when the
 * wait is over, its user has to close it.
 */
#include "ui/PortalWaitNotice.h"

#include "widgets/HostedDialog.h"
#include "widgets/StyleBlocks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PortalWaitNotice::PortalWaitNotice()
{
    setObjectName(QStringLiteral("PortalWaitNotice"));
    setWindowTitle(QStringLiteral("截屏"));
    setFixedSize(400, 170);
    setStyleSheet(StyleBlocks::NoticePageHeader() + StyleBlocks::PushButton());

    auto *waiting = new QLabel(QStringLiteral("等待桌面门户的画面…"));
    waiting->setObjectName(QStringLiteral("PortalWaitLabel"));
    auto *hint = new QLabel(QStringLiteral("桌面可能正在询问要共享的屏幕；画面静止时，屏幕有变化才会送来"));
    hint->setObjectName(QStringLiteral("PortalWaitHintLabel"));
    hint->setWordWrap(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setFixedSize(88, 30);
    cancel->setStyleSheet(StyleBlocks::SecondaryButton());
    connect(cancel, &QPushButton::clicked, this, [this] { EndHostFrame(this, 0); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    // The labels and the button are created without a parent; this layout belongs to the page, so
    // adding them here makes the page own them.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(35, 22, 35, 24);
    layout->setSpacing(12);
    layout->addWidget(waiting);
    layout->addWidget(hint);
    layout->addStretch();
    layout->addLayout(buttons);
}
