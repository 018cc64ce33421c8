#include "support/TestHttpServer.h"
#include "uai/BlockStore.h"
#include "uai/UserAgent.h"
#include "uai/VeskUaiSession.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace uai;

namespace {

// The empty fangyan makes the dialect a null pointer in the resulting RoomInfo.
constexpr const char *RoomReply =
    R"({"room_info":{"room_id":"12345","url":"/room/12345","room_name":"标题","nickname":"主播","child_name":"颜值",)"
    R"("game_name":"娱乐","fangyan":"","room_hotv":"88","fans":"1200","cate_id":"3","child_id":"12"}})";

// One server plays all four hosts; each host is the origin with a path prefix of its own, so the
// recorded path tells which host a request went to.
class SessionTest : public ::testing::Test {
protected:
    // The host prefix comes before the endpoint's own path, so the api host gives paths such as
    // "/api/api/v1/room/". The limits are short, which lets the timeout test finish before its
    // slow responder does.
    SessionTest()
        : session(new VeskUaiSession(Hosts{server.Origin("/api"), server.Origin("/site"), server.Origin("/dev-api"),
                                           server.Origin("/dev-site")},
                                     TransportLimits{1000, 1500}))
    {
    }
    // Runs before the members are destroyed, so the server is still up while the session goes
    // away.
    ~SessionTest() override { session->Release(); }

    // Logs in with room id 12345 and then empties the log, so a test that calls it counts only its
    // own requests from index 0.
    void LogIn(const char *token = "tok-1")
    {
        server.Reply("/api/api/v1/account/info", R"({"uid":7,"roomId":12345})");
        ASSERT_EQ(session->LoginByToken(token), S_OK);
        server.Clear();
    }

    TestHttpServer server;
    VeskUaiSession *session;
};

} // namespace

TEST_F(SessionTest, DevelopmentFlagChoosesTheHosts)
{
    // Nobody has logged in, so the room id is empty and the path ends in a slash. The same replies
    // are registered under both environments' prefixes, which leaves the recorded paths to show
    // the choice.
    server.Reply("/api/api/v1/room/", RoomReply);
    server.Reply("/dev-api/api/v1/room/", RoomReply);
    server.Reply("/site/api/v1/get_rtmplist", R"({"error":0,"data":{"fms_val":"k","list":{"1":"rtmp://x/live/k"}}})");
    server.Reply("/dev-site/api/v1/get_rtmplist",
                 R"({"error":0,"data":{"fms_val":"k","list":{"1":"rtmp://x/live/k"}}})");

    RoomInfo *room = nullptr;
    RtmpPushInfo *push = nullptr;
    EXPECT_FALSE(session->IsDevelopmentEnvironment());
    ASSERT_EQ(session->GetRoomInfo(&room), S_OK);
    // The reply holds only a relative address; the site host of the current environment is put in
    // front of it.
    EXPECT_EQ(std::string(room->roomUrl), server.Origin("/site") + "/room/12345");
    session->FreeMemory(room);
    ASSERT_EQ(session->GetRtmpList(0, &push), S_OK);
    session->FreeMemory(push);

    // The flag takes effect with the next request; the session needs neither a new login nor to be
    // created again.
    session->EnableDevelopmentEnvironment();
    EXPECT_TRUE(session->IsDevelopmentEnvironment());
    ASSERT_EQ(session->GetRoomInfo(&room), S_OK);
    EXPECT_EQ(std::string(room->roomUrl), server.Origin("/dev-site") + "/room/12345");
    session->FreeMemory(room);
    ASSERT_EQ(session->GetRtmpList(0, &push), S_OK);
    session->FreeMemory(push);
    session->DisableDevelopmentEnvironment();
    EXPECT_FALSE(session->IsDevelopmentEnvironment());

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].path, "/api/api/v1/room/") << "before any login the room id is empty";
    EXPECT_EQ(requests[1].path, "/site/api/v1/get_rtmplist");
    EXPECT_EQ(requests[2].path, "/dev-api/api/v1/room/");
    EXPECT_EQ(requests[3].path, "/dev-site/api/v1/get_rtmplist");
}

