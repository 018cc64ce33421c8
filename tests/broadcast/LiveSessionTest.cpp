/*
 * Runs a LiveSession through its broadcast states against a fake platform and fake outputs, then
 * compares what each was asked, in order, with a table of expectations. The platform logs its
 * calls under a mutex because the session calls it from another thread, while the test's thread
 * plays the output by emitting its signals. A case's drive function starts the session, waits in
 * the event loop so that the platform's results can arrive, and returns once the session has
 * settled. After that the two call logs, the final state and the messages shown are checked as
 * whole lists, so a surplus call fails a case as surely as a missing one.
 */
#include "broadcast/LiveSession.h"
#include "support/FakeOutputs.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <VeskUai/VeskUai.h>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

// Messages print as text when a check fails.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using State = LiveSession::State;

// The platform as the session meets it: every call is logged by name, GetRtmpList hands out the
// push address it is given (none: the call fails) and can be held until the test lets it answer.
class FakePlatform final : public IVeskUaiSession {
public:
    // Set before StartBroadcast, since GetRtmpList reads it on the calling thread of the session.
    std::string pushUrl = "rtmp://127.0.0.1:1935/live/stream-1";

    // Returns a copy taken under the lock, so the test can compare it while the session's thread
    // goes on appending.
    std::vector<std::string> Calls() const
    {
        const std::lock_guard lock(mutex);
        return calls;
    }
    // Has to come before StartBroadcast; a call that has already passed the wait is not held back.
    void HoldRtmpList()
    {
        const std::lock_guard lock(mutex);
        held = true;
    }
    void AnswerRtmpList()
    {
        {
            const std::lock_guard lock(mutex);
            held = false;
        }
        // Notified after the lock is released, so the woken call does not run straight into a
        // mutex still held here.
        released.notify_all();
    }

    HRESULT QueryInterface(REFIID, void **object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count is constant because the Rig owns this object as a member; releasing it destroys
    // nothing.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    bool IsDevelopmentEnvironment() override { return true; }
    void EnableDevelopmentEnvironment() override {}
    void DisableDevelopmentEnvironment() override {}
    // The counterpart of the new in GetRtmpList. The cast holds because that is the one kind of
    // block this fake hands out: the other getters fail.
    int32_t FreeMemory(void *block) override
    {
        delete static_cast<RtmpPushInfo *>(block);
        return 0;
    }
    HRESULT LoginByToken(const char *) override { return Log("LoginByToken"); }
    HRESULT LoginByQrCode(QrCodeLoginCallback, void *) override { return Log("LoginByQrCode"); }
    HRESULT Logout() override { return Log("Logout"); }
    HRESULT GetToken(char **) override { return E_FAIL; }
    HRESULT GetRtmpList(int32_t, RtmpPushInfo **info) override
    {
        std::unique_lock lock(mutex);
        // Logged before the wait, so a test can see that the call has arrived while it is still
        // held. The wait gives up the mutex, which lets Calls and AnswerRtmpList in meanwhile.
        calls.emplace_back("GetRtmpList");
        released.wait(lock, [this] { return !held; });
        if (pushUrl.empty()) {
            return E_FAIL;
        }
        *info = new RtmpPushInfo{"stream-1", 7, {}, pushUrl.c_str()};
        return S_OK;
    }
    // The stream id and the CDN number go into the log entry: "StartLive stream-1 7" shows that
    // the session passed on what GetRtmpList gave it.
    HRESULT StartLive(const char *streamId, uint16_t cdnId, int32_t) override
    {
        return Log("StartLive " + std::string(streamId) + " " + std::to_string(cdnId));
    }
    HRESULT CloseLive() override { return Log("CloseLive"); }
    // The room, category and dialect calls fail without a log entry, so the expected lists say
    // nothing about them.
    HRESULT GetRoomInfo(RoomInfo **) override { return E_FAIL; }
    HRESULT ModifyRoomTitle(const char *) override { return E_FAIL; }
    HRESULT GetCategories(CategoryList **) override { return E_FAIL; }
    HRESULT GetChildCategories(const char *, ChildCategoryList **) override { return E_FAIL; }
    HRESULT ModifyCategory(const char *, uint64_t) override { return E_FAIL; }
    HRESULT GetDialects(DialectList **) override { return E_FAIL; }
    HRESULT ModifyDialect(const char *) override { return E_FAIL; }

private:
    HRESULT Log(std::string call)
    {
        const std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
        return S_OK;
    }

    mutable std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    std::vector<std::string> calls;
};

// Outputs that log what they are asked; what they report, the test emits.
// One session with its fakes, and what it showed.
struct Rig {
    // The settings are read through the callback at each request, so a case can change signedIn
    // midway. The clock moves on by one per reading, from 1001, so a start time taken from it
    // differs from the 0 that means not streaming.
    explicit Rig(bool automaticRecording)
        : outputs(new FakeOutputs),
          live(&platform, outputs,
               LiveSession::Surroundings{
                   [this, automaticRecording] {
                       return LiveSession::Settings{signedIn, automaticRecording, folder.path().toStdString()};
                   },
                   [this] { return ++now; }})
    {
        QObject::connect(&live, &LiveSession::Message, [this](const QString &text) { messages.push_back(text); });
        QObject::connect(&live, &LiveSession::StateChanged, [this](State state) { states.push_back(state); });
    }

