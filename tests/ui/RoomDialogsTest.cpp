// The room title and category dialogs against the simulator.
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "config/ConfigurationStore.h"
#include "ui/VeskLiveMainWindow.h"
#include "ui/VeskLiveModifyRoomNameWindow.h"
#include "ui/VeskLiveModifyRoomTypeWindow.h"
#include "widgets/HostedDialog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

// Plays the user at the room title and category dialogs and checks both what the widgets show and
// which requests reach a simulated platform. The fixture logs a session in, and the tests then
// prepare the simulator's room or faults, open a dialog and read the simulator's request log.
// Where a dialog is run modally, the WhenModalShown callback must be armed first, because
// RunHostedDialog gives its result once the dialog has closed, so the clicks have to come from
// inside it. A result of 1 goes with a saved change and 0 with Cancel. Two tests also measure,
// with a timer-based probe, how long the GUI thread stays away from its event loop.
class RoomDialogsTest : public ::testing::Test {
protected:
    RoomDialogsTest() : platform({"room-token"}) {}

    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no dialog is opened on a
        // session without a login.
        ASSERT_EQ(platform.session->LoginByToken("room-token"), S_OK);
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        ConfigurationStore::Instance().Token = "room-token";
    }

    // Filters the request log by exact path, in log order: asking for "/api/v1/room/cate" would
    // not return "/api/v1/room/cate/child". The entries are copies, so a result stays usable after
    // the log is cleared.
    std::vector<nlohmann::json> Calls(const std::string &path)
    {
        std::vector<nlohmann::json> calls;
        for (const auto &entry : platform.simulator.RequestLog()) {
            if (entry["path"] == path) {
                calls.push_back(entry);
            }
        }
        return calls;
    }

    // Declared before the platform and therefore destroyed after it, so the folder outlasts the
    // simulator and its session.
    TemporaryFolder folder;
    SimulatedPlatform platform;
};

} // namespace

TEST_F(RoomDialogsTest, CategoryPagePreselectsTheRoomsChoices)
{
    // Category "3", child "12", no dialect.
    ASSERT_TRUE(platform.Control("/sim/room", R"({"cate_id":"3","child_id":"12","fangyan":""})"));
    // Cleared before the page is built, so that the count of child list requests below covers the
    // page's own loading.
    platform.simulator.ClearRequestLog();
    VeskLiveModifyRoomTypeWindow page(platform.session);
    auto *category = page.findChild<QComboBox *>("RoomTypeComboBox");
    auto *child = page.findChild<QComboBox *>("RoomChildTypeComboBox");
    auto *dialect = page.findChild<QComboBox *>("DialectTypeComboBox");
    EXPECT_FALSE(category->isEnabled()) << "until the platform has answered";
    // The enabled category box stands for the whole first load: the child and dialect boxes are
    // read right after it with no wait of their own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return category->isEnabled(); }, 5000));
    EXPECT_EQ(category->currentIndex(), 2) << "ids 1, 2, 3, 4: the third";
    EXPECT_EQ(category->currentText(), "娱乐天地");
    EXPECT_EQ(child->currentText(), "颜值") << "child 12 of category 3";
    EXPECT_EQ(dialect->currentIndex(), 0) << "no dialect: the first";
    EXPECT_EQ(Calls("/api/v1/room/cate/child").size(), 1u) << "the children of category 3, loaded once";

    // Another category whose children do not include 12: its first child, once the list has come.
    category->setCurrentIndex(1);
    // qWaitFor returns at once if its condition already holds. The wait therefore relies on the
    // page having disabled the child box, or filled it anew, by the time setCurrentIndex returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child->isEnabled(); }, 5000));
    EXPECT_EQ(child->currentIndex(), 0);
    EXPECT_EQ(child->currentText(), "我的世界");
    // Category "1" also has a child 12: it is preselected there.
    category->setCurrentIndex(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return child->isEnabled(); }, 5000));
    EXPECT_EQ(child->currentText(), "穿越火线");
}