TEST_F(SessionTest, LoginKeepsTokenAndRoomIdAndAFailedLoginChangesNothing)
{
    server.Reply("/api/api/v1/account/info", R"({"uid":7,"roomId":12345})");
    ASSERT_EQ(session->LoginByToken("tok-1"), S_OK);
    // Without a uid the login fails, so neither "tok-2" nor room 999 may replace what the first
    // login stored.
    server.Reply("/api/api/v1/account/info", R"({"roomId":999})");
    EXPECT_EQ(session->LoginByToken("tok-2"), E_FAIL);
    EXPECT_EQ(session->LoginByToken(nullptr), E_INVALIDARG);

    char *token = nullptr;
    ASSERT_EQ(session->GetToken(&token), S_OK);
    EXPECT_STREQ(token, "tok-1");
    EXPECT_EQ(StoredBlockCount(), 0u) << "a token copy owns no stored texts";
    EXPECT_NE(session->FreeMemory(token), 0);

    // Only the path with the first login's room id is registered, so this call succeeds only if
    // that id was kept.
    server.Reply("/api/api/v1/room/12345", RoomReply);
    RoomInfo *room = nullptr;
    ASSERT_EQ(session->GetRoomInfo(&room), S_OK);
    EXPECT_EQ(room->dialect, nullptr);
    EXPECT_EQ(StoredBlockCount(), 1u);
    session->FreeMemory(room);
    EXPECT_EQ(StoredBlockCount(), 0u) << "all nine copies leave with the block";

    const auto requests = server.Requests();
    // Two logins and one room query: the login with a null token was turned down before anything
    // was sent.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Header("token"), "tok-1");
    // The token on trial goes out with its own request, although the session never keeps it.
    EXPECT_EQ(requests[1].Header("token"), "tok-2");
    EXPECT_EQ(requests[2].target, "/api/api/v1/room/12345");
    for (const auto &request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.Header("User-Agent"), UserAgent());
        EXPECT_FALSE(request.HasHeader("Content-Type"));
    }
    // Room information is asked for without a token even while logged in.
    EXPECT_FALSE(requests[2].HasHeader("token"));
}

TEST_F(SessionTest, AuthenticatedJsonRequestsCarryExactBodies)
{
    LogIn();
    // The same accepting reply serves all four endpoints, as this test is about what is sent.
    for (const char *path : {"/api/api/v1/room/start_live", "/api/api/v1/room/close_live",
                             "/api/api/v1/room/modify_cate", "/api/api/v1/room/modify_fangyan"}) {
        server.Reply(path, R"({"code":0})");
    }
    EXPECT_EQ(session->StartLive("stream-1", 3, 0), S_OK);
    EXPECT_EQ(session->CloseLive(), S_OK);
    EXPECT_EQ(session->ModifyCategory("3", 12), S_OK);
    EXPECT_EQ(session->ModifyDialect("粤语"), S_OK);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    const char *bodies[] = {R"({"cdn_id":3,"pay_switch_status":0,"stream_id":"stream-1","style":1})", "{}",
                            R"({"cate_id":"3","child_id":12,"room_id":"12345"})",
                            R"({"fangyan":"粤语","room_id":"12345"})"};
    // Each call waits for its answer before the next begins, so the log's order is that of the
    // calls and index i fits both lists.
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].body, bodies[i]);
        EXPECT_EQ(requests[i].Header("token"), "tok-1");
        EXPECT_EQ(requests[i].Header("Content-Type"), "application/json");
        // Expect would have the client hold back the body until an interim answer came.
        EXPECT_FALSE(requests[i].HasHeader("Expect"));
    }
}

TEST_F(SessionTest, TitleTravelsAsOneFormPartInUtf8)
{
    LogIn();
    server.Reply("/api/api/v1/room/modify_room_title", R"({"code":0})");
    // The ampersand and the Chinese text must arrive unescaped, as a multipart body needs no
    // percent encoding.
    EXPECT_EQ(session->ModifyRoomTitle("今晚一起打游戏 & more"), S_OK);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("token"), "tok-1");
    // The boundary is chosen by the client, so only the text before it is compared.
    EXPECT_EQ(requests[0].Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    ASSERT_EQ(requests[0].form.size(), 1u);
    const auto &part = requests[0].form.begin()->second;
    EXPECT_EQ(requests[0].form.begin()->first, "title");
    EXPECT_EQ(part.content, "今晚一起打游戏 & more");
    // With no file name and no type of its own, the part is a plain form field, not an upload.
    EXPECT_EQ(part.filename, "");
    EXPECT_EQ(part.content_type, "");
}

