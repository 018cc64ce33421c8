/*
 * Turns a key sequence into a hotkey by one of three routes, chosen anew at each registration: an
 * X11 key grab when Qt runs on xcb, else the desktop portal, else a shortcut of the program's own
 * windows. Public calls end in Register and Unregister, which share the keycode, modifiers,
 * boundInPortal and windowShortcut fields as the record of what has to be undone. Presses come
 * back through nativeEventFilter, OnPortalActivated or the QShortcut, and each path ends in
 * activated(). Only the first combination of the sequence is used, and the registering code reads
 * it without checking that one exists.
 */
#include "platform/GlobalHotkey.h"

#include "platform/PortalShortcuts.h"
#include "platform/XcbReply.h"

#include <QGuiApplication>
#include <QShortcut>
#include <QtDebug>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace platform {

namespace {

// NumLock is taken to sit on Mod2. The grabs and the event filter both use this mask, so they have
// to change together.
constexpr uint16_t NumLockMask = XCB_MOD_MASK_2;
// An X grab matches the modifier state exactly, so a grab for Ctrl+F9 alone would stay silent
// while CapsLock or NumLock is on. Each combination is therefore grabbed four times, once per
// state of the two locks.
constexpr uint16_t LockVariants[] = {0, XCB_MOD_MASK_LOCK, NumLockMask, XCB_MOD_MASK_LOCK | NumLockMask};

// Null when there is no application yet or Qt runs on another platform than xcb. Register takes
// null as the sign to use the portal or the windows.
xcb_connection_t *Connection()
{
    auto *x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t RootWindow(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Alt becomes Mod1 and Meta becomes Mod4. The keypad flag is left out because it selects a keysym
// in KeySymOf and is no modifier to X.
uint16_t NativeModifiers(Qt::KeyboardModifiers modifiers)
{
    uint16_t native = 0;
    if (modifiers & Qt::ShiftModifier) {
        native |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        native |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & Qt::AltModifier) {
        native |= XCB_MOD_MASK_1;
    }
    if (modifiers & Qt::MetaModifier) {
        native |= XCB_MOD_MASK_4;
    }
    return native;
}

} // namespace

uint32_t KeySymOf(QKeyCombination combination)
{
    const int key = combination.key();
    // This has to come before the printable range below: keypad 5 has the same Qt key as the plain
    // digit and would return 0x35 instead of 0xffb5.
    if (combination.keyboardModifiers() & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            return 0xffb0 + static_cast<uint32_t>(key - Qt::Key_0); // KP_0 … KP_9
        }
        switch (key) {
        case Qt::Key_Asterisk:
            return 0xffaa;
        case Qt::Key_Plus:
            return 0xffab;
        case Qt::Key_Minus:
            return 0xffad;
        case Qt::Key_Period:
            return 0xffae;
        case Qt::Key_Slash:
            return 0xffaf;
        case Qt::Key_Enter:
            return 0xff8d;
        default:
            break; // the navigation keys of the keypad map as the plain ones below
        }
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        // Function keysyms run without gaps from F1, so F5 gives 0xffbe + 4 = 0xffc2.
        return 0xffbe + static_cast<uint32_t>(key - Qt::Key_F1);
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Qt's letter keys carry upper case codes while the unshifted keysym is lower case: Key_C
        // (0x43) gives 0x63. The printable test below would otherwise return the upper case one.
        return 'a' + static_cast<uint32_t>(key - Qt::Key_A);
    }
    // Printable ASCII (digits, punctuation and the shifted symbols): Qt's key and X's keysym are the
    // character itself.
    if (key >= 0x20 && key <= 0x7e) {
        return static_cast<uint32_t>(key);
    }
    switch (key) {
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_Print:
        return 0xff61;
    case Qt::Key_ScrollLock:
        return 0xff14;
    case Qt::Key_Menu:
        return 0xff67;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    default:
        // Zero makes both Register and PortalTriggerOf turn the key down.
        return 0;
    }
}

GlobalHotkey::GlobalHotkey(QObject *parent) : QObject(parent)
{
    // The application object must exist before a hotkey is made. The filter stays installed for
    // the whole life of the hotkey and does nothing while it is unregistered.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotkey::~GlobalHotkey()
{
    Unregister();
    // A hotkey may outlive the application object, so its presence is tested before the filter is
    // taken out.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool GlobalHotkey::setShortcut(const QKeySequence &newSequence, bool autoRegister)
{
    // The old key goes first, since Unregister works from the keycode and modifiers that the next
    // Register overwrites. If the new key then fails, its sequence stays stored but unregistered,
    // and setRegistered(true) can try again.
    Unregister();
    sequence = newSequence;
    if (sequence.isEmpty()) {
        return true;
    }
    if (sequence.count() > 1) {
        qWarning("GlobalHotkey: only the first key combination of \"%s\" is used",
                 qPrintable(sequence.toString(QKeySequence::PortableText)));
    }
    return autoRegister ? Register() : true;
}

bool GlobalHotkey::CanRegister(const QKeySequence &sequence)
{
    // The probe has no parent, so the portal and window routes attach nothing. On X11 it makes
    // real grabs, which its destructor gives up on return.
    GlobalHotkey probe;
    return probe.setShortcut(sequence, true);
}

bool GlobalHotkey::setRegistered(bool wanted)
{
    if (!wanted) {
        Unregister();
        return true;
    }
    // An empty sequence counts as success although nothing gets registered, and a key already held
    // is not grabbed a second time.
    return registered || sequence.isEmpty() || Register();
}

bool GlobalHotkey::IsSystemWide()
{
    return Connection() != nullptr || PortalShortcuts::Instance() != nullptr;
}

bool GlobalHotkey::RegisterInPortal()
{
    PortalShortcuts *portal = PortalShortcuts::Instance();
    const QString trigger = PortalTriggerOf(sequence[0]);
    if (trigger.isEmpty()) {
        qWarning("GlobalHotkey: \"%s\" has no key name for the desktop", qPrintable(sequence.toString()));
        return false;
    }
    // A probe (no parent) only learns that the desktop can be asked for the key.
    if (parent() != nullptr) {
        // The object name is the id for Bind, Release and OnPortalActivated, so it must not change
        // while the hotkey is bound.
        if (objectName().isEmpty()) {
            qWarning("GlobalHotkey: a hotkey bound by the desktop needs an object name");
            return false;
        }
        // Unregister leaves this connection in place, so registering again would fire activated()
        // twice without UniqueConnection. The boundInPortal flag mutes it in between.
        connect(portal, &PortalShortcuts::Activated, this, &GlobalHotkey::OnPortalActivated, Qt::UniqueConnection);
        // Bind only queues the request. A true result here means that the desktop will be asked,
        // not that it has agreed.
        portal->Bind(objectName(), description.isEmpty() ? objectName() : description, trigger);
        boundInPortal = true;
    }
    registered = true;
    return true;
}

void GlobalHotkey::OnPortalActivated(const QString &id)
{
    // Every bound hotkey hears every portal activation and picks out its own by id.
    if (boundInPortal && id == objectName()) {
        emit activated();
    }
}

bool GlobalHotkey::RegisterInWindows()
{
    // A probe (no parent) has nothing to attach to: any key works in a window.
    if (parent() != nullptr) {
        windowShortcut = new QShortcut(QKeySequence(sequence[0]), parent());
        windowShortcut->setContext(Qt::ApplicationShortcut);
        connect(windowShortcut, &QShortcut::activated, this, &GlobalHotkey::activated);
    }
    registered = true;
    return true;
}

bool GlobalHotkey::Register()
{
    xcb_connection_t *connection = Connection();
    if (connection == nullptr) {
        return PortalShortcuts::Instance() != nullptr ? RegisterInPortal() : RegisterInWindows();
    }
    const QKeyCombination combination = sequence[0];
    const uint32_t keysym = KeySymOf(combination);
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(connection),
                                                                                &xcb_key_symbols_free);
    XcbReply<xcb_keycode_t> codes(keysym != 0 && symbols ? xcb_key_symbols_get_keycode(symbols.get(), keysym)
                                                         : nullptr);
    // The keycode list ends with XCB_NO_SYMBOL, so finding it in first place means that no key of
    // the keyboard gives this keysym. Of several keys only the first is grabbed.
    if (!codes || *codes.get() == XCB_NO_SYMBOL) {
        qWarning("GlobalHotkey: \"%s\" cannot be mapped to a key", qPrintable(sequence.toString()));
        return false;
    }
    // Both fields are set before the first grab so that Unregister can undo a partly successful
    // round.
    keycode = *codes.get();
    modifiers = NativeModifiers(combination.keyboardModifiers());
    const xcb_window_t root = RootWindow(connection);
    bool refused = false;
    for (const uint16_t variant : LockVariants) {
        // The asynchronous modes keep keyboard and pointer events flowing during the grab. The
        // checked form lets the loop read each refusal right here instead of finding it later in
        // the event queue.
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(connection, 1, root, modifiers | variant, keycode,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            refused = true; // BadAccess: another program holds the combination
            std::free(error);
        }
    }
    registered = !refused;
    // Some variants may have been granted before another was refused. Giving them all up avoids a
    // hotkey that works only in some lock states.
    if (refused) {
        Unregister();
        qWarning("GlobalHotkey: \"%s\" is taken by another program", qPrintable(sequence.toString()));
        return false;
    }
    registered = true;
    return true;
}

void GlobalHotkey::Unregister()
{
    delete windowShortcut;
    windowShortcut = nullptr;
    if (boundInPortal) {
        PortalShortcuts::Instance()->Release(objectName());
        boundInPortal = false;
    }
    xcb_connection_t *connection = Connection();
    // Zero marks that nothing is grabbed, as X keycodes start at 8. Hotkeys of the portal or a
    // window keep it at zero and skip this block.
    if (keycode != 0 && connection != nullptr) {
        const xcb_window_t root = RootWindow(connection);
        for (const uint16_t variant : LockVariants) {
            xcb_ungrab_key(connection, keycode, root, modifiers | variant);
        }
        // The ungrab requests sit in xcb's buffer until flushed, and the key would stay held until
        // then.
        xcb_flush(connection);
    }
    registered = false;
    keycode = 0;
    modifiers = 0;
}

bool GlobalHotkey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!registered || eventType != "xcb_generic_event_t") {
        return false;
    }
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client and is masked off to leave the plain event
    // type.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS) {
        return false;
    }
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    // The lock bits are dropped to match the stored modifiers: Ctrl with NumLock on arrives as
    // 0x14 and becomes 0x04, which is Control alone.
    const uint16_t relevant = press->state & ~(XCB_MOD_MASK_LOCK | NumLockMask);
    if (press->detail == keycode && relevant == modifiers) {
        emit activated();
        // True ends the handling here, so Qt does not also deliver the press as an ordinary key
        // event.
        return true;
    }
    return false;
}

} // namespace platform
