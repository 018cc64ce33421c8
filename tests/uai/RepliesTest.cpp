/*
 * Feeds literal reply bodies to the Read functions and checks the result code and the fields they
 * fill in. Readers that return a structure hand out a block which the caller releases with
 * FreeBlock. The fixture compares the number of stored blocks before and after each test, so a
 * forgotten release, or a block left over from a failed read, fails the test.
 */
#include "uai/BlockStore.h"
#include "uai/Replies.h"

#include <gtest/gtest.h>
#include <string>

using namespace uai;

namespace {

// Each reading leaves the returned-string store as it found it once the block is freed.
class RepliesTest : public ::testing::Test {
protected:
    void SetUp() override { storedBefore = StoredBlockCount(); }
    void TearDown() override { EXPECT_EQ(StoredBlockCount(), storedBefore); }
    size_t storedBefore = 0;
};

// A std::string cannot be built from a null pointer, so null gets a visible text of its own and a
// failed comparison prints it.
std::string Str(const char *text)
{
    return text == nullptr ? "<null>" : text;
}

} // namespace

TEST_F(RepliesTest, CdnIdIsTheDecimalPrefixCutToSixteenBits)
{
    // Leading white space is skipped and reading stops at the first non-digit, so " 7x" gives 7.
    // The cut keeps the low 16 bits: 70000 - 65536 = 4464. Numbers too large for 32 bits are
    // capped first, and the low 16 bits of 4294967295 are 65535; cutting 4294967296 directly would
    // give 0.
    const std::pair<const char *, uint16_t> cases[] = {
        {"10", 10},
        {"70000", 4464},
        {"abc", 0},
        {" 7x", 7},
        {"", 0},
        {"\t 42", 42},
        {"-5", 0},
        {"65535", 65535},
        {"99999999999", 65535},
        {"4294967296", 65535},
    };
    for (const auto &[name, id] : cases) {
        EXPECT_EQ(ParseCdnId(name), id) << '"' << name << '"';
    }
}