TEST_F(SessionTest, StatusIsIgnoredAndOnlyTheBodyDecides)
{
    LogIn();
    // A 500 with an accepting body succeeds, while a 200 with a page or with nothing fails,
    // because neither is readable JSON.
    server.Reply("/api/api/v1/room/close_live", R"({"code":0})", 500);
    EXPECT_EQ(session->CloseLive(), S_OK);
    server.Reply("/api/api/v1/room/close_live", "<html><body>OK</body></html>", 200);
    EXPECT_EQ(session->CloseLive(), E_FAIL);
    server.Reply("/api/api/v1/room/close_live", "", 200);
    EXPECT_EQ(session->CloseLive(), E_FAIL);
}

TEST_F(SessionTest, TransportFailuresAndTimeoutsAreFailures)
{
    LogIn();
    server.On("/api/api/v1/room/cate", [](const httplib::Request &, httplib::Response &response) {
        // The answer takes longer than the session's limits allow. Returning in under 2400 ms
        // therefore proves that the client gave up and did not wait for the reply.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        response.set_content("[]", "application/json");
    });
    // The marker must be replaced by null, so a caller never holds a stale pointer after a failed
    // call.
    CategoryList *categories = reinterpret_cast<CategoryList *>(1);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(session->GetCategories(&categories), E_TIMEOUT_ELAPSED) << "a timeout says so";
    EXPECT_EQ(categories, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2400)) << "the limit ends it";

    // No server is expected on this port, so the connection is refused; that gives the general
    // failure code, not the timeout one.
    VeskUaiSession *unreachable = new VeskUaiSession(Hosts{"http://127.0.0.1:1", "http://127.0.0.1:1", "", ""});
    EXPECT_EQ(unreachable->CloseLive(), E_FAIL);
    unreachable->Release();
}

// A refusal's words are kept for the thread that asked, and only until its next request.
TEST_F(SessionTest, ARefusalsWordsAreKeptForTheThreadThatAsked)
{
    LogIn();
    IVeskUaiRefusal *refusal = nullptr;
    ASSERT_EQ(session->QueryInterface(IID_IVeskUaiRefusal, reinterpret_cast<void **>(&refusal)), S_OK);
    // Fetches the text as the calling thread sees it and frees the copy. "?" would show a null
    // pointer, which differs from the empty text meaning no refusal.
    const auto lastRefusal = [&] {
        char *message = nullptr;
        EXPECT_EQ(refusal->GetLastRefusal(&message), S_OK);
        std::string text = message != nullptr ? message : "?";
        session->FreeMemory(message);
        return text;
    };
    server.Reply("/api/api/v1/room/modify_room_title", R"({"code":1,"msg":"标题包含敏感词"})");
    EXPECT_EQ(session->ModifyRoomTitle("不该说的"), E_FAIL);
    EXPECT_EQ(lastRefusal(), "标题包含敏感词");
    std::string elsewhere = "?";
    // The thread is joined within the same statement, so elsewhere is written before it is read.
    std::thread([&] { elsewhere = lastRefusal(); }).join();
    EXPECT_EQ(elsewhere, "") << "another thread asked nothing";

    // A request that succeeds clears the earlier words too, not only one that is refused again.
    server.Reply("/api/api/v1/room/modify_room_title", R"({"code":0})");
    EXPECT_EQ(session->ModifyRoomTitle("好标题"), S_OK);
    EXPECT_EQ(lastRefusal(), "");
    EXPECT_EQ(refusal->GetLastRefusal(nullptr), E_POINTER);
    // QueryInterface added a reference, which has to be returned apart from the fixture's own.
    refusal->Release();
}

TEST_F(SessionTest, LogoutForgetsTheLoginWhateverTheAnswer)
{
    // With no token stored there is nothing to end, so the call succeeds at once.
    EXPECT_EQ(session->Logout(), S_OK);
    EXPECT_TRUE(server.Requests().empty()) << "nobody logged in: no request";

    LogIn("tok-9");
    server.Reply("/api/api/v1/account/logout", R"({"status":true})");
    EXPECT_EQ(session->Logout(), S_OK);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "{}");
    EXPECT_EQ(requests[0].Header("token"), "tok-9");

    // Logs in again because the first logout removed the token; without one, no request would be
    // sent.
    LogIn("tok-10");
    server.On("/api/api/v1/account/logout", [](const httplib::Request &, httplib::Response &response) {
        response.status = 200;
        response.set_content(R"({"status":false})", "application/json");
    });
    // The refusal is reported to the caller, yet the token and the room id are gone all the same,
    // as the checks below show.
    EXPECT_EQ(session->Logout(), E_FAIL);
    char *token = nullptr;
    ASSERT_EQ(session->GetToken(&token), S_OK);
    EXPECT_STREQ(token, "");
    session->FreeMemory(token);

    // The failing reply does not matter here; the recorded path, ending in a slash, shows that the
    // room id is empty again.
    server.Reply("/api/api/v1/room/", R"({"code":404})");
    RoomInfo *room = nullptr;
    EXPECT_EQ(session->GetRoomInfo(&room), E_FAIL);
    EXPECT_EQ(server.Requests().back().path, "/api/api/v1/room/") << "the room id went with the token";
}

