/*
 * Ties one window to a system tray icon, so that activating the icon alternates between hiding the
 * window and bringing it back. Toggle() decides from the window's present state and hands over to
 * Show() or Hide(). Hide() records whether the window was maximised, and Show() reads that record
 * to choose how to restore it.
 */
#include "ui/WindowTray.h"

#include "widgets/StyleBlocks.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWidgetAction>

WindowTray::WindowTray(QWidget *window)
    : QObject(window), window(window), icon(new QSystemTrayIcon), menu(new QMenu(window))
{
    menu->setStyleSheet(StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/SimpleContextMenu")));
    auto *exitButton = new QPushButton(QStringLiteral("退出"));
    exitButton->setObjectName(QStringLiteral("TrayExitButton"));
    exitButton->setFixedSize(90, 30);
    exitButton->setStyleSheet(
        StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/SimpleContextMenuButton")));
    // The action takes ownership of the button, and the menu owns the action, so neither needs
    // deleting here.
    auto *exitAction = new QWidgetAction(menu);
    exitAction->setDefaultWidget(exitButton);
    menu->addAction(exitAction);
    // exit(), not quit(): Qt 6's quit() first asks every window to close, which would show the exit
    // notice; "退出" ends the program at once.
    connect(exitButton, &QPushButton::clicked, qApp, [] { QCoreApplication::exit(0); });

    icon->setContextMenu(menu);
    icon->setToolTip(QGuiApplication::applicationDisplayName());
    icon->setIcon(QIcon(QStringLiteral(":/VeskLive/Logo")));
    connect(icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Context is left out because that click opens the menu.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger ||
            reason == QSystemTrayIcon::MiddleClick) {
            Toggle();
        }
    });
    icon->show();
}

WindowTray::~WindowTray()
{
    // The icon was created without a parent, so nothing else deletes it; the menu belongs to the
    // window.
    delete icon;
}

void WindowTray::Toggle()
{
    // A minimised window still counts as visible in Qt, so isHidden() alone would miss it.
    if (window->isHidden() || window->isMinimized()) {
        Show();
    } else {
        Hide();
    }
}

void WindowTray::Show()
{
    // A window already on screen skips this, since showNormal() would shrink a maximised one.
    if (window->isHidden() || window->isMinimized()) {
        // Back as it was: a maximised window stays maximised.
        if (restoreMaximised || window->isMaximized()) {
            window->showMaximized();
        } else {
            window->showNormal();
        }
    }
    window->activateWindow();
    window->raise();
}

bool WindowTray::Hide()
{
    // Read before the window is hidden or minimised, while its state is still the one to restore.
    restoreMaximised = window->isMaximized();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        window->hide();
        return true;
    }
    window->showMinimized(); // no tray host to bring the window back from
    return false;
}