    // qWaitFor runs the event loop while it polls, which lets results from the session's other
    // thread be delivered. It returns at once if the state already holds.
    bool WaitForState(State state) const
    {
        return QTest::qWaitFor([&] { return live.CurrentState() == state; }, 5000);
    }
    bool WaitForPlatformCalls(size_t count) const
    {
        return QTest::qWaitFor([&] { return platform.Calls().size() >= count; }, 5000);
    }
    // Goes live: the platform answers, the output starts and reports that the server receives.
    void GoLive()
    {
        live.StartBroadcast();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !outputs->calls.empty(); }, 5000));
        emit outputs->StreamingStarted();
        ASSERT_EQ(live.CurrentState(), State::Live);
    }

    QTemporaryDir folder;
    bool signedIn = true;
    uint64_t now = 1000;
    FakePlatform platform;
    FakeOutputs *outputs; // the session's
    // Declared after platform and outputs: members are initialised in this order, and the session
    // is destroyed before the platform it points to.
    LiveSession live;
    std::vector<QString> messages;
    std::vector<State> states;
};

// Repeats the default pushUrl of FakePlatform; the two have to change together.
const std::string Push = "push rtmp://127.0.0.1:1935/live/stream-1";
// A start begins with CloseLive, before the push address is asked for, so a case that goes live
// and ends holds CloseLive twice.
const std::vector<std::string> GoLiveCalls = {"CloseLive", "GetRtmpList", "StartLive stream-1 7"};

// Takes the first list by value, leaving the shared constant intact: GoLiveCalls with
// {"CloseLive"} gives four entries, the last being CloseLive.
std::vector<std::string> Then(std::vector<std::string> calls, const std::vector<std::string> &more)
{
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

} // namespace

