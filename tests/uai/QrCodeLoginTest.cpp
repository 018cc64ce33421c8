#include "support/TestHttpServer.h"
#include "uai/VeskUaiSession.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <gtest/gtest.h>
#include <thread>

using namespace uai;

namespace {

constexpr int PollIntervalMs = 100;

struct CallbackLog {
    std::vector<std::string> urls;
    // With 1 the login goes on to poll; with 0 it ends in E_ABORT.
    int32_t answer = 1;
};

// The context is the CallbackLog given to LoginByQrCode and must outlive that call. The url is
// copied, so the log does not depend on how long the pointer stays valid.
int32_t Record(const char *url, void *context)
{
    auto *log = static_cast<CallbackLog *>(context);
    log->urls.emplace_back(url);
    return log->answer;
}

// The platform's side of a QR-code login: generate hands out numbered codes, check answers the
// next scripted status.
class QrCodeLoginTest : public ::testing::Test {
protected:
    // The session's hosts need the server's port, so server has to be declared before session. The
    // two empty hosts are the development ones, which these tests do not use.
    QrCodeLoginTest()
        : session(
              new VeskUaiSession(Hosts{server.Origin(), server.Origin(), "", ""}, TransportLimits{}, PollIntervalMs))
    {
        server.On("/api/v2/account/qr_code/generate", [this](const httplib::Request &, httplib::Response &response) {
            const std::string n = std::to_string(++generated);
            response.set_content(R"({"url":"https://scan/)" + n + R"(","qr_code":"code)" + n + R"("})",
                                 "application/json");
        });
        server.On("/api/v2/account/qr_code/check", [this](const httplib::Request &, httplib::Response &response) {
            std::lock_guard lock(mutex);
            // When the script has run out, check answers status 2, which keeps the login polling.
            // A script must therefore end in a final status unless the test cancels the login.
            std::string reply = R"({"status":2})";
            if (!statuses.empty()) {
                reply = statuses.front();
                statuses.pop_front();
            }
            response.set_content(reply, "application/json");
        });
        server.Reply("/api/v1/account/info", R"({"uid":7,"roomId":555})");
    }
    ~QrCodeLoginTest() override { session->Release(); }

    void Script(std::initializer_list<const char *> replies)
    {
        std::lock_guard lock(mutex);
        // Assigning drops whatever an earlier script left unread.
        statuses.assign(replies.begin(), replies.end());
    }

    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const auto &request : server.Requests()) {
            targets.push_back(request.target);
        }
        return targets;
    }

    TestHttpServer server;
    VeskUaiSession *session;
    std::atomic<int> generated{0};
    std::mutex mutex;
    std::deque<std::string> statuses;
};

} // namespace

TEST_F(QrCodeLoginTest, PollsUntilConfirmedThenLogsInWithTheNewToken)
{
    // Statuses 0, 1 and 2 keep the login waiting; 3 ends it.
    Script({R"({"status":0})", R"({"status":1})", R"({"status":2})", R"({"status":3,"token":"fresh"})"});
    CallbackLog log;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(session->LoginByQrCode(Record, &log), S_OK);
    // Three pauses of 100 ms give a lower bound of 300 ms. No upper bound is set, as a busy
    // machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3 * PollIntervalMs))
        << "three pauses between four polls";
    EXPECT_EQ(log.urls, std::vector<std::string>{"https://scan/1"});
    const std::vector<std::string> expected = {"/api/v2/account/qr_code/generate",
                                               "/api/v2/account/qr_code/check?qr_code=code1",
                                               "/api/v2/account/qr_code/check?qr_code=code1",
                                               "/api/v2/account/qr_code/check?qr_code=code1",
                                               "/api/v2/account/qr_code/check?qr_code=code1",
                                               "/api/v1/account/info"};
    EXPECT_EQ(Targets(), expected);
    // The last request is the account query, which must carry the token just received. Request 1
    // is the first check, sent while nobody is logged in.
    EXPECT_EQ(server.Requests().back().Header("token"), "fresh");
    EXPECT_FALSE(server.Requests()[1].HasHeader("token"));

    char *token = nullptr;
    ASSERT_EQ(session->GetToken(&token), S_OK);
    EXPECT_STREQ(token, "fresh");
    session->FreeMemory(token);
}

