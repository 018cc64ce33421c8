/*
 * Binds nine global hotkeys to the main window's actions: five click a button, three choose a
 * scene and one flips the monitoring preference. The constructor creates and connects them, then
 * Register reads the preferences and hands each hotkey its key or an empty sequence. Suspend lets
 * the keys go and a later Register takes them again. Nothing here listens for changed preferences
 * or buttons, so Register has to be called after either changes.
 */
#include "ui/MainWindowHotkeys.h"

#include "config/Preferences.h"
#include "platform/GlobalHotkey.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QWidget>

namespace {

// A hotkey named and described as a desktop that binds the keys itself keeps and shows it.
platform::GlobalHotkey *MakeHotkey(QWidget *window, const char *name, const QString &description,
                                   QAbstractButton *button)
{
    auto *hotkey = new platform::GlobalHotkey(window);
    hotkey->setObjectName(QLatin1String(name));
    hotkey->setDescription(description);
    // click does nothing on a disabled button, so a hotkey can do no more than the button itself
    // could.
    QObject::connect(hotkey, &platform::GlobalHotkey::activated, button, &QAbstractButton::click);
    return hotkey;
}

} // namespace

MainWindowHotkeys::MainWindowHotkeys(QWidget *window, const Buttons &buttons)
    : QObject(window), buttons(buttons),
      microphone(MakeHotkey(window, "microphone", QStringLiteral("打开/关闭麦克风"), buttons.microphone)),
      streaming(MakeHotkey(window, "streaming", QStringLiteral("打开/结束直播"), buttons.streaming)),
      danmukuAssistant(
          MakeHotkey(window, "danmuku-assistant", QStringLiteral("打开/关闭弹幕助手"), buttons.danmukuAssistant)),
      monitoring(new platform::GlobalHotkey(window)),
      highlight(MakeHotkey(window, "highlight", QStringLiteral("保存高光"), buttons.highlight)),
      take(MakeHotkey(window, "take", QStringLiteral("导播模式：切换到直播"), buttons.take))
{
    monitoring->setObjectName(QStringLiteral("monitoring"));
    monitoring->setDescription(QStringLiteral("打开/关闭耳返"));
    for (size_t index = 0; index < scenes.size(); ++index) {
        scenes[index] = new platform::GlobalHotkey(window);
        scenes[index]->setObjectName(QStringLiteral("scene-%1").arg(index + 1));
        scenes[index]->setDescription(QStringLiteral("切换到场景 %1").arg(index + 1));
        // index is captured by value, so each hotkey keeps its own: scene-1 passes 0 and scene-3
        // passes 2. this->buttons is the member copy; the parameter of that name ends with the
        // constructor.
        connect(scenes[index], &platform::GlobalHotkey::activated, this,
                [this, index] { this->buttons.chooseScene(static_cast<int>(index)); });
    }
    connect(monitoring, &platform::GlobalHotkey::activated, this, [] {
        PreferenceValues values = Preferences::Instance().Values();
        values.EnableMonitoring = !values.EnableMonitoring;
        Preferences::Instance().Change(values);
    });
    Register();
}

void MainWindowHotkeys::Register()
{
    const PreferenceValues preferences = Preferences::Instance().Values();
    // An empty sequence stands for no key: with EnableHotkeys off, or the button disabled, the
    // configured text is not even parsed.
    const auto wanted = [&](const std::string &text, const QAbstractButton *button) {
        return preferences.EnableHotkeys && button->isEnabled()
                   ? QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText)
                   : QKeySequence();
    };
    microphone->setShortcut(wanted(preferences.MicrophoneHotkey, buttons.microphone), true);
    streaming->setShortcut(wanted(preferences.StreamingHotkey, buttons.streaming), true);
    danmukuAssistant->setShortcut(wanted(preferences.DanmukuAssistantHotkey, buttons.danmukuAssistant), true);
    highlight->setShortcut(wanted(preferences.HighlightHotkey, buttons.highlight), true);
    take->setShortcut(wanted(preferences.TakeHotkey, buttons.take), true);
    // These hotkeys have no button whose state could rule them out, so only the switch counts.
    const auto always = [&](const std::string &text) {
        return preferences.EnableHotkeys
                   ? QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText)
                   : QKeySequence();
    };
    monitoring->setShortcut(always(preferences.MonitoringHotkey), true);
    // Same order and length as scenes, as the loop uses one index for both.
    const std::array<const std::string *, 3> sceneKeys{&preferences.Scene1Hotkey, &preferences.Scene2Hotkey,
                                                       &preferences.Scene3Hotkey};
    for (size_t index = 0; index < scenes.size(); ++index) {
        scenes[index]->setShortcut(always(*sceneKeys[index]), true);
    }
}

void MainWindowHotkeys::Suspend()
{
    // A hotkey added to the class has to join this list too, or it keeps its key while the others
    // are suspended.
    for (platform::GlobalHotkey *hotkey : {microphone, streaming, danmukuAssistant, monitoring, highlight, take}) {
        hotkey->setRegistered(false);
    }
    for (platform::GlobalHotkey *hotkey : scenes) {
        hotkey->setRegistered(false);
    }
}