TEST(LiveSession, StateMachine)
{
    struct Case {
        const char *what;
        bool automaticRecording;
        std::function<void(Rig &)> drive; // ends when the session has settled
        std::vector<std::string> platformCalls;
        std::vector<std::string> outputCalls;
        State state;
        std::vector<QString> messages;
    };
    const Case cases[] = {
        {"go live", false, [](Rig &rig) { rig.GoLive(); }, GoLiveCalls, {Push, "start streaming"}, State::Live, {}},
        {"go live and end, with the automatic recording",
         true,
         [](Rig &rig) {
             ASSERT_NO_FATAL_FAILURE(rig.GoLive());
             EXPECT_TRUE(rig.live.RecordingStartedByBroadcast());
             EXPECT_GT(rig.live.StreamingStartTime(), 0u);
             // The start time is back at 0 as soon as StopBroadcast returns, before the session is
             // off air. The expected output log also fixes the order: the recording stops before
             // the stream.
             rig.live.StopBroadcast();
             EXPECT_EQ(rig.live.StreamingStartTime(), 0u);
             ASSERT_TRUE(rig.WaitForState(State::OffAir));
         },
         Then(GoLiveCalls, {"CloseLive"}),
         {Push, "start streaming", "start recording", "stop recording", "stop streaming"},
         State::OffAir,
         {}},
        {"no push address",
         false,
         [](Rig &rig) {
             rig.platform.pushUrl.clear();
             rig.live.StartBroadcast();
             ASSERT_TRUE(rig.WaitForState(State::OffAir));
         },
         {"CloseLive", "GetRtmpList"},
         {},
         State::OffAir,
         {"开播失败：无法获取推流地址"}},
        {"a push address without a key",
         false,
         [](Rig &rig) {
             // The platform call succeeds here, but the address has no slash to divide server from
             // key. The session gives up before StartLive and before any output call.
             rig.platform.pushUrl = "no-slash";
             rig.live.StartBroadcast();
             ASSERT_TRUE(rig.WaitForState(State::OffAir));
         },
         {"CloseLive", "GetRtmpList"},
         {},
         State::OffAir,
         {"开播失败：平台返回的推流地址无效"}},
        {"the output refuses to start",
         true,
         [](Rig &rig) {
             // Automatic recording is on, yet no "start recording" is expected: a stream that did
             // not start brings no recording with it.
             rig.outputs->refusal = "找不到编码器";
             rig.live.StartBroadcast();
             ASSERT_TRUE(rig.WaitForState(State::OffAir));
             EXPECT_EQ(rig.live.StreamingStartTime(), 0u);
         },
         GoLiveCalls,
         {Push, "start streaming"},
         State::OffAir,
         {"开播失败：找不到编码器"}},
        {"the platform answers after 关闭直播: nothing starts",
         false,
         [](Rig &rig) {
             rig.platform.HoldRtmpList();
             rig.live.StartBroadcast();
             // Two calls mean CloseLive is done and GetRtmpList is waiting, so the stop falls
             // between the question and its answer. StartLive is still expected after the late
             // answer, which is why a second CloseLive must follow; the output is given no
             // address.
             ASSERT_TRUE(rig.WaitForPlatformCalls(2));
             rig.live.StopBroadcast();
             EXPECT_EQ(rig.live.CurrentState(), State::Stopping);
             rig.platform.AnswerRtmpList();
             // The room is closed after the late answer came: the answer has been dealt with.
             ASSERT_TRUE(rig.WaitForState(State::OffAir));
         },
         Then(GoLiveCalls, {"CloseLive"}),
         {"stop streaming"},
         State::OffAir,
         {}},
        {"stopped while connecting: the attempt's end is no interruption",
         false,
         [](Rig &rig) {
             rig.live.StartBroadcast();
             // The two calls are the push address and "start streaming". StreamingStarted is not
             // emitted, which keeps the session in Connecting.
             ASSERT_TRUE(QTest::qWaitFor([&] { return rig.outputs->calls.size() == 2; }, 5000));
             EXPECT_EQ(rig.live.CurrentState(), State::Connecting);
             rig.live.StopBroadcast();
             emit rig.outputs->StreamingFailed("连接超时"); // the stopped attempt reports its end
             ASSERT_TRUE(rig.WaitForState(State::OffAir));
         },
         Then(GoLiveCalls, {"CloseLive"}),
         {Push, "start streaming", "stop streaming"},
         State::OffAir,
         {}},
        {"the connection drops and comes back",
         false,
         [](Rig &rig) {
             ASSERT_NO_FATAL_FAILURE(rig.GoLive());
             // A dropped connection still counts as on air: no platform call is added, and the
             // output is not asked to start again.
             emit rig.outputs->StreamingReconnecting(1);
             EXPECT_EQ(rig.live.CurrentState(), State::Reconnecting);
             EXPECT_TRUE(rig.live.OnAir());
             emit rig.outputs->StreamingReconnected();
             EXPECT_EQ(rig.states,
                       (std::vector<State>{State::Connecting, State::Live, State::Reconnecting, State::Live}));
         },
         GoLiveCalls,
         {Push, "start streaming"},
         State::Live,
         {}},
        {"the broadcast ends by itself: its recording goes on",
         true,
         [](Rig &rig) {
             ASSERT_NO_FATAL_FAILURE(rig.GoLive());
             // Unlike a stop by the user, this leaves "stop streaming" and "stop recording" out of
             // the log. The recording is no longer counted as the broadcast's own, while the room
             // is still closed.
             emit rig.outputs->StreamingFailed("服务器断开了连接");
             ASSERT_TRUE(rig.WaitForState(State::OffAir));
             EXPECT_TRUE(rig.live.Recording());
             EXPECT_FALSE(rig.live.RecordingStartedByBroadcast());
         },
         Then(GoLiveCalls, {"CloseLive"}),
         {Push, "start streaming", "start recording"},
         State::OffAir,
         {"直播已中断：服务器断开了连接"}},
        {"sign-out while live: the room is closed, then the session signed out",
         false,
         [](Rig &rig) {
             ASSERT_NO_FATAL_FAILURE(rig.GoLive());
             rig.live.SignOut();
             rig.signedIn = false; // the window forgets the token meanwhile
             // Five calls are the three of going live, then CloseLive and Logout. Waiting for the
             // state alone would not show that Logout had been reached.
             ASSERT_TRUE(rig.WaitForPlatformCalls(5));
             ASSERT_TRUE(rig.WaitForState(State::OffAir));
         },
         Then(GoLiveCalls, {"CloseLive", "Logout"}),
         {Push, "start streaming", "stop streaming"},
         State::OffAir,
         {}},
        {"signed out: nothing starts",
         false,
         [](Rig &rig) {
             rig.signedIn = false;
             rig.live.StartBroadcast();
             // No wait is needed: the refusal comes within StartBroadcast, without a passage
             // through Connecting.
             EXPECT_TRUE(rig.states.empty());
         },
         {},
         {},
         State::OffAir,
         {}},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.what);
        // A new Rig for each case, so logs, states and the clock start afresh.
        Rig rig(entry.automaticRecording);
        entry.drive(rig);
        // Compared before Finish below, which may add calls of its own when a case ends live or
        // recording.
        EXPECT_EQ(rig.platform.Calls(), entry.platformCalls);
        EXPECT_EQ(rig.outputs->calls, entry.outputCalls);
        EXPECT_EQ(rig.live.CurrentState(), entry.state);
        EXPECT_EQ(rig.messages, entry.messages);
        // The exit's orderly end settles whatever is left.
        EXPECT_TRUE(rig.live.Finish(2000, 2000));
    }
}

int main(int argc, char **argv)
{
    // Has to exist before the tests run, since their waits depend on Qt's event delivery.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
