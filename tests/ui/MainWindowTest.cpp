/*
 * Drives the main window against a simulated platform and checks what the user sees and what
 * reaches the disk. A test loads the settings store from a temporary folder, puts a token in
 * memory, builds the window on the platform's session, then clicks or changes the platform's
 * answers and waits on the event loop for the result. The store must be loaded before the window
 * is built, because the window starts from it. Restarts are played by saving, loading again and
 * building another window. The frame helpers are tested without a main window.
 */
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "platform/AtomicFile.h"
#include "platform/TokenProtection.h"
#include "support/Process.h"
#include "ui/StatusLine.h"
#include "ui/VeskLiveMainWindow.h"
#include "ui/VeskLiveQrCodeLoginWindow.h"
#include "widgets/HostedDialog.h"
#include "widgets/PlainText.h"
#include "widgets/VeskFramelessDialog.h"
#include "widgets/WindowEdges.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    // Reads the settings from disk and then replaces the token in memory. The file keeps its own
    // token until something saves, so the restart tests get their saved settings back and a known
    // token with them.
    void LoadConfiguration(const std::string &token)
    {
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        ConfigurationStore::Instance().Token = token;
    }

    // Searches the whole tree below the window by object name. It gives null when the name is
    // absent or belongs to another type, and callers use the result directly, so renaming a widget
    // or changing its class breaks the tests here.
    template <typename T = QWidget> T *Find(QWidget *window, const char *name)
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

    TemporaryFolder folder;
};

// Runs the event loop while it repeats the condition and returns as soon as that holds. Network
// replies, timers and deferred deletions get through meanwhile, so a condition may find a widget
// gone that was there before.
bool WaitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace

TEST_F(MainWindowTest, StoredValidTokenSignsInAndFillsTheRoomPanel)
{
    SimulatedPlatform platform({"valid-token"});
    ASSERT_TRUE(platform.started);
    LoadConfiguration("valid-token");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    // The platform's answer comes later, through the event loop: meanwhile the window says so.
    EXPECT_EQ(Find<QLabel>(&window, "PlatformStateLabel")->text(), "正在连接平台…");
    // isVisibleTo asks whether the widget would show if the window did, so the answer does not
    // depend on whether the display has put the window up yet.
    EXPECT_TRUE(Find(&window, "PlatformStateLabel")->isVisibleTo(&window));
    EXPECT_FALSE(Find(&window, "LoginButton")->isVisibleTo(&window));
    ASSERT_TRUE(WaitForSignIn(window));

    EXPECT_FALSE(Find(&window, "PlatformStateLabel")->isVisibleTo(&window));
    EXPECT_TRUE(Find(&window, "RoomButton")->isVisibleTo(&window));
    EXPECT_FALSE(Find(&window, "LoginButton")->isVisibleTo(&window));
    // Signing in and reading the room are separate steps: the panel waits for the room's own
    // answer, so it may appear later than the room button.
    ASSERT_TRUE(WaitFor([&] { return Find(&window, "RoomInformationPanel")->isVisible(); }, 3000));
    EXPECT_EQ(Find<QLabel>(&window, "RoomNameLabel")->text(), "维斯克的直播间");
    EXPECT_EQ(Find<QPushButton>(&window, "ModifyRoomTypeButton")->text(), "英雄联盟-粤语 >");
    EXPECT_EQ(Find<QLabel>(&window, "RoomOwnerNameLabel")->text(), "维斯克测试主播");
    EXPECT_EQ(Find<QLabel>(&window, "RoomOwnerIdLabel")->text(), "12345");
    EXPECT_EQ(Find<QLabel>(&window, "RocketValueLabel")->text(), "8848");
    EXPECT_EQ(Find<QLabel>(&window, "HeartValueLabel")->text(), "1200");
    EXPECT_TRUE(Find(&window, "StreamingButton")->isVisible());
    // The preview: black, the only widget of a horizontal layout.
    EXPECT_EQ(Find(&window, "StreamingPresenter")->styleSheet(), "background: #000000;");
    // The cast gives null both for a layout that is not there and for one of another kind, so one
    // check covers both.
    EXPECT_NE(qobject_cast<QHBoxLayout *>(window.findChild<QLayout *>("StreamingPresenterLayout")), nullptr);

    // A room without a dialect shows the category and " >".
    ASSERT_TRUE(platform.Control("/sim/room", R"({"fangyan":""})"));
    EXPECT_TRUE(WaitFor([&] { return Find<QPushButton>(&window, "ModifyRoomTypeButton")->text() == "英雄联盟 >"; }));

    // The platform fails: the panel and the broadcast button hide; they return when it answers again.
    ASSERT_TRUE(platform.Control("/sim/fault", R"({"path":"/api/v1/room/12345","status":500,"body":"oops"})"));
    // The fault covers the room request alone. Recording stays on offer and the token stays
    // stored, so a failing server is not treated as a refused sign-in.
    ASSERT_TRUE(WaitFor([&] { return !Find(&window, "RoomInformationPanel")->isVisible(); }, 3000));
    EXPECT_FALSE(Find(&window, "StreamingButton")->isVisible());
    EXPECT_FALSE(Find(&window, "StreamingTimeLabel")->isVisible());
    EXPECT_TRUE(Find(&window, "RecordingButton")->isVisible());
    EXPECT_EQ(ConfigurationStore::Instance().Token, "valid-token");
    ASSERT_TRUE(platform.Control("/sim/fault/clear", "{}"));
    EXPECT_TRUE(WaitFor([&] { return Find(&window, "StreamingButton")->isVisible(); }, 3000));
    // Three room requests after the sign-in, far longer than a login window waits to open.
    EXPECT_EQ(FindTopLevel<VeskLiveQrCodeLoginWindow>(), nullptr) << "no login window with a valid token";
}

