/*
 * Keeps the wanted shortcuts in a map and brings the desktop portal in line with it over D-Bus.
 * Bind and Release change the map and schedule a Rebind, which closes the old session and asks for
 * a new one; OnSessionCreated then sends the whole map, and OnBound ends the round. Only one
 * request runs at a time: pendingRequest holds its path, and a Rebind that comes meanwhile sets
 * rebindWaiting and is run when the request ends. Key presses arrive separately in OnActivated,
 * which passes on those of the current session.
 */
#include "platform/PortalShortcuts.h"

#include "platform/GlobalHotkey.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>
#include <QtDebug>

#include <array>
#include <xkbcommon/xkbcommon.h>

namespace platform {

// One entry of BindShortcuts' list: (id, {description, preferred_trigger}).
struct PortalShortcutEntry {
    QString id;
    QVariantMap properties;
};

// Writes the entry as the D-Bus structure (sa{sv}). The order of the fields is the wire format and
// has to match the reading operator below.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

// Entries are only ever sent here, but qDBusRegisterMetaType needs both directions.
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

} // namespace platform

// Needed for QVariant::fromValue on entries, and placed outside the namespace because the macro
// specialises a template of Qt's global namespace.
Q_DECLARE_METATYPE(platform::PortalShortcutEntry)

namespace platform {

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Where the portal puts the request object for a handle token of this connection.
QString RequestPath(const QString &token)
{
    // The path is built from the bus name: ":1.42" with token "vesklive2" ends in
    // "1_42/vesklive2". Knowing it beforehand lets Request listen before it calls.
    QString sender = QDBusConnection::sessionBus().baseService().mid(1); // without the leading ':'
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool PortalOffersShortcuts()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        PortalService, PortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << ShortcutsInterface << QStringLiteral("version");
    // Reading the version property succeeds only where the interface exists, so the kind of reply
    // is the answer and the number is ignored. The call blocks the caller for up to three seconds.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

QString PortalTriggerOf(QKeyCombination combination)
{
    const uint32_t keysym = KeySymOf(combination);
    std::array<char, 64> name{};
    // The name's length is returned, or a negative value for an invalid keysym. Either a missing
    // keysym or a missing name gives the empty trigger that RegisterInPortal rejects.
    if (keysym == 0 || xkb_keysym_get_name(keysym, name.data(), name.size()) <= 0) {
        return {};
    }
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString trigger;
    if (modifiers & Qt::ControlModifier) {
        trigger += QStringLiteral("CTRL+");
    }
    if (modifiers & Qt::AltModifier) {
        trigger += QStringLiteral("ALT+");
    }
    if (modifiers & Qt::ShiftModifier) {
        trigger += QStringLiteral("SHIFT+");
    }
    if (modifiers & Qt::MetaModifier) {
        trigger += QStringLiteral("LOGO+");
    }
    return trigger + QString::fromLatin1(name.data());
}

PortalShortcuts *PortalShortcuts::Instance()
{
    static bool lookedUp = false;
    static PortalShortcuts *instance = nullptr;
    // A call before the application exists returns nullptr without settling the matter, and a
    // later call still looks. After that the result stands for the rest of the run, even if a
    // portal appears later.
    if (!lookedUp && QCoreApplication::instance() != nullptr) {
        lookedUp = true;
        if (PortalOffersShortcuts()) {
            instance = new PortalShortcuts;
            // The application object becomes the owner and deletes the instance at its end.
            instance->setParent(QCoreApplication::instance());
        }
    }
    return instance;
}

PortalShortcuts::PortalShortcuts()
{
    // QtDBus can only marshal the entry list of BindShortcuts once both types are registered.
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
    if (!QDBusConnection::sessionBus().connect(PortalService, PortalPath, ShortcutsInterface,
                                               QStringLiteral("Activated"), this, SLOT(OnActivated(QDBusMessage)))) {
        qWarning("PortalShortcuts: cannot listen for activated shortcuts: %s",
                 qPrintable(QDBusConnection::sessionBus().lastError().message()));
    }
}

void PortalShortcuts::Bind(const QString &id, const QString &description, const QString &trigger)
{
    // An unchanged shortcut must not cause a new session, since the desktop may ask the user to
    // confirm each one.
    if (const auto known = shortcuts.constFind(id);
        known != shortcuts.cend() && known->description == description && known->trigger == trigger) {
        return;
    }
    shortcuts.insert(id, {description, trigger});
    ScheduleRebind();
}

void PortalShortcuts::Release(const QString &id)
{
    // Releasing an unknown id changes nothing and leaves the session alone.
    if (shortcuts.remove(id) > 0) {
        ScheduleRebind();
    }
}

void PortalShortcuts::ScheduleRebind()
{
    // The changes of one turn of the event loop (the program binding its keys at start) go in one
    // session.
    if (!rebindScheduled) {
        rebindScheduled = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before Rebind runs, so that a change made from then on schedules a round of
            // its own.
            rebindScheduled = false;
            Rebind();
        });
    }
}

