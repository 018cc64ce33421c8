#pragma once

#include "ui/WebPages.h"

#include <QObject>

#include <functional>

class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

// The main window's two menus: the title bar's (设置, 帮助, 反馈, 注销, 退出, 向导, 关于) and the
// mobile-game asset's (iOS直播, Android直播), opened by their buttons. The pages they open are
// the web pages set here; the other entries ask the window.
class MainMenus : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> signOut;
        std::function<void()> showAbout;
    };

    MainMenus(QWidget *window, QPushButton *menuButton, QToolButton *mobileGameButton, Actions actions);

    void SetWebPages(const WebPages &pages) { webPages = pages; }
    void ShowMainMenu();
    void ShowMobileGameMenu();

private:
    QWidget *window;
    QToolButton *mobileGameButton;
    Actions actions;
    QMenu *mainMenu;
    QMenu *mobileGameMenu;
    WebPages webPages;
};
