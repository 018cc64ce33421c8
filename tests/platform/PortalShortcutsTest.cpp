// The hotkeys where the desktop binds them through its GlobalShortcuts portal (a Wayland session):
// against a portal on a private session bus that records what it was asked to bind and can press a
// bound shortcut.
#include "platform/GlobalHotkey.h"
#include "support/ChildProcess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QKeySequence Keys(const char *text)
{
    return QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText);
}

// What the portal holds: how many sessions were created, and each open session's shortcuts as
// sorted [id, description, trigger] rows.
QJsonObject PortalState()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/test", "com.vesklive.TestPortal", "State"));
    return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).object();
}

QJsonArray Row(const char *id, const char *description, const char *trigger)
{
    return QJsonArray{id, QString::fromUtf8(description), trigger};
}

bool Press(const char *id)
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/test", "com.vesklive.TestPortal", "Press")
        << QString::fromLatin1(id));
    return reply.arguments().value(0).toBool();
}

} // namespace

TEST(PortalShortcuts, HotkeysAreBoundByTheDesktopAndActOnItsSignal)
{
    ChildProcess portal({"/usr/bin/python3", VESK_FAKE_SHORTCUTS_PORTAL});
    ASSERT_EQ(portal.ReadLine(), "ready");
    ASSERT_TRUE(platform::GlobalHotkey::IsSystemWide()) << "a desktop that binds the keys";

    QObject window;
    platform::GlobalHotkey microphone(&window);
    platform::GlobalHotkey streaming(&window);
    microphone.setObjectName("microphone");
    microphone.setDescription("打开/关闭麦克风");
    streaming.setObjectName("streaming");
    streaming.setDescription("打开/结束直播");
    QSignalSpy microphonePressed(&microphone, &platform::GlobalHotkey::activated);
    QSignalSpy streamingPressed(&streaming, &platform::GlobalHotkey::activated);

    // Keys set together at start go to the desktop in one session.
    ASSERT_TRUE(microphone.setShortcut(Keys("Ctrl+;"), true));
    ASSERT_TRUE(streaming.setShortcut(Keys("F9"), true));
    const QJsonArray bothBound{
        QJsonArray{Row("microphone", "打开/关闭麦克风", "CTRL+semicolon"), Row("streaming", "打开/结束直播", "F9")}};
    ASSERT_TRUE(QTest::qWaitFor([&] { return PortalState().value("open") == bothBound; }, 10000));
    EXPECT_EQ(PortalState().value("created").toInt(), 1);

    ASSERT_TRUE(Press("streaming"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamingPressed.count() == 1; }, 10000));
    EXPECT_EQ(microphonePressed.count(), 0);

    // A changed key is bound again in a session of its own; the old one is closed.
    ASSERT_TRUE(streaming.setShortcut(Keys("Ctrl+Shift+F9"), true));
    const QJsonArray changed{QJsonArray{Row("microphone", "打开/关闭麦克风", "CTRL+semicolon"),
                                        Row("streaming", "打开/结束直播", "CTRL+SHIFT+F9")}};
    ASSERT_TRUE(QTest::qWaitFor([&] { return PortalState().value("open") == changed; }, 10000));
    ASSERT_TRUE(Press("microphone"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return microphonePressed.count() == 1; }, 10000));
    EXPECT_EQ(streamingPressed.count(), 1);

    // Released keys (typed into the settings' fields meanwhile) leave the desktop with nothing bound.
    microphone.setRegistered(false);
    streaming.setRegistered(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PortalState().value("open").toArray().isEmpty(); }, 10000));
    ASSERT_TRUE(streaming.setRegistered(true));
    const QJsonArray streamingOnly{QJsonArray{Row("streaming", "打开/结束直播", "CTRL+SHIFT+F9")}};
    ASSERT_TRUE(QTest::qWaitFor([&] { return PortalState().value("open") == streamingOnly; }, 10000));

    // A key without a name for the desktop is refused; any named one can be asked for.
    EXPECT_FALSE(platform::GlobalHotkey::CanRegister(QKeySequence(Qt::Key_CapsLock)));
    EXPECT_TRUE(platform::GlobalHotkey::CanRegister(Keys("Alt+F35")));
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // no X11 connection: keys cannot be grabbed
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