TEST_F(MainWindowTest, RejectedOrMissingTokenOpensTheLoginWindowByItself)
{
    // A token the platform does not know and no token at all must end in the same place: signed
    // out, with the login window opening unasked.
    for (const std::string token : {"revoked-token", ""}) {
        SCOPED_TRACE(token);
        SimulatedPlatform platform;
        ASSERT_TRUE(platform.started);
        LoadConfiguration(token);
        // Puts the token on disk, which gives the reload at the end of the round something to
        // compare with what the window cleared in memory.
        ConfigurationStore::Save();
        {
            VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
            window.show();
            ASSERT_TRUE(WaitFor([&] { return Find(&window, "LoginButton")->isVisibleTo(&window); }, 20000));
            QElapsedTimer signedOut;
            signedOut.start();
            EXPECT_FALSE(Find(&window, "RoomButton")->isVisibleTo(&window));
            EXPECT_EQ(ConfigurationStore::Instance().Token, "");
            ASSERT_TRUE(WaitFor([] { return FindTopLevel<VeskLiveQrCodeLoginWindow>() != nullptr; }, 2000));
            // Seen signed out a poll after it happened at most: the window waits its half second.
            EXPECT_GE(signedOut.elapsed(), 400) << "not before half a second";
            EXPECT_TRUE(WaitFor([&] { return !Find(&window, "StreamingButton")->isVisible(); }, 2000));
        }
        // Rejected at start-up, the token is cleared in memory only.
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        EXPECT_EQ(ConfigurationStore::Instance().Token, token);
    }
}

TEST_F(MainWindowTest, QrLoginStoresTheTokenProtectedAndSignOutClearsIt)
{
    // No token is accepted beforehand, so the one found in the store later must come from the QR
    // login.
    SimulatedPlatform platform({}, 1);
    ASSERT_TRUE(platform.started);
    LoadConfiguration("");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    ASSERT_TRUE(WaitFor([] { return FindTopLevel<VeskLiveQrCodeLoginWindow>() != nullptr; }, 2000));
    QLabel *code = FindTopLevel<VeskLiveQrCodeLoginWindow>()->findChild<QLabel *>("QrCodePresenterLabel");
    ASSERT_TRUE(WaitFor([&] { return !code->pixmap().isNull(); }, 3000));
    const QImage picture = code->pixmap().toImage();
    EXPECT_EQ(picture.size(), QSize(148, 148));
    // A QR code has finder patterns in three corners, the bottom left among them, and their outer
    // ring is black. With a white margin around the code, the pixel in the last row of the first
    // column would be white.
    EXPECT_EQ(picture.pixelColor(0, 147).lightness(), 0) << "border 0: the finder pattern reaches the edge";

    ASSERT_TRUE(WaitFor([&] { return !ConfigurationStore::Instance().Token.empty(); }, 8000));
    EXPECT_TRUE(WaitFor([] { return FindTopLevel<VeskLiveQrCodeLoginWindow>() == nullptr; }));
    EXPECT_TRUE(Find(&window, "RoomButton")->isVisibleTo(&window));
    EXPECT_TRUE(WaitFor([&] { return Find(&window, "RoomInformationPanel")->isVisible(); }, 3000));

    // Reads the raw file, not the store, which would hand the token back readable. The marker
    // shows the protected form; the second search shows that the token itself is not in the text.
    // The token is known to be non-empty here, which matters because an empty string is found in
    // every text.
    const std::string stored = platform::ReadWholeFile(folder / "UserData/Credential");
    EXPECT_NE(stored.find("vesk-protected:1:"), std::string::npos);
    EXPECT_EQ(stored.find(ConfigurationStore::Instance().Token), std::string::npos);

    // Signing out changes the token and the buttons within the call, so they are checked at once.
    // The room panel follows through the event loop and needs a wait.
    window.SignOut();
    EXPECT_EQ(ConfigurationStore::Instance().Token, "");
    EXPECT_TRUE(Find(&window, "LoginButton")->isVisibleTo(&window));
    EXPECT_FALSE(Find(&window, "RoomButton")->isVisibleTo(&window));
    ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
    EXPECT_EQ(ConfigurationStore::Instance().Token, "") << "the cleared token was saved";
    EXPECT_TRUE(WaitFor([&] { return !Find(&window, "RoomInformationPanel")->isVisible(); }, 3000));
}

// An address longer than any QR code holds: the code area says why instead of staying blank.
TEST_F(MainWindowTest, AQrAddressTooLongForACodeIsSaid)
{
    SimulatedPlatform platform;
    // The largest QR code holds 2953 bytes, so 5000 letters cannot fit whatever error correction
    // is chosen.
    const nlohmann::json reply = {
        {"url", platform.simulator.SiteOrigin() + "/sim/scan?qr_code=" + std::string(5000, 'q')}, {"qr_code", "long"}};
    // The reply is dumped to text first and then becomes a string field of the fault request,
    // which is dumped in turn: the simulator is to send the inner text as its body.
    ASSERT_TRUE(platform.Control(
        "/sim/fault",
        nlohmann::json{{"path", "/api/v2/account/qr_code/generate"}, {"status", 200}, {"body", reply.dump()}}.dump()));
    LoadConfiguration("");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    ASSERT_TRUE(WaitFor([] { return FindTopLevel<VeskLiveQrCodeLoginWindow>() != nullptr; }, 2000));
    QLabel *code = FindTopLevel<VeskLiveQrCodeLoginWindow>()->findChild<QLabel *>("QrCodePresenterLabel");
    EXPECT_TRUE(WaitFor([&] { return code->text().startsWith("二维码无法显示：平台给出的地址过长"); }, 5000))
        << code->text().toStdString();
    EXPECT_TRUE(code->pixmap().isNull());
}