TEST_F(RepliesTest, RtmpPushInfoTakesTheFirstListMemberByName)
{
    RtmpPushInfo *info = nullptr;
    ASSERT_EQ(
        ReadRtmpPushInfo(
            R"({"error":0,"data":{"fms_val":"key1","list":{"2":"rtmp://b/live/2","10":"rtmp://a/live/10"}}})", &info),
        S_OK);
    EXPECT_EQ(Str(info->streamId), "key1");
    EXPECT_EQ(info->cdnId, 10);
    EXPECT_EQ(Str(info->pushUrl), "rtmp://a/live/10");
    // The structure and its texts count as one block, so a single FreeBlock releases them
    // together.
    EXPECT_EQ(StoredBlockCount(), storedBefore + 1);
    EXPECT_NE(FreeBlock(info), 0);
}

TEST_F(RepliesTest, RtmpPushInfoFailures)
{
    // Each body breaks one condition: list must be a non-empty object, error must be 0, and the
    // key and the address must be non-empty strings. A page that is not JSON and an empty body
    // fail too.
    const char *bodies[] = {
        R"({"error":0,"data":{"fms_val":"k","list":["rtmp://a/live/k"]}})",
        R"({"error":0})",
        R"({"error":1,"data":{"fms_val":"k","list":{"1":"rtmp://a/live/k"}}})",
        R"({"error":0,"data":{"fms_val":"k","list":{}}})",
        R"({"error":0,"data":{"fms_val":"","list":{"1":"rtmp://a/live/k"}}})",
        R"({"error":0,"data":{"fms_val":"k","list":{"1":""}}})",
        R"({"error":0,"data":{"fms_val":5,"list":{"1":"rtmp://a/live/k"}}})",
        R"(<html>busy</html>)",
        "",
    };
    for (const char *body : bodies) {
        RtmpPushInfo *info = nullptr;
        EXPECT_EQ(ReadRtmpPushInfo(body, &info), E_FAIL) << body;
        EXPECT_EQ(info, nullptr);
    }
}

TEST_F(RepliesTest, RoomInfoFieldsAndFallbacks)
{
    const std::string full =
        R"({"room_info":{"room_id":"12345","url":"/room/12345","room_name":"标题","nickname":"主播","child_name":"颜值",)"
        R"("game_name":"娱乐","fangyan":"粤语","room_hotv":"88","fans":"1200","cate_id":"3","child_id":"12"}})";
    RoomInfo *info = nullptr;
    ASSERT_EQ(ReadRoomInfo(full, "https://site", &info), S_OK);
    // The url is joined to the site prefix. The game_name value is missing here because child_name
    // is filled and takes precedence.
    const char *expected[] = {"12345", "https://site/room/12345", "标题", "主播", "颜值", "粤语", "88", "1200", "3",
                              "12"};
    // Reads the ten text pointers as an array starting at roomId, so RoomInfo must keep them
    // adjacent and in this order. Inserting or moving a member changes what the indices mean.
    const char *const *fields = &info->roomId;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Str(fields[i]), expected[i]) << i;
    }
    FreeBlock(info);

    // Returns a copy of the full reply with the first occurrence of one piece replaced. The piece
    // has to occur in it: otherwise find() returns npos and replace() throws.
    auto with = [&](const std::string &from, const std::string &to) {
        std::string body = full;
        body.replace(body.find(from), from.size(), to);
        return body;
    };
    ASSERT_EQ(ReadRoomInfo(with(R"("fangyan":"粤语")", R"("fangyan":"")"), "https://site", &info), S_OK);
    // An empty dialect is allowed and becomes a null pointer, not an empty string.
    EXPECT_EQ(info->dialect, nullptr);
    FreeBlock(info);
    ASSERT_EQ(ReadRoomInfo(with(R"("child_name":"颜值")", R"("child_name":"")"), "https://site", &info), S_OK);
    // With child_name empty, the category name falls back to game_name.
    EXPECT_EQ(Str(info->categoryName), "娱乐");
    FreeBlock(info);

    // Unlike the dialect, these fields are required: a number in place of a string, an empty title
    // or a missing child_id fails the whole reply.
    const std::string failing[] = {
        with(R"("fans":"1200")", R"("fans":1200)"),
        with(R"("room_name":"标题")", R"("room_name":"")"),
        with(R"("child_id":"12")", R"("other":"12")"),
        R"({"code":404})",
        "not json",
    };
    for (const std::string &body : failing) {
        // A marker value that must survive, because ReadRoomInfo leaves the caller's pointer
        // untouched on failure.
        info = reinterpret_cast<RoomInfo *>(1);
        EXPECT_EQ(ReadRoomInfo(body, "https://site", &info), E_FAIL) << body;
        EXPECT_EQ(info, reinterpret_cast<RoomInfo *>(1)) << "nothing is stored on failure";
    }
}

TEST_F(RepliesTest, ListsKeepArrayOrderAndRejectEmptyOrMistypedEntries)
{
    CategoryList *categories = nullptr;
    // The ids arrive as 2 then 1, so a reader that sorted them would be noticed.
    ASSERT_EQ(ReadCategories(R"([{"id":"2","name":"乙"},{"id":"1","name":"甲"}])", &categories), S_OK);
    ASSERT_EQ(categories->count, 2u);
    EXPECT_EQ(Str(categories->entries[0].id), "2");
    EXPECT_EQ(Str(categories->entries[1].name), "甲");
    FreeBlock(categories);

    ChildCategoryList *children = nullptr;
    ASSERT_EQ(ReadChildCategories(R"([{"id":12,"name":"颜值"},{"id":"5","name":"字符串编号"}])", &children), S_OK);
    ASSERT_EQ(children->count, 2u);
    EXPECT_EQ(children->entries[0].id, 12u);
    EXPECT_EQ(children->entries[1].id, 0u) << "a string id reads as 0 and is accepted";
    FreeBlock(children);

    DialectList *dialects = nullptr;
    ASSERT_EQ(ReadDialects(R"(["普通话","粤语"])", &dialects), S_OK);
    ASSERT_EQ(dialects->count, 2u);
    EXPECT_EQ(Str(dialects->entries[1]), "粤语");
    FreeBlock(dialects);

    // One bad entry rejects the whole list, as in the case whose second entry has no name. An
    // object is refused even if its members look like entries.
    for (const char *body : {"[]", "{}", R"({"a":{"id":"1","name":"x"}})", R"([{"id":5,"name":"x"}])",
                             R"([{"id":"1","name":"x"},{"id":"2"}])", "null", "\"x\"", "7"}) {
        categories = nullptr;
        EXPECT_EQ(ReadCategories(body, &categories), E_FAIL) << body;
        EXPECT_EQ(categories, nullptr);
    }
    // The name must not be empty here either, even though a mistyped id is tolerated.
    for (const char *body : {"[]", R"([{"id":1,"name":""}])", "{}"}) {
        children = nullptr;
        EXPECT_EQ(ReadChildCategories(body, &children), E_FAIL) << body;
    }
    for (const char *body : {R"(["普通话",""])", R"(["a",1])", "[]"}) {
        dialects = nullptr;
        EXPECT_EQ(ReadDialects(body, &dialects), E_FAIL) << body;
        EXPECT_EQ(dialects, nullptr);
    }
}

