#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;
class QWidget;

// The program's icon in the notification area: a click hides the window there or brings it back
// as it was (a maximised window maximised); its menu's "退出" ends the program at once. Where no
// tray host runs, hiding minimises instead, so the window is never lost (a compositor may keep it
// as it is: Wayland lets a window ask to be minimised, not make sure).
class WindowTray : public QObject {
    Q_OBJECT

public:
    explicit WindowTray(QWidget *window);
    ~WindowTray() override;

    void Toggle();
    // Back from the notification area or the task bar, in front.
    void Show();
    // Whether the window went to the notification area (false: no tray host, minimised instead).
    bool Hide();

private:
    QWidget *window;
    QSystemTrayIcon *icon;
    QMenu *menu;
    bool restoreMaximised = false;
};
