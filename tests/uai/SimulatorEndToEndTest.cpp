// A whole session as the program runs it: the shared library's factory, the development hosts,
// and the platform simulator as a separate process.
#include "support/ChildProcess.h"

#include "VeskUai/VeskUai.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

namespace {

std::string PortOf(const std::string &origin)
{
    return origin.substr(origin.rfind(':') + 1);
}

// The phone's part: open the code's page (scan), then press its button (confirm).
struct Phone {
    std::vector<std::string> urls;
    std::thread thread;

    // Called from within LoginByQrCode. The page requests run on a thread of their own, so the
    // callback returns without waiting for them. One Phone serves one code: assigning to the
    // thread while an earlier one is still joinable would end the program.
    static int32_t OnCode(const char *url, void *context)
    {
        auto *phone = static_cast<Phone *>(context);
        phone->urls.emplace_back(url);
        // The thread gets its own copy of the text, so it doesn't depend on the pointer once the
        // callback has returned.
        phone->thread = std::thread([url = std::string(url)] {
            std::smatch parts;
            ASSERT_TRUE(std::regex_match(url, parts, std::regex(R"((http://[^/]+)(/sim/scan)\?qr_code=(\w+))")));
            httplib::Client client(parts[1].str());
            const auto page = client.Get(parts[2].str() + "?qr_code=" + parts[3].str());
            ASSERT_TRUE(page);
            EXPECT_NE(page->body.find("确认登录"), std::string::npos);
            const auto confirmed =
                client.Post("/sim/confirm", "qr_code=" + parts[3].str(), "application/x-www-form-urlencoded");
            ASSERT_TRUE(confirmed);
            EXPECT_EQ(confirmed->status, 200);
        });
        return 1;
    }
};

} // namespace

TEST(SimulatorEndToEnd, QrLoginRoomCategoriesDialectsAndTitle)
{
    // The simulator listens on the ports named in the development hosts, which is where the
    // session looks for it.
    ChildProcess simulator(
        {SIMULATOR_PATH, "--api-port", PortOf(VESK_DEV_API_HOST), "--site-port", PortOf(VESK_DEV_SITE_HOST)});
    // rfind with position 0 is a "starts with" check: it gives 0 only if the line begins with
    // "api=".
    ASSERT_EQ(simulator.ReadLine().rfind("api=", 0), 0u) << "the simulator did not start";

    IVeskUaiSession *session = nullptr;
    ASSERT_EQ(VeskUaiCreateSession(&session), S_OK);
    session->EnableDevelopmentEnvironment();

    Phone phone;
    ASSERT_EQ(session->LoginByQrCode(Phone::OnCode, &phone), S_OK);
    // Joined before the addresses are read and before phone goes out of scope, as destroying a
    // joinable thread ends the program.
    phone.thread.join();
    ASSERT_EQ(phone.urls.size(), 1u);
    EXPECT_EQ(phone.urls[0].rfind(std::string(VESK_DEV_SITE_HOST) + "/sim/scan?qr_code=", 0), 0u);

    char *token = nullptr;
    ASSERT_EQ(session->GetToken(&token), S_OK);
    EXPECT_GT(std::strlen(token), 8u);
    session->FreeMemory(token);

    RoomInfo *room = nullptr;
    ASSERT_EQ(session->GetRoomInfo(&room), S_OK);
    EXPECT_STREQ(room->roomId, "12345");
    EXPECT_EQ(std::string(room->roomUrl), std::string(VESK_DEV_SITE_HOST) + "/room/12345");
    session->FreeMemory(room);

    CategoryList *categories = nullptr;
    ASSERT_EQ(session->GetCategories(&categories), S_OK);
    ASSERT_GE(categories->count, 2u);
    const std::string categoryId = categories->entries[2].id;
    session->FreeMemory(categories);

    ChildCategoryList *children = nullptr;
    ASSERT_EQ(session->GetChildCategories(categoryId.c_str(), &children), S_OK);
    ASSERT_GE(children->count, 2u);
    const uint64_t childId = children->entries[1].id;
    // Copied because the list is freed next, while the name is still needed to check the room.
    const std::string childName = children->entries[1].name;
    session->FreeMemory(children);
    EXPECT_EQ(session->ModifyCategory(categoryId.c_str(), childId), S_OK);

    DialectList *dialects = nullptr;
    ASSERT_EQ(session->GetDialects(&dialects), S_OK);
    ASSERT_GE(dialects->count, 2u);
    const std::string dialect = dialects->entries[0];
    session->FreeMemory(dialects);
    EXPECT_EQ(session->ModifyDialect(dialect.c_str()), S_OK);
    EXPECT_EQ(session->ModifyRoomTitle("今晚八点 不见不散"), S_OK);

    // Fetched again, so the checks compare what the session now reports with the values set above.
    ASSERT_EQ(session->GetRoomInfo(&room), S_OK);
    EXPECT_STREQ(room->roomName, "今晚八点 不见不散");
    EXPECT_EQ(room->categoryName, childName);
    EXPECT_EQ(room->categoryId, categoryId);
    EXPECT_EQ(std::to_string(childId), room->childCategoryId);
    EXPECT_EQ(room->dialect, dialect);
    session->FreeMemory(room);

    RtmpPushInfo *push = nullptr;
    ASSERT_EQ(session->CloseLive(), S_OK);
    ASSERT_EQ(session->GetRtmpList(0, &push), S_OK);
    EXPECT_EQ(std::string(push->pushUrl).rfind("rtmp://127.0.0.1:", 0), 0u);
    EXPECT_EQ(session->StartLive(push->streamId, push->cdnId, 0), S_OK);
    // Freed only after StartLive, which takes its two ids from this structure.
    session->FreeMemory(push);
    EXPECT_EQ(session->CloseLive(), S_OK);

    // The title arrived as UTF-8 in the form part.
    httplib::Client control(VESK_DEV_API_HOST);
    const auto log = control.Get("/sim/log");
    ASSERT_TRUE(log);
    // Stays false if no title request was logged; with several, the last one decides.
    bool sawTitle = false;
    for (const auto &entry : nlohmann::json::parse(log->body)) {
        if (entry["path"] == "/api/v1/room/modify_room_title") {
            sawTitle = entry["form"]["title"]["content"] == "今晚八点 不见不散";
        }
    }
    EXPECT_TRUE(sawTitle);

    EXPECT_EQ(session->Logout(), S_OK);
    EXPECT_EQ(session->LoginByToken("not-issued"), E_FAIL);
    session->Release();
}
