#pragma once

#include <QObject>

#include <array>
#include <functional>

class QAbstractButton;
class QWidget;

namespace platform {
class GlobalHotkey;
}

// The main window's hotkeys: 打开/关闭麦克风, 打开/结束直播, 打开/关闭弹幕助手 and 保存高光, each
// clicking its button, 场景 1 … 3, each choosing its scene, and 打开/关闭耳返, which switches the preference. They take
// the keys the preferences name, and none while hotkeys are switched off or its button does nothing, so no key is taken
// from other programs for nothing.
class MainWindowHotkeys : public QObject {
    Q_OBJECT

public:
    struct Buttons {
        QAbstractButton *microphone;
        QAbstractButton *streaming;
        QAbstractButton *danmukuAssistant;
        QAbstractButton *highlight;
        QAbstractButton *take; // 导播模式's 切换
        // Chooses the scene of that index (0 … 2).
        std::function<void(int)> chooseScene;
    };
    // The hotkeys belong to the window (a hotkey that works in the window only is its shortcut).
    MainWindowHotkeys(QWidget *window, const Buttons &buttons);

    // Takes the keys the preferences name now.
    void Register();
    // Lets every key go, until Register (while the settings' key fields are typed into).
    void Suspend();

private:
    Buttons buttons;
    platform::GlobalHotkey *microphone;
    platform::GlobalHotkey *streaming;
    platform::GlobalHotkey *danmukuAssistant;
    platform::GlobalHotkey *monitoring;
    platform::GlobalHotkey *highlight;
    platform::GlobalHotkey *take;
    std::array<platform::GlobalHotkey *, 3> scenes{};
};