TEST_F(QrCodeLoginTest, StatusSequences)
{
    // The callbacks field counts the codes shown to the user, checks the polls sent.
    struct Case {
        const char *name;
        std::initializer_list<const char *> replies;
        HRESULT result;
        size_t callbacks;
        size_t checks;
    };
    // In the first case status 5 makes the login fetch a second code and call back again, so there
    // are two callbacks and two checks. The number 259 is 256 + 3 and reads as 3, while 3.0 and
    // "3" are not taken as 3 and cost one more poll each.
    const Case cases[] = {
        {"expired code is replaced at once", {R"({"status":5})", R"({"status":3,"token":"t"})"}, S_OK, 2, 2},
        {"status 4 fails", {R"({"status":4})"}, E_FAIL, 1, 1},
        {"status 6 fails", {R"({"status":6})"}, E_FAIL, 1, 1},
        {"259 counts as 3", {R"({"status":259,"token":"t"})"}, S_OK, 1, 1},
        {"3.0 and \"3\" keep polling",
         {R"({"status":3.0})", R"({"status":"3"})", R"({"status":3,"token":"t"})"},
         S_OK,
         1,
         3},
        {"unreadable reply fails", {"<html>"}, E_FAIL, 1, 1},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        // One session and one server serve all the cases, so the log, the code counter and the
        // script start afresh in each.
        server.Clear();
        generated = 0;
        Script(entry.replies);
        CallbackLog log;
        EXPECT_EQ(session->LoginByQrCode(Record, &log), entry.result);
        EXPECT_EQ(log.urls.size(), entry.callbacks);
        size_t checks = 0;
        for (const auto &target : Targets()) {
            // rfind with position 0 matches only at the start of the target, and the comparison
            // adds 1 or 0.
            checks += target.rfind("/api/v2/account/qr_code/check", 0) == 0;
        }
        EXPECT_EQ(checks, entry.checks);
    }
    EXPECT_EQ(Targets()[0], "/api/v2/account/qr_code/generate");
}

TEST_F(QrCodeLoginTest, ACallbackThatGivesUpStopsBeforePolling)
{
    CallbackLog log;
    log.answer = 0;
    EXPECT_EQ(session->LoginByQrCode(Record, &log), E_ABORT);
    // The code was fetched before the callback refused it, so that one request is expected and no
    // check.
    EXPECT_EQ(Targets(), std::vector<std::string>{"/api/v2/account/qr_code/generate"});
    EXPECT_EQ(session->LoginByQrCode(nullptr, nullptr), E_INVALIDARG);
}

TEST_F(QrCodeLoginTest, EmptyCodeIsPolledAsItCame)
{
    // Replaces the fixture's numbered codes by a reply with neither member. Both then read as
    // empty, and the login still calls back and polls with an empty code.
    server.Reply("/api/v2/account/qr_code/generate", "{}");
    Script({R"({"status":4})"});
    CallbackLog log;
    EXPECT_EQ(session->LoginByQrCode(Record, &log), E_FAIL);
    EXPECT_EQ(log.urls, std::vector<std::string>{""});
    EXPECT_EQ(Targets().back(), "/api/v2/account/qr_code/check?qr_code=");
}

TEST_F(QrCodeLoginTest, FailedFinalLoginFails)
{
    server.Reply("/api/v1/account/info", R"({"code":401})");
    Script({R"({"status":3,"token":"bad"})"});
    CallbackLog log;
    EXPECT_EQ(session->LoginByQrCode(Record, &log), E_FAIL);
}

// Cancelling ends the login as given up, whether it waits between polls or for a check's answer.
TEST_F(QrCodeLoginTest, CancellingEndsTheLoginEarlyAsGivenUp)
{
    for (const bool checkUnanswered : {false, true}) {
        SCOPED_TRACE(checkUnanswered ? "a check on its way" : "between polls");
        std::atomic<bool> hold{checkUnanswered};
        std::atomic<bool> holding{false};
        server.On("/api/v2/account/qr_code/check", [&](const httplib::Request &, httplib::Response &response) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (hold && std::chrono::steady_clock::now() < limit) {
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            response.set_content(R"({"status":2})", "application/json");
        });
        // A slow poll interval: only cancelling can end this login soon.
        VeskUaiSession *slow =
            new VeskUaiSession(Hosts{server.Origin(), server.Origin(), "", ""}, TransportLimits{}, 60000);
        IVeskUaiLoginControl *control = nullptr;
        ASSERT_EQ(slow->QueryInterface(IID_IVeskUaiLoginControl, reinterpret_cast<void **>(&control)), S_OK);
        server.Clear();
        CallbackLog log;
        HRESULT result = S_OK;
        std::thread worker([&] { result = slow->LoginByQrCode(Record, &log); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const auto reached = [&] {
            if (checkUnanswered) {
                return holding.load();
            }
            const auto requests = server.Requests();
            return std::any_of(requests.begin(), requests.end(), [](const auto &request) {
                return request.target.find("/qr_code/check") != std::string::npos;
            });
        };
        while (!reached() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(reached()) << "the login never asked the code's state";
        const auto cancelled = std::chrono::steady_clock::now();
        control->CancelQrCodeLogin();
        worker.join();
        hold = false;
        EXPECT_EQ(result, E_ABORT);
        EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
        EXPECT_EQ(control->Release(), 1u);
        slow->Release();
    }
}
