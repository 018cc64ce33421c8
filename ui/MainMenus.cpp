/*
 * Builds the window's main menu and the mobile-game menu once, out of real buttons wrapped in
 * widget actions, and shows them beside the widgets they belong to. A click hides the menu and
 * then opens a web page, calls one of the window's callbacks or ends the program. The page
 * addresses are read at the click, so SetWebPages may come after construction and a later call
 * takes effect at once.
 */
#include "ui/MainMenus.h"

#include "platform/WebPage.h"
#include "widgets/StyleBlocks.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidgetAction>

#include <utility>

namespace {

void OpenPage(const QUrl &page)
{
    platform::OpenWebPage(page); // only http and https addresses open; a failure is ignored
}

} // namespace

// The three callbacks are called unchecked, and an empty std::function throws, so the caller has
// to fill them all.
MainMenus::MainMenus(QWidget *window, QPushButton *menuButton, QToolButton *mobileGameButton, Actions actions)
    : QObject(window), window(window), mobileGameButton(mobileGameButton), actions(std::move(actions)),
      mainMenu(new QMenu(window)), mobileGameMenu(new QMenu(window))
{
    mainMenu->setObjectName(QStringLiteral("MainMenu"));
    mainMenu->setStyleSheet(QStringLiteral("border: none;background: #2E3133;"));
    const QString toolButtonSheet =
        StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/MainWindowMenuToolButton"));
    // The second string does three jobs: it is the button's object name, part of its icon's path
    // and the key its click handler compares. Renaming one means changing the resource and the
    // comparison below as well.
    const std::pair<const char *, const char *> entries[] = {
        {"设置", "SettingsMenuButton"}, {"帮助", "HelpMenuButton"}, {"反馈", "FeedbackMenuButton"},
        {"注销", "LogoutMenuButton"},   {"退出", "ExitMenuButton"}, {"向导", "QuickguideMenuButton"},
        {"关于", "AboutMenuButton"},
    };
    for (const auto &[text, icon] : entries) {
        auto *button = new QToolButton;
        button->setObjectName(QLatin1String(icon));
        button->setText(QString::fromUtf8(text));
        button->setFixedSize(130, 30);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setStyleSheet(toolButtonSheet);
        button->setIcon(QIcon(QStringLiteral(":/VeskLive/MainWindow/ContextMenu/%1/Normal").arg(QLatin1String(icon))));
        auto *action = new QWidgetAction(mainMenu);
        // The action takes over the button, and the menu owns the action, so nothing here is
        // deleted by hand.
        action->setDefaultWidget(button);
        mainMenu->addAction(action);
        const QString name = QLatin1String(icon);
        connect(button, &QToolButton::clicked, this, [this, name] {
            // A button inside a widget action doesn't trigger the action, so the menu wouldn't
            // close by itself. It is hidden first, before a page or a dialog comes up.
            mainMenu->hide();
            if (name == QLatin1String("HelpMenuButton")) {
                OpenPage(webPages.help);
            } else if (name == QLatin1String("FeedbackMenuButton")) {
                OpenPage(webPages.feedback);
            } else if (name == QLatin1String("LogoutMenuButton")) {
                // Written with this-> because the constructor's parameter has the same name, and
                // it has already been moved from.
                this->actions.signOut();
            } else if (name == QLatin1String("ExitMenuButton")) {
                QCoreApplication::exit(0); // at once, without the exit notice
            } else if (name == QLatin1String("QuickguideMenuButton")) {
                OpenPage(webPages.quickguide);
            } else if (name == QLatin1String("AboutMenuButton")) {
                this->actions.showAbout();
            } else if (name == QLatin1String("SettingsMenuButton")) {
                this->actions.openSettings();
            }
        });
    }
    connect(menuButton, &QPushButton::clicked, this, &MainMenus::ShowMainMenu);

    mobileGameMenu->setObjectName(QStringLiteral("MobileGameMenu"));
    mobileGameMenu->setStyleSheet(
        StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/SimpleContextMenu")));
    const QString buttonSheet =
        StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/SimpleContextMenuButton"));
    // The first pair names its type so that the list's element type can be deduced; the second
    // then needs only braces.
    for (const auto &[text, ios] : {std::pair<const char *, bool>{"iOS直播", true}, {"Android直播", false}}) {
        auto *button = new QPushButton(QString::fromUtf8(text));
        button->setFixedSize(90, 30);
        button->setStyleSheet(buttonSheet);
        auto *action = new QWidgetAction(mobileGameMenu);
        action->setDefaultWidget(button);
        mobileGameMenu->addAction(action);
        connect(button, &QPushButton::clicked, this, [this, ios = ios] {
            mobileGameMenu->hide();
            // The flag was copied into the handler, so each button keeps its own platform.
            OpenPage(ios ? webPages.iosGuide : webPages.androidGuide);
        });
    }
    connect(mobileGameButton, &QToolButton::clicked, this, &MainMenus::ShowMobileGameMenu);
}

void MainMenus::ShowMainMenu()
{
    const QRect frame = window->geometry();
    // Placed from the window's right edge: for a window at x 100 and 1000 wide the menu starts at
    // 905, and 50 pixels below the window's top.
    mainMenu->move(frame.x() + frame.width() - 195, frame.y() + 50);
    mainMenu->show();
}

void MainMenus::ShowMobileGameMenu()
{
    const int width = mobileGameButton->width();
    // Centres a span of 92 pixels on the button, 62 pixels above its top. A button 60 wide gives
    // -16, so the menu starts 16 pixels to its left. The point is mapped to the screen because a
    // popup is placed in global coordinates.
    mobileGameMenu->move(mobileGameButton->mapToGlobal(QPoint(-((92 - width) / 2), -62)));
    mobileGameMenu->show();
}