TEST_F(MainWindowTest, LoginButtonDoesNothingWhileATokenIsStored)
{
    SimulatedPlatform platform({"valid-token"});
    LoadConfiguration("valid-token");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    window.ClickedLoginButton(); // while the token is checked
    ASSERT_TRUE(WaitForSignIn(window));
    window.ClickedLoginButton(); // and once signed in: a login window would open at once
    EXPECT_EQ(FindTopLevel<VeskLiveQrCodeLoginWindow>(), nullptr);
}

TEST_F(MainWindowTest, ClosingTheLoginWindowEndsItsWorker)
{
    SimulatedPlatform platform;
    LoadConfiguration("");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    ASSERT_TRUE(WaitFor([] { return FindTopLevel<VeskLiveQrCodeLoginWindow>() != nullptr; }, 2000));
    // QPointer turns null when the object is deleted. That makes the deletion itself visible,
    // where a plain pointer would be left dangling.
    QPointer<VeskLiveQrCodeLoginWindow> login = FindTopLevel<VeskLiveQrCodeLoginWindow>();
    QTest::mouseClick(login->findChild<QPushButton *>("CloseButton"), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return login.isNull(); }, 3000)) << "closed and gone once its worker ended";
    EXPECT_EQ(ConfigurationStore::Instance().Token, "");
}

TEST_F(MainWindowTest, EscThenLoginOpensAFreshWindowAndTheOldCodeSignsNobodyIn)
{
    SimulatedPlatform platform;
    LoadConfiguration("");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    // Asks the simulator for its codes and keeps those with status 0. A code stays in this list
    // after its window has closed, which is why the count goes from 1 to 2 when the second window
    // opens.
    const auto pendingCodes = [&] {
        httplib::Client client(platform.simulator.ApiOrigin());
        const auto reply = client.Get("/sim/state");
        std::vector<std::string> codes;
        const nlohmann::json state = nlohmann::json::parse(reply->body);
        for (const auto &[code, status] : state["qr_codes"].items()) {
            if (status == 0) {
                codes.push_back(code);
            }
        }
        return codes;
    };
    // Plays the part of the phone that scans the code. It posts to the site's origin, while the
    // state above is read from the API's origin.
    const auto confirm = [&](const std::string &code) {
        httplib::Client client(platform.simulator.SiteOrigin());
        return client.Post("/sim/confirm", "qr_code=" + code, "application/x-www-form-urlencoded")->status;
    };
    ASSERT_TRUE(WaitFor([] { return FindTopLevel<VeskLiveQrCodeLoginWindow>() != nullptr; }, 2000));
    QPointer<VeskLiveQrCodeLoginWindow> first = FindTopLevel<VeskLiveQrCodeLoginWindow>();
    ASSERT_TRUE(WaitFor([&] { return pendingCodes().size() == 1; }));
    const std::string oldCode = pendingCodes().front();

    // Esc hides the window at once, but the object lives on until its worker has ended. For a
    // while two login windows exist, and the lookup below must find the new one.
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_FALSE(first->isVisible());
    window.ClickedLoginButton();
    auto *second = FindTopLevel<VeskLiveQrCodeLoginWindow>();
    ASSERT_NE(second, nullptr) << "登录 opens a window at once";
    EXPECT_NE(second, first.data());
    ASSERT_TRUE(WaitFor([&] { return pendingCodes().size() == 2; }));
    EXPECT_TRUE(WaitFor([&] { return first.isNull(); }, 3000)) << "the old window goes once its worker ended";

    // Scanning the old code now signs nobody in; the new one does. Two polls of the new code after
    // the scan are two rounds in which a login still running for the old code would have asked too.
    std::string newCode;
    // The list holds the old and the new code in no useful order, so the new one is picked by
    // being different and not by its position.
    for (const std::string &code : pendingCodes()) {
        newCode = code != oldCode ? code : newCode;
    }
    // Emptied before the old code is confirmed, so the counts below cover only requests made after
    // the scan.
    platform.simulator.ClearRequestLog();
    EXPECT_EQ(confirm(oldCode), 200);
    // Counts the check requests that carry the given code in their target. The path alone would
    // not do, since both logins would ask at the same one.
    const auto checksOf = [&](const std::string &code) {
        int checks = 0;
        for (const auto &request : platform.simulator.RequestLog()) {
            checks += request["path"] == "/api/v2/account/qr_code/check" &&
                      request["target"].get<std::string>().find(code) != std::string::npos;
        }
        return checks;
    };
    ASSERT_TRUE(WaitFor([&] { return checksOf(newCode) >= 2; }, 8000));
    EXPECT_EQ(checksOf(oldCode), 0) << "no login asks after the old code any more";
    EXPECT_EQ(ConfigurationStore::Instance().Token, "");
    EXPECT_EQ(confirm(newCode), 200);
    EXPECT_TRUE(WaitFor([] { return !ConfigurationStore::Instance().Token.empty(); }, 8000));
}

