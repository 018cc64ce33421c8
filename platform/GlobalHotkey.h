#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

class QShortcut;

namespace platform {

// The X keysym of a key combination's key (the keypad's own keys with Qt::KeypadModifier); 0 when
// the key has none.
uint32_t KeySymOf(QKeyCombination combination);

// A system-wide hotkey on X11: the first key combination of a sequence is grabbed on the root
// window (with and without CapsLock and NumLock), and activated() fires on the GUI thread when it
// is pressed, whichever window has the focus. Where keys cannot be grabbed (a Wayland session) the
// desktop portal binds it, if the desktop offers global shortcuts, under the hotkey's object name
// and description; otherwise it is a shortcut of the program's windows: it works while one of
// them has the focus. Problems go to Qt's log as warnings only.
class GlobalHotkey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit GlobalHotkey(QObject *parent = nullptr);
    ~GlobalHotkey() override;

    // Replaces the shortcut; an empty sequence releases it. Returns whether the new shortcut is
    // registered (with autoRegister) or merely stored.
    bool setShortcut(const QKeySequence &sequence, bool autoRegister);
    QKeySequence shortcut() const { return sequence; }
    bool isRegistered() const { return registered; }
    // Releases the key (false) or grabs the stored shortcut again (true), for example while the
    // keys are being typed into a settings field.
    bool setRegistered(bool registered);
    // Whether the combination could be grabbed now: a key the keyboard has, not held by another
    // program. Grabs it for a moment.
    static bool CanRegister(const QKeySequence &sequence);
    // Whether hotkeys work whichever program has the focus (X11, or a portal that binds them), or
    // only in the program's windows.
    static bool IsSystemWide();

    // What the desktop shows for the shortcut where a portal binds it.
    void setDescription(const QString &text) { description = text; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void activated();

private:
    bool Register();
    void Unregister();

    bool RegisterInWindows();
    bool RegisterInPortal();
    void OnPortalActivated(const QString &id);

    QKeySequence sequence;
    QString description;
    QShortcut *windowShortcut = nullptr;
    bool boundInPortal = false;
    bool registered = false;
    uint8_t keycode = 0;
    uint16_t modifiers = 0;
};

} // namespace platform