void PortalShortcuts::Rebind()
{
    // A second request would overwrite pendingRequest, and the first answer could then no longer
    // be matched or disconnected.
    if (!pendingRequest.isEmpty()) {
        rebindWaiting = true; // once the running request has answered
        return;
    }
    rebindWaiting = false;
    CloseSession();
    // With no shortcuts left, closing the old session was all there was to do.
    if (shortcuts.isEmpty()) {
        return;
    }
    QVariantMap options;
    // The session and the request each take a fresh number: the first round uses "vesklive1" for
    // the session and "vesklive2" for the CreateSession request.
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("vesklive%1").arg(++tokenCounter));
    Request(QStringLiteral("CreateSession"), {}, options, SLOT(OnSessionCreated(uint, QVariantMap)));
}

void PortalShortcuts::Request(const QString &method, const QVariantList &arguments, QVariantMap options,
                              const char *slot)
{
    const QString token = QStringLiteral("vesklive%1").arg(++tokenCounter);
    options.insert(QStringLiteral("handle_token"), token);
    pendingRequest = RequestPath(token);
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(PortalService, pendingRequest, RequestInterface, QStringLiteral("Response"), this, slot);

    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, ShortcutsInterface, method);
    // The options come last in both portal methods used here, so callers pass only the arguments
    // before them.
    call.setArguments(arguments + QVariantList{options});
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, method, expected = pendingRequest, slot = QByteArray(slot)] {
                watcher->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                // The paths also differ when the Response came before this reply: its slot has
                // then cleared pendingRequest, and nothing is left to do.
                if (expected != pendingRequest) {
                    return; // a later request took its place
                }
                QDBusConnection bus = QDBusConnection::sessionBus();
                if (reply.isError()) {
                    qWarning("PortalShortcuts: %s failed: %s", qPrintable(method), qPrintable(reply.error().message()));
                    bus.disconnect(PortalService, expected, RequestInterface, QStringLiteral("Response"), this,
                                   slot.constData());
                    // No Response will follow a failed call. Left set, the path would make every
                    // later Rebind wait for good.
                    pendingRequest.clear();
                    if (rebindWaiting) {
                        Rebind();
                    }
                    return;
                }
                // A portal older than handle tokens answers on a path of its own choosing.
                if (const QString path = reply.value().path(); path != expected) {
                    bus.disconnect(PortalService, expected, RequestInterface, QStringLiteral("Response"), this,
                                   slot.constData());
                    bus.connect(PortalService, path, RequestInterface, QStringLiteral("Response"), this,
                                slot.constData());
                    // The slots disconnect by this path, so it has to follow the one the portal
                    // really uses.
                    pendingRequest = path;
                }
            });
}

void PortalShortcuts::CloseSession()
{
    if (session.isEmpty()) {
        return;
    }
    // The reply is not awaited, and the session counts as closed at once. Activations that still
    // arrive from it no longer match in OnActivated.
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        PortalService, session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    session.clear();
}

void PortalShortcuts::OnSessionCreated(uint response, const QVariantMap &results)
{
    // The disconnect needs the path and so comes before the clear. Each request has its own path,
    // and its connection would otherwise stay behind.
    QDBusConnection::sessionBus().disconnect(PortalService, pendingRequest, RequestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(OnSessionCreated(uint, QVariantMap)));
    pendingRequest.clear();
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // The handle is accepted both as an object path and as a plain string.
    session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    // A waiting rebind means that the set changed while the session was being made. The new
    // session is then dropped unused, as Rebind closes it and starts over with the current map.
    if (response != 0 || session.isEmpty() || rebindWaiting) {
        if (response != 0) {
            qWarning("PortalShortcuts: the desktop refused a shortcuts session (%u)", response);
        }
        if (rebindWaiting) {
            Rebind();
        }
        return;
    }
    QList<PortalShortcutEntry> entries;
    for (auto shortcut = shortcuts.cbegin(); shortcut != shortcuts.cend(); ++shortcut) {
        QVariantMap properties;
        properties.insert(QStringLiteral("description"), shortcut->description);
        // Without a trigger the property is left out instead of being sent empty.
        if (!shortcut->trigger.isEmpty()) {
            properties.insert(QStringLiteral("preferred_trigger"), shortcut->trigger);
        }
        entries.append({shortcut.key(), properties});
    }
    Request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(entries), QString()}, {},
            SLOT(OnBound(uint, QVariantMap)));
}

void PortalShortcuts::OnBound(uint response, const QVariantMap &)
{
    QDBusConnection::sessionBus().disconnect(PortalService, pendingRequest, RequestInterface,
                                             QStringLiteral("Response"), this, SLOT(OnBound(uint, QVariantMap)));
    pendingRequest.clear();
    // A refusal is only logged. The shortcuts stay in the map and are sent again with the next
    // change.
    if (response != 0) {
        qWarning("PortalShortcuts: the desktop did not bind the shortcuts (%u)", response);
    }
    if (rebindWaiting) {
        Rebind();
    }
}

void PortalShortcuts::OnActivated(const QDBusMessage &signal)
{
    // (session handle, shortcut id, timestamp, options)
    const QVariantList arguments = signal.arguments();
    // The signal is connected for the whole portal object, so the session path sorts out
    // activations that belong to another session.
    if (arguments.size() >= 2 && arguments[0].value<QDBusObjectPath>().path() == session) {
        emit Activated(arguments[1].toString());
    }
}

} // namespace platform