TEST_F(RepliesTest, CodeTestAccountLogoutAndQrStatus)
{
    // Failure needs a non-zero number in code or a body that is not valid JSON. A missing code or
    // one given as a string passes, even "7"; text after the closing brace makes the body invalid.
    const std::pair<const char *, HRESULT> codes[] = {
        {"{}", S_OK},
        {R"({"code":0})", S_OK},
        {R"({"code":"0"})", S_OK},
        {R"({"code":"7"})", S_OK},
        {R"({"code":1})", E_FAIL},
        {R"({"code":-1})", E_FAIL},
        {"[1]", S_OK},
        {"<html></html>", E_FAIL},
        {R"({"code":0} x)", E_FAIL},
        {"", E_FAIL},
    };
    for (const auto &[body, result] : codes) {
        EXPECT_EQ(ReadCodeTest(body), result) << body;
    }

    // The uid alone decides success: any type will do, but it must be present and not null. The
    // room id needs a non-negative whole number; a string, -5, 1.5 or a missing value becomes "0"
    // without failing the login.
    const std::tuple<const char *, HRESULT, const char *> accounts[] = {
        {R"({"uid":7,"roomId":12345})", S_OK, "12345"},
        {R"({"uid":7,"roomId":"12345"})", S_OK, "0"},
        {R"({"uid":7})", S_OK, "0"},
        {R"({"uid":7,"roomId":-5})", S_OK, "0"},
        {R"({"roomId":1})", E_FAIL, ""},
        {R"({"uid":null,"roomId":1})", E_FAIL, ""},
        {R"({"uid":"x","roomId":1.5})", S_OK, "0"},
    };
    for (const auto &[body, result, roomId] : accounts) {
        const AccountInfo info = ReadAccountInfo(body);
        EXPECT_EQ(info.result, result) << body;
        if (result == S_OK) {
            EXPECT_EQ(info.roomId, roomId) << body;
        }
    }

    EXPECT_EQ(ReadLogout(R"({"status":true})"), S_OK);
    // Only the boolean true counts as a successful logout, not 1 or "true".
    for (const char *body : {R"({"status":false})", R"({"status":1})", R"({"status":"true"})", "{}"}) {
        EXPECT_EQ(ReadLogout(body), E_FAIL) << body;
    }

    // Fractional, textual, negative and missing statuses read as 0, which a login treats as still
    // waiting.
    const std::pair<const char *, int> statuses[] = {
        {R"({"status":259,"token":"t"})", 3},
        {R"({"status":3.0})", 0},
        {R"({"status":"3"})", 0},
        {R"({"status":-3})", 0},
        {"{}", 0},
        {R"({"status":5})", 5},
    };
    for (const auto &[body, status] : statuses) {
        EXPECT_EQ(ReadQrCodeStatus(body).status, status) << body;
    }
    EXPECT_EQ(ReadQrCodeStatus(R"({"status":3,"token":"abc"})").token, "abc");
    // Missing members are not an error here; they come back as empty strings.
    const QrCode bare = ReadQrCode("{}");
    EXPECT_EQ(bare.result, S_OK);
    EXPECT_EQ(bare.url, "");
    EXPECT_EQ(bare.code, "");
}