// The exit notice's answers and what closing the window then does.
TEST_F(MainWindowTest, ExitNoticeDecisionTable)
{
    // One row is one closing of the window: the settings before it, the answer given in the
    // notice, and the result expected. chooseExit and disableNotice are used only in rows where
    // answer is 1.
    struct Case {
        const char *name;
        bool notice;
        bool directBefore;
        int answer; // -1: not shown, 0: frame's close button, 1: OK
        bool chooseExit;
        bool disableNotice;
        // What close() must return: true when the window accepted the closing, false when it
        // refused and stays, shown or hidden.
        bool quits;
        // Checked only where quits is false. It tells a window put away from one left open, as in
        // the first row, where closing the notice by its frame cancels the whole thing.
        bool hidden;
    };
    const Case cases[] = {
        {"notice closed by its frame", true, false, 0, true, false, false, false},
        {"notice: exit", true, false, 1, true, true, true, false},
        {"notice: hide", true, false, 1, false, false, false, true},
        {"no notice, direct exit", false, true, -1, false, false, true, false},
        {"no notice, hide", false, false, -1, false, false, false, true},
    };
    SimulatedPlatform platform({"valid-token"});
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        LoadConfiguration("valid-token");
        ConfigurationStore &store = ConfigurationStore::Instance();
        store.EnableExitNotice = entry.notice;
        store.EnableDirectExiting = entry.directBefore;
        VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        bool noticeShown = false;
        // Declared outside the if so that it is still alive when window.close() opens the notice
        // further down. It stays empty in the rows that expect no notice.
        std::optional<ModalAnswer> answer;
        if (entry.answer >= 0) {
            answer.emplace(
                [&](QWidget *modal) {
                    noticeShown = true;
                    EXPECT_EQ(modal->windowTitle(), "退出提示");
                    EXPECT_EQ(modal->findChild<QLabel *>("TitleLabel")->text(), "退出提示");
                    if (entry.answer == 0) {
                        QTest::mouseClick(modal->findChild<QPushButton *>("CloseButton"), Qt::LeftButton);
                        return;
                    }
                    modal->findChild<QRadioButton *>(entry.chooseExit ? "ExitRadioButton" : "HideRadioButton")
                        ->setChecked(true);
                    modal->findChild<QCheckBox *>("DisableNoticeCheckBox")->setChecked(entry.disableNotice);
                    QTest::mouseClick(modal->findChild<QPushButton *>("OkButton"), Qt::LeftButton);
                },
                __FILE__, __LINE__);
        }
        // The notice opens and is answered inside this call, so its result and noticeShown are
        // both final on the next line.
        const bool closed = window.close();
        EXPECT_EQ(noticeShown, entry.answer >= 0);
        EXPECT_EQ(closed, entry.quits);
        if (!entry.quits) {
            // Hidden to the notification area, or minimised where no tray host runs.
            EXPECT_EQ(window.isHidden() || window.isMinimized(), entry.hidden);
        }
        // Loading from disk proves that the answer was saved and not just kept in memory. In the
        // "notice: exit" row, the ticked box turns EnableExitNotice off and the chosen button
        // turns EnableDirectExiting on.
        if (entry.answer == 1) {
            ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
            EXPECT_EQ(ConfigurationStore::Instance().EnableExitNotice, !entry.disableNotice) << "saved";
            EXPECT_EQ(ConfigurationStore::Instance().EnableDirectExiting, entry.chooseExit);
        }
    }
}

TEST_F(MainWindowTest, TrayHidesTheWindowOrMinimisesItWithoutATrayHost)
{
    SimulatedPlatform platform({"valid-token"});
    LoadConfiguration("valid-token");
    // With both settings off, closing asks nothing and does not quit, so the window goes straight
    // to the tray or is minimised.
    ConfigurationStore::Instance().EnableExitNotice = false;
    ConfigurationStore::Instance().EnableDirectExiting = false;
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.close();
    // Run on a display with a tray host (TrayHostTest) and without one: each way is checked.
    if (std::getenv("VESK_TEST_TRAY_HOST") != nullptr) {
        ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "the display has a tray host";
        EXPECT_TRUE(window.isHidden());
    } else {
        ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the display has no tray host";
        EXPECT_TRUE(WaitFor([&] { return window.isMinimized(); })) << "no tray host: minimised, not lost";
        EXPECT_FALSE(window.isHidden());
        EXPECT_TRUE(WaitFor([&] {
            return Find<StatusLine>(&window, "StatusLabel")->FullText().startsWith(QStringLiteral("桌面没有系统托盘"));
        })) << "says where the window went";
    }
    auto *exitButton = window.findChild<QPushButton *>("TrayExitButton");
    ASSERT_NE(exitButton, nullptr);
    EXPECT_EQ(exitButton->text(), "退出");

    // "退出" ends the event loop at once, without the exit notice, even while the window is hidden.
    ConfigurationStore::Instance().EnableExitNotice = true;
    bool noticeShown = false;
    const auto answer = IfModalShown([&](QWidget *modal) {
        noticeShown = true;
        modal->close();
    });
    // A notice would be shown inside the click, before the loop can end.
    QTimer::singleShot(50, exitButton, &QPushButton::click);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(noticeShown);
}

TEST_F(MainWindowTest, TheTrayBringsAMaximisedWindowBackMaximised)
{
    SimulatedPlatform platform({"valid-token"});
    LoadConfiguration("valid-token");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first call puts the window away, hidden or minimised depending on the display, and the
    // second brings it back. The maximised state has to survive both ways.
    window.ToggleFromTray();
    EXPECT_TRUE(WaitFor([&] { return window.isHidden() || window.isMinimized(); }));
    window.ToggleFromTray();
    EXPECT_TRUE(WaitFor([&] { return window.isVisible() && !window.isMinimized(); }));
    EXPECT_TRUE(window.isMaximized());
}