TEST_F(RoomDialogsTest, OkSendsTheChoicesAndCancelSendsNothing)
{
    const auto answer = WhenModalShown(
        [](QWidget *modal) { QTest::mouseClick(modal->findChild<QPushButton *>("OkButton"), Qt::LeftButton); });
    auto *page = new VeskLiveModifyRoomTypeWindow(platform.session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<QPushButton *>("OkButton")->isEnabled(); }, 5000));
    page->findChild<QComboBox *>("RoomTypeComboBox")->setCurrentIndex(1);
    auto *child = page->findChild<QComboBox *>("RoomChildTypeComboBox");
    // The new category brings its own child list. An index set before that list has come would
    // pick from the old one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child->isEnabled(); }, 5000));
    child->setCurrentIndex(2);
    page->findChild<QComboBox *>("DialectTypeComboBox")->setCurrentIndex(3);
    // Cleared after the choices are made, so the log then shows what OK itself sends.
    platform.simulator.ClearRequestLog();
    EXPECT_EQ(RunHostedDialog(nullptr, page), 1);
    ASSERT_EQ(Calls("/api/v1/room/modify_cate").size(), 1u);
    // The body is compared as text, so key order and types count: the second category goes out as
    // the string "2", its third child as the number 23.
    EXPECT_EQ(Calls("/api/v1/room/modify_cate")[0]["body"], R"({"cate_id":"2","child_id":23,"room_id":"12345"})");
    ASSERT_EQ(Calls("/api/v1/room/modify_fangyan").size(), 1u);
    EXPECT_EQ(Calls("/api/v1/room/modify_fangyan")[0]["body"], R"({"fangyan":"东北话","room_id":"12345"})");

    platform.simulator.ClearRequestLog();
    const auto cancelAnswer = WhenModalShown(
        [](QWidget *modal) { QTest::mouseClick(modal->findChild<QPushButton *>("CancelButton"), Qt::LeftButton); });
    EXPECT_EQ(RunHostedDialog(nullptr, new VeskLiveModifyRoomNameWindow(platform.session)), 0);
    EXPECT_TRUE(Calls("/api/v1/room/modify_room_title").empty());
}

TEST_F(RoomDialogsTest, TitleArrivesAsUtf8AndThePanelFollows)
{
    auto window =
        std::make_unique<VeskLiveMainWindow>(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window->show();
    auto *title = window->findChild<QLabel *>("RoomNameLabel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->text() == "维斯克的直播间"; }, 3000));

    const auto answer = WhenModalShown([](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>("RoomNameLineEdit");
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->isEnabled(); }, 5000));
        EXPECT_EQ(edit->text(), "维斯克的直播间");
        edit->setText("周末一起开黑 🎮");
        QTest::mouseClick(modal->findChild<QPushButton *>("OkButton"), Qt::LeftButton);
    });
    // The log is read straight after this click with no wait, which relies on the dialog having
    // opened, saved and closed within it.
    QTest::mouseClick(window->findChild<QPushButton *>("ModifyRoomNameButton"), Qt::LeftButton);
    const auto calls = Calls("/api/v1/room/modify_room_title");
    ASSERT_EQ(calls.size(), 1u);
    // The emoji lies outside the basic plane: two UTF-16 units in the QString, four bytes in
    // UTF-8. A conversion that handled units one by one would break it here.
    EXPECT_EQ(calls[0]["form"]["title"]["content"], "周末一起开黑 🎮");
    EXPECT_TRUE(QTest::qWaitFor([&] { return title->text() == "周末一起开黑 🎮"; }, 3000)) << "on the next tick";
}