TEST_F(SessionTest, ValuesFromRepliesCannotChangeThePathRequested)
{
    server.Reply("/api/api/v1/account/info", R"({"uid":7,"roomId":12345})");
    ASSERT_EQ(session->LoginByToken("t"), S_OK);
    server.Reply("/api/api/v1/room/cate/child", R"([{"id":1,"name":"x"}])");
    ChildCategoryList *children = nullptr;
    // The value tries to add a parameter and to climb out of the path. The responder for the plain
    // path still answers, so the path was not altered.
    ASSERT_EQ(session->GetChildCategories("1&x=/../2", &children), S_OK);
    session->FreeMemory(children);
    // The target is the undecoded request line, which is why the escapes can be compared: & is
    // %26, = is %3D and / is %2F.
    EXPECT_EQ(server.Requests().back().target, "/api/api/v1/room/cate/child?tag_id=1%26x%3D%2F..%2F2");
}

TEST_F(SessionTest, NullOutParametersAndFailedListsLeaveNothingBehind)
{
    // Null output pointers are rejected before any network traffic, which the empty log confirms
    // below.
    EXPECT_EQ(session->GetToken(nullptr), E_INVALIDARG);
    EXPECT_EQ(session->GetRtmpList(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(session->GetRoomInfo(nullptr), E_INVALIDARG);
    EXPECT_EQ(session->GetCategories(nullptr), E_INVALIDARG);
    EXPECT_EQ(session->GetChildCategories("1", nullptr), E_INVALIDARG);
    EXPECT_EQ(session->GetDialects(nullptr), E_INVALIDARG);
    EXPECT_TRUE(server.Requests().empty());

    // Two good entries come before the empty one, so the read fails part-way and must keep nothing
    // of what it had taken.
    server.Reply("/api/api/v1/room/fangyan_list", R"(["普通话","粤语",""])");
    DialectList *dialects = reinterpret_cast<DialectList *>(1);
    EXPECT_EQ(session->GetDialects(&dialects), E_FAIL);
    EXPECT_EQ(dialects, nullptr);
    EXPECT_EQ(StoredBlockCount(), 0u);
}

// The end of the program waits on no network: cancelling all requests ends one that the platform
// never answers at once, and every later one fails without being sent.
TEST(SessionCancelTest, CancellingAllRequestsEndsAHangingOneAtOnce)
{
    // This socket listens but never accepts: a client can connect and send, then waits for a reply
    // that does not come.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero, so the system picks a free one, and getsockname reads it back for
    // the origin below.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0); // connections complete in the backlog; nothing ever answers
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    const std::string origin = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    VeskUaiSession *session = new VeskUaiSession(Hosts{origin, origin, origin, origin}); // 15 s timeout
    IVeskUaiLoginControl *control = nullptr;
    ASSERT_EQ(session->QueryInterface(IID_IVeskUaiLoginControl, reinterpret_cast<void **>(&control)), S_OK);
    HRESULT result = S_OK;
    // The request blocks, so it needs a thread of its own; result is read only after join().
    std::thread request([&] { result = session->LoginByToken("token"); });
    // The request is on its way: its connection waits in the listener's backlog.
    pollfd pending{listener, POLLIN, 0};
    // A listening socket becomes readable when a connection is waiting. Cancelling only after that
    // makes sure it meets a request under way and not one that has yet to begin.
    ASSERT_EQ(poll(&pending, 1, 10000), 1);
    auto asked = std::chrono::steady_clock::now();
    control->CancelAllRequests();
    request.join();
    EXPECT_TRUE(FAILED(result));
    // Far less than the session's timeout, so the cancel and not the time limit ended the request.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(2500));

    asked = std::chrono::steady_clock::now();
    // Cancelling is lasting for the session: a later login fails too, and quickly, as it does not
    // wait on the silent listener.
    EXPECT_TRUE(FAILED(session->LoginByToken("token")));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    // Both pointers hold a counted reference to the same session, so both must be released.
    control->Release();
    session->Release();
    close(listener);
}

// A stored login is kept unless the platform itself refused it: the calling thread learns how its
// last request went on the way, apart from what the operation returns.
TEST_F(SessionTest, TheLastTransportOutcomeTellsAnUnreachablePlatformFromARefusal)
{
    IVeskUaiTransport *transport = nullptr;
    ASSERT_EQ(session->QueryInterface(IID_IVeskUaiTransport, reinterpret_cast<void **>(&transport)), S_OK);

    // A port that refuses connections: one just released by a listener of this test.
    const int closed = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(closed, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(closed, reinterpret_cast<sockaddr *>(&address), &length);
    const std::string refusing = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    close(closed);
    VeskUaiSession *unreachable = new VeskUaiSession(Hosts{refusing, refusing, refusing, refusing});
    EXPECT_EQ(unreachable->LoginByToken("tok-1"), E_FAIL);
    EXPECT_EQ(transport->GetLastTransportOutcome(), VeskUaiTransportUnreachable); // the thread's, any session's
    unreachable->Release();

    const struct {
        const char *body;
        int status;
        HRESULT result;
        int32_t outcome;
    } cases[] = {
        {R"({"uid":7,"roomId":12345})", 200, S_OK, VeskUaiTransportAnswered},
        {R"({"code":401,"msg":"token expired"})", 200, E_FAIL, VeskUaiTransportAnswered},
        {R"({"code":401})", 401, E_FAIL, VeskUaiTransportAnswered},
        {"<html>Bad Gateway</html>", 502, E_FAIL, VeskUaiTransportServerError},
        // A platform that is down says nothing of the token, whatever its error page holds.
        {R"({"uid":7,"roomId":12345})", 503, E_FAIL, VeskUaiTransportServerError},
    };
    for (const auto &row : cases) {
        server.Reply("/api/api/v1/account/info", row.body, row.status);
        EXPECT_EQ(session->LoginByToken("tok-1"), row.result) << row.status << " " << row.body;
        EXPECT_EQ(transport->GetLastTransportOutcome(), row.outcome) << row.status << " " << row.body;
    }

    // No answer within the request's limit (1.5 s here).
    server.On("/api/api/v1/account/info", [](const httplib::Request &, httplib::Response &response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        response.set_content("{}", "application/json");
    });
    EXPECT_EQ(session->LoginByToken("tok-1"), E_FAIL);
    EXPECT_EQ(transport->GetLastTransportOutcome(), VeskUaiTransportTimedOut);

    // Each thread has its own: one that has asked nothing has none.
    int32_t otherThread = -1;
    std::thread([&] { otherThread = transport->GetLastTransportOutcome(); }).join();
    EXPECT_EQ(otherThread, VeskUaiTransportNone);
    transport->Release();
}

// A reply larger than any of the platform's, or one that never ends, is cut off at the limit as a
// transport error: no reply can take the program's memory or hold a request for its whole time.
TEST_F(SessionTest, ARepliesSizeIsBounded)
{
    LogIn();
    IVeskUaiTransport *transport = nullptr;
    ASSERT_EQ(session->QueryInterface(IID_IVeskUaiTransport, reinterpret_cast<void **>(&transport)), S_OK);
    std::string large(MaxReplyBytes + 1, ' ');
    large.replace(0, std::strlen(RoomReply), RoomReply);
    server.Reply("/api/api/v1/room/12345", large);
    RoomInfo *room = nullptr;
    EXPECT_EQ(session->GetRoomInfo(&room), E_FAIL);
    EXPECT_EQ(room, nullptr);
    EXPECT_EQ(transport->GetLastTransportOutcome(), VeskUaiTransportUnreachable);

    // One that keeps sending, at once and for ever: cut off, not timed out.
    server.On("/api/api/v1/room/12345", [](const httplib::Request &, httplib::Response &response) {
        response.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink &sink) {
            static const std::string chunk(size_t{64} * 1024, '[');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    EXPECT_EQ(session->GetRoomInfo(&room), E_FAIL);
    EXPECT_EQ(transport->GetLastTransportOutcome(), VeskUaiTransportUnreachable);

    // A reply just within the limit is read.
    large.resize(MaxReplyBytes);
    server.Reply("/api/api/v1/room/12345", large);
    ASSERT_EQ(session->GetRoomInfo(&room), S_OK);
    session->FreeMemory(room);
    transport->Release();
}
