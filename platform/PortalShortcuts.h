#pragma once

#include <QDBusMessage>
#include <QKeyCombination>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace platform {

// The desktop's key name of a combination for the shortcuts portal ("CTRL+SHIFT+F9",
// "ALT+semicolon", "KP_1"): modifiers in upper case, then the XKB name of its key. Empty when the
// key has no name.
QString PortalTriggerOf(QKeyCombination combination);

// The program's system-wide shortcuts through the desktop portal's GlobalShortcuts, where the
// desktop offers it (a Wayland session cannot grab keys itself). One portal session holds every
// bound shortcut; each change binds the whole set again in a new session, which the desktop may
// confirm with the user. Activated() fires on the GUI thread with the shortcut's id.
class PortalShortcuts : public QObject {
    Q_OBJECT

public:
    // The one instance of the program, or nullptr where the session bus has no GlobalShortcuts
    // portal (looked up once).
    static PortalShortcuts *Instance();

    // Binds (or rebinds) a shortcut under an id; the desktop may choose another trigger.
    void Bind(const QString &id, const QString &description, const QString &trigger);
    void Release(const QString &id);

signals:
    void Activated(const QString &id);

private slots:
    void OnSessionCreated(uint response, const QVariantMap &results);
    void OnBound(uint response, const QVariantMap &results);
    void OnActivated(const QDBusMessage &signal);

private:
    struct Shortcut {
        QString description;
        QString trigger;
    };

    PortalShortcuts();
    void ScheduleRebind();
    void Rebind();
    // Starts a portal call whose answer comes as a Response signal of a request object; the slot
    // is connected before the call so that no answer is missed.
    void Request(const QString &method, const QVariantList &arguments, QVariantMap options, const char *slot);
    void CloseSession();

    QMap<QString, Shortcut> shortcuts;
    QString session;        // the open session's object path
    QString pendingRequest; // the request whose Response is awaited
    bool rebindWaiting = false;
    bool rebindScheduled = false;
    int tokenCounter = 0;
};

} // namespace platform