TEST_F(RoomDialogsTest, TheTitleDialogOpensAtOnceAndNeverSendsAnEmptyTitle)
{
    // The room request hangs: the dialog opens at once with the panel's title, which cannot be sent
    // until the platform has answered.
    ASSERT_TRUE(platform.Control("/sim/fault", R"({"path": "/api/v1/room/12345", "hang": true})"));
    QElapsedTimer opening;
    opening.start();
    // Stays -1 if the callback does not run, which the check for at least 0 below then reports.
    qint64 openedMs = -1;
    const auto answer = WhenModalShown([&](QWidget *modal) {
        openedMs = opening.elapsed();
        auto *edit = modal->findChild<QLineEdit *>("RoomNameLineEdit");
        EXPECT_EQ(edit->text(), "面板上的标题");
        EXPECT_FALSE(edit->isEnabled());
        EXPECT_FALSE(modal->findChild<QPushButton *>("OkButton")->isEnabled());
        EXPECT_EQ(modal->findChild<QLabel *>("RoomNameHintLabel")->text(), "正在获取直播间标题…");
        QTest::mouseClick(modal->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    });
    // The clock was started before the dialog is constructed, so the measured time covers building
    // it as well as showing it.
    EXPECT_EQ(RunHostedDialog(nullptr, new VeskLiveModifyRoomNameWindow(platform.session, "面板上的标题")), 0);
    EXPECT_GE(openedMs, 0);
    EXPECT_LT(openedMs, 200);
    ASSERT_TRUE(platform.Control("/sim/fault/clear", "{}"));

    // Answered: an emptied title is refused with a line, and nothing is sent.
    platform.simulator.ClearRequestLog();
    const auto secondAnswer = WhenModalShown([&](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>("RoomNameLineEdit");
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isEnabled(); }, 5000));
        // Blanks rather than an empty string: a plain isEmpty test on the text would let them
        // through.
        edit->setText("   ");
        QTest::mouseClick(modal->findChild<QPushButton *>("OkButton"), Qt::LeftButton);
        // Read without waiting, since the refusal is made locally during the click and needs no
        // answer from the platform.
        EXPECT_EQ(modal->findChild<QLabel *>("RoomNameHintLabel")->text(), "直播间标题不能为空");
        EXPECT_TRUE(modal->isVisible()) << "the dialog stays open";
        QTest::mouseClick(modal->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    });
    EXPECT_EQ(RunHostedDialog(nullptr, new VeskLiveModifyRoomNameWindow(platform.session, "面板上的标题")), 0);
    EXPECT_TRUE(Calls("/api/v1/room/modify_room_title").empty());
    // Stopping comes before waiting for the pool; in the other order the wait could run out its 5
    // s on the hanging request.
    platform.simulator.Stop(); // ends the request that hung
    QThreadPool::globalInstance()->waitForDone(5000);
}

namespace {

// The longest time the GUI thread was away from its event loop while it runs: the gaps between the
// ticks of a 5 ms timer. A window that waited for the platform would be away for the platform's whole
// delay; half of it is the bound, so that a busy machine's scheduling never counts as a stall.
constexpr qint64 PlatformDelayMs = 10000;
// 10000 / 2 = 5000 ms. The faults below spell their delay as a literal 10000 in the JSON, so a
// change to PlatformDelayMs has to be made there too.
constexpr qint64 HeldWindowMs = PlatformDelayMs / 2;

// Must be created on the thread it measures, since the timer ticks from that thread's event loop.
class StallProbe {
public:
    StallProbe()
    {
        // The lambda holds this, but the connection ends with the timer, which is a member, so it
        // cannot outlive the probe.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            // The timer's own 5 ms is taken off: ticks at 100 and 147 give 147 - 100 - 5 = 42. An
            // early tick gives a negative value, which max discards.
            longest = std::max(longest, now - last - 5);
            last = now;
        });
        // The clock runs before the first tick can read it, and its zero matches the initial value
        // of last.
        clock.start();
        timer.start(5);
    }
    // A gap is counted when the tick after it arrives, so events must be processed after a stall
    // before it shows here.
    qint64 Longest() const { return longest; }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

} // namespace