TEST_F(MainWindowTest, ALongRoomTitleIsCutAndNeverWidensTheWindow)
{
    SimulatedPlatform platform({"valid-token"});
    LoadConfiguration("valid-token");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    auto *title = Find<QLabel>(&window, "RoomNameLabel");
    ASSERT_TRUE(WaitFor([&] { return title->text() == "维斯克的直播间"; }));
    const int width = window.width();

    QString longTitle;
    // Six times 11 characters make a title of 66, more than the label has room for.
    for (int i = 0; i < 6; ++i) {
        longTitle += QStringLiteral("周末一起开黑上分冲冲冲");
    }
    ASSERT_TRUE(platform.Control("/sim/room", nlohmann::json{{"room_name", longTitle.toStdString()}}.dump()));
    // The label shows a shortened text, so the tooltip, which carries the title in full, is what
    // tells that the new title has arrived.
    ASSERT_TRUE(WaitFor([&] { return title->toolTip() == PlainToolTip(longTitle); }, 5000));
    EXPECT_TRUE(title->text().endsWith(QStringLiteral("…"))) << title->text().toStdString();
    // The new text may change size hints whose effect comes with a later layout pass. Measured
    // before that pass, the width could look right by accident.
    SettleLayout(window);
    EXPECT_EQ(window.width(), width);
}

// The platform's texts are data: markup in them shows as written (an image tag reads no file), and
// a long nickname is cut like the title, so it never widens the window.
TEST_F(MainWindowTest, RoomTextsWithMarkupShowAsTheyAreWritten)
{
    SimulatedPlatform platform({"valid-token"});
    LoadConfiguration("valid-token");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    ASSERT_TRUE(WaitForSignIn(window));
    auto *title = Find<QLabel>(&window, "RoomNameLabel");
    ASSERT_TRUE(WaitFor([&] { return title->text() == "维斯克的直播间"; }));
    const int width = window.width();

    // Each part would look different if it were read as rich text: the bold tags would vanish, the
    // image would be fetched, the link would become clickable and &amp; would shrink to a single
    // sign.
    const std::string markup = R"(<b>粗</b><img src="/dev/zero"><a href="x">链接</a>&amp;)";
    std::string nickname;
    for (int i = 0; i < 100; ++i) {
        nickname += "很长的昵称";
    }
    ASSERT_TRUE(platform.Control(
        "/sim/room",
        nlohmann::json{{"room_name", markup}, {"nickname", markup + nickname}, {"room_hotv", markup}, {"fans", markup}}
            .dump()));
    ASSERT_TRUE(WaitFor([&] { return title->text() == QString::fromStdString(markup); }, 5000));
    for (const char *name : {"RoomNameLabel", "RoomOwnerNameLabel", "RocketValueLabel", "HeartValueLabel"}) {
        auto *label = Find<QLabel>(&window, name);
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        // Labels may be shortened, so just the first ten characters are compared. They run to the
        // start of the image tag and hold a complete bold pair, enough to see that the tags are
        // still there.
        EXPECT_TRUE(label->text().startsWith(QString::fromStdString(markup).left(10))) << name;
    }
    auto *owner = Find<QLabel>(&window, "RoomOwnerNameLabel");
    EXPECT_TRUE(owner->text().endsWith(QStringLiteral("…")));
    EXPECT_EQ(owner->toolTip(), PlainToolTip(QString::fromStdString(markup + nickname)));
    // Tooltips have no plain text mode: Qt guesses from the text whether it is rich. The markup
    // must therefore be escaped in the text itself.
    EXPECT_FALSE(PlainToolTip(QString::fromStdString(markup)).contains(QStringLiteral("<img")));
    SettleLayout(window);
    EXPECT_EQ(window.width(), width);
}

// A preferences document that could not be read is said in the status line at start.
TEST_F(MainWindowTest, ADamagedPreferenceIsSaidInTheStatusLine)
{
    SimulatedPlatform platform({"valid-token"});
    // LoadConfiguration has not run yet, so the folder for the hand-written file has to be made
    // here.
    std::filesystem::create_directories(folder / "UserData");
    // The hotkey's quote is never closed, which makes the document unreadable from there on, while
    // the volume before it can still be recovered. The stream is a temporary, so the file is
    // written and closed before the settings are loaded.
    std::ofstream(folder / "UserData/Preference")
        << "[GlobalSettings]\nMicrophoneVolume = 40\nStreamingHotkey = \"F6\n";
    LoadConfiguration("valid-token");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    EXPECT_EQ(Find<StatusLine>(&window, "StatusLabel")->FullText(),
              QStringLiteral("设置文件无法读取，已另存为 Preference.unreadable，能读出的设置已保留"));
    // 40 comes from the line before the damage, so the readable part was applied and not replaced
    // by defaults.
    EXPECT_EQ(Find<QSlider>(&window, "MicrophoneSlider")->value(), 40);
}

// "录像已保存：…，点击打开文件夹" on a desktop that cannot open folders (no xdg-open, or one that
// finds no file manager) says so when clicked, instead of doing nothing.
TEST_F(MainWindowTest, AFolderThatCannotBeOpenedIsSaid)
{
    SimulatedPlatform platform({"valid-token"});
    LoadConfiguration("valid-token");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::filesystem::path withOpener = folder / "opener", without = folder / "none";
    std::filesystem::create_directories(withOpener);
    std::filesystem::create_directories(without);
    std::ofstream(withOpener / "xdg-open") << "#!/bin/sh\nexit 3\n"; // xdg-open: no program for it
    // A file made through a stream is not executable, and without this it would not count as a
    // program on PATH. Both folders would then test the same case.
    std::filesystem::permissions(withOpener / "xdg-open", std::filesystem::perms::owner_all);
    // PATH comes back on every way out of the test.
    const struct RestorePath {
        // The value is read when the struct is built, before the loop changes PATH, and the
        // destructor puts it back even when an ASSERT leaves the test early.
        QByteArray path = qgetenv("PATH");
        ~RestorePath() { qputenv("PATH", path); }
    } restorePath;
    auto *status = window.findChild<QLabel *>("StatusLabel");
    const std::string recording = folder / "Videos/show.mp4";
    for (const std::filesystem::path &bin : {withOpener, without}) {
        SCOPED_TRACE(bin.string());
        // PATH holds this one folder, so an opener installed on the machine cannot be found. The
        // script still runs because it names its shell by full path.
        qputenv("PATH", QByteArray::fromStdString(bin.string()));
        // The signal is sent by hand, so no recording has to be made. In the second round it also
        // replaces the error left from the first, and the wait for the click text makes sure the
        // new message is up before the click.
        emit window.Live().RecordingFinished(QString::fromStdString(recording), BroadcastOutputs::RecordingEnd::Plain);
        ASSERT_TRUE(WaitFor([&] { return status->text().contains("点击打开文件夹"); }));
        QTest::mouseClick(status, Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return status->text().startsWith("无法打开文件夹"); }, 5000))
            << status->text().toStdString();
    }
}

