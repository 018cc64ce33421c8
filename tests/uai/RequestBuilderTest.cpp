#include "uai/PercentEncoding.h"
#include "uai/RequestBuilder.h"
#include "uai/UserAgent.h"

#include <gtest/gtest.h>
#include <string>

using namespace uai;

namespace {

// The order is api, site, development api, development site. All four differ, so the url in a
// request shows which one was chosen.
const Hosts TestHosts{"https://api.example", "https://www.example", "http://127.0.0.1:1", "http://127.0.0.1:2"};

RequestContext Context(bool development = false)
{
    return RequestContext{TestHosts, development, "tok", "12345"};
}

} // namespace

TEST(RequestBuilder, BodiesAreCompactWithMembersInNameOrder)
{
    // The expected texts are compared byte for byte, so added white space or another member order
    // fails. The members stand in alphabetical order, not in that of the parameters.
    EXPECT_EQ(*StartLiveRequest(Context(), "stream-1", 3, 0).body,
              R"({"cdn_id":3,"pay_switch_status":0,"stream_id":"stream-1","style":1})");
    // Here 65535 is the largest 16-bit id, and a pay switch of 5 is sent as 1.
    EXPECT_EQ(*StartLiveRequest(Context(), "s", 65535, 5).body,
              R"({"cdn_id":65535,"pay_switch_status":1,"stream_id":"s","style":1})");
    EXPECT_EQ(*RtmpListRequest(Context(), 0).body, R"({"pay_switch_status":0})");
    EXPECT_EQ(*CloseLiveRequest(Context()).body, "{}");
    EXPECT_EQ(*LogoutRequest(Context()).body, "{}");
    EXPECT_EQ(*ModifyCategoryRequest(Context(), "3", 12).body, R"({"cate_id":"3","child_id":12,"room_id":"12345"})");
    EXPECT_EQ(*ModifyDialectRequest(Context(), "粤语\"\\\n").body,
              "{\"fangyan\":\"粤语\\\"\\\\\\n\",\"room_id\":\"12345\"}");
    // These two bytes are not valid UTF-8 and cannot be written as JSON, so building the request
    // throws and callers must be ready for that.
    EXPECT_THROW(ModifyDialectRequest(Context(), "\xff\xfe"), std::exception) << "not UTF-8";
}

TEST(RequestBuilder, MethodsHostsAndHeaders)
{
    struct Case {
        const char *name;
        HttpRequest request;
        HttpMethod method;
        const char *url;
        bool token;
        bool json;
    };
    // The two "dev" rows repeat a request with the development flag set, and only the host
    // changes. The title row expects a token but no JSON type, because the title goes out as a
    // form part.
    const Case cases[] = {
        {"account", AccountInfoRequest(Context(), "other"), HttpMethod::Get, "https://api.example/api/v1/account/info",
         true, false},
        {"generate", QrCodeGenerateRequest(Context()), HttpMethod::Get,
         "https://api.example/api/v2/account/qr_code/generate", false, false},
        {"check", QrCodeCheckRequest(Context(), "ab12"), HttpMethod::Get,
         "https://api.example/api/v2/account/qr_code/check?qr_code=ab12", false, false},
        {"logout", LogoutRequest(Context()), HttpMethod::Post, "https://api.example/api/v1/account/logout", true, true},
        {"rtmp", RtmpListRequest(Context(), 0), HttpMethod::Post, "https://www.example/api/v1/get_rtmplist", true,
         true},
        {"rtmp dev", RtmpListRequest(Context(true), 0), HttpMethod::Post, "http://127.0.0.1:2/api/v1/get_rtmplist",
         true, true},
        {"room", RoomInfoRequest(Context()), HttpMethod::Get, "https://api.example/api/v1/room/12345", false, false},
        {"room dev", RoomInfoRequest(Context(true)), HttpMethod::Get, "http://127.0.0.1:1/api/v1/room/12345", false,
         false},
        {"title", ModifyRoomTitleRequest(Context(), "t"), HttpMethod::Post,
         "https://api.example/api/v1/room/modify_room_title", true, false},
        {"categories", CategoriesRequest(Context()), HttpMethod::Get, "https://api.example/api/v1/room/cate", false,
         false},
        {"children", ChildCategoriesRequest(Context(), "3"), HttpMethod::Get,
         "https://api.example/api/v1/room/cate/child?tag_id=3", false, false},
        {"dialects", DialectsRequest(Context()), HttpMethod::Get, "https://api.example/api/v1/room/fangyan_list", false,
         false},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.request.method, entry.method);
        EXPECT_EQ(entry.request.url, entry.url);
        bool token = false, json = false;
        // Walks all the headers, so their order does not matter; a JSON type counts only with the
        // exact value.
        for (const auto &[name, value] : entry.request.headers) {
            token |= name == "token";
            json |= name == "Content-Type" && value == "application/json";
        }
        EXPECT_EQ(token, entry.token);
        EXPECT_EQ(json, entry.json);
    }
    // The account query carries the token passed in, not the context's "tok", because a login
    // tries a token before the session has adopted it.
    EXPECT_EQ(AccountInfoRequest(Context(), "other").headers.front().second, "other");
    const HttpRequest title = ModifyRoomTitleRequest(Context(), "新标题");
    ASSERT_TRUE(title.formPart.has_value());
    EXPECT_EQ(title.formPart->first, "title");
    EXPECT_EQ(title.formPart->second, "新标题");
    // A request with a form part must leave the JSON body unset.
    EXPECT_FALSE(title.body.has_value());
}

TEST(RequestBuilder, PathAndQueryValuesArePercentEncoded)
{
    // Letters, digits and these four marks pass unchanged.
    EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(PercentEncode("../x?y=1&z#"), "..%2Fx%3Fy%3D1%26z%23");
    // Encoding works on bytes: this character has three in UTF-8 and so gives three escapes.
    EXPECT_EQ(PercentEncode("粤"), "%E7%B2%A4");
    RequestContext context = Context();
    context.roomId = "../account/logout";
    // The slashes become %2F, so the room id stays a single path segment and cannot lead to
    // another endpoint. The dots remain, as they need no encoding.
    EXPECT_EQ(RoomInfoRequest(context).url, "https://api.example/api/v1/room/..%2Faccount%2Flogout");
    // With & and = encoded, the value cannot add a second tag_id to the query.
    EXPECT_EQ(ChildCategoriesRequest(context, "1&tag_id=2").url,
              "https://api.example/api/v1/room/cate/child?tag_id=1%26tag_id%3D2");
    EXPECT_EQ(QrCodeCheckRequest(context, "").url, "https://api.example/api/v2/account/qr_code/check?qr_code=");
    context.roomId = "";
    // An empty room id is not refused; the url then ends in the slash.
    EXPECT_EQ(RoomInfoRequest(context).url, "https://api.example/api/v1/room/");
}

TEST(UserAgent, KeepsItsFormatWithTheKernelNumbers)
{
    const std::string product = "VeskUai/" VESK_PROJECT_VERSION ".0 (Linux/";
    EXPECT_EQ(FormatUserAgent("6.1.0-13-amd64"), product + "6.1.0)");
    EXPECT_EQ(FormatUserAgent("5.15"), product + "5.15.0)");
    EXPECT_EQ(FormatUserAgent(""), product + "0.0.0)");
    EXPECT_EQ(FormatUserAgent("x"), product + "0.0.0)");
    EXPECT_EQ(UserAgent().rfind(product, 0), 0u);
}