TEST_F(RoomDialogsTest, ARefusedTitleIsShownAndKeptAndASlowPlatformHoldsNothing)
{
    // The request itself is answered, but with code 1; the dialog has to read the body and put its
    // msg behind its own prefix.
    ASSERT_TRUE(platform.Control("/sim/fault", R"({"path": "/api/v1/room/modify_room_title",
        "body": "{\"code\":1,\"msg\":\"标题包含敏感词\"}", "times": 1})"));
    const auto answer = WhenModalShown([&](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>("RoomNameLineEdit");
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isEnabled(); }, 5000));
        edit->setText("不该说的标题");
        QTest::mouseClick(modal->findChild<QPushButton *>("OkButton"), Qt::LeftButton);
        auto *hint = modal->findChild<QLabel *>("RoomNameHintLabel");
        // Waiting for the text to change works because the click has already set the saving line
        // when it returns.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hint->text() != "正在保存…"; }, 10000));
        EXPECT_EQ(hint->text(), "平台拒绝了修改：标题包含敏感词");
        EXPECT_TRUE(modal->isVisible()) << "the dialog stays open";
        EXPECT_EQ(edit->text(), "不该说的标题") << "what was typed stays";
        EXPECT_TRUE(edit->isEnabled());
        QTest::mouseClick(modal->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    });
    EXPECT_EQ(RunHostedDialog(nullptr, new VeskLiveModifyRoomNameWindow(platform.session, "面板上的标题")), 0);

    // The platform answers after 10 s: the window goes on meanwhile and the change is made then.
    ASSERT_TRUE(platform.Control("/sim/fault", R"({"path": "/api/v1/room/modify_room_title", "delay_ms": 10000})"));
    qint64 stall = -1;
    const auto secondAnswer = WhenModalShown([&](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>("RoomNameLineEdit");
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isEnabled(); }, 5000));
        edit->setText("慢慢来的标题");
        // Started once the room has loaded, so the gaps measured belong to the save.
        const StallProbe probe;
        QTest::mouseClick(modal->findChild<QPushButton *>("OkButton"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Calls("/api/v1/room/modify_room_title").empty(); }, 20000));
        // Nothing is clicked after OK, so the dialog must close itself. The 20 s limit is twice
        // the platform's delay.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !modal->isVisible(); }, 20000)) << "closed once answered";
        stall = probe.Longest();
    });
    EXPECT_EQ(RunHostedDialog(nullptr, new VeskLiveModifyRoomNameWindow(platform.session, "面板上的标题")), 1);
    EXPECT_LT(stall, HeldWindowMs);
    std::printf("longest GUI stall while the platform took 10 s: %lld ms\n", static_cast<long long>(stall));
}

TEST_F(RoomDialogsTest, ASlowChildListNeitherHoldsTheWindowNorItsCancel)
{
    ASSERT_TRUE(platform.Control("/sim/fault", R"({"path": "/api/v1/room/cate/child", "delay_ms": 10000})"));
    qint64 stall = -1;
    qint64 cancelMs = -1;
    const auto answer = WhenModalShown([&](QWidget *modal) {
        auto *category = modal->findChild<QComboBox *>("RoomTypeComboBox");
        // The first child list is slow too: the lists come when it has come.
        ASSERT_TRUE(QTest::qWaitFor([&] { return category->isEnabled(); }, 20000));
        const StallProbe probe;
        // The remainder wraps past the end: with four categories, index 3 goes to (3 + 1) % 4 = 0.
        // The index has to differ, as setting the current one again emits no change and would
        // request no child list.
        category->setCurrentIndex((category->currentIndex() + 1) % category->count());
        // Checked with no event processing in between, so OK must be disabled during the index
        // change itself.
        EXPECT_FALSE(modal->findChild<QPushButton *>("OkButton")->isEnabled()) << "until the child list is there";
        QElapsedTimer cancel;
        cancel.start();
        QTest::mouseClick(modal->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
        cancelMs = cancel.elapsed();
        stall = probe.Longest();
    });
    EXPECT_EQ(RunHostedDialog(nullptr, new VeskLiveModifyRoomTypeWindow(platform.session)), 0);
    // A Cancel that waited for the child list would take about the full 10 s, twice this bound.
    EXPECT_LT(cancelMs, HeldWindowMs);
    EXPECT_LT(stall, HeldWindowMs);
    EXPECT_TRUE(Calls("/api/v1/room/modify_cate").empty());
    platform.simulator.Stop(); // ends the request still waiting
    QThreadPool::globalInstance()->waitForDone(20000);
}

VESK_OBS_TEST_MAIN()