TEST_F(MainWindowTest, ALongStatusMessageIsCutAndNeverWidensTheWindow)
{
    SimulatedPlatform platform({"valid-token"});
    LoadConfiguration("valid-token");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int width = window.width();
    auto *status = Find<StatusLine>(&window, "StatusLabel");
    QString message = QStringLiteral("录制失败：无法写入录像文件夹");
    for (int i = 0; i < 12; ++i) {
        message += QStringLiteral(" /home/streamer/视频/一个很长的文件夹名字");
    }
    status->Show(message);
    // Forces the layout to take in the new text now. Otherwise the width would be compared before
    // the message had a chance to widen the window.
    window.layout()->activate();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.width(), width);
    // The minimum is checked as well as the width: a long text that raised the minimum would widen
    // the window at a later layout.
    EXPECT_LE(window.minimumSizeHint().width(), width);
    EXPECT_TRUE(status->text().endsWith(QStringLiteral("…"))) << status->text().toStdString();
    EXPECT_EQ(status->toolTip(), PlainToolTip(message));
    // A text that fits is shown whole, and the tooltip of the long message must not stay behind.
    status->Show(QStringLiteral("短"));
    EXPECT_EQ(status->text(), QStringLiteral("短"));
    EXPECT_TRUE(status->toolTip().isEmpty());
}

// The window fits the screen's free area, whatever its size and scaling (tests/ui/WindowFitTest.sh
// runs this on screens of several sizes and scale factors): nothing of it, the status bar
// included, lies outside.
TEST_F(MainWindowTest, TheWindowFitsTheScreen)
{
    SimulatedPlatform platform({"valid-token"});
    LoadConfiguration("valid-token");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The free area leaves out panels and docks, and the frame geometry takes in whatever a window
    // manager adds around the window, so the two can be compared directly.
    const QRect available = window.screen()->availableGeometry();
    window.layout()->activate();
    QCoreApplication::sendPostedEvents();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
        << available.width() << "x" << available.height() << " at scale " << window.devicePixelRatio();
    const auto *statusBar = Find(&window, "StatusBar");
    // The status bar's position is relative to its parent, so it is mapped into the window's
    // coordinates before the comparison.
    const QRect status(statusBar->mapTo(&window, QPoint(0, 0)), statusBar->size());
    EXPECT_TRUE(window.rect().contains(status)) << "the status bar is inside the window";
    // Where the window has its designed height, every source button is in view, none below the fold.
    if (window.height() >= 700) {
        const auto *area = window.findChild<QScrollArea *>("AssetPanelWidgetsArea");
        // Buttons and viewport are both mapped to the window. A button scrolled out of sight still
        // counts as visible for Qt, so its rectangle has to be compared with the viewport's.
        const QRect view(area->viewport()->mapTo(&window, QPoint(0, 0)), area->viewport()->size());
        for (const QToolButton *button : area->widget()->findChildren<QToolButton *>()) {
            const QRect place(button->mapTo(&window, QPoint(0, 0)), button->size());
            EXPECT_TRUE(view.contains(place)) << button->text().toStdString() << " is out of view";
        }
    }
    // Pictures are saved only when a folder is given. The screen's size and scale are part of the
    // name, so runs on different screens do not overwrite one another.
    if (const QByteArray shots = qgetenv("VESK_SCREENSHOT_DIR"); !shots.isEmpty()) {
        window.screen()->grabWindow(0).save(QString::fromUtf8(shots) + QStringLiteral("/main-window-%1x%2@%3.png")
                                                                           .arg(available.width())
                                                                           .arg(available.height())
                                                                           .arg(window.devicePixelRatio()));
    }
}

// Its place, size and maximised state come back at the next start.
TEST_F(MainWindowTest, ThePlaceSizeAndMaximisedStateComeBack)
{
    SimulatedPlatform platform({"valid-token"});
    LoadConfiguration("valid-token");
    {
        VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(130, 90, 1100, 760);
        // The display applies a new geometry later, so it is awaited here; remembering it too soon
        // could store the old one.
        ASSERT_TRUE(WaitFor([&] { return window.geometry() == QRect(130, 90, 1100, 760); }));
        // Puts the geometry into the store, not on disk. Save writes it after the window has gone,
        // and the load after that reads it back as a new start would.
        window.RememberGeometry();
    }
    ConfigurationStore::Save();
    LoadConfiguration("valid-token");
    {
        VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.geometry(), QRect(130, 90, 1100, 760));
        window.showMaximized();
        ASSERT_TRUE(WaitFor([&] { return window.isMaximized(); }));
        window.RememberGeometry();
    }
    ConfigurationStore::Save();
    LoadConfiguration("valid-token");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.isMaximized());
}

// 导播模式, the transition and the scenes on air and being prepared come back at the next start:
// the programme shows its scene at once, with no transition from scene 1.
TEST_F(MainWindowTest, StudioModeAndItsScenesComeBack)
{
    SimulatedPlatform platform({"valid-token"});
    LoadConfiguration("valid-token");
    // Stored before the first window opens. The values have to pass through that window, the save
    // and the load to be seen in the second one.
    ConfigurationStore::Instance().SceneTransition = "slide";
    ConfigurationStore::Instance().TransitionDurationMs = 800;
    {
        VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto *tabs = window.findChild<QTabWidget *>("SceneTabWidget");
        // Outside the mode, choosing a tab puts its scene on air, so the programme is at 1. Once
        // the mode is on, tab 2 is only prepared and the programme stays at 1. The two indexes
        // differ on purpose, so that mixing them up on the way back would show.
        tabs->setCurrentIndex(1); // on air, outside 导播模式
        QTest::mouseClick(window.findChild<QPushButton *>("StudioModeButton"), Qt::LeftButton);
        tabs->setCurrentIndex(2); // prepared
        EXPECT_EQ(window.Scenes().ProgrammeIndex(), 1);
    }
    ConfigurationStore::Save();
    LoadConfiguration("valid-token");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SceneModel &scenes = window.Scenes();
    EXPECT_TRUE(scenes.StudioMode());
    EXPECT_TRUE(window.findChild<QPushButton *>("StudioModeButton")->isChecked());
    EXPECT_TRUE(window.findChild<QWidget *>("ProgrammePresenter")->isVisible());
    EXPECT_EQ(scenes.CurrentIndex(), 2);
    EXPECT_EQ(window.findChild<QTabWidget *>("SceneTabWidget")->currentIndex(), 2);
    EXPECT_EQ(scenes.ProgrammeIndex(), 1);
    EXPECT_EQ(scenes.Programme().Target().Get(), obs_scene_get_source(scenes.Scene(1)));
    // A slide of 800 ms from scene 1 would still be running here, so a restored programme that
    // went through the transition would be caught.
    EXPECT_FALSE(scenes.Programme().Moving()) << "shown at once";
    EXPECT_EQ(scenes.Programme().Kind(), TransitionKind::Slide);
    EXPECT_EQ(scenes.Programme().Milliseconds(), 800);
}

TEST(WindowEdgesTest, EdgesNearTheBorderAndTheGeometryADragGives)
{
    const QSize window(1060, 700);
    const struct {
        QPoint at;
        Qt::Edges edges;
    } grabs[] = {
        {{500, 300}, {}},
        {{0, 300}, Qt::LeftEdge},
        {{1057, 300}, Qt::RightEdge},
        {{1054, 300}, {}},
        {{500, 699}, Qt::BottomEdge},
        {{1, 1}, Qt::LeftEdge | Qt::TopEdge},
        {{1059, 699}, Qt::RightEdge | Qt::BottomEdge},
        {{1060, 300}, {}}, // outside
    };
    for (const auto &[at, edges] : grabs) {
        // The margin is 5. In a window 1060 wide, x 1057 lies 3 from the right border and grabs
        // it, while 1054 lies 6 away and does not. A point near two borders gives both edges, and
        // 1060 is already outside.
        EXPECT_EQ(EdgesAt(window, at, 5), edges) << at.x() << "," << at.y();
    }
    const QRect start(100, 50, 1060, 700);
    const QSize minimum(1000, 650);
    // Only the dragged edge counts: 1060 + 40 gives the width 1100, and the vertical 99 is
    // ignored.
    EXPECT_EQ(ResizedGeometry(start, Qt::RightEdge, {40, 99}, minimum), QRect(100, 50, 1100, 700));
    // Dragging the left or top edge moves the corner and the size against each other: x 100 - 20 =
    // 80 with width 1080, y 50 - 30 = 20 with height 730. The opposite edges stay where they were.
    EXPECT_EQ(ResizedGeometry(start, Qt::LeftEdge | Qt::TopEdge, {-20, -30}, minimum), QRect(80, 20, 1080, 730));
    // Without the limit the width would be 860. It stops at 1000, and x stops with it at 160,
    // because the right edge has to stay at 1160; moving x by the full 200 would push the window
    // along.
    EXPECT_EQ(ResizedGeometry(start, Qt::LeftEdge, {200, 0}, minimum), QRect(160, 50, 1000, 700))
        << "stops at the minimum";
    EXPECT_EQ(ResizedGeometry(start, Qt::BottomEdge, {0, -100}, minimum), QRect(100, 50, 1060, 650));
}

TEST_F(MainWindowTest, DraggingTheRightEdgeWidensTheFramelessWindow)
{
    SimulatedPlatform platform({"valid-token"});
    LoadConfiguration("valid-token");
    VeskLiveMainWindow window(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize before = window.size();
    QWindow *handle = window.windowHandle();
    // Two pixels inside the right border, close enough to grab it, and halfway down, far from the
    // corners, so the height must not change.
    const QPoint edge(before.width() - 2, before.height() / 2);
    // The events go to the native window and not to a widget, so they take the way real mouse
    // events take, whichever child lies under the point.
    QTest::mousePress(handle, Qt::LeftButton, {}, edge);
    QTest::mouseMove(handle, edge + QPoint(100, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, edge + QPoint(100, 0));
    EXPECT_TRUE(WaitFor([&] { return window.width() == before.width() + 100; }, 3000)) << window.width();
    EXPECT_EQ(window.height(), before.height());
}

// The frame belongs to the window it opens over (its transient parent, which keeps it above that
// window and floats it on a tiling compositor), and can still be answered when that window goes.
TEST_F(MainWindowTest, HostedDialogTakesTheContentTitleAndItsCloseButtonCancels)
{
    QWidget reference;
    reference.setGeometry(100, 100, 200, 100);
    reference.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
    auto *content = new QWidget;
    content->setWindowTitle("设置");
    content->setFixedSize(400, 300);
    const auto answer = WhenModalShown([&reference](QWidget *modal) {
        EXPECT_EQ(modal->objectName(), "VeskFramelessDialog");
        EXPECT_EQ(modal->windowTitle(), "设置");
        EXPECT_EQ(modal->findChild<QLabel *>("TitleLabel")->text(), "设置");
        EXPECT_TRUE(modal->windowFlags() & Qt::FramelessWindowHint);
        // The content is 400 wide and the reference 200, so centring the frame over it must give
        // an x below the reference's 100.
        EXPECT_LT(modal->x(), 100) << "a narrower reference puts the frame left of it";
        ASSERT_NE(modal->windowHandle(), nullptr);
        EXPECT_EQ(modal->windowHandle()->transientParent(), reference.windowHandle());
        QTest::mouseClick(modal->findChild<QPushButton *>("CloseButton"), Qt::LeftButton);
    });
    // Blocks until the callback has pressed the close button; 0 is the result of a dialog that was
    // dismissed.
    EXPECT_EQ(RunHostedDialog(&reference, content), 0);

    auto *going = new QWidget;
    going->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(going));
    // Deletes the window underneath while the dialog is open. The link to it must be gone, and the
    // close button must still end the dialog's loop, or this test would hang.
    const auto gone = WhenModalShown([going](QWidget *modal) {
        delete going;
        EXPECT_EQ(modal->windowHandle()->transientParent(), nullptr);
        QTest::mouseClick(modal->findChild<QPushButton *>("CloseButton"), Qt::LeftButton);
    });
    EXPECT_EQ(RunHostedDialog(going, new QWidget), 0) << "still answered after its window went";
    // Across: 100 + (200 - 402) / 2 = -1. Down: 100 + (100 - 337) / 2 = -18, since integer
    // division cuts -118.5 to -118. The result may be negative; it is not pushed back onto the
    // screen.
    EXPECT_EQ(CentredPosition(QRect(100, 100, 200, 100), QSize(402, 337)), QPoint(-1, -18));
    EXPECT_EQ(CentredPosition(QRect(0, 0, 1060, 700), QSize(440, 277)), QPoint(310, 211));
}

VESK_OBS_TEST_MAIN()

// Scene edits reach UserData/Scenes while the program runs, so a program killed without a word (a
// crash, SIGKILL, power loss) keeps them. The test runs itself as the killed program: with
// VESK_TEST_KILLED_USERDATA set it adds a full-screen capture, hides it, says so and waits.
TEST_F(MainWindowTest, SceneEditsAreOnDiskBeforeTheProgramIsKilled)
{
    // The branch taken by the second copy of the program. It works in the folder named by the
    // variable, which is the parent's, so the parent can read what was saved.
    if (const QByteArray userData = qgetenv("VESK_TEST_KILLED_USERDATA"); !userData.isEmpty()) {
        const std::string home = userData.toStdString();
        ConfigurationStore::Load({home, home + "/keys", home + "/Videos"});
        SimulatedPlatform platform;
        auto window = ShowMainWindow(platform);
        window->AddFullScreenSource();
        obs_sceneitem_t *item = obs_scene_find_source(window->Scenes().CurrentScene(), "全屏 1");
        ASSERT_NE(item, nullptr);
        obs_sceneitem_set_visible(item, false);
        std::printf("edited\n");
        // The output goes to a log file and would stay in the buffer; the parent waits for this
        // word, so it must be written out now.
        std::fflush(stdout);
        // The condition does not come true, so this just keeps the event loop running, which the
        // delayed save depends on. The time limit ends the process if the parent fails to kill it.
        EXPECT_FALSE(WaitFor([] { return false; }, 60000)) << "killed by now";
        return;
    }
    const std::string log = folder / "killed.log";
    // In a folder that is there: an earlier test may have left this process in one since removed.
    Process killed({"/usr/bin/env", "-C", folder.Path(), std::filesystem::read_symlink("/proc/self/exe").string(),
                    "--gtest_filter=MainWindowTest.SceneEditsAreOnDiskBeforeTheProgramIsKilled"},
                   log, {"VESK_TEST_KILLED_USERDATA=" + folder.Path()});
    const auto contents = [](const std::string &path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    // Also stops waiting when the child has ended early, so a child that fails at start is
    // reported with its log at once and not after 30 seconds.
    ASSERT_TRUE(
        WaitFor([&] { return contents(log).find("edited\n") != std::string::npos || killed.WaitForExit(0); }, 30000));
    ASSERT_FALSE(killed.WaitForExit(0)) << contents(log);
    // The one-second save: the document holds the hidden item before anything ends the program.
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string scenes = contents(folder / "UserData/Scenes");
            // Both pieces are needed: the name alone would be satisfied by a save made after the
            // item was added but before it was hidden.
            return scenes.find("全屏 1") != std::string::npos && scenes.find("\"visible\":false") != std::string::npos;
        },
        10000))
        << contents(folder / "UserData/Scenes");
    // SIGKILL cannot be caught, so no destructor or exit handler of the child gets to save. What
    // is on disk now is what the running program had written by itself.
    killed.Signal(SIGKILL);
    // A process ended by a signal is reported as the negative signal number, so this also proves
    // that the child did not exit on its own first.
    ASSERT_EQ(killed.WaitForExit(10000), std::optional<int>(-SIGKILL)) << contents(log);

    // Reads the folder the killed process left behind. This process has saved nothing there
    // itself, so the item found below comes from the child's edit.
    LoadConfiguration("");
    SimulatedPlatform platform;
    auto window = ShowMainWindow(platform);
    obs_sceneitem_t *item = obs_scene_find_source(window->Scenes().CurrentScene(), "全屏 1");
    ASSERT_NE(item, nullptr) << "the item is back after the kill";
    EXPECT_FALSE(obs_sceneitem_visible(item)) << "and hidden as it was";
}
